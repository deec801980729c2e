#include "mavrel/shell/OptimizerRoutes.h"

#include "mavrel/shell/HardwareRoutes.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Settings.h"

#include "mavrel/daemonclient/DaemonClient.h"
#include "mavrel/optimizerui/OptimizerPages.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/storage/StorageManager.h"

#include <QUrl>

#include <stdexcept>

namespace mavrel::shell {

namespace {

std::shared_ptr<daemonclient::DaemonClient> optimizerDaemon()
{
    auto client = daemonclient::DaemonClient::shared();
    if (!client)
        throw std::runtime_error("The Mavrel daemon is not connected.");
    return client;
}

// The benchmark history is one value of the preferences, saved through their store like every other.
class PreferencesBenchmarkHistoryStorage final : public BenchmarkHistoryStorage {
public:
    QVariant value(const QString& key) const override { return SettingsStore::shared().rawValue(key); }
    void setValue(const QString& key, const QVariant& value) override { SettingsStore::shared().setRawValue(key, value); }
};

// TRIM is switched by the daemon, which runs as root and asks polkit.
class DaemonTrimService : public optimizerui::TrimService {
public:
    bool toggleTrim(bool enabled) override { return optimizerDaemon()->toggleTrim(enabled); }
    bool getTrimStatus() override { return optimizerDaemon()->getTrimStatus(); }
};

std::vector<std::shared_ptr<const Drive>> optimizerDrives()
{
    std::vector<std::shared_ptr<const Drive>> out;
    for (const auto& d : StorageManager::shared().drives.value())
        out.push_back(d);
    return out;
}

} // namespace

OptimizerFeatures::OptimizerFeatures()
{
    auto services = optimizerui::SystemOptimizerServices::forCurrentUser([](const QString& unitPath, bool enabled) {
        auto client = optimizerDaemon();
        const QUrl url = QUrl::fromLocalFile(unitPath);
        if (enabled)
            client->enableLaunchItem(url);
        else
            client->disableLaunchItem(url);
    });
    optimizer_ = std::make_unique<optimizerui::OptimizerController>(std::move(services));
    trim_ = std::make_unique<optimizerui::TrimController>(std::make_shared<DaemonTrimService>());
    benchmark_ = std::make_unique<optimizerui::BenchmarkSession>(
        std::make_unique<PreferencesBenchmarkHistoryStorage>(), std::make_unique<DiskBenchmark>());
}

OptimizerFeatures::~OptimizerFeatures() = default;

void OptimizerFeatures::registerPages()
{
    using K = SubRoute::Kind;
    ContentView::registerSubPage(K::optimizer, [this](const SubRoute&) -> QWidget* { return new optimizerui::OptimizerPage(*optimizer_); });
    ContentView::registerSubPage(K::trim, [this](const SubRoute&) -> QWidget* { return new optimizerui::TrimPage(*trim_); });
    ContentView::registerSubPage(K::diskBenchmark, [this](const SubRoute& route) -> QWidget* {
        const QString id = route.diskIdentifier;
        return whenServicesReady(id, [this, id] {
            optimizerui::DiskBenchmarkPage::Environment env;
            for (const auto& d : optimizerDrives())
                if (d->id() == id)
                    env.drive = d;
            env.drives = optimizerDrives;
            return new optimizerui::DiskBenchmarkPage(*benchmark_, std::move(env));
        });
    });
}

} // namespace mavrel::shell
