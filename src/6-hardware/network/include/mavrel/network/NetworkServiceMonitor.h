#pragma once
// The network service of the measuring loop: the current signal of every associated Wi-Fi interface.
#include "mavrel/monitor/MonitorService.h"
#include "mavrel/network/WirelessInterface.h"

#include <map>
#include <optional>

namespace mavrel {

struct WirelessState {
    int64_t rssi = 0;
    int64_t noise = 0;
    int64_t signalNoiseRatio = 0;
    std::optional<int64_t> linkQuality;
    double transmitRate = 0;
};

void to_json(tolvane::Json& j, const WirelessState& s);
void from_json(const tolvane::Json& j, WirelessState& s);

struct NetworkServiceReport {
    std::map<QString, WirelessState> wirelessStates; // by BSD name
    double timestamp = 0;                            // seconds since 1970, when the measurement began
};

void to_json(tolvane::Json& j, const NetworkServiceReport& r);
void from_json(const tolvane::Json& j, NetworkServiceReport& r);

class NetworkServiceMonitor : public MonitorService<NetworkServiceReport> {
public:
    // Always a report; an interface that is down, gone or not associated has no entry.
    std::optional<NetworkServiceReport> getUpdate(MonitorServicePropertiesCache& propertiesCache) override;
    // Nothing when the interface has no client interface or no current signal.
    virtual std::optional<WirelessState> wirelessState(const WirelessInterface& interface);
};

} // namespace mavrel
