// A serial printer (/dev/ttyUSB0, /dev/rfcomm0, COM3) through QSerialPort, or a printer device
// that is no serial port (/dev/usb/lp0, or a plain file standing in for one) written directly.

#include "printing/transports/TransportBase.h"
#include "printing/transports/Transports.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

class TSerialTransport : public TTransportBase
{
public:
    TSerialTransport(const QString& path, qint32 baudRate, TTransportTimeouts timeouts)
        : TTransportBase(timeouts), FPath(path), FBaudRate(baudRate)
    {
    }
    ~TSerialTransport() override { Close(); }

    QString Describe() const override { return FPath; }

    bool IsOpen() const override { return (FSerial && FSerial->isOpen()) || FFd >= 0; }
    // A serial line carries the printer's answers back; a printer device written as a file does not.
    bool CanRead() const override { return FSerial != nullptr; }

    void Close() override
    {
        if (FSerial) {
            FSerial->close();
            FSerial.reset();
        }
#ifdef Q_OS_UNIX
        if (FFd >= 0) {
            ::close(FFd);
            FFd = -1;
        }
#endif
    }

protected:
    bool Connect(QString& error) override
    {
        const QFileInfo info(FPath);
        // Windows port names (COM3) are no files; only a path can be missing.
        if (info.isAbsolute() && !info.exists()) {
            error = NoDeviceError();
            return false;
        }
        FSerial = std::make_unique<QSerialPort>(FPath);
        FSerial->setBaudRate(FBaudRate);
        if (FSerial->open(QIODevice::ReadWrite))
            return true;
        const auto serialError = FSerial->error();
        const QString serialText = FSerial->errorString();
        FSerial.reset();
        switch (serialError) {
        case QSerialPort::DeviceNotFoundError:
            error = NoDeviceError();
            return false;
        case QSerialPort::PermissionError:
            error = BusyError();
            return false;
        default:
            break;
        }
        // Not a terminal: a printer character device or a file takes the bytes as they are.
        if (OpenPlain(error))
            return true;
        if (error.isEmpty())
            error = TransportTr("Cannot open %1: %2").arg(FPath, serialText);
        return false;
    }

    bool BeginWrite(const QByteArray& bytes, QString& error) override
    {
        if (FFd >= 0) {
            FPlain = bytes;
            FPlainSent = 0;
            return true;
        }
        if (FSerial->write(bytes) == bytes.size())
            return true;
        error = WriteError(FSerial->errorString());
        return false;
    }

    TStep WriteStep(QString& error) override
    {
        if (FFd >= 0)
            return PlainWriteStep(error);
        if (FSerial->bytesToWrite() == 0)
            return TStep::Done;
        if (!FSerial->waitForBytesWritten(WriteStepMs)) {
            // A step's time-out only means the line is slow; anything else is the device.
            if (FSerial->error() != QSerialPort::NoError && FSerial->error() != QSerialPort::TimeoutError) {
                error = WriteError(FSerial->errorString());
                return TStep::Failed;
            }
            FSerial->clearError();
        }
        return FSerial->bytesToWrite() == 0 ? TStep::Done : TStep::Pending;
    }

    TStep FlushStep(QString& error) override
    {
#ifdef Q_OS_UNIX
        // What Write handed over may still sit in the driver's queue (a slow line, a busy
        // printer): wait until the device has taken it. Polled rather than tcdrain, which could
        // neither time out nor be interrupted.
        bool broken = false;
        bool taken = false;
        if (FFd >= 0) {
            // A printer device is writable again once it has taken the last write.
            pollfd p{FFd, POLLOUT, 0};
            const int n = ::poll(&p, 1, 0);
            broken = n < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            taken = (p.revents & POLLOUT) != 0;
        } else {
            int queued = 0;
            broken = ::ioctl(int(FSerial->handle()), TIOCOUTQ, &queued) != 0;
            taken = queued == 0;
        }
        if (broken) {
            error = TransportTr("Printer %1 went away before it took the whole receipt.").arg(FPath);
            return TStep::Failed;
        }
        return taken ? TStep::Done : TStep::Pending;
#else
        Q_UNUSED(error);
        return TStep::Done;
#endif
    }

    TStep ReadStep(QByteArray& into, int ms, QString& error) override
    {
        if (FSerial->bytesAvailable() == 0 && !FSerial->waitForReadyRead(ms)) {
            if (FSerial->error() != QSerialPort::NoError && FSerial->error() != QSerialPort::TimeoutError) {
                error = TransportTr("Reading from %1 failed: %2").arg(FPath, FSerial->errorString());
                return TStep::Failed;
            }
            FSerial->clearError();
        }
        into += FSerial->readAll();
        return TStep::Done;
    }

    QString NotOpenError() const override
    {
        return TransportTr("Printer %1 is not open.").arg(FPath);
    }

private:
    QString NoDeviceError() const
    {
        return TransportTr("No such device: %1. Check that the printer is connected and switched on.")
            .arg(FPath);
    }
    QString BusyError() const
    {
        return TransportTr("%1 is in use by another program, or this user may not open it.").arg(FPath);
    }
    QString WriteError(const QString& why) const
    {
        return TransportTr("Writing to %1 failed: %2").arg(FPath, why);
    }

#ifdef Q_OS_UNIX
    bool OpenPlain(QString& error)
    {
        struct stat st {
        };
        const QByteArray path = QFile::encodeName(FPath);
        if (::stat(path.constData(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISREG(st.st_mode)))
            return false;
        // Non-blocking so that a busy printer is waited for in steps; a file standing in for a
        // printer collects every print.
        const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_APPEND : 0);
        const int fd = ::open(path.constData(), flags);
        if (fd < 0) {
            const int code = errno;
            if (code == ENOENT || code == ENODEV || code == ENXIO)
                error = NoDeviceError();
            else if (code == EACCES || code == EPERM || code == EBUSY)
                error = BusyError();
            else
                error =
                    TransportTr("Cannot open %1: %2").arg(FPath, QString::fromLocal8Bit(std::strerror(code)));
            return false;
        }
        FFd = fd;
        return true;
    }

    TStep PlainWriteStep(QString& error)
    {
        while (FPlainSent < FPlain.size()) {
            const ssize_t n =
                ::write(FFd, FPlain.constData() + FPlainSent, size_t(FPlain.size() - FPlainSent));
            if (n > 0) {
                FPlainSent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                error = WriteError(QString::fromLocal8Bit(std::strerror(errno)));
                return TStep::Failed;
            }
            pollfd p{FFd, POLLOUT, 0};
            ::poll(&p, 1, WriteStepMs);
            return TStep::Pending;
        }
        FPlain.clear();
        return TStep::Done;
    }
#else
    bool OpenPlain(QString&)
    {
        return false;
    }
    TStep PlainWriteStep(QString& error)
    {
        error = NotOpenError();
        return TStep::Failed;
    }
#endif

    QString FPath;
    qint32 FBaudRate;
    std::unique_ptr<QSerialPort> FSerial;
    int FFd = -1;          // the device or file written directly, when it is no serial port
    QByteArray FPlain;     // the write in progress on FFd
    qint64 FPlainSent = 0; // how much of it has gone
};

} // namespace

std::unique_ptr<IPrinterTransport> NewSerialTransport(const QString& devicePath, qint32 baudRate,
                                                      TTransportTimeouts timeouts)
{
    return std::make_unique<TSerialTransport>(devicePath, baudRate, timeouts);
}

QStringList AvailableSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        ports << port.systemLocation();
    return ports;
}
