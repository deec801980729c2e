#pragma once
// What the widget data reads of the graphics and network models: their device lists, as narrow interfaces that
// those models implement, with fixture lists for tests and previews.
#include "tolvane/Reactive.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel {

// A graphics processor: its display name (the widget title) and its registry identifier (the key of its readings).
struct MonitorGPUDevice {
    QString name;
    uint64_t registryID = 0;
    bool operator==(const MonitorGPUDevice&) const = default;
};

// The machine's graphics processors in the system's order.
class MonitorGPUList {
public:
    virtual ~MonitorGPUList() = default;
    // The current list on subscription, then every later one, on any thread.
    virtual tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const = 0;
};

// The kinds of network interface, in this order.
enum class MonitorNetworkInterfaceType : uint8_t { wifi, ethernet, bluetooth, other };

// The network service an interface carries.
struct MonitorNetworkService {
    std::optional<QString> name;
    QStringList addresses;
    QStringList subnetMasks;
    std::optional<QString> router;
    std::optional<QString> publicIP;
    bool operator==(const MonitorNetworkService&) const = default;
};

struct MonitorNetworkInterface {
    QString bsdName; // also its identity
    std::optional<QString> displayName;
    std::optional<QString> hardwareDisplayName;
    std::optional<QString> macAddress;
    MonitorNetworkInterfaceType type = MonitorNetworkInterfaceType::other;
    bool active = false;
    std::optional<MonitorNetworkService> activeService;
    bool operator==(const MonitorNetworkInterface&) const = default;
};

// The machine's network interfaces.
class MonitorNetworkInterfaceList {
public:
    virtual ~MonitorNetworkInterfaceList() = default;
    // The current list on subscription, then every later one, on any thread.
    virtual tolvane::Publisher<std::vector<MonitorNetworkInterface>> interfaces() const = 0;
};

// Lists whose contents a test or a preview sets.
class FixtureGPUList final : public MonitorGPUList {
public:
    explicit FixtureGPUList(std::vector<MonitorGPUDevice> devices = {}) : devices_(std::move(devices)) {}
    tolvane::Publisher<std::vector<MonitorGPUDevice>> devices() const override { return devices_.publisher(); }
    void set(std::vector<MonitorGPUDevice> devices) { devices_.set(std::move(devices)); }

private:
    tolvane::Published<std::vector<MonitorGPUDevice>> devices_;
};

class FixtureNetworkInterfaceList final : public MonitorNetworkInterfaceList {
public:
    explicit FixtureNetworkInterfaceList(std::vector<MonitorNetworkInterface> interfaces = {}) : interfaces_(std::move(interfaces)) {}
    tolvane::Publisher<std::vector<MonitorNetworkInterface>> interfaces() const override { return interfaces_.publisher(); }
    void set(std::vector<MonitorNetworkInterface> interfaces) { interfaces_.set(std::move(interfaces)); }

private:
    tolvane::Published<std::vector<MonitorNetworkInterface>> interfaces_;
};

} // namespace mavrel
