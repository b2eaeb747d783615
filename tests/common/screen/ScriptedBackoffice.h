#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A stand-in back-office for the replies the real one never gives: it answers every POST with
// `loginReply` (or never, when that is empty) and drops every GET without a word (a transport error
// for the download).
class ScriptedBackoffice
{
public:
    explicit ScriptedBackoffice(QByteArray loginReply);
    QString Host() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort()); }
    int Downloads() const { return FDownloads; }

private:
    void Serve(QTcpSocket* socket);

    QTcpServer FServer;
    QByteArray FLoginReply;
    QHash<QTcpSocket*, QByteArray> FBuffers;
    int FDownloads = 0;
};
