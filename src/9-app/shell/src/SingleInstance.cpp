#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mavrel::shell {

// ----- Single instance -----

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance()
{
    if (listener_ < 0)
        return;
    // The name goes before the connections held meanwhile close: a start woken by their end finds the place free,
    // and the name it then takes is not removed after it by this one. A start that waited past its bound has
    // already taken the name: its socket is another file there, and stays.
    const QByteArray name = QFile::encodeName(path_);
    struct stat now {};
    if (::lstat(name.constData(), &now) == 0 && now.st_dev == socketFile_.first && now.st_ino == socketFile_.second)
        ::unlink(name.constData());
    delete notifier_;
    ::close(listener_);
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
    // Only an instance of this account's takes the start over: where the socket's folder is shared (no runtime
    // folder, /tmp), another account could have put one there.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        logError(QStringLiteral("The socket at %1 is not this account's instance: it is not asked to take this start.").arg(path_));
        return false;
    }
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
    // A socket of this program's own rather than a local server's: one that removes its name by path when it
    // closes would remove a later start's socket put in its place.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path_);
    const QByteArray made = name + ".new-" + QByteArray::number(::getpid());
    if (made.size() >= qsizetype(sizeof(address.sun_path))) {
        logError(QStringLiteral("The single-instance socket path is too long: %1").arg(path_));
        return false;
    }
    std::memcpy(address.sun_path, made.constData(), size_t(made.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Made under a name of its own, closed to other accounts, then put in place in one step: a socket left by a
    // process that ended (nobody answered handOff()) is replaced.
    ::unlink(made.constData());
    struct stat st {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::chmod(made.constData(), S_IRUSR | S_IWUSR) != 0
        || ::listen(fd, 16) != 0 || ::lstat(made.constData(), &st) != 0 || ::rename(made.constData(), name.constData()) != 0) {
        logError(QStringLiteral("Could not listen for later starts at %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        ::unlink(made.constData());
        ::close(fd);
        return false;
    }
    listener_ = fd;
    socketFile_ = {st.st_dev, st.st_ino};
    // Once the event loop has ended, a window this instance reopened would go with it, however it ended.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SingleInstance::stopHandOffs);
    notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        for (int c; (c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            auto* s = new QLocalSocket(this);
            if (!s->setSocketDescriptor(c)) {
                ::close(c);
                delete s;
                continue;
            }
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
