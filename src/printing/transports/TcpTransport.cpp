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

#include "printing/transports/SocketTransport.h"
#include "printing/transports/Transports.h"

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

class TTcpTransport : public TSocketTransport<QTcpSocket>
{
public:
    TTcpTransport(const QString& host, quint16 port, TTransportTimeouts timeouts)
        : TSocketTransport(timeouts), FHost(host), FPort(port)
    {
    }

    QString Describe() const override { return NetworkPrinterName(FHost, FPort); }

protected:
    bool Connect(QString& error) override
    {
        FSocket = std::make_unique<QTcpSocket>();
        // Without Nagle the last small piece of a receipt leaves at once instead of waiting for
        // the printer's delayed acknowledgement.
        FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FSocket->connectToHost(FHost, FPort);
        return AwaitSocket(TransportTr("Printer %1 did not answer.").arg(Describe()), error);
    }

    TStep WriteStep(QString& error) override
    {
        if (FSocket->bytesToWrite() == 0)
            return TStep::Done;
        // A false return is either one step's time-out (keep waiting) or a lost connection.
        if (!FSocket->waitForBytesWritten(WriteStepMs) && !IsOpen()) {
            error = LostError();
            return TStep::Failed;
        }
        return FSocket->bytesToWrite() == 0 ? TStep::Done : TStep::Pending;
    }

    TStep FlushStep(QString& error) override
    {
#ifdef Q_OS_LINUX
        const int fd = int(FSocket->socketDescriptor());
        // A reset (the printer closed with bytes unread) empties the queue too: the connection's
        // state and pending error tell the two apart.
        tcp_info info{};
        socklen_t infoSize = sizeof(info);
        int socketError = 0;
        socklen_t errorSize = sizeof(socketError);
        int queued = 0;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &errorSize) != 0 ||
            ::ioctl(fd, SIOCOUTQ, &queued) != 0 || info.tcpi_state == TCP_CLOSE || socketError != 0) {
            error = TransportTr("Printer %1 closed the connection before it took the whole receipt.")
                        .arg(Describe());
            return TStep::Failed;
        }
        return queued == 0 ? TStep::Done : TStep::Pending;
#else
        Q_UNUSED(error);
        return TStep::Done;
#endif
    }

    TStep ReadStep(QByteArray& into, int ms, QString& error) override
    {
        // The blocking wait runs no events, for the same reason as Flush.
        if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(ms) && !IsOpen()) {
            error = LostError();
            return TStep::Failed;
        }
        into += FSocket->readAll();
        return TStep::Done;
    }

    QString NotOpenError() const override
    {
        return TransportTr("The connection to printer %1 is not open.").arg(Describe());
    }

    QString ConnectError() const override
    {
        switch (FSocket->error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return TransportTr(
                       "Printer %1 refused the connection. Check that it is switched on and that the port "
                       "is right.")
                .arg(Describe());
        case QAbstractSocket::HostNotFoundError:
            return TransportTr("Printer %1 could not be found. Check its address.").arg(Describe());
        case QAbstractSocket::SocketTimeoutError:
            return TransportTr("Printer %1 did not answer.").arg(Describe());
        default:
            return TransportTr("Printer %1 cannot be reached: %2").arg(Describe(), FSocket->errorString());
        }
    }

    QString LostError() const override
    {
        if (FSocket->error() == QAbstractSocket::RemoteHostClosedError)
            return TransportTr("Printer %1 closed the connection before it took the whole receipt.")
                .arg(Describe());
        return TransportTr("The connection to printer %1 was lost: %2")
            .arg(Describe(), FSocket->errorString());
    }

private:
    QString FHost;
    quint16 FPort;
};

} // namespace

std::unique_ptr<IPrinterTransport> NewTcpTransport(const QString& host, quint16 port,
                                                   TTransportTimeouts timeouts)
{
    return std::make_unique<TTcpTransport>(host, port, timeouts);
}
