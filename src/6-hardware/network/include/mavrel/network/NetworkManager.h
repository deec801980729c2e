#pragma once
// The one source of the machine's network interfaces and services. Reads the platform on its own queue,
// marks the primary interface and service, and publishes both lists. Link, address and route changes
// rebuild the lists after a quiet interval; a change of the global IPv4 state (primary interface, primary
// service, router) also writes the line "SCDynamicStore updated.".
#include "mavrel/network/WirelessInterface.h"

#include "tolvane/Dispatch.h"
#include "tolvane/Reactive.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

class NetworkManager {
public:
    struct Options {
        // Quiet time after a change notification before the lists are rebuilt.
        double debounceSeconds = 1.0;
        // Publishes on the main thread (the application); off, publishes on the manager's queue.
        bool publishOnMain = true;
        // Where the manager's plain lines go; standard output by default.
        std::function<void(const QString&)> printLine;
    };

    explicit NetworkManager(std::shared_ptr<platform::NetworkPlatform> platform);
    NetworkManager(std::shared_ptr<platform::NetworkPlatform> platform, Options options);
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // A manager over this machine's interfaces (netlink, sysfs, the network service over D-Bus).
    static std::unique_ptr<NetworkManager> machine();

    // Sorted by BSD name (text order); a Wi-Fi element is a WirelessInterface.
    tolvane::Published<std::vector<std::shared_ptr<NetworkInterface>>> interfaces;
    // Every service with an interface name and a UUID identifier, grouped by interface name.
    tolvane::Published<std::vector<NetworkServicePtr>> services;

    // Rebuilds both lists from the platform (asynchronously, on the manager's queue).
    void updateInterfaces();
    // The handler of a change of the global IPv4 state: writes "SCDynamicStore updated.".
    void storeDidChange();

    // Of the latest configuration read: a global entity ("IPv4") and an interface's device facts.
    QVariantMap globalProperties(const QString& entity) const;
    QVariantMap ioKitProperties(const QString& bsdName) const;

    // Test and tool support.
    void waitUntilIdle() const;
    int rebuildCount() const { return rebuilds_.load(); }
    const tolvane::SerialQueue& queue() const { return queue_; }

private:
    void handleChange(uint8_t changes);
    void rebuild();
    // The interfaces of a configuration, each with the services of its group, sorted; those that cannot be read
    // are said and left out.
    std::vector<std::shared_ptr<NetworkInterface>> buildInterfaces(const platform::NetworkConfiguration& config,
                                                                   const std::map<QString, std::vector<NetworkServicePtr>>& servicesOf) const;
    void print(const QString& line) const;

    std::shared_ptr<platform::NetworkPlatform> platform_;
    Options options_;
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<uint64_t> changeGeneration_{0};
    std::atomic<int> rebuilds_{0};
    // Touched only on queue_.
    std::shared_ptr<const platform::NetworkConfiguration> configuration_;
    std::optional<QVariantMap> lastGlobalIPv4_;
    mutable std::mutex configurationMutex_;
    mutable tolvane::SerialQueue queue_;
};

} // namespace mavrel
