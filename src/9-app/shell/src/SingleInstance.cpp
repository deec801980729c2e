#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace mavrel::shell {

// ----- Single instance -----

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance()
{
    if (!server_ || !server_->isListening())
        return;
    // The name goes before the connections held meanwhile close: a start woken by their end finds the place free,
    // and the name it then takes is not removed after it by this one.
    QFile::remove(server_->fullServerName());
    delete server_;
}

QString SingleInstance::defaultSocketPath()
{
    return SystemPaths::runtimeDir() + QStringLiteral("/%1-%2.sock").arg(QLatin1String(AppIdentifiers::bundleIdentifier)).arg(getuid());
}

bool SingleInstance::handOff(std::chrono::milliseconds bound)
{
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(500))
        return false;
    socket.write("reopen\n");
    socket.flush();
    socket.waitForBytesWritten(500);
    // The running instance answers once it took the request. One whose event loop has ended (it is quitting)
    // never does; its socket closes as its process ends, and then this one takes its place.
    QElapsedTimer waited;
    waited.start();
    QByteArray answer;
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        const qint64 left = bound.count() - waited.elapsed();
        if (left <= 0)
            break;
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(left)))
            answer += socket.readAll();
    }
    answer += socket.readAll();
    return answer.startsWith("ok\n");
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
    // Once the event loop has ended, a window this instance reopened would go with it, however it ended.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SingleInstance::stopHandOffs);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->readAll().startsWith("reopen")) {
                    s->disconnectFromServer();
                    return;
                }
                if (ending_) {
                    // Never answered: the connection closes as this instance goes, and the start then takes its
                    // place.
                    logInfo(QStringLiteral("A later start waits for this instance to end."));
                    Q_EMIT handOffHeld();
                    return;
                }
                s->write("ok\n");
                s->flush();
                Q_EMIT reopenRequested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

void SingleInstance::stopHandOffs() { ending_ = true; }

} // namespace mavrel::shell
