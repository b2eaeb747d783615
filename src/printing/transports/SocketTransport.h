#pragma once

// A transport over a Qt socket (QTcpSocket, QBluetoothSocket): connected with events running,
// written through the socket's own buffer, closed gently, or dropped when that cannot be done at
// once. The transport says how it starts a connect, moves a write on, reads, and what its
// failures mean to the user.

#include "printing/transports/TransportBase.h"

#include <memory>

template <typename TSocket> class TSocketTransport : public TTransportBase
{
public:
    ~TSocketTransport() override { Close(); }

    bool IsOpen() const override
    {
        return FSocket && FSocket->state() == TSocket::SocketState::ConnectedState;
    }
    bool CanRead() const override { return true; }

    void Close() override
    {
        if (!FSocket)
            return;
        // Every write has been waited for, so a plain close leaves nothing behind; a connection
        // that cannot close at once (a failed job's unsent bytes) is dropped.
        FSocket->close();
        if (FSocket->state() != TSocket::SocketState::UnconnectedState)
            FSocket->abort();
        FSocket.reset();
    }

protected:
    using TTransportBase::TTransportBase;

    // Waits for the connect started on FSocket; a socket that did not connect is dropped.
    bool AwaitSocket(const QString& noAnswer, QString& error)
    {
        const bool connected = AwaitConnection(
            [this] {
                const auto state = FSocket->state();
                return state == TSocket::SocketState::ConnectedState ||
                       state == TSocket::SocketState::UnconnectedState;
            },
            noAnswer, [this] { return ConnectError(); }, error);
        if (!connected) {
            FSocket->abort();
            FSocket.reset();
        }
        return connected;
    }

    bool BeginWrite(const QByteArray& bytes, QString& error) override
    {
        if (FSocket->write(bytes) == bytes.size())
            return true;
        error = LostError();
        return false;
    }

    // Why the connect failed (the socket says it is unconnected).
    virtual QString ConnectError() const = 0;
    // Why the open connection failed.
    virtual QString LostError() const = 0;

    std::unique_ptr<TSocket> FSocket;
};
