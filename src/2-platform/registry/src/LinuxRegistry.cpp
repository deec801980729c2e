// Registry entries synthesised from sysfs/procfs: the platform expert from DMI or the device tree, one
// smart-battery entry per system battery, one USB device entry per device, and the processor tree with cpuN
// entries when the processors come in two kinds (or on ARM).
#include "mavrel/platform/LinuxRegistry.h"

#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/SysFs.h"

namespace mavrel::platform {

using tolvane::Json;
namespace fs = sysfs;

OptionsProvider::OptionsProvider(std::shared_ptr<NvramStore> store) : store_(std::move(store)) {}

std::vector<RegistryNode> OptionsProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IODTNVRAM");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = QStringLiteral("options");
    node.paths = {QStringLiteral("IODeviceTree:/options")};
    node.parentPath = QStringLiteral("IODeviceTree:/");
    auto store = store_;
    node.liveProperties = [store]() -> std::optional<Json> { return store ? store->all() : Json::object(); };
    node.properties = Json::object();
    return {node};
}

// ---------------------------------------------------------------------------------------------------------------

PowerRootDomainProvider::PowerRootDomainProvider(SystemRoot root) : root_(std::move(root)) {}

std::optional<Json> PowerRootDomainProvider::readProperties(const SystemRoot& root)
{
    // Linux keeps no sleep or wake reason texts: only what it does know is listed, so readers of
    // "Last Sleep Reason" and "Wake Reason" find them absent.
    Json p = Json::object();
    if (auto states = fs::readText(root, QStringLiteral("/sys/power/state"))) {
        Json list = Json::array();
        for (const QString& s : states->split(QLatin1Char(' '), Qt::SkipEmptyParts))
            list.push_back(s.toStdString());
        p["SleepStates"] = list;
        p["SleepSupported"] = states->split(QLatin1Char(' ')).contains(QStringLiteral("mem"));
    }
    if (auto count = fs::readInt(root, QStringLiteral("/sys/power/suspend_stats/success")))
        p["SuspendCount"] = *count;
    if (auto failed = fs::readInt(root, QStringLiteral("/sys/power/suspend_stats/fail")))
        p["SuspendFailureCount"] = *failed;
    return p;
}

std::vector<RegistryNode> PowerRootDomainProvider::enumerate() const
{
    RegistryNode node;
    node.className = QStringLiteral("IOPMrootDomain");
    node.superclasses = {QStringLiteral("IOService")};
    node.name = QStringLiteral("IOPMrootDomain");
    node.paths = {QStringLiteral("IOService:/IOResources/IOPMrootDomain")};
    node.parentPath = QStringLiteral("IODeviceTree:/");
    const SystemRoot root = root_;
    node.liveProperties = [root]() { return readProperties(root); };
    return {node};
}

std::vector<Registry::ProviderFactory> addedProviderFactories(); // Registry.cpp

std::shared_ptr<Registry> makeLinuxRegistry(const SystemRoot& root, std::shared_ptr<NvramStore> nvram)
{
    std::vector<std::shared_ptr<const RegistryProvider>> providers{
        std::make_shared<PlatformExpertProvider>(root),
        std::make_shared<CpuTreeProvider>(root),
        std::make_shared<SmartBatteryProvider>(root),
        std::make_shared<UsbDeviceProvider>(root),
        std::make_shared<PowerRootDomainProvider>(root),
        std::make_shared<OptionsProvider>(std::move(nvram)),
    };
    for (const auto& factory : addedProviderFactories())
        if (auto provider = factory(root))
            providers.push_back(std::move(provider));
    return std::make_shared<Registry>(std::move(providers));
}

} // namespace mavrel::platform
