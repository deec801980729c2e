// The hardware pages on described machines (a notebook with a battery and two GPUs, a desktop with many drives,
// a server without a display) and on this machine; and the main window's hardware routes over the notebook.
#include "Gallery.h"

#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/shell/MainWindow.h"

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/storage/StorageManager.h"
#include "mavrel/system/Power.h"
#include "mavrel/system/SystemInfo.h"

#include <functional>
#include <map>

namespace {

using namespace mavrel;
using namespace mavrel::pages;

FixedHardwareSource& sourceOf(const QString& machine)
{
    static std::map<QString, FixedHardwareSource*> sources;
    auto& s = sources[machine];
    if (!s) {
        MachineState state;
        if (machine == QStringLiteral("notebook"))
            state = samples::notebook();
        else if (machine == QStringLiteral("desktop"))
            state = samples::desktop();
        else if (machine == QStringLiteral("server"))
            state = samples::server();
        else {
            // This machine: its identity and devices as the models read them; no readings yet.
            const SystemInfo& info = SystemInfo::shared();
            state.identity.modelName = info.modelName;
            state.identity.modelIdentifier = info.modelIdentifier;
            state.identity.manufactureTimeDescription = info.manufactureTimeDescription;
            state.identity.serialNumber = info.serialNumber;
            state.identity.osVersion = info.osVersion;
            state.identity.model = info.model;
            state.identity.cpuName = info.cpuName;
            state.identity.ramSizeString = info.ramSizeString;
            state.identity.releaseDate = info.releaseDate;
            state.identity.manufactureDate = info.manufactureDate;
            state.identity.manufactureOrigin = info.manufactureOrigin;
            auto& storage = StorageManager::shared();
            storage.processInitialDisks();
            storage.waitUntilIdle();
            for (const auto& d : storage.drives.value())
                state.drives.push_back(d);
            state.allDisks = storage.allDisks.value();
            state.internalStorageDescription = storage.internalCapacityDescription();
            state.gpus = MavrelGPUManager::shared().gpus.value();
            state.primaryGPUName = MavrelGPUManager::shared().primaryGPUName();
            state.battery = Power::shared().battery.value();
        }
        s = new FixedHardwareSource(std::move(state));
    }
    return *s;
}

PageNavigator noNavigation() { return {}; }

void addMachinePages(const QString& machine)
{
    const QString area = QStringLiteral("pages");
    const QString prefix = QStringLiteral("pages-") + machine + QLatin1Char('-');
    auto page = [machine](std::function<QWidget*(const HardwarePages&, const MachineState&)> make) {
        return [machine, make] {
            auto& source = sourceOf(machine);
            HardwarePages pages(source, noNavigation());
            return make(pages, source.state());
        };
    };
    const QSize size(1100, 900);
    gallery::add({area, prefix + QStringLiteral("dashboard"), size, page([](const HardwarePages& p, const MachineState&) { return p.dashboard(); })});
    gallery::add({area, prefix + QStringLiteral("storage"), size, page([](const HardwarePages& p, const MachineState&) { return p.storage(); })});
    gallery::add({area, prefix + QStringLiteral("disk"), size, page([](const HardwarePages& p, const MachineState& s) {
                      return p.disk(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id());
                  })});
    gallery::add({area, prefix + QStringLiteral("disk-statistics"), size, page([](const HardwarePages& p, const MachineState& s) {
                      return p.diskStatistics(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id());
                  })});
    gallery::add({area, prefix + QStringLiteral("disk-health"), size, page([](const HardwarePages& p, const MachineState& s) {
                      return p.diskHealth(s.drives.empty() ? QStringLiteral("none") : s.drives.front()->id());
                  })});
    gallery::add({area, prefix + QStringLiteral("cooling"), size, page([](const HardwarePages& p, const MachineState&) { return p.cooling(); })});
    gallery::add({area, prefix + QStringLiteral("battery"), size, page([](const HardwarePages& p, const MachineState&) { return p.battery(); })});
    gallery::add({area, prefix + QStringLiteral("graphics"), size, page([](const HardwarePages& p, const MachineState&) { return p.graphics(); })});
    gallery::add({area, prefix + QStringLiteral("gpu"), size, page([](const HardwarePages& p, const MachineState& s) {
                      return p.gpu(s.gpus.empty() ? 0 : s.gpus.back()->mtlDeviceID);
                  })});
}

const bool registered = [] {
    for (const char* m : {"notebook", "desktop", "server", "this-machine"})
        addMachinePages(QString::fromLatin1(m));
    // A disk page whose disk has gone.
    gallery::add({QStringLiteral("pages"), QStringLiteral("pages-disk-gone"), QSize(900, 500), [] {
                      HardwarePages pages(sourceOf(QStringLiteral("notebook")), noNavigation());
                      return pages.disk(QStringLiteral("sdz9"));
                  }});
    // The main window's hardware routes show these pages (over the notebook).
    using mavrel::shell::AppRoute;
    for (AppRoute r : {AppRoute::dashboard, AppRoute::cooling, AppRoute::battery, AppRoute::storage, AppRoute::graphics})
        mavrel::shell::ContentView::registerPage(r, [r]() -> QWidget* {
            HardwarePages pages(sourceOf(QStringLiteral("notebook")), noNavigation());
            switch (r) {
            case AppRoute::dashboard: return pages.dashboard();
            case AppRoute::cooling: return pages.cooling();
            case AppRoute::battery: return pages.battery();
            case AppRoute::storage: return pages.storage();
            default: return pages.graphics();
            }
        });
    return true;
}();

} // namespace
