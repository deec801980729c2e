#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"

#include "tolvane/Log.h"
#include "tolvane/LogTerminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mavrel::shell {

namespace {

constexpr QByteArrayView request = "reopen\n";
constexpr QByteArrayView answer = "ok\n";

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool addressFor(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

} // namespace

// ----- Single instance -----

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance()
{
    if (listener_ >= 0) {
        // Only the lock's holder ever binds the name, so it is this one's; checked all the same.
        const QByteArray name = QFile::encodeName(path_);
        struct stat now {};
        if (::lstat(name.constData(), &now) == 0 && now.st_dev == socketFile_.first && now.st_ino == socketFile_.second)
            ::unlink(name.constData());
    }
    // The place is free before the starts held meanwhile learn that this one went (their connections close with
    // this object's children, after this): woken, they find it free.
    if (lock_ >= 0)
        ::close(lock_);
    delete notifier_;
    if (listener_ >= 0)
        ::close(listener_);
}

QString SingleInstance::defaultSocketPath()
{
    const QString dir = SystemPaths::runtimeDir();
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/%1-%2.sock").arg(QLatin1String(AppIdentifiers::bundleIdentifier)).arg(getuid());
}

QString SingleInstance::lockPathFor(const QString& socketPath)
{
    QString base = socketPath;
    if (base.endsWith(QLatin1String(".sock")))
        base.chop(5);
    return base + QStringLiteral(".lock");
}

bool SingleInstance::takeLock()
{
    if (lock_ < 0) {
        const QByteArray name = QFile::encodeName(lockPathFor(path_));
        // Never removed: a lock file taken away while held would let a second process lock a new one.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            failure_ = QStringLiteral("could not open %1: %2").arg(QFile::decodeName(name), systemError());
            return false;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            failure_ = QStringLiteral("%1 is not a file of this account's").arg(QFile::decodeName(name));
            ::close(fd);
            return false;
        }
        lock_ = fd;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK) {
        failure_ = QStringLiteral("could not lock %1: %2").arg(lockPathFor(path_), systemError());
        ::close(lock_);
        lock_ = -1;
    }
    return false;
}

bool SingleInstance::bindSocket()
{
    const QByteArray name = QFile::encodeName(path_);
    sockaddr_un address{};
    if (!addressFor(name, address)) {
        failure_ = QStringLiteral("the socket path is too long: %1").arg(path_);
        return false;
    }
    // Held by this process alone from here on: a socket at the name is one an instance that ended left.
    struct stat left {};
    if (::lstat(name.constData(), &left) == 0 && S_ISSOCK(left.st_mode))
        ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    struct stat st {};
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0 || ::lstat(name.constData(), &st) != 0) {
        failure_ = QStringLiteral("could not listen at %1: %2").arg(path_, systemError());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    listener_ = fd;
    socketFile_ = {st.st_dev, st.st_ino};
    return true;
}

SingleInstance::Start SingleInstance::claim(std::chrono::milliseconds bound)
{
    if (path_.isEmpty()) {
        failure_ = QStringLiteral("this account has no runtime folder of its own");
        return Start::cannotListen;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (takeLock())
            return bindSocket() ? Start::instance : Start::cannotListen;
        if (lock_ < 0)
            return Start::cannotListen;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Start::unanswered;
        switch (handOff(left)) {
        case Answer::taken:
            return Start::handedOff;
        case Answer::refused:
            return Start::refused;
        case Answer::unanswered:
            return Start::unanswered;
        case Answer::gone:
            // The holder is between its lock and its socket, as it starts or ends: a moment's pause, then the lock
            // is asked again. A connection it held closes only once the lock is free, so that needs none.
            if (!heldAndClosed_)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        }
    }
}

SingleInstance::Answer SingleInstance::handOff(std::chrono::milliseconds bound)
{
    heldAndClosed_ = false;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    sockaddr_un address{};
    if (!addressFor(QFile::encodeName(path_), address))
        return Answer::gone;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Answer::gone;
    struct Closed {
        int fd;
        ~Closed() { ::close(fd); }
    } closed{fd};
    // Not waiting on a full queue: an instance that takes no connections is asked again.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return Answer::gone;
    // Only an instance of this account's takes the start over.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        logError(QStringLiteral("The socket at %1 is not this account's instance: it is not asked to take this start.").arg(path_));
        return Answer::refused;
    }
    if (::send(fd, request.data(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return Answer::gone;
    // The running instance answers once it took the request. One that is ending never does: the connection
    // closes as it goes.
    QByteArray got;
    while (!got.contains('\n') && got.size() < 64) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Answer::unanswered;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return Answer::gone;
        if (ready <= 0)
            continue;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            heldAndClosed_ = true;
            return Answer::gone;
        }
        got.append(buffer, n);
    }
    return got == answer ? Answer::taken : Answer::refused;
}

bool SingleInstance::listen()
{
    if (listener_ < 0 || notifier_)
        return listener_ >= 0;
    // Once the event loop has ended, a window this instance reopened would go with it, however it ended.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SingleInstance::stopHandOffs);
    notifier_ = new QSocketNotifier(qintptr(listener_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        for (int c; (c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            auto* s = new QLocalSocket(this);
            if (!s->setSocketDescriptor(c)) {
                ::close(c);
                delete s;
                continue;
            }
            auto read = std::make_shared<QByteArray>();
            connect(s, &QLocalSocket::readyRead, this, [this, s, read] {
                *read += s->readAll();
                if (!read->contains('\n') && read->size() < request.size())
                    return;
                // Exactly the request, once: anything else sent here is no start.
                if (*read != request) {
                    s->disconnectFromServer();
                    return;
                }
                read->clear();
                if (ending_) {
                    // Never answered: the connection closes as this instance goes, and the start then takes its
                    // place.
                    logInfo(QStringLiteral("A later start waits for this instance to end."));
                    Q_EMIT handOffHeld();
                    return;
                }
                s->write(answer.data(), answer.size());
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

QString SingleInstance::sentenceFor(Start outcome) const
{
    switch (outcome) {
    case Start::instance:
    case Start::handedOff:
        return {};
    case Start::unanswered:
        return QStringLiteral("Mavrel is running already but did not answer at %1 (is it stopped?). This start ends; no "
                              "second instance runs beside it.")
            .arg(path_);
    case Start::refused:
        return QStringLiteral("What listens at %1 did not take this start. This start ends; no second instance runs beside it.").arg(path_);
    case Start::cannotListen:
        return QStringLiteral("Mavrel cannot take its single-instance place (%1): this start runs by itself, and later "
                              "starts cannot hand themselves to it.")
            .arg(failure_);
    }
    return {};
}

void SingleInstance::tell(Start outcome) const
{
    const QString sentence = sentenceFor(outcome);
    if (sentence.isEmpty())
        return;
    // Once in the log, and once on the terminal unless the log goes there already.
    logError(sentence);
    if (!tolvane::logGoesToTerminal())
        std::fprintf(stderr, "%s\n", qPrintable(sentence));
}

} // namespace mavrel::shell
