/*
 * Keeps one running copy per user through a local socket. A starting copy calls SendRaiseToRunning
 * to ask a running one to come forward; otherwise Listen claims the name and emits RaiseRequested
 * when a peer sends exactly the raise line. The socket name contains the user id and goes into the
 * user's own runtime folder when there is one, else into the temp folder. Ownership checks on the
 * socket file decide whether to talk to it or to replace it.
 */
#include "USingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {
const QByteArray RaiseMessage = QByteArrayLiteral("raise\n");
}

TSingleInstance::TSingleInstance(const QString &fullName, QObject *parent)
    : QObject(parent)
    , FName(fullName.isEmpty() ? DefaultServerName() : fullName)
{
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::DefaultServerName()
{
    // The numeric user id in the name gives each user a name of their own.
    const QString name = QStringLiteral("Lumora_AcsSoft") + QString::number(getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo dir(runtime);
    // Only a private folder of our own keeps other users from taking the name first.
    if (!runtime.isEmpty() && dir.isDir() && dir.ownerId() == getuid())
        return QDir(runtime).filePath(name);
    return QDir(QDir::tempPath()).filePath(name);
}

bool TSingleInstance::SocketIsOurs() const
{
    const QFileInfo socket(FName);
    // A missing socket file also counts as not ours.
    return socket.exists() && socket.ownerId() == getuid();
}

bool TSingleInstance::SendRaiseToRunning()
{
    // A socket another user placed under our name is not a running copy of ours.
    if (!SocketIsOurs())
        return false;
    QLocalSocket socket;
    socket.connectToServer(FName);
    // One-second waits keep start-up from hanging when the file exists but nothing answers.
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(RaiseMessage);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}

bool TSingleInstance::Listen()
{
    if (!FServer) {
        FServer = new QLocalServer(this);
        // UserAccessOption restricts the socket to the current user.
        FServer->setSocketOptions(QLocalServer::UserAccessOption);
        connect(FServer, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *peer = FServer->nextPendingConnection()) {
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                auto read = [this, peer] {
                    // Only a complete "raise" line counts; anything else is dropped.
                    if (!peer->canReadLine()) {
                        // A peer that sends more than 64 bytes without a newline is cut off, which
                        // bounds what is buffered.
                        if (peer->bytesAvailable() > 64)
                            peer->abort();
                        return;
                    }
                    // readLine(64) reads at most 63 bytes; a longer line is cut short and no
                    // longer matches. The connection is aborted after one line, whatever that line
                    // held.
                    const QByteArray line = peer->readLine(64);
                    peer->abort();
                    if (line == RaiseMessage)
                        emit RaiseRequested();
                };
                connect(peer, &QLocalSocket::readyRead, this, read);
                // Data may have arrived before the readyRead connection was made, so it is read
                // now.
                if (peer->bytesAvailable() > 0)
                    read();
            }
        });
    }
    if (FServer->isListening())
        return true;
    if (FServer->listen(FName))
        return true;
    // Left behind by a copy that did not end cleanly.
    if (SocketIsOurs() || !QFileInfo::exists(FName)) {
        QLocalServer::removeServer(FName);
        return FServer->listen(FName);
    }
    return false;
}
