#include "mavrel/network/NetworkManager.h"

#include "mavrel/support/Statics.h"

#include "NetworkValues.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace mavrel {

namespace {
void printToStandardOutput(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The part of the global IPv4 entity whose change is announced.
QVariantMap globalIPv4State(const platform::NetworkConfiguration& c)
{
    QVariantMap state;
    for (const char* key : {platform::netkeys::primaryInterface, platform::netkeys::primaryService, platform::netkeys::ipv4Router})
        if (c.globalIPv4.contains(key))
            state.insert(key, c.globalIPv4.value(key));
    return state;
}
// The services of a configuration by the interface they run on.
std::map<QString, std::vector<NetworkServicePtr>> servicesByInterface(const platform::NetworkConfiguration& config)
{
    const auto primaryService = netvalues::text(config.globalIPv4.value(platform::netkeys::primaryService));
    std::map<QString, std::vector<NetworkServicePtr>> groups;
    for (const auto& record : *config.services) {
        if (!record.interface || !record.interface->bsdName || !record.serviceID)
            continue;
        const auto id = NetworkService::parseUuid(*record.serviceID);
        if (!id)
            continue;
        const bool isPrimary = primaryService && *record.serviceID == *primaryService;
        groups[*record.interface->bsdName].push_back(
            std::make_shared<const NetworkService>(record, isPrimary, *id, config.ipv4Of(*record.serviceID)));
    }
    return groups;
}

} // namespace

NetworkManager::NetworkManager(std::shared_ptr<platform::NetworkPlatform> platform) : NetworkManager(std::move(platform), Options{}) {}

NetworkManager::NetworkManager(std::shared_ptr<platform::NetworkPlatform> platform, Options options)
    : platform_(std::move(platform)), options_(std::move(options)), alive_(std::make_shared<std::atomic<bool>>(true)),
      queue_(statics::networkManagerQueue.label, statics::networkManagerQueue.qos)
{
    if (auto changes = platform_->changes()) {
        std::weak_ptr<std::atomic<bool>> alive = alive_;
        changes->start([this, alive](uint8_t bits) {
            const auto a = alive.lock();
            if (a && *a)
                handleChange(bits);
        });
    }
    updateInterfaces();
}

NetworkManager::~NetworkManager()
{
    if (auto changes = platform_->changes())
        changes->stop();
    *alive_ = false;
}

std::unique_ptr<NetworkManager> NetworkManager::machine()
{
    return std::make_unique<NetworkManager>(platform::NetworkPlatform::current());
}

void NetworkManager::print(const QString& line) const
{
    if (options_.printLine)
        options_.printLine(line);
    else
        printToStandardOutput(line);
}

void NetworkManager::handleChange(uint8_t)
{
    // Every notification restarts the quiet interval; only the last one of a burst rebuilds.
    const uint64_t generation = ++changeGeneration_;
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    queue_.asyncAfter(options_.debounceSeconds, [this, alive, generation] {
        const auto a = alive.lock();
        if (!a || !*a || generation != changeGeneration_.load())
            return;
        rebuild();
    });
}

void NetworkManager::updateInterfaces()
{
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    queue_.async([this, alive] {
        const auto a = alive.lock();
        if (a && *a)
            rebuild();
    });
}

void NetworkManager::storeDidChange()
{
    print(QStringLiteral("SCDynamicStore updated."));
}

void NetworkManager::rebuild()
{
    ++rebuilds_;
    const auto config = platform_->readConfiguration();
    {
        std::lock_guard lock(configurationMutex_);
        configuration_ = config;
    }
    if (!config->services) {
        print(QStringLiteral("Unable to get network services."));
        return;
    }

    const std::map<QString, std::vector<NetworkServicePtr>> groups = servicesByInterface(*config);
    if (!config->interfaces) {
        print(QStringLiteral("Unable to get network interfaces."));
        return;
    }
    std::vector<std::shared_ptr<NetworkInterface>> built = buildInterfaces(*config, groups);
    std::vector<NetworkServicePtr> allServices;
    for (auto& [name, group] : groups)
        allServices.insert(allServices.end(), group.begin(), group.end());

    // The global IPv4 state is compared with the one of the previous read; its first reading is no change.
    const QVariantMap global = globalIPv4State(*config);
    const bool globalChanged = lastGlobalIPv4_ && *lastGlobalIPv4_ != global;
    lastGlobalIPv4_ = global;

    auto publish = [this, built = std::move(built), allServices = std::move(allServices)]() mutable {
        interfaces.set(std::move(built));
        services.set(std::move(allServices));
    };
    if (options_.publishOnMain) {
        std::weak_ptr<std::atomic<bool>> alive = alive_;
        tolvane::mainAsync([alive, publish = std::move(publish)]() mutable {
            const auto a = alive.lock();
            if (a && *a)
                publish();
        });
    } else {
        publish();
    }
    if (globalChanged)
        storeDidChange();
}

std::vector<std::shared_ptr<NetworkInterface>> NetworkManager::buildInterfaces(const platform::NetworkConfiguration& config,
                                                                               const std::map<QString, std::vector<NetworkServicePtr>>& servicesOf) const
{
    const QString primaryInterface = netvalues::text(config.globalIPv4.value(platform::netkeys::primaryInterface)).value_or(QString());
    std::vector<std::shared_ptr<NetworkInterface>> built;
    for (const auto& record : *config.interfaces) {
        if (!record.bsdName || !record.interfaceType)
            continue;
        const QString& bsd = *record.bsdName;
        const auto type = networkInterfaceType::fromInterfaceType(*record.interfaceType);
        const QVariantMap io = config.ioPropertiesOf(bsd);
        const bool isPrimary = !primaryInterface.isEmpty() && bsd == primaryInterface;
        const auto group = servicesOf.find(bsd);
        std::vector<NetworkServicePtr> own = group == servicesOf.end() ? std::vector<NetworkServicePtr>{} : group->second;
        const QVariantMap properties = config.propertiesOf(bsd);
        if (type != NetworkInterfaceType::wifi) {
            built.push_back(std::make_shared<NetworkInterface>(record, std::move(own), bsd, type, isPrimary, properties, io));
            continue;
        }
        auto client = config.wifiInterface(bsd);
        if (!client) {
            print(QStringLiteral("Error: Unable to get wifi interface for ") + bsd);
            continue;
        }
        built.push_back(std::make_shared<WirelessInterface>(record, std::move(client), std::move(own), bsd, type, isPrimary, properties, io));
    }
    std::sort(built.begin(), built.end(), [](const auto& a, const auto& b) { return *a < *b; });
    return built;
}

QVariantMap NetworkManager::globalProperties(const QString& entity) const
{
    std::lock_guard lock(configurationMutex_);
    if (!configuration_ || entity != QLatin1String("IPv4"))
        return {};
    return configuration_->globalIPv4;
}

QVariantMap NetworkManager::ioKitProperties(const QString& bsdName) const
{
    std::lock_guard lock(configurationMutex_);
    return configuration_ ? configuration_->ioPropertiesOf(bsdName) : QVariantMap{};
}

void NetworkManager::waitUntilIdle() const
{
    queue_.sync([] {});
}

} // namespace mavrel
