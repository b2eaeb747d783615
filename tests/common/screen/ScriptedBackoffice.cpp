#include "ScriptedBackoffice.h"

ScriptedBackoffice::ScriptedBackoffice(QByteArray loginReply) : FLoginReply(std::move(loginReply))
{
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            // A later socket may get the address of one that is gone: never let it inherit its bytes.
            QObject::connect(socket, &QObject::destroyed, &FServer,
                             [this, socket] { FBuffers.remove(socket); });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
            if (socket->bytesAvailable() > 0)
                Serve(socket);
        }
    });
}

void ScriptedBackoffice::Serve(QTcpSocket* socket)
{
    QByteArray& buffer = FBuffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    if (buffer.startsWith("GET ")) {
        ++FDownloads;
        socket->abort();
        socket->deleteLater();
        return;
    }
    int length = 0;
    for (const QByteArray& line : buffer.left(headerEnd).split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toInt();
    if (buffer.size() < headerEnd + 4 + length || FLoginReply.isEmpty())
        return; // an empty reply script: the request is held unanswered
    socket->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
        QByteArray::number(FLoginReply.size()) + "\r\n\r\n" + FLoginReply);
    // Closed once the reply is out; deleting it sooner would drop the unsent bytes.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}
