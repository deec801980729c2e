// The routes that switch launch items: system units through the service manager, job property lists in the
// user's own or the system's launch-item folders.
#include "mavrel/daemon/DaemonServer.h"
#include "mavrel/daemon/FileRemoval.h"
#include "RequestSupport.h"

#include "mavrel/Launchd.h"
#include "mavrel/PropertyList.h"

#include <QUrl>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::daemon {

using routes::RequestContext;
namespace Routes = routes::Routes;

void DaemonServer::registerLaunchItemRoutes()
{
    auto& s = *server_;
    Authority* authority = authority_.get();
    const DaemonConfig config = config_;
    auto authorize = [authority](const char* action, const RequestContext& ctx) { return authorizeRequest(authority, action, ctx); };
    const std::shared_ptr<SystemdUnitBackend> units = systemdUnitsFor(config);

    // System units, by name only, through systemd; the user's own units are switched by the application on its
    // session bus and never reach the daemon.
    auto switchSystemUnit = [=](const RequestContext& ctx, const QString& folder, const QString& unit, bool enable) {
        if (!isValidLaunchUnitName(unit))
            throw routes::HandlerError("not a unit name");
        if (folder != config.systemPath(QStringLiteral("/etc/systemd/system")))
            throw routes::HandlerError("not in a launch-item folder");
        if (!authorize(Actions::manageSystemLaunchItems, ctx))
            throw routes::HandlerError("not authorised");
        QByteArray leaf;
        const int parent = openParentNoFollow(folder + QLatin1Char('/') + unit, leaf);
        if (parent < 0)
            throw routes::HandlerError("the launch-item folder cannot be opened without following a link");
        struct stat st {};
        const int r = ::fstatat(parent, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW);
        ::close(parent);
        if (r != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            throw routes::HandlerError("no such unit file");
        if (!units)
            throw routes::HandlerError("the service manager is not running");
        const auto switched = units->setUnitFilesEnabled(SystemdUnitBackend::Bus::system, {unit}, enable);
        if (!switched.ok)
            throw routes::HandlerError(switched.message.toStdString());
    };

    auto launchItem = [=](const RequestContext& ctx, const QString& urlText, bool enable) {
        const QUrl url(urlText, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("file") || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))
            || url.hasQuery() || url.hasFragment())
            throw routes::HandlerError("not a file URL");
        const QString path = url.path(QUrl::FullyDecoded);
        if (auto refusal = refusalForPath(path))
            throw routes::HandlerError(refusal->toStdString());
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        const QString leafName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (leafName.endsWith(QLatin1String(".service")) || leafName.endsWith(QLatin1String(".timer"))) {
            switchSystemUnit(ctx, folder, leafName, enable);
            return;
        }
        if (!path.endsWith(QLatin1String(".plist")))
            throw routes::HandlerError("not a job property list");
        const QString home = homeOf(ctx.peer.uid);
        const bool own = !home.isEmpty() && folder == home + QStringLiteral("/Library/LaunchAgents");
        const bool system = folder == config.systemPath(QStringLiteral("/Library/LaunchAgents")) || folder == config.systemPath(QStringLiteral("/Library/LaunchDaemons"));
        if (!own && !system)
            throw routes::HandlerError("not in a launch-item folder");
        if (system && !authorize(Actions::manageSystemLaunchItems, ctx))
            throw routes::HandlerError("not authorised");
        std::optional<ScopedFsIdentity> identity;
        if (!system) {
            identity.emplace(ctx.peer.uid, ctx.peer.gid, ctx.peer.groups);
            if (!identity->ok())
                throw routes::HandlerError("the caller's identity cannot be taken on");
        }
        // Only a regular file reached without any symbolic link on the way.
        QByteArray leaf;
        const int parent = openParentNoFollow(path, leaf);
        if (parent < 0)
            throw routes::HandlerError("the launch-item folder cannot be opened without following a link");
        struct stat st {};
        const int r = ::fstatat(parent, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW);
        ::close(parent);
        if (r != 0 || !S_ISREG(st.st_mode))
            throw routes::HandlerError("not a regular file");
        try {
            Launchd::setEnabled(enable, path);
        } catch (const Launchd::Error& e) {
            throw routes::HandlerError(std::string("Launchd.Error.invalidURL: ") + path.toStdString());
        } catch (const PropertyListError& e) {
            throw routes::HandlerError(e.what());
        }
    };
    s.on(Routes::disableLaunchItem, [=](const RequestContext& ctx, const QString& url) { launchItem(ctx, url, false); });
    s.on(Routes::enableLaunchItem, [=](const RequestContext& ctx, const QString& url) { launchItem(ctx, url, true); });
}

} // namespace mavrel::daemon
