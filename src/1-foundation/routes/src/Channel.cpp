#include "ServerRun.h"

#include "mavrel/routes/TaskLimit.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mavrel::routes {

using tolvane::Json;

// ---------------- server ----------------

namespace {

Json errorEnvelope(const std::string& requestId, const std::string& description)
{
    Json j = Json::object();
    if (!requestId.empty())
        j[requestIdKey] = requestId;
    j[errorKey] = Json{{"description", description}};
    return j;
}

} // namespace

RouteServer::RouteServer() = default;

RouteServer::~RouteServer()
{
    stop();
}

void RouteServer::addHandler(std::string_view name, RouteKind kind, Handler handler)
{
    settings_.handlers.insert_or_assign(std::string(name), Entry{kind, std::move(handler)});
}

void RouteServer::limitPerConnection(std::string_view name, int times)
{
    if (const auto it = settings_.handlers.find(name); it != settings_.handlers.end())
        it->second.perConnection = times;
}

void RouteServer::Run::reportError(const QString& text) const
{
    std::shared_lock lock(reportMutex);
    if (settings.errorHandler && !reportsEnded)
        settings.errorHandler(text);
}

void RouteServer::start(int listenFd)
{
    auto run = std::make_shared<Run>();
    run->settings = settings_;
    if (!run->settings.startThread)
        run->settings.startThread = [](std::function<void()> body) { std::thread(std::move(body)).detach(); };
    run->listenFd = listenFd;
    // Accepted sockets take this on, so the writer of every byte is known, even of bytes sent before accept.
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
    if (::pipe2(run->wakeFd, O_CLOEXEC) != 0)
        run->wakeFd[0] = run->wakeFd[1] = -1;
    run_ = run;
    acceptThread_ = std::thread([run] { run->acceptLoop(); });
}

