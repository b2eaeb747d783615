// A serial printer (/dev/ttyUSB0, /dev/rfcomm0, COM3) through QSerialPort, or a printer device
// that is no serial port (/dev/usb/lp0, or a plain file standing in for one) written directly.

#include "printing/PrinterTransport.h"
#include "printing/TransportWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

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

QString Tr(const char* text)
{
    return TransportTr(text);
}

// Holds the printer in one of two ways: FSerial for a serial port, or the descriptor FFd for a
// device or file written directly. Open tries the serial port first and falls back to the
// descriptor; Write and Flush then choose by FFd. Once Interrupt has been called FStop stays set,
// so a stopped transport takes no more work and a new one is needed.
class TSerialTransport : public IPrinterTransport
{
public:
    TSerialTransport(const QString& path, qint32 baudRate, TTransportTimeouts timeouts)
        : FPath(path), FBaudRate(baudRate), FTimeouts(timeouts)
    {
    }
    ~TSerialTransport() override { Close(); }

    QString Describe() const override { return FPath; }

    bool IsOpen() const override { return (FSerial && FSerial->isOpen()) || FFd >= 0; }

    bool Open(QString& error) override
    {
        // Tested before the stop flag: a transport that is already open reports success here, and
        // a stop shows up in the next Write or Flush.
        if (IsOpen())
            return true;
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        const QFileInfo info(FPath);
        // Windows port names (COM3) are no files; only a path can be missing.
        if (info.isAbsolute() && !info.exists()) {
            error = NoDeviceError();
            return false;
        }
        FSerial = std::make_unique<QSerialPort>(FPath);
        FSerial->setBaudRate(FBaudRate);
        if (FSerial->open(QIODevice::WriteOnly))
            return true;
        // Both are copied out first, because the reset destroys the port object that holds them.
        const auto serialError = FSerial->error();
        const QString serialText = FSerial->errorString();
        FSerial.reset();
        // A missing device or a refused one is final. Other errors may only mean that the path is
        // no terminal, so they go on to OpenPlain.
        switch (serialError) {
        case QSerialPort::DeviceNotFoundError:
            error = NoDeviceError();
            return false;
        case QSerialPort::PermissionError:
            error = Tr("%1 is in use by another program, or this user may not open it.").arg(FPath);
            return false;
        default:
            break;
        }
        // Not a terminal: a printer character device or a file takes the bytes as they are.
        if (OpenPlain(error))
            return true;
        // OpenPlain leaves error untouched when the path is neither a character device nor a
        // regular file; the serial port's own reason is given then. The test counts on error
        // coming in empty.
        if (error.isEmpty())
            error = Tr("Cannot open %1: %2").arg(FPath, serialText);
        return false;
    }

