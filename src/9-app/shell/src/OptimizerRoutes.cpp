/*
 * Joins the optimizer, TRIM and disk benchmark models to the daemon, the preferences and the
 * storage data, and registers a page for each. The daemon client is fetched through a getter on
 * every request instead of being kept, so a later request can use a newer connection. Pages borrow
 * the models by reference, so the OptimizerFeatures object has to outlive them.
 */
#include "mavrel/shell/OptimizerRoutes.h"

#include "mavrel/shell/HardwareRoutes.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/AppSettings.h"

#include "mavrel/daemonclient/DaemonClient.h"
#include "mavrel/optimizerui/BenchmarkModel.h"
#include "mavrel/optimizerui/OptimizerPages.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/storage/StorageManager.h"

#include <QUrl>

#include <stdexcept>

namespace mavrel::shell {

namespace {

using DaemonGetter = std::function<std::shared_ptr<daemonclient::DaemonClient>()>;

// An empty getter and a null client both end in the exception, so callers can use the result
// without a check.
std::shared_ptr<daemonclient::DaemonClient> optimizerDaemon(const DaemonGetter& daemon)
{
    auto client = daemon ? daemon() : nullptr;
    if (!client)
        throw std::runtime_error("The Mavrel daemon is not connected.");
    return client;
}

// TRIM is switched by the daemon, which runs as root and asks polkit. No daemon to talk to is told apart from
// one that answered with a failure, so that the page can say what is missing.
class DaemonTrimService : public optimizerui::TrimService {
public:
    explicit DaemonTrimService(DaemonGetter daemon) : daemon_(std::move(daemon)) {}
    bool toggleTrim(bool enabled) override
    {
        return reaching([enabled](daemonclient::DaemonClient& c) { return c.toggleTrim(enabled); });
    }
    bool getTrimStatus() override
    {
        return reaching([](daemonclient::DaemonClient& c) { return c.getTrimStatus(); });
    }

private:
    // Runs one request and sorts its failures. No client, a failed connection or an untrusted
    // server becomes TrimDaemonUnavailable; any other RouteError becomes a runtime_error with the
    // described cause. Exceptions of other types pass through unchanged.
    template <class F>
    bool reaching(F call)
    {
        using Kind = routes::RouteError::Kind;
        // The local shared pointer keeps the client alive until the call returns.
        const auto client = daemon_ ? daemon_() : nullptr;
        if (!client)
            throw optimizerui::TrimDaemonUnavailable("The Mavrel daemon is not connected.");
        try {
            return call(*client);
        } catch (const routes::RouteError& e) {
            if (e.kind() == Kind::connectionFailed || e.kind() == Kind::untrustedServer)
                throw optimizerui::TrimDaemonUnavailable(e.what());
            // The daemon's own cause, in words the page can show.
            throw std::runtime_error(daemonclient::DaemonClient::describe(e).toStdString());
        }
    }
    DaemonGetter daemon_;
};

// The benchmark history lives in the application's preferences, saved through its one writer.
class PreferencesBenchmarkHistoryStorage : public BenchmarkHistoryStorage {
public:
    explicit PreferencesBenchmarkHistoryStorage(AppSettings& store) : store_(store) {}
    QVariant value(const QString& key) const override { return store_.rawValue(key); }
    void setValue(const QString& key, const QVariant& value) override { store_.setRawValue(key, value); }

private:
    // Held by reference, so the settings must outlive the benchmark session that owns this
    // storage.
    AppSettings& store_;
};

// Takes a snapshot of the current drives. The list does not follow later changes, but its shared
// pointers keep the drives in it alive.
std::vector<std::shared_ptr<const Drive>> optimizerDrives(StorageManager& storage)
{
    std::vector<std::shared_ptr<const Drive>> out;
    for (const auto& d : storage.drives.value())
        out.push_back(d);
    return out;
}

} // namespace

OptimizerFeatures::OptimizerFeatures(std::function<std::shared_ptr<daemonclient::DaemonClient>()> daemon, AppSettings& store,
                                     HardwareRoutes& routes, HardwareModels& hardware)
    : routes_(routes), hardware_(hardware)
{
    auto services = optimizerui::SystemOptimizerServices::forCurrentUser([daemon](const QString& unitPath, bool enabled) {
        auto client = optimizerDaemon(daemon);
        const QUrl url = QUrl::fromLocalFile(unitPath);
        if (enabled)
            client->enableLaunchItem(url);
        else
            client->disableLaunchItem(url);
    });
    optimizer_ = std::make_unique<optimizerui::OptimizerController>(std::move(services));
    // The service gets its own copy of the getter and asks it again for each TRIM request.
    trim_ = std::make_unique<optimizerui::TrimController>(std::make_shared<DaemonTrimService>(daemon));
    benchmark_ = std::make_unique<optimizerui::BenchmarkSession>(std::make_unique<PreferencesBenchmarkHistoryStorage>(store), std::make_unique<DiskBenchmark>());
    // The drive under test carries its "Benchmarking…" badge on the storage pages while a run lasts.
    QObject::connect(benchmark_.get(), &optimizerui::BenchmarkSession::liveChanged, benchmark_.get(),
                     [session = benchmark_.get(), &routes, shown = std::optional<QString>()]() mutable {
                         // The lambda is mutable so that shown lasts from one signal to the next.
                         // It also keeps a reference to routes, which must therefore outlive the
                         // session.
                         const auto& live = session->live();
                         const auto now = live.running ? std::optional<QString>(live.driveId) : std::nullopt;
                         // Only a change is passed on. A run on drive A sends A once, further
                         // signals during that run send nothing, and the end sends an empty value
                         // that clears the badge.
                         if (now != shown)
                             routes.setBenchmarkingDrive(shown = now);
                     });
}

OptimizerFeatures::~OptimizerFeatures() = default;

// The registered factories capture this, so they must not be called after this object is gone.
void OptimizerFeatures::registerPages(PageRegistry& registry)
{
    using K = SubRoute::Kind;
    registry.registerSubPage(K::optimizer, [this](const SubRoute&) -> QWidget* { return new optimizerui::OptimizerPage(*optimizer_); });
    registry.registerSubPage(K::trim, [this](const SubRoute&) -> QWidget* { return new optimizerui::TrimViewController(*trim_); });
    registry.registerSubPage(K::diskBenchmark, [this](const SubRoute& route) -> QWidget* {
        const QString id = route.diskIdentifier;
        // The page is built inside the callback because the drive lookup needs the storage data.
        // The id is copied, as the route reference may be gone by then.
        return routes_.whenServicesReady(id, [this, id] {
            optimizerui::DiskBenchmarkViewController::Environment env;
            // If no drive has this id, env.drive keeps its default and the page is still made.
            for (const auto& d : optimizerDrives(hardware_.storage()))
                if (d->id() == id)
                    env.drive = d;
            // The page gets a function, not a list, so each call reads the drives present at that
            // moment.
            env.drives = [&hardware = hardware_] { return optimizerDrives(hardware.storage()); };
            return new optimizerui::DiskBenchmarkViewController(*benchmark_, std::move(env));
        });
    });
}

} // namespace mavrel::shell
