#pragma once
// The typed route layer over a Unix stream socket. A request is one frame {"__route", "__payload",
// "__request_id", "__client_bookmark"}; the answer is one frame {"__request_id", "__payload" | "__error"}, or for
// a sequence some element frames and an end frame. A call whose reply is a list may send its items ahead as element
// frames, in order, as it gets them; its last frame still holds the whole list. A call still at work sends signs of
// life (aliveKey), so that only silence runs out the client's deadline. Requests on one connection are answered in
// order; the client opens further connections for calls that overlap.
#include "mavrel/routes/Frames.h"
#include "mavrel/routes/Peer.h"
#include "mavrel/routes/Routes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mavrel::routes {

// A failure of a call, as its caller sees it.
class RouteError : public std::runtime_error {
public:
    enum class Kind {
        connectionFailed, // the socket cannot be reached
        untrustedServer,  // the process answering is not the daemon
        connectionLost,   // closed or broken before the answer was complete
        protocol,         // an answer that does not fit the request
        remote,           // the daemon's handler failed; the description is its message
        decoding,         // the reply does not decode as the route's reply type
        timedOut,         // no answer came within the client's deadline (the connection is then closed)
        stopped,          // the caller stopped waiting (the connection is then closed, which the daemon sees)
    };
    RouteError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Thrown by a handler to answer with an error; any other exception is answered the same way.
class HandlerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open socket with its frame reader.
class Connection {
public:
    explicit Connection(int fd, FrameLimits limits = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    bool send(const tolvane::Json& envelope);
    // One frame may take at most this long to send, however slowly the peer reads (negative: without limit).
    void setSendDeadline(int ms) { sendDeadlineMs_ = ms; }
    // From here on, bytes written by any process but `pid` end the stream (a protocol error): the socket asks the
    // kernel for the writer of each piece (SO_PASSCRED). False where it cannot.
    bool acceptBytesOnlyFrom(pid_t pid);
    enum class Read { frame, closed, protocolError, timeout, ioError };
    // Waits at most timeoutMs (negative: without limit) for the next frame to begin, and at most frameTimeoutMs
    // (negative: without limit) from its first byte for the whole of it, however slowly the bytes come.
    Read read(tolvane::Json& out, int timeoutMs = -1, int frameTimeoutMs = -1);
    // The next frame among the bytes already read, never waiting nor reading more: frame, timeout or protocolError.
    Read readHeld(tolvane::Json& out);
    // Bytes read from the socket so far, and those that have arrived and wait to be read.
    std::uint64_t received() const { return received_; }
    std::uint64_t arrived() const;
    const std::string& protocolError() const { return error_.empty() ? decoder_.error() : error_; }
    // True while the peer has neither closed nor sent anything unasked.
    bool idleAndOpen() const;

private:
    int fd_;
    FrameDecoder decoder_;
    std::string error_;
    std::chrono::steady_clock::time_point frameStarted_{};
    int sendDeadlineMs_ = -1;
    pid_t onlySender_ = 0;
    std::uint64_t received_ = 0;
};

// One admitted connection, as the slot rule sees it.
struct SlotHolder {
    uid_t uid = 0;
    bool idle = false; // waiting for its next request: no handler runs for it
    std::chrono::steady_clock::time_point idleSince{};
};

struct SlotDecision {
    bool admitted = false;
    std::optional<std::size_t> evict; // index of the holder whose connection is closed to make room
};

// Whether a newly admitted peer of `caller` gets a slot, given who holds the open ones (in the order they were
// taken): while slots are free, as long as the caller's own share lasts. When all are taken, a caller holding less
// than a fair share (the slots divided among the users holding them and the caller) gets one from the user holding
// most, when that is more than a fair share: that user's longest idle connection, or, with all of them busy, its
// newest. Otherwise a caller holding none still gets one, freed by the longest idle connection of the user who
// holds most; nothing is freed for a caller that already holds one.
SlotDecision decideSlot(const std::vector<SlotHolder>& holders, uid_t caller, int total, int perUser);

struct RequestContext {
    PeerCredentials peer;
    unsigned long long peerStartTime = 0; // of peer.pid when the connection was accepted
    std::string route;
    std::string requestId;
    // True once the client has gone (closed the connection, or it was closed to make room for another user's):
    // long handlers look at it between steps and stop, since nobody waits for their answer.
    std::function<bool()> clientGone = [] { return false; };
    // A long handler calls this between steps of its work, on its own thread: the client is sent a sign of life
    // when nothing was sent for the server's keep-alive interval, so that its deadline, which is for a daemon that
    // has hung, does not cut one at work. Nothing for a sequence, whose elements say as much.
    std::function<void()> alive = [] {};
};

class RouteServer {
public:
    // Returns the reply payload (null for none); `element` sends one element of a sequence.
    using Handler = std::function<tolvane::Json(const RequestContext&, const tolvane::Json& payload,
                                                const std::function<void(const tolvane::Json&)>& element)>;
    // An empty text admits the peer on the connected socket; otherwise the text says why it is refused.
    using PeerPolicy = std::function<QString(int socketFd, const PeerCredentials&)>;
    using ErrorHandler = std::function<void(const QString&)>;

