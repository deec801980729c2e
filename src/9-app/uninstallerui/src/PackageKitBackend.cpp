/*
 * Removes a package in two PackageKit transactions: Resolve turns the name into the id of an
 * installed package, and RemovePackages takes that id. Both go through packageKitRun, which blocks
 * its caller in a local event loop while the bus signals fill a PackageKitRun. An empty optional
 * means success; otherwise it holds the reason for the failure.
 */
#include "mavrel/uninstallui/UninstallerSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

namespace mavrel::uninstallui {

namespace {

const QString pkService = QStringLiteral("org.freedesktop.PackageKit");
const QString pkTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");

// One transaction: runs the method and waits for "Finished" (or "ErrorCode"), collecting "Package" ids.
struct PackageKitRun : QObject {
    Q_OBJECT
public:
    QStringList packageIds;
    QString error;
    bool finished = false;
    quint32 exit = 0;
    QEventLoop loop;

public Q_SLOTS:
    void onPackage(quint32, const QString& id, const QString&) { packageIds << id; }
    // Only keeps the text; the wait goes on until Finished arrives, and packageKitRun reports the
    // error then.
    void onError(quint32, const QString& details) { error = details; }
    void onFinished(quint32 exitCode, quint32)
    {
        finished = true;
        exit = exitCode;
        loop.quit();
    }
};

QString stoppedText() { return QStringLiteral("stopped before the package service finished; it may still remove the package"); }

std::optional<QString> packageKitRun(const QString& method, const QVariantList& args, QStringList* ids, const std::atomic<bool>& stop)
{
    // Also covers a stop that comes between the two transactions: the removal is then never
    // created.
    if (stop.load())
        return stoppedText();
    auto bus = QDBusConnection::systemBus();
    QDBusInterface pk(pkService, QStringLiteral("/org/freedesktop/PackageKit"), pkService, bus);
    const QDBusReply<QDBusObjectPath> tid = pk.call(QStringLiteral("CreateTransaction"));
    if (!tid.isValid())
        return tid.error().message();
    const QString path = tid.value().path();
    PackageKitRun run;
    // Connected before the method is called, or signals sent early in the transaction would be
    // missed.
    bus.connect(pkService, path, pkTransaction, QStringLiteral("Package"), &run, SLOT(onPackage(quint32,QString,QString)));
    bus.connect(pkService, path, pkTransaction, QStringLiteral("ErrorCode"), &run, SLOT(onError(quint32,QString)));
    bus.connect(pkService, path, pkTransaction, QStringLiteral("Finished"), &run, SLOT(onFinished(quint32,quint32)));
    QDBusInterface tx(pkService, path, pkTransaction, bus);
    const QDBusMessage reply = tx.callWithArgumentList(QDBus::Block, method, args);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage();
    // Gives up after half an hour. The loop is the timer's context, so a timer still pending when
    // this function returns is dropped with it.
    QTimer::singleShot(30 * 60 * 1000, &run.loop, &QEventLoop::quit);
    // A transaction may wait long for an administrator: a stop (the program quits) is looked for meanwhile, and
    // then the transaction is asked to cancel without waiting for its answer.
    QTimer stopWatch;
    stopWatch.setInterval(100);
    QObject::connect(&stopWatch, &QTimer::timeout, &run.loop, [&run, &stop] {
        if (stop.load())
            run.loop.quit();
    });
    stopWatch.start();
    // A quit() before exec() has no effect, so entering the loop after Finished was handled would
    // wait for the timeout or a stop.
    if (!run.finished)
        run.loop.exec();
    // A transaction that did finish reports its real outcome, even if a stop was asked for
    // meanwhile.
    if (!run.finished && stop.load()) {
        tx.asyncCall(QStringLiteral("Cancel"));
        return stoppedText();
    }
    if (ids)
        *ids = run.packageIds;
    // The service's own text goes before the general ones below.
    if (!run.error.isEmpty())
        return run.error;
    if (!run.finished)
        return QStringLiteral("the package service did not finish");
    if (run.exit != 1) // PK_EXIT_ENUM_SUCCESS
        return QStringLiteral("the package service did not remove it");
    return std::nullopt;
}

} // namespace

bool PackageKitBackend::isAvailable() const
{
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(pkService))
        return true;
    // A service that is not running still counts if the bus can start it on demand.
    const QDBusReply<QStringList> names = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return names.isValid() && names.value().contains(pkService);
}

std::optional<QString> PackageKitBackend::removePackage(const QString& package, const std::atomic<bool>& stop)
{
    // The filter is a bit mask, here 4. It must travel as a 64-bit unsigned value, since D-Bus
    // matches arguments by type; hence the explicit quint64 in both calls.
    constexpr quint64 filterInstalled = quint64(1) << 2; // PK_FILTER_ENUM_INSTALLED
    QStringList ids;
    if (auto why = packageKitRun(QStringLiteral("Resolve"), {QVariant::fromValue(filterInstalled), QStringList{package}}, &ids, stop))
        return why;
    // Resolve may succeed without a match. Past this check only the first id is used: of two ids,
    // mid(0, 1) keeps a list holding the first.
    if (ids.isEmpty())
        return QStringLiteral("no installed package %1").arg(package);
    // Only this package: nothing that depends on it, nothing left unneeded.
    return packageKitRun(QStringLiteral("RemovePackages"), {QVariant::fromValue(quint64(0)), ids.mid(0, 1), false, false}, nullptr, stop);
}

} // namespace mavrel::uninstallui

#include "PackageKitBackend.moc"
