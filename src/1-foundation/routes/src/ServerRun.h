#pragma once
// What a started route server shares with its connections' threads. A thread whose peer's look hangs outlives
// stop() and the server itself: it holds the run, never the server.
#include "mavrel/routes/Channel.h"

#include <condition_variable>
#include <shared_mutex>

namespace mavrel::routes {

struct RouteServer::Run : std::enable_shared_from_this<Run> {
    // The server's settings when it started.
    Settings settings;
    int listenFd = -1;
    int wakeFd[2] = {-1, -1};
    std::atomic<bool> stopping{false};

    struct Slot {
        uid_t uid = 0;
        Connection* connection = nullptr;
        bool idle = true;
        std::chrono::steady_clock::time_point idleSince{};
    };
    mutable std::mutex slotsMutex;
    std::vector<std::shared_ptr<Slot>> slots; // in the order they were taken; a slot leaves before its descriptor closes
    std::map<uid_t, int> admitting;           // of each user, the connections whose admission runs
    int admittingInAll = 0;

    // The connections' threads: stop() shuts their sockets down and waits for those that run handlers.
    std::mutex connectionsMutex;
    std::condition_variable connectionsDone;
    std::vector<Connection*> open; // a descriptor leaves before it is closed
    int threads = 0;               // connection threads not yet ended
    int serving = 0;               // of those, the ones past admission: they run the caller's handlers

    // Taken shared by each error report, alone by stop() once it is done: no report reaches a caller gone.
    mutable std::shared_mutex reportMutex;
    bool reportsEnded = false;

    void acceptLoop();
    // Gives the connection a thread; when none is made, refuses it and undoes every count taken for it.
    void startConnectionThread(std::shared_ptr<Connection> connection, const PeerCredentials& cred);
    // Admits the peer, gives it a slot and serves it, on the connection's own thread.
    void admitAndServe(std::shared_ptr<Connection> connection, const PeerCredentials& cred);
    std::optional<Admitted> admit(int fd, PeerCredentials cred) const;
    // False once stopping: a connection admitted late is not served (nor given a slot).
    bool enterService();
    void leaveService();
    void serveConnection(Connection& connection, const Admitted& admitted, const std::shared_ptr<Slot>& slot);
    // Shuts every connection down and waits for the handlers, and for looks at peers at most the admission grace.
    void endConnections();
    void reportError(const QString& text) const;

    std::shared_ptr<Slot> takeSlot(uid_t uid, Connection* connection);
    void giveBackSlot(const std::shared_ptr<Slot>& slot);
    // False when the connection was closed to make room for another user's (then it is not served further).
    bool markBusy(const std::shared_ptr<Slot>& slot);
    void markIdle(const std::shared_ptr<Slot>& slot);
    int slotsTaken() const;
};

} // namespace mavrel::routes