    RouteServer();
    ~RouteServer();

    void addHandler(std::string_view name, RouteKind kind, Handler handler);
    // One connection may ask `name` at most `times` times; later asks are answered with an error. For routes that
    // cost the asker nothing and hold the connection busy.
    void limitPerConnection(std::string_view name, int times);

    // Typed registration. oneReply: Reply f(ctx, Message), or for a list Reply f(ctx, Message, ahead) where
    // ahead(item) sends each item as soon as it is known (the list returned must hold them, in the same order).
    // noReply: void f(ctx, Message). sequence: void f(ctx, Message, std::function<void(const Reply&)>).
    template <class M, class R, RouteKind K, class F>
    void on(const Route<M, R, K>& route, F f)
    {
        addHandler(route.name, K, [f](const RequestContext& ctx, const tolvane::Json& payload, const auto& element) -> tolvane::Json {
            M message{};
            if constexpr (!std::is_same_v<M, NoMessage>) {
                try {
                    message = payload.get<M>();
                } catch (const std::exception& e) {
                    throw HandlerError(std::string("message does not decode: ") + e.what());
                }
            }
            if constexpr (K == RouteKind::oneReply) {
                if constexpr (sendsItemsAhead<F, M, R>())
                    return tolvane::Json(f(ctx, message, std::function<void(const typename R::value_type&)>([&element](const auto& item) { element(tolvane::Json(item)); })));
                else
                    return tolvane::Json(f(ctx, message));
            } else if constexpr (K == RouteKind::noReply) {
                f(ctx, message);
                return nullptr;
            } else {
                f(ctx, message, [&element](const R& value) { element(tolvane::Json(value)); });
                return nullptr;
            }
        });
    }

