/*
 * Converts wireless reports to and from JSON and produces them from a measurement object.
 * getUpdate asks the measurement for the state of the Wi-Fi interfaces and then stamps the time;
 * without a registered measurement the state map is empty, but a report is still returned.
 */
#include "mavrel/monitor/services/NetworkServiceMonitor.h"

#include "DefaultMeasurement.h"
#include "Now.h"


namespace mavrel {

using tolvane::Json;
namespace coding = tolvane::coding;

void to_json(Json& j, const WirelessState& s)
{
    j = Json{{"rssi", s.rssi}, {"noise", s.noise}, {"signalNoiseRatio", s.signalNoiseRatio}, {"transmitRate", s.transmitRate}};
    coding::encodeIfPresent(j, "linkQuality", s.linkQuality);
}

void from_json(const Json& j, WirelessState& s)
{
    coding::decode(j, "rssi", s.rssi);
    coding::decode(j, "noise", s.noise);
    // The ratio is read as stored, not recomputed. For rssi -60 and noise -90 a consistent report
    // holds 30, and whoever fills the state must keep the three in step.
    coding::decode(j, "signalNoiseRatio", s.signalNoiseRatio);
    coding::decodeIfPresent(j, "linkQuality", s.linkQuality);
    coding::decode(j, "transmitRate", s.transmitRate);
}

void to_json(Json& j, const NetworkServiceReport& r)
{
    j = Json{{"wirelessStates", coding::encodeMap(r.wirelessStates)}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, NetworkServiceReport& r)
{
    coding::decodeMap(coding::require(j, "wirelessStates"), r.wirelessStates);
    coding::decode(j, "timestamp", r.timestamp);
}

namespace {
class NoWireless final : public WirelessMeasurement {
public:
    std::map<QString, WirelessState> wirelessStates(MonitorServicePropertiesCache&) override { return {}; }
};
// Built on first use and shared by the getter and setter below.
monitordetail::DefaultMeasurement<WirelessMeasurement, NoWireless>& defaultSlot()
{
    static monitordetail::DefaultMeasurement<WirelessMeasurement, NoWireless> slot;
    return slot;
}
} // namespace

std::shared_ptr<WirelessMeasurement> defaultWirelessMeasurement() { return defaultSlot().get(); }
void setDefaultWirelessMeasurement(std::shared_ptr<WirelessMeasurement> measurement) { defaultSlot().set(std::move(measurement)); }

// The measurement is fixed here, so registering another default later affects only monitors built
// afterwards. m must not be null.
NetworkServiceMonitor::NetworkServiceMonitor(std::shared_ptr<WirelessMeasurement> m) : measurement_(std::move(m)) {}

std::optional<NetworkServiceReport> NetworkServiceMonitor::getUpdate(MonitorServicePropertiesCache& cache)
{
    NetworkServiceReport r;
    r.wirelessStates = measurement_->wirelessStates(cache);
    r.timestamp = monitordetail::now1970();
    return r;
}

} // namespace mavrel