    bool Write(const QByteArray& bytes, QString& error) override
    {
        if (!CheckUsable(error))
            return false;
        if (FFd >= 0)
            return WritePlain(bytes, error);
        // This only puts the bytes into QSerialPort's buffer; the loop below sends them.
        if (FSerial->write(bytes) != bytes.size()) {
            error = WriteError(FSerial->errorString());
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        // Waits in short steps so that the stop flag is looked at between them. The clock is
        // started once, so WriteMs limits the whole call and progress does not extend it.
        while (FSerial->bytesToWrite() > 0) {
            if (FStop.load()) {
                error = TransportStoppedMessage(Describe());
                return false;
            }
            if (clock.elapsed() >= FTimeouts.WriteMs) {
                error = StalledError();
                return false;
            }
            if (!FSerial->waitForBytesWritten(WriteStepMs)) {
                // A step's time-out only means the line is slow; anything else is the device.
                if (FSerial->error() != QSerialPort::NoError &&
                    FSerial->error() != QSerialPort::TimeoutError) {
                    error = WriteError(FSerial->errorString());
                    return false;
                }
                FSerial->clearError();
            }
        }
        return true;
    }

    bool Flush(QString& error) override
    {
        if (!CheckUsable(error))
            return false;
#ifdef Q_OS_UNIX
        // What Write handed over may still sit in the driver's queue (a slow line, a busy
        // printer): wait until the device has taken it. Polled rather than tcdrain, which could
        // neither time out nor be interrupted.
        const int fd = FFd >= 0 ? FFd : int(FSerial->handle());
        const bool plain = FFd >= 0;
        bool broken = false;
        const TWaitEnd end = WaitByPolling(
            [fd, plain, &broken] {
                if (plain) {
                    // A printer device is writable again once it has taken the last write.
                    pollfd p{fd, POLLOUT, 0};
                    // A zero time-out makes this a look, not a wait; the pauses and the deadline
                    // belong to WaitByPolling.
                    const int n = ::poll(&p, 1, 0);
                    broken = n < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
                    return broken || (p.revents & POLLOUT) != 0;
                }
                int queued = 0;
                // TIOCOUTQ gives the bytes still in the driver's output queue. When even that
                // cannot be asked, the device counts as lost.
                if (::ioctl(fd, TIOCOUTQ, &queued) != 0) {
                    broken = true;
                    return true;
                }
                return queued == 0;
            },
            FTimeouts.WriteMs, FStop);
        if (end == TWaitEnd::Interrupted) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        if (end == TWaitEnd::TimedOut) {
            error = StalledError();
            return false;
        }
        // A lost device also ends the wait by returning true, so the end of the wait alone does
        // not mean that the bytes were taken.
        if (broken) {
            error = Tr("Printer %1 went away before it took the whole receipt.").arg(FPath);
            return false;
        }
#endif
        return true;
    }

    // Can be called again, as the destructor does: the reset pointer and the -1 make a second call
    // do nothing.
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

    void Interrupt() override
    {
        // Only raises the flag and leaves port and descriptor alone; a Write running on another
        // thread sees it at its next step and returns with the stopped message.
        FStop.store(true);
    }

private:
    bool CheckUsable(QString& error) const
    {
        // The stop comes first, so a stopped transport says so even when it is also closed.
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        if (!IsOpen()) {
            error = Tr("Printer %1 is not open.").arg(FPath);
            return false;
        }
        return true;
    }

    QString NoDeviceError() const
    {
        return Tr("No such device: %1. Check that the printer is connected and switched on.").arg(FPath);
    }
    QString StalledError() const
    {
        return Tr("Printer %1 stopped taking data.").arg(FPath);
    }
    QString WriteError(const QString& why) const
    {
        return Tr("Writing to %1 failed: %2").arg(FPath, why);
    }

#ifdef Q_OS_UNIX
    bool OpenPlain(QString& error)
    {
        struct stat st {
        };
        const QByteArray path = QFile::encodeName(FPath);
        // Directories, block devices and the like are turned away without a message, which leaves
        // the wording to Open.
        if (::stat(path.constData(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISREG(st.st_mode)))
            return false;
        // Non-blocking so that a busy printer is waited for in steps; a file standing in for a
        // printer collects every print.
        const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_APPEND : 0);
        // O_NOCTTY keeps a terminal device from becoming the program's controlling terminal, and
        // O_CLOEXEC keeps the descriptor out of programs started from this one.
        const int fd = ::open(path.constData(), flags);
        if (fd < 0) {
            // Saved at once, since the calls that build the message may change errno.
            const int code = errno;
            if (code == ENOENT || code == ENODEV || code == ENXIO)
                error = NoDeviceError();
            else if (code == EACCES || code == EPERM || code == EBUSY)
                error = Tr("%1 is in use by another program, or this user may not open it.").arg(FPath);
            else
                error = Tr("Cannot open %1: %2").arg(FPath, QString::fromLocal8Bit(std::strerror(code)));
            return false;
        }
        // From here the object owns the descriptor, and Close gives it back.
        FFd = fd;
        return true;
    }

    // A non-blocking write may take only part of the data. If 600 of 1000 bytes go, data moves on
    // by 600 and left becomes 400 for the next turn.
    bool WritePlain(const QByteArray& bytes, QString& error)
    {
        const char* data = bytes.constData();
        qint64 left = bytes.size();
        QElapsedTimer clock;
        clock.start();
        while (left > 0) {
            if (FStop.load()) {
                error = TransportStoppedMessage(Describe());
                return false;
            }
            const ssize_t n = ::write(FFd, data, size_t(left));
            if (n > 0) {
                data += n;
                left -= n;
                continue;
            }
            // A signal cut the call short before anything was written, so it is simply tried
            // again.
            if (n < 0 && errno == EINTR)
                continue;
            // EAGAIN and EWOULDBLOCK mean that the device is full for now, and they go on to the
            // wait below; any other error ends the job.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                error = WriteError(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            if (clock.elapsed() >= FTimeouts.WriteMs) {
                error = StalledError();
                return false;
            }
            // The result of the poll is not needed: the next write finds out whether there is room
            // or the device has failed.
            pollfd p{FFd, POLLOUT, 0};
            ::poll(&p, 1, WriteStepMs);
        }
        return true;
    }
#else
    // Without the Unix calls nothing is opened directly: FFd stays -1, and Open reports the serial
    // port's error.
    bool OpenPlain(QString&)
    {
        return false;
    }
    bool WritePlain(const QByteArray&, QString& error)
    {
        error = Tr("Printer %1 is not open.").arg(FPath);
        return false;
    }
#endif

    QString FPath;
    qint32 FBaudRate;
    TTransportTimeouts FTimeouts;
    std::unique_ptr<QSerialPort> FSerial;
    int FFd = -1; // the device or file written directly, when it is no serial port
    // Atomic because Interrupt may set it while another thread is inside one of the waiting loops.
    std::atomic_bool FStop{false};
};

} // namespace

// Nothing is opened yet, so a wrong path shows up only in Open.
std::unique_ptr<IPrinterTransport> CreateSerialTransport(const QString& devicePath, qint32 baudRate,
                                                         TTransportTimeouts timeouts)
{
    return std::make_unique<TSerialTransport>(devicePath, baudRate, timeouts);
}
