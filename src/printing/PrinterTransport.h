#pragma once

// Where receipt bytes go: a Bluetooth serial-port-profile socket, a network printer (raw TCP,
// port 9100), or a serial / USB character device. A transport is made, used and destroyed on the
// printer port's own thread (see PrinterPort.h); each call blocks until it is done or times out.

#include <QByteArray>
#include <QString>

#include <memory>

class IPrinterTransport
{
public:
    virtual ~IPrinterTransport() = default;

    // What the user reads in messages: "192.168.1.50:9100", "/dev/usb/lp0", a device's name.
    virtual QString Describe() const = 0;
    // Connects or opens the device. On failure `error` says why in a sentence for the user.
    virtual bool Open(QString& error) = 0;
    virtual bool IsOpen() const = 0;
    // Returns true only when every byte has left: a failure part-way (the printer closed the
    // connection, the device went away, a time-out) returns false with the reason.
    virtual bool Write(const QByteArray& bytes, QString& error) = 0;
    // Waits until the device has taken everything written so far, not just the local buffers: a
    // network printer's kernel queue holds a whole receipt before the printer has read a byte of
    // it, and a printer that drops the connection then must not count as printed. Called after
    // the last write of a job; true at once where there is nothing to wait for.
    virtual bool Flush(QString& error)
    {
        Q_UNUSED(error);
        return true;
    }
    virtual void Close() = 0;
    // Makes the Open, Write or Flush running on another thread give up soon, and every later one
    // fail at once. Any thread; the port calls it when it is destroyed in the middle of a print,
    // so that a slow or stalled link cannot hold the program up for the full time-out.
    virtual void Interrupt() {}
};

struct TTransportTimeouts {
    int ConnectMs = 5000;
    int WriteMs = 30000; // for one write; a slow link gets this much per write, not per receipt
};

// Raw TCP to a network printer.
std::unique_ptr<IPrinterTransport> CreateTcpTransport(const QString& host, quint16 port,
                                                      TTransportTimeouts timeouts = {});
// A serial port (/dev/ttyUSB0, /dev/rfcomm0, COM3) at `baudRate`, or a printer character device
// that is no serial port (/dev/usb/lp0), written as a plain file.
std::unique_ptr<IPrinterTransport> CreateSerialTransport(const QString& devicePath, qint32 baudRate,
                                                         TTransportTimeouts timeouts = {});
