#include "mavrel/daemon/DaemonServer.h"
#include "mavrel/daemon/FileRemoval.h"
#include "RequestSupport.h"
#include "mavrel/optimizer/LaunchItems.h"

#include "mavrel/Nvram.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/smart/SmartDeviceAccess.h"
#include "mavrel/routes/TaskLimit.h"
#include "tolvane/Dispatch.h"
#include "tolvane/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-login.h>
#include <unistd.h>

extern char** environ;

namespace mavrel::daemon {

using routes::RequestContext;
namespace Routes = routes::Routes;
using tolvane::CodableDictionary;
using tolvane::Json;

namespace {

// The one variable the TRIM routes touch, and its "on" value.
const QString trimVariable = QStringLiteral("EnableTRIM");
QByteArray trimOnValue() { return QByteArray(1, '\x01'); }
const QString trimTimerUnit = QStringLiteral("fstrim.timer");

bool trimTimerEnabled(SystemdUnitBackend& units)
{
    return units.unitFileState(SystemdUnitBackend::Bus::system, trimTimerUnit).startsWith(QLatin1String("enabled"));
}

// Former versions' files, in the order they are looked for and removed.
const char* const legacyPaths[] = {
    "/Library/Application Support/Mavrel/Mavrel Monitor.app",
    "/Library/LaunchAgents/org.tolvane.MavrelMonitor.plist",
    "/Library/Application Support/Mavrel/MavrelDaemon",
    "/Library/LaunchDaemons/org.tolvane.MavrelDaemon.plist",
    "/Library/PrivilegedHelperTools/org.tolvane.MavrelHelper",
    "/Library/LaunchDaemons/org.tolvane.MavrelHelper.plist",
};
const QString legacyMonitorName = QStringLiteral("Mavrel Monitor");

// The commands the raw S.M.A.R.T. route runs: reads only.
const QStringList smartCommands = {
    QStringLiteral("probe"), QStringLiteral("nvmeReadHealthLog"), QStringLiteral("nvmeIdentifyController"), QStringLiteral("ataIdentify"),
    QStringLiteral("ataReadSmartData"), QStringLiteral("ataReadSmartThresholds"), QStringLiteral("ataReturnStatus")};

Caller callerOf(const RequestContext& ctx)
{
    return Caller{ctx.peer.pid, ctx.peerStartTime, ctx.peer.uid};
}

bool pathExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The real uid of a process, read through its folder in /proc; nothing when it cannot be read.
std::optional<uid_t> processOwner(int procFolder)
{
    const int fd = ::openat(procFolder, "status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    buf[n] = '\0';
    const char* line = std::strstr(buf, "\nUid:");
    if (!line)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long uid = std::strtoul(line + 5, &end, 10);
    return end == line + 5 ? std::nullopt : std::optional<uid_t>(static_cast<uid_t>(uid));
}

// Ends every process of `owner` whose command name is exactly `name`. Each is signalled through a process
// descriptor opened before its name and owner are read, and only while it still lives after they were read, so a
// process id reused in between is never hit.
void killApp(const QString& name, uid_t owner)
{
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        logError(QStringLiteral("Failed to list processes for %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    const QByteArray wanted = name.toUtf8();
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end != '\0' || pid <= 0 || pid == ::getpid())
            continue;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
        if (pidfd < 0)
            continue;
        const int folder = ::openat(::dirfd(proc), e->d_name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        QByteArray text;
        std::optional<uid_t> uid;
        if (folder >= 0) {
            const int comm = ::openat(folder, "comm", O_RDONLY | O_CLOEXEC);
            char buf[64];
            const ssize_t n = comm >= 0 ? ::read(comm, buf, sizeof(buf)) : -1;
            if (comm >= 0)
                ::close(comm);
            if (n > 0)
                text = QByteArray(buf, static_cast<qsizetype>(n));
            uid = processOwner(folder);
            ::close(folder);
        }
        if (text.endsWith('\n'))
            text.chop(1);
        if (text == wanted && uid == owner && ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) == 0)
            logInfo(QStringLiteral("Killed %1 with pid %2").arg(name).arg(pid));
        ::close(pidfd);
    }
    ::closedir(proc);
}

// Runs a tool by absolute path with an empty environment; true when it started and exited with status 0.
bool run(const QString& tool, const QStringList& arguments)
{
    const QByteArray path = QFile::encodeName(tool);
    std::vector<QByteArray> args{path};
    for (const QString& a : arguments)
        args.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), nullptr};
    pid_t pid = 0;
    const int r = ::posix_spawn(&pid, path.constData(), nullptr, nullptr, argv.data(), envp);
    if (r != 0) {
        logError(QStringLiteral("Failed to run %1 %2: %3").arg(tool, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(std::strerror(r))));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Why the peer is refused; empty when it runs the application file. Takes nothing of the daemon's: a look that
// hangs on a file system may end after the daemon has stopped serving.
QString refusalOf(const QString& applicationPath, int socketFd, const routes::PeerCredentials& peer)
{
    // The program is known by its file (device and inode), not by a path: a path can show the application while
    // the process runs a copy (a bind mount in another mount namespace, a file replaced since).
    struct stat app {};
    if (::stat(QFile::encodeName(applicationPath).constData(), &app) != 0)
        return QStringLiteral("the application file cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (::geteuid() == 0 && (app.st_uid != 0 || (app.st_mode & (S_IWGRP | S_IWOTH))))
        return QStringLiteral("the application file is not owned by root or is writable by others");
    int why = 0;
    const auto exe = routes::peerExecutableIdentity(socketFd, peer.pid, &why);
    if (!exe)
        return QStringLiteral("its executable cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(why)));
    if (!(*exe == routes::FileIdentity{app.st_dev, app.st_ino}))
        return QStringLiteral("it is not the application: %1").arg(routes::processExecutable(peer.pid).value_or(QStringLiteral("?")));
    return {};
}

} // namespace

std::shared_ptr<SystemdUnitBackend> systemdUnitsFor(const DaemonConfig& config)
{
    if (!config.systemdStateFile.isEmpty())
        return makeFileSystemdUnitBackend(config.systemdStateFile);
    if (config.systemRoot == QLatin1String("/") && sd_booted() > 0)
        return makeDBusSystemdUnitBackend();
    return nullptr;
}

QString homeOf(uid_t uid)
{
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir)
        return {};
    return QFileInfo(QFile::decodeName(pw.pw_dir)).canonicalFilePath();
}

bool authorizeRequest(Authority* authority, const char* action, const RequestContext& ctx, QString* why)
{
    QString cause;
    if (authority->authorize(action, callerOf(ctx), &cause))
        return true;
    logError(QStringLiteral("Refused %1 for uid %2: %3").arg(QString::fromStdString(ctx.route)).arg(ctx.peer.uid).arg(cause));
    if (why)
        *why = cause;
    return false;
}

QString systemAreaHolding(const QString& path, const QStringList& areas)
{
    for (const QString& area : areas)
        if (path.startsWith(area + QLatin1Char('/')))
            return area;
    return {};
}

DaemonServer::DaemonServer(DaemonConfig config) : config_(std::move(config))
{
    registerLogEmoji(QStringLiteral("🤖"));
    switch (config_.authority) {
    case DaemonConfig::Authority::polkit: authority_ = Authority::makePolkit(); break;
    case DaemonConfig::Authority::allow: authority_ = Authority::makeFixed(true); break;
    case DaemonConfig::Authority::deny: authority_ = Authority::makeFixed(false); break;
    }
    platform::installDefaults(platform::SystemRoot(config_.systemRoot));
    memoryWatchdog_ = MemoryWatchdog::make(config_.memoryLimitMB, config_.memoryCheckInterval, [](const MemoryWatchdog::MemoryUsage& usage) {
        logWarn(QStringLiteral("Memory quota exceeded: ") + usage.description() + QStringLiteral(". Terminating."));
        tolvane::mainAfter(0.5, [] { std::_Exit(137); });
    });
    memoryWatchdog_->start();
}

DaemonServer::~DaemonServer()
{
    // The path first, so no client finds a daemon on its way out.
    if (madeSocketFd_ >= 0) {
        const QByteArray path = QFile::encodeName(config_.socketPath);
        struct stat made {};
        struct stat there {};
        if (::fstat(madeSocketFd_, &made) == 0 && ::lstat(path.constData(), &there) == 0 && S_ISSOCK(there.st_mode)
            && there.st_dev == made.st_dev && there.st_ino == made.st_ino)
            ::unlink(path.constData());
        ::close(madeSocketFd_);
    }
    if (server_)
        server_->stop();
    if (listenFd_ >= 0 && !config_.socketPath.isEmpty())
        ::close(listenFd_);
}

QString DaemonServer::clientRefusal(int socketFd, const routes::PeerCredentials& peer) const
{
    return refusalOf(config_.applicationPath, socketFd, peer);
}

void DaemonServer::start()
{
    logInfo(QStringLiteral("Starting Daemon service"));
    if (!config_.socketPath.isEmpty()) {
        listenFd_ = routes::listenOnPath(config_.socketPath, 0666, &madeSocketFd_);
        if (listenFd_ < 0 && errno == EADDRINUSE)
            throw ConfigurationError(QStringLiteral("Another daemon is listening on %1: it keeps the socket, and this one does not start").arg(config_.socketPath).toStdString());
        if (listenFd_ < 0 && errno == EEXIST)
            throw ConfigurationError(QStringLiteral("Cannot listen on %1: another program's file is there, left alone").arg(config_.socketPath).toStdString());
        if (listenFd_ < 0)
            throw ConfigurationError(QStringLiteral("Cannot listen on %1: %2").arg(config_.socketPath, QString::fromLocal8Bit(std::strerror(errno))).toStdString());
    } else {
        const int n = sd_listen_fds(1);
        if (n != 1 || sd_is_socket_unix(SD_LISTEN_FDS_START, SOCK_STREAM, 1, nullptr, 0) <= 0)
            throw ConfigurationError("No listening socket: start the daemon through its socket unit, or with --socket PATH");
        listenFd_ = SD_LISTEN_FDS_START;
    }
    server_ = std::make_unique<routes::RouteServer>();
    server_->setErrorHandler([](const QString& text) { logError(text); });
    server_->setPeerPolicy([applicationPath = config_.applicationPath](int fd, const routes::PeerCredentials& peer) { return refusalOf(applicationPath, fd, peer); });
    if (config_.keepAliveInterval)
        server_->setKeepAliveInterval(static_cast<int>(*config_.keepAliveInterval * 1000));
    // Under a cap on the service's tasks, looks at peers that hang must not take the threads everyone else needs.
    // The cap is read at each connection: it may be set or lowered while the daemon runs.
    auto room = std::make_shared<routes::TaskRoom>(QFile::encodeName(config_.systemPath(QStringLiteral("/proc/self"))).toStdString(),
                                                   QFile::encodeName(config_.systemPath(QStringLiteral("/sys/fs/cgroup"))).toStdString());
    if (const auto left = room->left())
        logInfo(QStringLiteral("The service may start %1").arg(QString::fromStdString(routes::moreTasks(*left))));
    server_->setTaskRoom([room] { return room->left(); });
    registerRoutes();
    server_->start(listenFd_);
}

void DaemonServer::registerRoutes()
{
    registerDiagnosticRoutes();
    registerRegistryRoutes();
    registerFileRoutes();
    registerTrimRoutes();
    registerLaunchItemRoutes();
    registerLegacyRoutes();
    registerSmartRoutes();
}

void DaemonServer::registerDiagnosticRoutes()
{
    auto& s = *server_;

    s.on(Routes::ping, [](const RequestContext&, const QString& message) {
        logInfo(QStringLiteral("Daemon received ping: ") + message);
        return QStringLiteral("Received");
    });

    s.on(Routes::testStream, [](const RequestContext& ctx, routes::NoMessage, const std::function<void(const QString&)>& send) {
        for (int i = 0; i < 5 && !ctx.clientGone(); ++i) {
            send(QStringLiteral("Update number %1").arg(i));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    // It costs the asker nothing and holds a connection for seconds: once per connection.
    s.limitPerConnection(Routes::testStream.name, 1);
}

void DaemonServer::registerRegistryRoutes()
{
    auto& s = *server_;

    // Registry reads run with the caller's file rights: the entries come only from the built-in providers, and
    // nothing only root may read reaches the caller.
    auto registryRead = [](const RequestContext& ctx, const std::function<void(platform::Registry&)>& body) {
        ScopedFsIdentity identity(ctx.peer.uid, ctx.peer.gid, ctx.peer.groups);
        if (!identity.ok())
            return;
        auto registry = platform::Registry::makeLinux(platform::platformContext()->root);
        body(*registry);
    };
    auto dictionaryOf = [](const std::optional<Json>& props) {
        return props && props->is_object() ? CodableDictionary(*props) : CodableDictionary();
    };
    s.on(Routes::ioPropertiesForPath, [=](const RequestContext& ctx, const QString& path) {
        logInfo(QStringLiteral("ioPropertiesForPath: ") + path);
        CodableDictionary out;
        registryRead(ctx, [&](platform::Registry& r) {
            if (auto h = r.entryAtPath(path))
                out = dictionaryOf(r.properties(*h));
        });
        return out;
    });
    s.on(Routes::ioPropertiesMatchingClass, [=](const RequestContext& ctx, const QString& className) {
        logInfo(QStringLiteral("ioPropertiesMatchingClass: ") + className);
        CodableDictionary out;
        registryRead(ctx, [&](platform::Registry& r) {
            const auto services = r.servicesMatching(className);
            if (!services.empty())
                out = dictionaryOf(r.properties(services.front()));
        });
        return out;
    });
    s.on(Routes::ioPropertiesAllMatchingClass, [=](const RequestContext& ctx, const QString& className) {
        logInfo(QStringLiteral("ioPropertiesAllMatchingClass: ") + className);
        std::vector<CodableDictionary> out;
        registryRead(ctx, [&](platform::Registry& r) {
            for (auto h : r.servicesMatching(className)) {
                const auto props = r.properties(h);
                if (props && props->is_object())
                    out.emplace_back(*props);
            }
        });
        return out;
    });
}

void DaemonServer::registerFileRoutes()
{
    auto& s = *server_;
    Authority* authority = authority_.get();
    const DaemonConfig config = config_;
    auto authorize = [authority](const char* action, const RequestContext& ctx) { return authorizeRequest(authority, action, ctx); };
    const QString logFolder = config.systemPath(QStringLiteral("/var/log"));
    QStringList rootAreas;
    for (const QString& area : platform::systemRemovalAreas())
        rootAreas << config.systemPath(area);

    // Each path's outcome goes to the client as soon as it is known, and a long removal sends signs of life: the
    // client's deadline cuts a daemon that has hung, never one at work, and what was done before a stop or a cut
    // is known to the client.
    s.on(Routes::deleteFiles, [=](const RequestContext& ctx, const std::vector<QString>& paths, const std::function<void(const bool&)>& answered) {
        std::vector<bool> results;
        results.reserve(paths.size());
        std::optional<bool> rootGranted; // asked once per request, when the first root-only path comes
        std::optional<ScopedFsIdentity> identity; // the caller's, taken on once and kept while their paths follow
        for (const QString& path : paths) {
            // Nobody waits for the answer any more (the application quit or stopped): what is left stays.
            if (ctx.clientGone()) {
                logInfo(QStringLiteral("Deletion stopped: the client has gone"));
                break;
            }
            logInfo(QStringLiteral("Deleting file: ") + path);
            RemovalResult result;
            // The audit trail stays, whoever asks and whatever polkit says: the log folder, what holds it, and
            // its protected entries wherever the walk meets them.
            RemovalRules rules;
            rules.logFolder = logFolder;
            rules.stop = [&ctx] {
                ctx.alive();
                return ctx.clientGone();
            };
            rules.within = systemAreaHolding(path, rootAreas); // as root, nothing mounted below the area is reached
            if (auto refusal = refusalForPath(path)) {
                result.failure = *refusal;
            } else if (auto kept = protectedLogRefusal(path, logFolder)) {
                result.failure = *kept;
            } else if (!rules.within.isEmpty()) {
                identity.reset();
                if (!rootGranted)
                    rootGranted = authorize(Actions::deleteSystemFiles, ctx);
                if (*rootGranted)
                    result = removeItemWith(path, rules);
                else
                    result.failure = QStringLiteral("not authorised");
            } else {
                if (!identity)
                    identity.emplace(ctx.peer.uid, ctx.peer.gid, ctx.peer.groups);
                // As the caller, only the caller's own entries of a folder others may change, on the way from "/"
                // and in what is removed: its owner's rights reach other accounts' entries there too.
                rules.onlyOwnEntriesOf = ctx.peer.uid;
                if (identity->ok())
                    result = removeItemWith(path, rules);
                else
                    result.failure = QStringLiteral("the caller's identity cannot be taken on");
            }
            if (!result.removed)
                logError(QStringLiteral("Failed to delete ") + path + QStringLiteral(": ") + result.failure);
            results.push_back(result.removed);
            answered(result.removed);
        }
        return results;
    });
}

void DaemonServer::registerTrimRoutes()
{
    auto& s = *server_;
    const DaemonConfig config = config_;
    Authority* authority = authority_.get();

    // Where systemd runs, TRIM is the periodic fstrim.timer: switching it is the real switch and its unit-file
    // state the real status. Without systemd the stored variable can be cleared, but switching on would run nothing.
    const std::shared_ptr<SystemdUnitBackend> units = systemdUnitsFor(config);
    // The answer is true only when the switch took effect; otherwise the caller is told why.
    s.on(Routes::toggleTrim, [=](const RequestContext& ctx, bool enable) {
        QString why;
        if (!authorizeRequest(authority, Actions::toggleTrim, ctx, &why))
            throw routes::HandlerError(QStringLiteral("not authorised: %1").arg(why.isEmpty() ? QStringLiteral("refused") : why).toStdString());
        if (!units && enable)
            throw routes::HandlerError("nothing runs the periodic trim service (fstrim.timer) here: it needs systemd");
        const bool stored = enable ? NVRAM::set(trimVariable, NVRAM::Value(std::in_place_index<2>, trimOnValue())) : NVRAM::remove(trimVariable);
        if (!units)
            return stored;
        const auto switched = units->setUnitFilesEnabled(SystemdUnitBackend::Bus::system, {trimTimerUnit}, enable);
        if (!switched.ok) {
            logError(QStringLiteral("Switching ") + trimTimerUnit + QStringLiteral(" failed: ") + switched.message);
            throw routes::HandlerError(QStringLiteral("switching %1 failed: %2").arg(trimTimerUnit, switched.message).toStdString());
        }
        return trimTimerEnabled(*units) == enable;
    });

    s.on(Routes::getTrimStatus, [=](const RequestContext&, routes::NoMessage) {
        if (units)
            return trimTimerEnabled(*units);
        const auto v = NVRAM::get(trimVariable);
        return v && v->index() == 2 && std::get<2>(*v) == trimOnValue();
    });
}

void DaemonServer::registerLegacyRoutes()
{
    auto& s = *server_;
    const DaemonConfig config = config_;
    Authority* authority = authority_.get();
    auto authorize = [authority](const char* action, const RequestContext& ctx) { return authorizeRequest(authority, action, ctx); };

    // Former versions' files are system-wide: removing them, and the console user's agent, needs authorisation;
    // of the running former monitors only the caller's own are ended.
    s.on(Routes::uninstallLegacyFiles, [=](const RequestContext& ctx, routes::NoMessage) {
        QStringList paths;
        for (const char* p : legacyPaths)
            paths << config.systemPath(QString::fromUtf8(p));
        logInfo(QStringLiteral("Uninstalling Legacy monitor..."));
        if (std::none_of(paths.begin(), paths.end(), pathExists)) {
            logInfo(QStringLiteral("Nothing to uninstall — all target files are missing."));
            return;
        }
        killApp(legacyMonitorName, ctx.peer.uid);
        if (!authorize(Actions::deleteSystemFiles, ctx))
            return;
        uid_t uid = 0;
        if (sd_seat_get_active("seat0", nullptr, &uid) < 0) {
            logWarn(QStringLiteral("No console user found; skipping bootout"));
        } else if (run(config.launchctlPath, {QStringLiteral("bootout"), QStringLiteral("gui/%1").arg(uid), paths[1]})) {
            logInfo(QStringLiteral("Booted out LaunchAgent for uid %1").arg(uid));
        } else {
            logWarn(QStringLiteral("Failed to bootout LaunchAgent for uid %1").arg(uid));
        }
        for (const QString& path : paths) {
            const RemovalResult result = removeItem(path);
            if (result.removed)
                logInfo(QStringLiteral("Deleted: ") + path);
            else
                logError(QStringLiteral("Failed to delete ") + path + QStringLiteral(": ") + result.failure);
        }
    });
}

void DaemonServer::registerSmartRoutes()
{
    auto& s = *server_;
    const DaemonConfig config = config_;

    s.on(Routes::smartRead, [config](const RequestContext&, const routes::SmartReadRequest& request) {
        namespace ps = platform::smart;
        routes::SmartReadReply reply;
        if (!ps::isWholeDiskName(request.disk) || !smartCommands.contains(request.command)) {
            reply.errorCode = EINVAL;
            return reply;
        }
        ps::LinuxSmartDeviceAccess access(config.systemPath(QStringLiteral("/dev")));
        const QString& c = request.command;
        auto take = [&reply](const auto& block) { reply.data = QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())); };
        if (c == QLatin1String("probe")) {
            reply.errorCode = access.probe(request.disk, ps::protocolForName(request.disk));
        } else if (c == QLatin1String("nvmeReadHealthLog") || c == QLatin1String("ataIdentify") || c == QLatin1String("ataReadSmartData")
                   || c == QLatin1String("ataReadSmartThresholds")) {
            ps::Block512 block{};
            reply.errorCode = c == QLatin1String("nvmeReadHealthLog") ? access.nvmeReadHealthLog(request.disk, block)
                              : c == QLatin1String("ataIdentify")     ? access.ataIdentify(request.disk, block)
                              : c == QLatin1String("ataReadSmartData") ? access.ataReadSmartData(request.disk, block)
                                                                       : access.ataReadSmartThresholds(request.disk, block);
            if (reply.errorCode == 0)
                take(block);
        } else if (c == QLatin1String("nvmeIdentifyController")) {
            ps::Block4096 block{};
            reply.errorCode = access.nvmeIdentifyController(request.disk, block);
            if (reply.errorCode == 0)
                take(block);
        } else {
            reply.errorCode = access.ataReturnStatus(request.disk, reply.exceeded);
        }
        return reply;
    });
}

} // namespace mavrel::daemon
