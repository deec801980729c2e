#pragma once
// The network service of the measuring loop over a small measurement interface; the report keeps the names
// and keys the network model gives it, so its own monitor can take this one's place.
#include "mavrel/monitor/MonitorService.h"
#include "tolvane/Json.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace mavrel {

struct WirelessState {
    int64_t rssi = 0;
    int64_t noise = 0;
    int64_t signalNoiseRatio = 0; // rssi − noise
    std::optional<int64_t> linkQuality; // 0 … 100
    double transmitRate = 0;            // Mbps
    bool operator==(const WirelessState&) const = default;
};

struct NetworkServiceReport {
    std::map<QString, WirelessState> wirelessStates; // by interface identifier
    double timestamp = 0;
    bool operator==(const NetworkServiceReport&) const = default;
};

void to_json(tolvane::Json& j, const WirelessState& s);
void from_json(const tolvane::Json& j, WirelessState& s);
void to_json(tolvane::Json& j, const NetworkServiceReport& r);
void from_json(const tolvane::Json& j, NetworkServiceReport& r);

class WirelessMeasurement {
public:
    virtual ~WirelessMeasurement() = default;
    // The current state of each Wi-Fi interface among the cache's interfaces.
    virtual std::map<QString, WirelessState> wirelessStates(MonitorServicePropertiesCache& cache) = 0;
};

// None until the network model registers one: no Wi-Fi interface is seen.
std::shared_ptr<WirelessMeasurement> defaultWirelessMeasurement();
void setDefaultWirelessMeasurement(std::shared_ptr<WirelessMeasurement> measurement);

class NetworkServiceMonitor : public MonitorService<NetworkServiceReport> {
public:
    explicit NetworkServiceMonitor(std::shared_ptr<WirelessMeasurement> measurement = defaultWirelessMeasurement());
    std::optional<NetworkServiceReport> getUpdate(MonitorServicePropertiesCache& cache) override;

private:
    std::shared_ptr<WirelessMeasurement> measurement_;
};

} // namespace mavrel
