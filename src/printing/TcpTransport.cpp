// Raw TCP to a network printer (port 9100).
//
// QTcpSocket carries the connection so that the code stays portable, with two things done by hand:
// - the connect is waited for with events running, in short steps, because
//   QAbstractSocket::waitForConnected drops the attempt on its first time-out and so cannot be
//   cut into steps that look at the interrupt flag;
// - the last step of a job (Flush) reads the kernel's send queue directly. Write returns once the
//   kernel has the bytes, and a loopback or LAN kernel holds a whole receipt before the printer
//   has read any of it. Only when the queue is empty has the printer acknowledged every byte. No
//   events run meanwhile: Qt would otherwise react to the printer's reset by closing the
//   descriptor, and the failure would look like an empty queue.

#include "printing/PrinterTransport.h"
#include "printing/TransportWait.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace
{

QString Tr(const char* text)
{
    return TransportTr(text);
}

class TTcpTransport : public IPrinterTransport
{
public:
    TTcpTransport(const QString& host, quint16 port, TTransportTimeouts timeouts)
        : FHost(host), FPort(port), FTimeouts(timeouts)
    {
    }
    ~TTcpTransport() override { Close(); }

    QString Describe() const override
    {
        // An IPv6 address needs brackets before the port.
        const QString host = FHost.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(FHost) : FHost;
        return QStringLiteral("%1:%2").arg(host).arg(FPort);
    }

    bool IsOpen() const override { return FSocket && FSocket->state() == QAbstractSocket::ConnectedState; }

    bool Open(QString& error) override
    {
        if (IsOpen())
            return true;
        Close();
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        FSocket = std::make_unique<QTcpSocket>();
        // Without Nagle the last small piece of a receipt leaves at once instead of waiting for
        // the printer's delayed acknowledgement.
        FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FSocket->connectToHost(FHost, FPort);
        const TWaitEnd end = WaitWithEvents(
            [this] {
                const auto state = FSocket->state();
                return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
            },
            FTimeouts.ConnectMs, FStop);
        if (end == TWaitEnd::Done && IsOpen())
            return true;
        if (end == TWaitEnd::Interrupted)
            error = TransportStoppedMessage(Describe());
        else if (end == TWaitEnd::TimedOut)
            error = Tr("Printer %1 did not answer.").arg(Describe());
        else
            error = ConnectError();
        Abort();
        return false;
    }

    bool Write(const QByteArray& bytes, QString& error) override
    {
        if (!CheckUsable(error))
            return false;
        if (FSocket->write(bytes) != bytes.size()) {
            error = LostError();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (FSocket->bytesToWrite() > 0) {
            if (FStop.load()) {
                error = TransportStoppedMessage(Describe());
                return false;
            }
            if (clock.elapsed() >= FTimeouts.WriteMs) {
                error = Tr("Printer %1 stopped taking data.").arg(Describe());
                return false;
            }
            // A false return is either one step's time-out (keep waiting) or a lost connection.
            if (!FSocket->waitForBytesWritten(WriteStepMs) && !IsOpen()) {
                error = LostError();
                return false;
            }
        }
        return true;
    }

    bool Flush(QString& error) override
    {
        if (!CheckUsable(error))
            return false;
#ifdef Q_OS_LINUX
        const int fd = int(FSocket->socketDescriptor());
        bool broken = false;
        const TWaitEnd end = WaitByPolling(
            [fd, &broken] {
                // A reset (the printer closed with bytes unread) empties the queue too: the
                // connection's state and pending error tell the two apart.
                tcp_info info{};
                socklen_t infoSize = sizeof(info);
                int socketError = 0;
                socklen_t errorSize = sizeof(socketError);
                int queued = 0;
                if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0 ||
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &errorSize) != 0 ||
                    ::ioctl(fd, SIOCOUTQ, &queued) != 0 || info.tcpi_state == TCP_CLOSE || socketError != 0) {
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
            error = Tr("Printer %1 stopped taking data.").arg(Describe());
            return false;
        }
        if (broken) {
            error = Tr("Printer %1 closed the connection before it took the whole receipt.").arg(Describe());
            return false;
        }
#endif
        return true;
    }

    void Close() override
    {
        if (!FSocket)
            return;
        // Every write has been waited for, so a plain close leaves nothing behind; a connection
        // that cannot close at once (a failed job's unsent bytes) is dropped.
        FSocket->close();
        if (FSocket->state() != QAbstractSocket::UnconnectedState)
            FSocket->abort();
        FSocket.reset();
    }

    void Interrupt() override
    {
        FStop.store(true);
    }

private:
    bool CheckUsable(QString& error) const
    {
        if (FStop.load()) {
            error = TransportStoppedMessage(Describe());
            return false;
        }
        if (!IsOpen()) {
            error = Tr("The connection to printer %1 is not open.").arg(Describe());
            return false;
        }
        return true;
    }

    void Abort()
    {
        if (FSocket)
            FSocket->abort();
        FSocket.reset();
    }

    QString ConnectError() const
    {
        switch (FSocket->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return Tr("Printer %1 refused the connection. Check that it is switched on and that the port "
                      "is right.")
                .arg(Describe());
        case QAbstractSocket::HostNotFoundError:
            return Tr("Printer %1 could not be found. Check its address.").arg(Describe());
        case QAbstractSocket::SocketTimeoutError:
            return Tr("Printer %1 did not answer.").arg(Describe());
        default:
            return Tr("Printer %1 cannot be reached: %2").arg(Describe(), FSocket->errorString());
        }
    }

    QString LostError() const
    {
        if (FSocket->error() == QAbstractSocket::RemoteHostClosedError)
            return Tr("Printer %1 closed the connection before it took the whole receipt.").arg(Describe());
        return Tr("The connection to printer %1 was lost: %2").arg(Describe(), FSocket->errorString());
    }

    QString FHost;
    quint16 FPort;
    TTransportTimeouts FTimeouts;
    std::unique_ptr<QTcpSocket> FSocket;
    std::atomic_bool FStop{false};
};

} // namespace

std::unique_ptr<IPrinterTransport> CreateTcpTransport(const QString& host, quint16 port,
                                                      TTransportTimeouts timeouts)
{
    return std::make_unique<TTcpTransport>(host, port, timeouts);
}