void RouteServer::stop()
{
    if (!acceptThread_.joinable())
        return;
    run_->stopping = true;
    if (run_->wakeFd[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] auto n = ::write(run_->wakeFd[1], &c, 1);
    }
    acceptThread_.join();
    run_->endConnections();
    for (int& fd : run_->wakeFd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int RouteServer::activeConnections() const
{
    return run_ ? run_->slotsTaken() : 0;
}

void RouteServer::Run::acceptLoop()
{
    while (!stopping) {
        pollfd pfds[2] = {{listenFd, POLLIN, 0}, {wakeFd[0], POLLIN, 0}};
        const int r = ::poll(pfds, wakeFd[0] >= 0 ? 2 : 1, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            reportError(QStringLiteral("accept failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        if (pfds[1].revents)
            return;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                reportError(QStringLiteral("accept failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (errno == EMFILE || errno == ENFILE)
                ::usleep(100000);
            continue;
        }
        auto connection = std::make_shared<Connection>(fd, settings.requestLimits);
        const auto cred = peerCredentials(fd);
        if (!cred) {
            reportError(QStringLiteral("Connection refused: peer credentials unavailable"));
            continue;
        }
        // The policy looks at the peer's program, which may wait on a file system its user serves: it runs on the
        // connection's own thread, and each one waiting holds a thread. A user has no more connections waiting for
        // it than its share of slots; the users that have one waiting, all together, no more than the slots nor
        // than half of what the looks hold and the system still gives, and a user with none waiting still has one
        // looked at while a thread is left besides: looks that hang keep no other user out. What the system gives
        // is read now, not at the start: its cap may have been lowered since.
        const std::optional<long long> room = settings.taskRoom ? settings.taskRoom() : std::nullopt;
        {
            std::lock_guard lock(slotsMutex);
            int& waiting = admitting[cred->uid];
            const bool mine = waiting >= settings.maximumConnectionsPerUser;
            bool all = admittingInAll >= settings.maximumConnections;
            const long long left = room.value_or(0);
            if (room && !mine && !all)
                all = waiting == 0 ? left < 2 : admittingInAll >= (left + admittingInAll) / 2;
            if (mine || all) {
                if (waiting == 0)
                    admitting.erase(cred->uid);
                const QString why = mine ? QStringLiteral("too many connections waiting to be admitted")
                                    : admittingInAll > 0 ? QStringLiteral("too many connections of all users waiting to be admitted")
                                                         : QStringLiteral("the service may start ") + (left > 0 ? QStringLiteral("only ") : QString())
                                                               + QString::fromStdString(moreTasks(left));
                reportError(QStringLiteral("Connection refused for uid %1: %2").arg(cred->uid).arg(why));
                continue;
            }
            ++waiting;
            ++admittingInAll;
        }
        startConnectionThread(std::move(connection), *cred);
    }
}

void RouteServer::Run::startConnectionThread(std::shared_ptr<Connection> connection, const PeerCredentials& cred)
{
    {
        std::lock_guard lock(connectionsMutex);
        open.push_back(connection.get());
        ++threads;
    }
    QString why;
    try {
        // The thread holds the run, never the server, which may be gone before a look that hangs ends.
        settings.startThread([run = shared_from_this(), c = connection, cred]() mutable {
            run->admitAndServe(std::move(c), cred);
            std::lock_guard lock(run->connectionsMutex);
            --run->threads;
            run->connectionsDone.notify_all();
        });
        return;
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    } catch (...) {
        why = QStringLiteral("unknown error");
    }
    // No thread to be had (the service's tasks are capped, or no memory for one): this one connection is refused,
    // not the service.
    {
        std::lock_guard lock(slotsMutex);
        if (--admitting[cred.uid] == 0)
            admitting.erase(cred.uid);
        --admittingInAll;
    }
    {
        std::lock_guard lock(connectionsMutex);
        std::erase(open, connection.get());
        --threads;
        connectionsDone.notify_all();
    }
    reportError(QStringLiteral("Connection refused for uid %1: no thread for it (%2)").arg(cred.uid).arg(why));
}

void RouteServer::Run::admitAndServe(std::shared_ptr<Connection> connection, const PeerCredentials& cred)
{
    struct Unlist {
        Run& run;
        Connection* connection;
        ~Unlist()
        {
            std::lock_guard lock(run.connectionsMutex);
            std::erase(run.open, connection);
        }
    } unlist{*this, connection.get()}; // declared after the owner, so it runs before the descriptor is closed
    std::optional<Admitted> admitted = admit(connection->fd(), cred);
    {
        std::lock_guard lock(slotsMutex);
        if (--admitting[cred.uid] == 0)
            admitting.erase(cred.uid);
        --admittingInAll;
    }
    // Who it is comes first: a peer that is refused never holds a slot, and a user holds only their own share.
    if (!admitted || !enterService())
        return;
    struct Leave {
        Run& run;
        ~Leave() { run.leaveService(); }
    } leave{*this};
    const auto slot = takeSlot(admitted->peer.uid, connection.get());
    if (!slot) {
        reportError(QStringLiteral("Connection refused for uid %1: too many connections").arg(admitted->peer.uid));
        return;
    }
    struct GiveBack {
        Run& run;
        const std::shared_ptr<Slot>& slot;
        ~GiveBack() { run.giveBackSlot(slot); }
    } giveBack{*this, slot};
    // A peer that stops reading cannot hold a handler thread for longer than this per answer.
    const timeval sendTimeout{settings.sendTimeoutMs / 1000, (settings.sendTimeoutMs % 1000) * 1000};
    ::setsockopt(connection->fd(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
    connection->setSendDeadline(settings.sendTimeoutMs * 3);
    // Only the admitted process may speak on the connection: not a child it handed the socket to before it
    // became the application, nor any other holder of the descriptor.
    if (!connection->acceptBytesOnlyFrom(admitted->peer.pid)) {
        reportError(QStringLiteral("Connection refused: the writer of each request cannot be checked"));
        return;
    }
    serveConnection(*connection, *admitted, slot);
}

bool RouteServer::Run::enterService()
{
    // Under the lock stop() waits with: it either waits for this connection or has it see the stop.
    std::lock_guard lock(connectionsMutex);
    if (stopping)
        return false;
    ++serving;
    return true;
}

void RouteServer::Run::leaveService()
{
    std::lock_guard lock(connectionsMutex);
    --serving;
    connectionsDone.notify_all();
}

void RouteServer::Run::endConnections()
{
    {
        std::unique_lock lock(connectionsMutex);
        // A descriptor leaves the list before it is closed, so each one shut down here is still the connection's own.
        for (Connection* c : open)
            ::shutdown(c->fd(), SHUT_RDWR);
        // A look at a peer that does not end in time hangs on its file system: it is left to end by itself, and
        // finds the server stopped. The handlers use what the caller owns, and are waited for.
        connectionsDone.wait_for(lock, std::chrono::milliseconds(settings.admissionGraceMs), [this] { return threads == 0; });
        connectionsDone.wait(lock, [this] { return serving == 0; });
    }
    std::unique_lock lock(reportMutex);
    reportsEnded = true;
}

std::optional<RouteServer::Admitted> RouteServer::Run::admit(int fd, PeerCredentials cred) const
{
    // Read the start time before the policy looks at the executable: a process that exits and whose id is
    // reused in between shows another start time below, and is refused.
    const auto startTime = processStartTime(cred.pid);
    if (!startTime) {
        reportError(QStringLiteral("Connection refused: process %1 is gone").arg(cred.pid));
        return std::nullopt;
    }
    if (stopping)
        return std::nullopt; // it would not be served
    if (settings.peerPolicy) {
        const QString refusal = settings.peerPolicy(fd, cred);
        if (!refusal.isEmpty()) {
            reportError(QStringLiteral("Connection refused for pid %1 uid %2: %3").arg(cred.pid).arg(cred.uid).arg(refusal));
            return std::nullopt;
        }
    }
    if (processStartTime(cred.pid) != startTime) {
        reportError(QStringLiteral("Connection refused: process %1 changed while checked").arg(cred.pid));
        return std::nullopt;
    }
    return Admitted{std::move(cred), *startTime};
}

void RouteServer::Run::serveConnection(Connection& connection, const Admitted& admitted, const std::shared_ptr<Slot>& slot)
{
    const PeerCredentials* cred = &admitted.peer;
    std::map<std::string, int, std::less<>> asked; // of the routes limited per connection
    const int fd = connection.fd();
    const auto clientGone = [fd] {
        // Hung up, or shut down here to make room: nobody reads the answer any more.
        pollfd pfd{fd, POLLRDHUP, 0};
        return ::poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLHUP | POLLRDHUP | POLLERR));
    };
    for (;;) {
        Json request;
        switch (connection.read(request, settings.idleTimeoutMs, settings.frameTimeoutMs)) {
        case Connection::Read::frame: break;
        case Connection::Read::closed: return;
        case Connection::Read::timeout: return;
        case Connection::Read::ioError:
            reportError(QStringLiteral("Connection from pid %1 failed while reading").arg(cred->pid));
            return;
        case Connection::Read::protocolError:
            reportError(QStringLiteral("Connection from pid %1 closed: %2").arg(cred->pid).arg(QString::fromStdString(connection.protocolError())));
            return;
        }

        if (!markBusy(slot))
            return; // closed to make room while this request came in
        const auto id = request.find(requestIdKey);
        const auto route = request.find(routeKey);
        if (id == request.end() || !id->is_string() || id->get_ref<const std::string&>().size() > 64 || route == request.end() || !route->is_string()) {
            reportError(QStringLiteral("Connection from pid %1 closed: request without route or id").arg(cred->pid));
            return;
        }
        RequestContext ctx;
        ctx.peer = *cred;
        ctx.peerStartTime = admitted.startTime;
        ctx.route = route->get<std::string>();
        ctx.requestId = id->get<std::string>();
        ctx.clientGone = clientGone;

        const auto handler = settings.handlers.find(ctx.route);
        const char* refusal = handler == settings.handlers.end() ? "unknown route"
                              : handler->second.perConnection > 0 && asked[ctx.route]++ >= handler->second.perConnection
                                  ? "asked too often on one connection"
                                  : nullptr;
        if (refusal) {
            reportError(QStringLiteral("Route %1 refused: %2").arg(QString::fromStdString(ctx.route).left(100), QLatin1String(refusal)));
            if (!connection.send(errorEnvelope(ctx.requestId, refusal)))
                return;
            markIdle(slot);
            continue;
        }
        const auto payloadIt = request.find(payloadKey);
        const Json payload = payloadIt == request.end() ? Json() : *payloadIt;
        bool sendFailed = false;
        auto lastSent = std::chrono::steady_clock::now();
        auto sendFrame = [&](const Json& frame) {
            if (sendFailed)
                return;
            sendFailed = !connection.send(frame);
            lastSent = std::chrono::steady_clock::now();
        };
        auto element = [&](const Json& value) { sendFrame(Json{{requestIdKey, ctx.requestId}, {payloadKey, value}, {sequenceKey, "element"}}); };
        if (handler->second.kind != RouteKind::sequence) {
            ctx.alive = [&] {
                if (std::chrono::steady_clock::now() - lastSent >= std::chrono::milliseconds(settings.keepAliveMs))
                    sendFrame(Json{{requestIdKey, ctx.requestId}, {sequenceKey, "element"}, {aliveKey, true}});
            };
        }
        Json answer;
        try {
            Json reply = handler->second.handler(ctx, payload, element);
            answer = Json{{requestIdKey, ctx.requestId}, {payloadKey, std::move(reply)}};
            if (handler->second.kind == RouteKind::sequence)
                answer[sequenceKey] = "end";
        } catch (const std::exception& e) {
            reportError(QStringLiteral("Route %1 failed: %2").arg(QString::fromStdString(ctx.route), QString::fromUtf8(e.what())));
            answer = errorEnvelope(ctx.requestId, e.what());
        }
        if (sendFailed || !connection.send(answer))
            return;
        markIdle(slot);
    }
}

namespace {

// Whether a program accepts connections on the socket file at path: it takes one, or its queue of them is full.
// Only a refusal (nobody listening) or a file gone tells that nobody does.
bool someoneListensAt(const QByteArray& native)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    const bool listens = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 || (errno != ECONNREFUSED && errno != ENOENT);
    ::close(fd);
    return listens;
}

} // namespace

int openSocketFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))) {
        ::close(fd);
        errno = ENOTSOCK;
        return -1;
    }
    return fd;
}

int listenOnPath(const QString& path, unsigned mode, int* madeFile)
{
    // Bound, opened up and listening under a name of its own first, then moved onto the path: a client that finds
    // the path finds a socket that takes connections (a caller that waits for the path to appear would otherwise
    // be refused between bind and listen).
    if (madeFile)
        *madeFile = -1;
    const QByteArray native = QFile::encodeName(path);
    const QByteArray staging = native + ".new" + QByteArray::number(::getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (staging.size() >= static_cast<qsizetype>(sizeof(addr.sun_path))) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, staging.constData(), static_cast<std::size_t>(staging.size()));
    // Only a socket of this user's that nobody listens on any more is replaced: another program's file stays,
    // and so does the path of a server still serving on it, which would otherwise run on unreachable.
    struct stat st {};
    const bool existed = ::lstat(native.constData(), &st) == 0;
    if (existed && (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())) {
        errno = EEXIST;
        return -1;
    }
    if (existed && someoneListensAt(native)) {
        errno = EADDRINUSE;
        return -1;
    }
    ::unlink(staging.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Created with no access, opened up once bound, so nobody connects to a half-made socket.
    const mode_t old = ::umask(0777);
    const int b = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::umask(old);
    const int made = b == 0 && madeFile ? openSocketFile(QFile::decodeName(staging)) : -1;
    // Where nothing was there, a server that came meanwhile keeps the path.
    if (b != 0 || ::chmod(staging.constData(), mode) != 0 || ::listen(fd, 64) != 0 || (madeFile && made < 0)
        || ::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, native.constData(), existed ? 0U : RENAME_NOREPLACE) != 0) {
        const int e = errno == EEXIST && !existed ? EADDRINUSE : errno;
        if (b == 0)
            ::unlink(staging.constData());
        if (made >= 0)
            ::close(made);
        ::close(fd);
        errno = e;
        return -1;
    }
    if (madeFile)
        *madeFile = made;
    return fd;
}

// ---------------- client ----------------

RouteClient::RouteClient(QString socketPath, ServerRequirement requirement)
    : socketPath_(std::move(socketPath)), requirement_(std::move(requirement))
{
}

RouteClient::~RouteClient() = default;

std::unique_ptr<Connection> RouteClient::connect(const std::atomic<bool>* stop)
{
    const QByteArray native = QFile::encodeName(socketPath_);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (native.size() >= static_cast<qsizetype>(sizeof(addr.sun_path)))
        throw RouteError(RouteError::Kind::connectionFailed, "socket path too long");
    std::memcpy(addr.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    // Not blocking while it connects: a daemon that stopped taking connections (its queue full) holds a blocking
    // connect for good, and with it a quit.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw RouteError(RouteError::Kind::connectionFailed, std::strerror(errno));
    auto connection = std::make_unique<Connection>(fd);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerDeadlineMs_);
    // A full queue gives no event to wait for: the connection is tried again.
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            throw RouteError(RouteError::Kind::connectionFailed, std::string("cannot reach the daemon: ") + std::strerror(errno));
        if (stop && stop->load())
            throw RouteError(RouteError::Kind::stopped, "stopped before the daemon took the connection");
        if (std::chrono::steady_clock::now() >= until)
            throw RouteError(RouteError::Kind::timedOut, "the daemon did not take the connection in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        throw RouteError(RouteError::Kind::connectionFailed, std::strerror(errno));
    const auto cred = peerCredentials(fd);
    if (!cred || cred->uid != requirement_.uid)
        throw RouteError(RouteError::Kind::untrustedServer, "the process answering is not the daemon (owner)");
    if (!requirement_.executable.isEmpty()) {
        int why = 0;
        const auto exe = processExecutable(cred->pid, &why);
        if (exe ? *exe != requirement_.executable : !(why == EACCES && requirement_.uid == 0))
            throw RouteError(RouteError::Kind::untrustedServer, "the process answering is not the daemon (executable)");
    }
    return connection;
}

std::unique_ptr<Connection> RouteClient::take(const std::atomic<bool>* stop)
{
    {
        std::lock_guard lock(mutex_);
        while (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            if (c->idleAndOpen())
                return c;
        }
    }
    return connect(stop);
}

void RouteClient::giveBack(std::unique_ptr<Connection> connection)
{
    std::lock_guard lock(mutex_);
    if (idle_.size() < 4)
        idle_.push_back(std::move(connection));
}

Json RouteClient::request(std::string_view route, const Json& payload, const std::function<void(const Json&)>& onElement, const std::atomic<bool>* stop)
{
    auto connection = take(stop);
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    Json envelope{{routeKey, std::string(route)}, {requestIdKey, id}};
    if (!payload.is_null())
        envelope[payloadKey] = payload;
    if (!bookmark_.isEmpty())
        envelope[clientBookmarkKey] = bookmark_;
    if (!connection->send(envelope))
        throw RouteError(RouteError::Kind::connectionLost, "the request could not be sent");
    using Clock = std::chrono::steady_clock;
    // Once stopped: how far the bytes that had arrived by then reach. Those are still taken (answers the caller
    // keeps), however slowly this thread runs; nothing that comes later is waited for.
    std::optional<std::uint64_t> takeUpTo;
    for (;;) {
        Json answer;
        // Each frame of the answer has its own deadline: only silence runs it out, not a long call that sends
        // signs of life. Leaving early drops the connection: the daemon sees it close and stops the work nobody
        // waits for.
        const auto until = Clock::now() + std::chrono::milliseconds(answerDeadlineMs_);
        Connection::Read read = Connection::Read::timeout;
        while (read == Connection::Read::timeout) {
            if (!takeUpTo && stop && stop->load())
                takeUpTo = connection->arrived();
            if (takeUpTo) {
                read = connection->received() < *takeUpTo ? connection->read(answer, 0, 0) : connection->readHeld(answer);
                if (read == Connection::Read::timeout)
                    throw RouteError(RouteError::Kind::stopped, "stopped before the daemon answered");
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                throw RouteError(RouteError::Kind::timedOut, "the daemon did not answer in time");
            read = connection->read(answer, static_cast<int>(stop ? std::min<long long>(left, stopPollMs) : left));
        }
        switch (read) {
        case Connection::Read::frame: break;
        case Connection::Read::protocolError:
            throw RouteError(RouteError::Kind::protocol, "malformed answer: " + connection->protocolError());
        default: throw RouteError(RouteError::Kind::connectionLost, "the daemon closed the connection");
        }
        const auto rid = answer.find(requestIdKey);
        if (rid == answer.end() || !rid->is_string() || rid->get_ref<const std::string&>() != id)
            throw RouteError(RouteError::Kind::protocol, "answer to another request");
        if (auto err = answer.find(errorKey); err != answer.end()) {
            std::string description = "the daemon reported an error";
            if (err->is_object() && err->contains("description") && (*err)["description"].is_string())
                description = (*err)["description"].get<std::string>();
            giveBack(std::move(connection));
            throw RouteError(RouteError::Kind::remote, description);
        }
        const auto seq = answer.find(sequenceKey);
        if (seq != answer.end() && seq->is_string() && seq->get_ref<const std::string&>() == "element") {
            if (const auto alive = answer.find(aliveKey); alive != answer.end() && alive->is_boolean() && alive->get<bool>())
                continue; // a sign of life: the deadline starts again
            if (onElement)
                onElement(answer.value(payloadKey, Json()));
            continue;
        }
        giveBack(std::move(connection));
        return answer.value(payloadKey, Json());
    }
}

} // namespace mavrel::routes
