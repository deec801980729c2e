/*
 * Asks the user for folders through the desktop portal's file chooser on D-Bus, and works out
 * which wanted folders were not granted. chooseFolders first listens for the Response signal, then
 * sends OpenFile without waiting for it. The outcome arrives later at a FolderPortalRequest, which
 * runs the callback at most once and then deletes itself. The callback gets paths on success and
 * error text on failure; a dismissed dialog gives it neither.
 */
#include "mavrel/support/FolderPortal.h"

#include "mavrel/support/DesktopPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRandomGenerator>
#include <QUrl>

#include <memory>
#include <set>

namespace mavrel::folderportal {

namespace {

// Receives the one Response signal of a portal request, then goes.
class FolderPortalRequest : public QObject {
    Q_OBJECT
public:
    std::function<void(std::vector<QString>, QString)> done;
    // Two endings can reach finish, the Response signal and a failed call; this flag lets the
    // first one win.
    bool answered = false;

public Q_SLOTS:
    void response(uint code, const QVariantMap& results)
    {
        finish(grantedPaths(code, results), {});
    }

public:
    void finish(std::vector<QString> granted, const QString& error)
    {
        if (answered)
            return;
        // Set before the callback runs, so a nested call to finish returns at once.
        answered = true;
        if (done)
            done(std::move(granted), error);
        // Deletion is deferred because finish can be running inside this object's own slot.
        deleteLater();
    }
};

} // namespace

bool runsInSandbox(const QString& root)
{
    return QFile::exists(QFileInfo(root + QStringLiteral("/.flatpak-info")).absoluteFilePath());
}

std::vector<QString> grantedPaths(uint response, const QVariantMap& results)
{
    std::vector<QString> out;
    // Zero means the user confirmed; other codes mean a cancelled or otherwise ended dialog and
    // yield an empty list.
    if (response != 0)
        return out;
    for (const QString& uri : results.value(QStringLiteral("uris")).toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            out.push_back(url.toLocalFile());
    }
    return out;
}

std::vector<QString> foldersNotGranted(const std::vector<QString>& requested, const std::vector<QString>& granted)
{
    // Folders are matched by last name only, since a portal may hand out a path under its own
    // mount: a request for "/home/a/Music" counts as met by "/run/user/1000/doc/x/Music". The
    // missing ones keep their requested order.
    std::set<QString> names;
    for (const QString& g : granted)
        names.insert(QFileInfo(g).fileName());
    std::vector<QString> missing;
    for (const QString& r : requested)
        if (!names.count(QFileInfo(r).fileName()))
            missing.push_back(r);
    return missing;
}

void chooseFolders(const QString& title, std::function<void(std::vector<QString>, QString)> done)
{
    auto bus = QDBusConnection::sessionBus();
    auto* request = new FolderPortalRequest;
    request->done = std::move(done);
    if (!bus.isConnected()) {
        // On this path the callback runs before chooseFolders returns.
        request->finish({}, QStringLiteral("no session bus"));
        return;
    }
    // The request's object path is known in advance from the sender name and our token, so the answer cannot
    // arrive before we listen for it.
    const QString token = QStringLiteral("mavrel%1").arg(QRandomGenerator::global()->generate());
    // The portal builds the request path from the unique bus name without its colon and with dots
    // replaced, so ":1.42" becomes "1_42".
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString path = QLatin1String(desktopportal::path) + QStringLiteral("/request/%1/%2").arg(sender, token);
    bus.connect(QLatin1String(desktopportal::service), path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), request,
                SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(desktopportal::service), QLatin1String(desktopportal::path),
                                                       QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("directory"), true},
                              {QStringLiteral("multiple"), true},
                              {QStringLiteral("modal"), true}};
    call << QString() << title << options;
    // Being a child of the request, the watcher cannot outlive it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), request);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A successful reply only says the dialog request was accepted. The user's answer still
        // comes through Response, so only an error ends the request here.
        if (reply.isError())
            request->finish({}, reply.error().message());
        w->deleteLater();
    });
}

} // namespace mavrel::folderportal

#include "FolderPortal.moc"