    // The policy runs on a thread of the connection's own, never on the one that accepts: looking at a peer's
    // program can wait on a file system its user serves. Each user has at most perUser connections waiting for it,
    // and all users together no more than there are slots (and the thread limit allows). A look that hangs may
    // outlast stop(): what the policy uses must stay valid without the server (hold it by value or shared
    // ownership).
    void setPeerPolicy(PeerPolicy policy) { settings_.peerPolicy = std::move(policy); }
    // Never called once stop() has returned.
    void setErrorHandler(ErrorHandler handler) { settings_.errorHandler = std::move(handler); }
    // At most this many admitted connections at once, and perUser of one user (decideSlot); peers that are
    // refused never take a slot.
    void setMaximumConnections(int total, int perUser)
    {
        settings_.maximumConnections = total;
        settings_.maximumConnectionsPerUser = perUser;
    }
    // A connection that begins no frame for idleMs is closed, and so is one that takes longer than frameMs for
    // one frame, or that takes nothing of an answer for sendMs (or not all of it in three times that).
    void setTimeouts(int idleMs, int frameMs, int sendMs)
    {
        settings_.idleTimeoutMs = idleMs;
        settings_.frameTimeoutMs = frameMs;
        settings_.sendTimeoutMs = sendMs;
    }
    // What one request may be (the daemon's requests are small; its answers may be long).
    void setRequestLimits(FrameLimits limits) { settings_.requestLimits = limits; }
    // A call at work sends a sign of life at most this often (RequestContext::alive), and only after this long
    // without any frame sent. Far below the client's deadline.
    static constexpr int defaultKeepAliveMs = 10000;
    void setKeepAliveInterval(int ms) { settings_.keepAliveMs = ms; }
    // Runs `body` on a new detached thread, or throws without running it (the system may have no thread to give:
    // a cap on the service's tasks, or no memory). The connection is then refused and the server goes on.
    using ThreadStarter = std::function<void(std::function<void()> body)>;
    void setThreadStarter(ThreadStarter starter) { settings_.startThread = std::move(starter); }
    // How many more threads the system gives now (the tasks the service may still start, TaskRoom::left());
    // nothing: no cap. Asked on the accepting thread for each connection, before it is given a thread, so a cap
    // lowered while the server runs holds from the next connection on. The connections waiting for admission of
    // users that already have one waiting hold at most half of what is left with theirs, all users together; a
    // user with none waiting still has one looked at while another thread is left besides. So looks that hang,
    // of however many users, leave threads for the users admitted and for another user.
    using TaskRoom = std::function<std::optional<long long>()>;
    void setTaskRoom(TaskRoom room) { settings_.taskRoom = std::move(room); }

    // Serves the listening socket on a thread of its own, with the settings made so far; the descriptor is the
    // caller's to keep open.
    void start(int listenFd);
    // Stops accepting, ends every open connection and returns once no handler runs. A connection whose peer is
    // still being looked at is waited for at most the admission grace (admissionGraceMs unless set); then it is left
    // to end by itself, and touches nothing of the caller's but the peer policy.
    static constexpr int admissionGraceMs = 1000;
    void setAdmissionGrace(int ms) { settings_.admissionGraceMs = ms; }
    void stop();
    // Connections admitted and holding a slot (not those whose peer is still being looked at).
    int activeConnections() const;

private:
    struct Entry {
        RouteKind kind;
        Handler handler;
        int perConnection = 0; // 0: unlimited
    };
    struct Admitted {
        PeerCredentials peer;
        unsigned long long startTime = 0;
    };
    template <class F, class M, class R>
    static constexpr bool sendsItemsAhead()
    {
        if constexpr (requires { typename R::value_type; })
            return std::is_invocable_v<F&, const RequestContext&, const M&, const std::function<void(const typename R::value_type&)>&>;
        else
            return false;
    }
    // What one start() shares with the threads of its connections, which may outlive the server (ServerRun.h).
    struct Run;

    // What is set before start(); each run keeps a copy.
    struct Settings {
        std::map<std::string, Entry, std::less<>> handlers;
        PeerPolicy peerPolicy;
        ErrorHandler errorHandler;
        ThreadStarter startThread;
        int maximumConnections = 64;
        int maximumConnectionsPerUser = 16;
        TaskRoom taskRoom;
        int idleTimeoutMs = 120000;
        int frameTimeoutMs = 10000;
        int sendTimeoutMs = 10000;
        int keepAliveMs = defaultKeepAliveMs;
        int admissionGraceMs = RouteServer::admissionGraceMs;
        FrameLimits requestLimits = requestFrameLimits;
    };
    Settings settings_;
    std::shared_ptr<Run> run_;
    std::thread acceptThread_;
};

// Who the client accepts as the daemon: a peer with this uid and, where the kernel lets us read it, this
// executable. A non-root process cannot read a root process's executable; a root peer is then accepted on its
// uid alone (root can do anything a fake daemon could).
struct ServerRequirement {
    uid_t uid = 0;
    QString executable; // empty: not compared
};

class RouteClient {
public:
    RouteClient(QString socketPath, ServerRequirement requirement);
    ~RouteClient();

