#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace mavrel::shell {

// ----- Single instance -----

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

QString SingleInstance::defaultSocketPath()
{
    return SystemPaths::runtimeDir() + QStringLiteral("/%1-%2.sock").arg(QLatin1String(AppIdentifiers::bundleIdentifier)).arg(getuid());
}

bool SingleInstance::handOff()
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("reopen\n");
    socket.flush();
    socket.waitForBytesWritten(500);
    socket.waitForReadyRead(1000); // the running instance answers once it took the request
    return true;
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by a process that ended; nobody answered handOff().
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("reopen")) {
                    s->write("ok\n");
                    s->flush();
                    Q_EMIT reopenRequested();
                }
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace mavrel::shell
