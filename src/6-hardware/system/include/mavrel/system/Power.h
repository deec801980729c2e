#pragma once
// The one owner of the current battery snapshot, renewed whenever the power sources change, and the observer
// of power-source changes it rests on.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/system/Battery.h"
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace mavrel {

enum class PowerSourceType { ups, internalBattery };

namespace powerSourceType {
QString rawValue(PowerSourceType t);
std::optional<PowerSourceType> fromRawValue(const QString& raw);
} // namespace powerSourceType

// The power-source information service: a snapshot of the sources' descriptions.
class PowerSourceInfo {
public:
    virtual ~PowerSourceInfo() = default;
    // The list of descriptions (a JSON array; each a dictionary with text keys such as "Type" and
    // "Hardware Serial Number"), or none when the information is unavailable.
    virtual std::optional<tolvane::Json> sourceList() const = 0;
};

// The change notification service. Handlers run on the main thread.
class PowerSourceNotifications {
public:
    virtual ~PowerSourceNotifications() = default;
    // Registers; returns 0 on success (and a non-zero token in `token`), else a status code.
    virtual uint32_t registerHandler(std::function<void()> handler, int& token) = 0;
    virtual void cancel(int token) = 0;
};

// Linux: every battery (type "Battery", not a peripheral's) and UPS in power_supply under the root.
class LinuxPowerSourceInfo final : public PowerSourceInfo {
public:
    explicit LinuxPowerSourceInfo(platform::SystemRoot root = platform::SystemRoot::current());
    std::optional<tolvane::Json> sourceList() const override;

private:
    platform::SystemRoot root_;
};

// Linux: a udev monitor on the power_supply subsystem, with a slow poll as a net for missed or absent events.
// Must be used on the main thread.
class LinuxPowerSourceNotifications final : public PowerSourceNotifications {
public:
    explicit LinuxPowerSourceNotifications(std::chrono::milliseconds pollInterval = std::chrono::seconds(60));
    ~LinuxPowerSourceNotifications() override;
    uint32_t registerHandler(std::function<void()> handler, int& token) override;
    void cancel(int token) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class PowerSourceObserver {
public:
    using Descriptions = std::vector<tolvane::Json>;

    PowerSourceObserver(std::optional<std::set<PowerSourceType>> observedTypes, std::function<void(const Descriptions&)> onChange,
                        std::shared_ptr<const PowerSourceInfo> info, std::shared_ptr<PowerSourceNotifications> notifications);

    const std::optional<std::set<PowerSourceType>> observedTypes;

    void start();
    void stop();
    int notifyToken() const { return notifyToken_; }
    // Reads the descriptions, keeps those of the observed types and hands them on.
    void readSources();

private:
    std::function<void(const Descriptions&)> onChange_;
    std::shared_ptr<const PowerSourceInfo> info_;
    std::shared_ptr<PowerSourceNotifications> notifications_;
    int notifyToken_ = 0;
};

class Power {
public:
    // A model over the installed platform registry and the Linux power-source services.
    static std::unique_ptr<Power> machine();

    Power(std::shared_ptr<platform::Registry> registry, std::shared_ptr<const PowerSourceInfo> info,
          std::shared_ptr<PowerSourceNotifications> notifications);
    ~Power();
    Power(const Power&) = delete;
    Power& operator=(const Power&) = delete;

    // The latest snapshot. Written on the main thread only; a read from any thread gets a whole value.
    tolvane::Published<std::optional<Battery>> battery;

    // Starts observing (main thread); does nothing once the observation runs.
    void start();

    PowerSourceObserver& observer() { return *observer_; }

private:
    void updateBattery(const tolvane::Json& description);
    void onChange(const PowerSourceObserver::Descriptions& descriptions);

    std::shared_ptr<platform::Registry> registry_;
    std::unique_ptr<PowerSourceObserver> observer_;
    std::optional<platform::RegistryHandle> batteryService_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The battery monitor of the measuring loop: the power model's current snapshot, measured by nothing here.
class TempBatteryMonitor : public MonitorService<Battery> {
public:
    explicit TempBatteryMonitor(Power& power) : power_(power) {}
    std::optional<Battery> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;

private:
    Power& power_;
};

} // namespace mavrel
