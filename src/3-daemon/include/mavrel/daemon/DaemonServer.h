#pragma once
// The daemon: admits only the installed application as a client, serves the route table, and ends itself with
// status 137 when its resident memory grows past its limit.
#include "mavrel/daemon/Authority.h"
#include "mavrel/daemon/DaemonConfig.h"

#include "mavrel/MemoryWatchdog.h"
#include "mavrel/routes/Channel.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace mavrel::daemon {

// The daemon cannot serve: no socket, or one it cannot open.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DaemonServer {
public:
    explicit DaemonServer(DaemonConfig config);
    // Stops serving; the socket file it made, still its own, goes with it.
    ~DaemonServer();

    // Creates the server, registers the routes and starts serving on a thread of its own; the caller's thread
    // then runs the main event loop. Throws ConfigurationError.
    void start();

    routes::RouteServer* server() const { return server_.get(); }
    const std::shared_ptr<MemoryWatchdog>& memoryWatchdog() const { return memoryWatchdog_; }

    // Why the peer on a connected socket is refused; empty when it runs the application file.
    QString clientRefusal(int socketFd, const routes::PeerCredentials& peer) const;

private:
    void registerRoutes();
    void registerDiagnosticRoutes();
    void registerRegistryRoutes();
    void registerFileRoutes();
    void registerTrimRoutes();
    void registerLaunchItemRoutes();
    void registerLegacyRoutes();
    void registerSmartRoutes();

    DaemonConfig config_;
    std::unique_ptr<Authority> authority_;
    std::shared_ptr<MemoryWatchdog> memoryWatchdog_;
    std::unique_ptr<routes::RouteServer> server_;
    int listenFd_ = -1;
    // The socket file made for --socket, held open (O_PATH) so that its inode stays its own: at the end the path
    // is removed only while it still names that inode, never a file another program put there since.
    int madeSocketFd_ = -1;
};

} // namespace mavrel::daemon