    const QString& socketPath() const { return socketPath_; }

    // How long a call waits for each frame of its answer before it gives up (timedOut). Long enough for the
    // daemon's authorisation, which waits up to two minutes for the user to answer the system's password dialog,
    // and for the work that follows it.
    static constexpr int defaultAnswerDeadlineMs = 150000;
    void setAnswerDeadline(int ms) { answerDeadlineMs_ = ms; }

    // One request; blocks until the answer, the deadline, or `stop` (looked at every stopPollMs while waiting, for
    // the connection too).
    // Sequence elements, and the items a list sends ahead, go to onElement as they arrive; once stopped, those
    // already received still go there before it throws. Throws RouteError.
    static constexpr int stopPollMs = 50;
    tolvane::Json request(std::string_view route, const tolvane::Json& payload,
                          const std::function<void(const tolvane::Json&)>& onElement = {}, const std::atomic<bool>* stop = nullptr);

    template <class M, class R, RouteKind K>
    R call(const Route<M, R, K>& route, const M& message = M{}, const std::atomic<bool>* stop = nullptr)
    {
        static_assert(K != RouteKind::sequence, "use stream() for a sequence");
        const tolvane::Json reply = request(route.name, tolvane::Json(message), {}, stop);
        if constexpr (K == RouteKind::noReply)
            return R{};
        else
            return decoded<R>(reply, "reply");
    }

    // A call whose reply is a list, whose items go to onItem as the server sends them ahead (a server that sends
    // none answers with the list alone).
    template <class M, class R>
    R call(const Route<M, R, RouteKind::oneReply>& route, const M& message, const std::function<void(const typename R::value_type&)>& onItem,
           const std::atomic<bool>* stop = nullptr)
    {
        const tolvane::Json reply = request(route.name, tolvane::Json(message), [&onItem](const tolvane::Json& j) { onItem(decoded<typename R::value_type>(j, "item")); }, stop);
        return decoded<R>(reply, "reply");
    }

    template <class M, class R>
    void stream(const Route<M, R, RouteKind::sequence>& route, const M& message, const std::function<void(const R&)>& onElement)
    {
        request(route.name, tolvane::Json(message), [&onElement](const tolvane::Json& j) { onElement(decoded<R>(j, "element")); });
    }

    // Bytes sent as "__client_bookmark" (the location of the calling program); the daemon never trusts them.
    void setClientBookmark(QByteArray bookmark) { bookmark_ = std::move(bookmark); }

private:
    template <class T>
    static T decoded(const tolvane::Json& j, const char* what)
    {
        try {
            return j.get<T>();
        } catch (const std::exception& e) {
            throw RouteError(RouteError::Kind::decoding, std::string(what) + " does not decode: " + e.what());
        }
    }
    std::unique_ptr<Connection> take(const std::atomic<bool>* stop);
    void giveBack(std::unique_ptr<Connection> connection);
    // Waits, while the daemon's queue of connections is full, until it takes this one, the answer deadline runs out
    // or `stop`.
    std::unique_ptr<Connection> connect(const std::atomic<bool>* stop);

    QString socketPath_;
    ServerRequirement requirement_;
    QByteArray bookmark_;
    int answerDeadlineMs_ = defaultAnswerDeadlineMs;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// Creates a listening Unix socket at path, with the given mode. A socket file of this user's there is replaced
// only when nobody listens on it (EADDRINUSE otherwise); any other file there is left alone (EEXIST). With
// madeFile, *madeFile is the socket file made (openSocketFile). Returns the descriptor or -1 with errno set.
int listenOnPath(const QString& path, unsigned mode = 0666, int* madeFile = nullptr);

// The socket file at path itself, never one a link there leads to, opened O_PATH; -1 with errno set otherwise
// (ENOTSOCK where the path names something else).
int openSocketFile(const QString& path);

} // namespace mavrel::routes
