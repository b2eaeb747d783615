#pragma once

// Where receipt bytes go: a Bluetooth serial-port-profile socket, a network printer (raw TCP,
// port 9100), or a serial / USB character device. A transport is made, used and destroyed on the
// printer port's own thread (see PrinterPort.h); each call blocks until it is done or times out.
// The real transports live in the printer transport module (TransportModule.h), loaded by the
// first one made.

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    // True where the printer can answer on the same link (a socket, a serial line), false where
    // bytes only go one way (a printer character device such as /dev/usb/lp0, a file).
    virtual bool CanRead() const { return false; }
    // Appends what the printer sent to `into`, waiting up to `ms` until `into` holds at least
    // `atLeast` bytes (0: takes what has come, without waiting). True also when less came in
    // time; false with the reason when the link broke or was stopped. Reads nothing on a
    // one-way link.
    virtual bool Read(QByteArray& into, qsizetype atLeast, int ms, QString& error)
    {
        Q_UNUSED(into);
        Q_UNUSED(atLeast);
        Q_UNUSED(ms);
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

// How messages name a network printer: "192.168.1.50:9100", "[fe80::1]:9100".
inline QString NetworkPrinterName(const QString& host, quint16 port)
{
    // An IPv6 address needs brackets before the port.
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}

// Raw TCP to a network printer.
std::unique_ptr<IPrinterTransport> CreateTcpTransport(const QString& host, quint16 port,
                                                      TTransportTimeouts timeouts = {});
// A serial port (/dev/ttyUSB0, /dev/rfcomm0, COM3) at `baudRate`, or a printer character device
// that is no serial port (/dev/usb/lp0), written as a plain file.
std::unique_ptr<IPrinterTransport> CreateSerialTransport(const QString& devicePath, qint32 baudRate,
                                                         TTransportTimeouts timeouts = {});
// The serial ports the system offers ("/dev/ttyUSB0", "COM3"), for the user to choose from.
QStringList SerialPortLocations();
