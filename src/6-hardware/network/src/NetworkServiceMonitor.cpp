/*
 * Samples the signal of Wi-Fi interfaces into a timestamped report and converts reports and
 * samples to and from JSON. getUpdate() walks the cached interface list, asks wirelessState() for
 * a sample of each Wi-Fi interface and files it under the BSD name. An interface without a sample
 * is left out, so the report may be empty but is still returned.
 */
#include "mavrel/network/NetworkServiceMonitor.h"

#include "NetworkValues.h"

#include <chrono>

using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

void to_json(Json& j, const WirelessState& s)
{
    j = Json::object();
    j["rssi"] = s.rssi;
    j["noise"] = s.noise;
    j["signalNoiseRatio"] = s.signalNoiseRatio;
    coding::encodeIfPresent(j, "linkQuality", s.linkQuality);
    j["transmitRate"] = s.transmitRate;
}

void from_json(const Json& j, WirelessState& s)
{
    coding::decode(j, "rssi", s.rssi);
    coding::decode(j, "noise", s.noise);
    coding::decode(j, "signalNoiseRatio", s.signalNoiseRatio);
    coding::decodeIfPresent(j, "linkQuality", s.linkQuality);
    coding::decode(j, "transmitRate", s.transmitRate);
}

void to_json(Json& j, const NetworkServiceReport& r)
{
    j = Json::object();
    j["wirelessStates"] = coding::encodeMap(r.wirelessStates);
    j["timestamp"] = r.timestamp;
}

void from_json(const Json& j, NetworkServiceReport& r)
{
    coding::decodeMap(coding::require(j, "wirelessStates"), r.wirelessStates);
    coding::decode(j, "timestamp", r.timestamp);
}

std::optional<NetworkServiceReport> NetworkServiceMonitor::getUpdate(MonitorServicePropertiesCache& propertiesCache)
{
    NetworkServiceReport report;
    report.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto interfaces = propertiesCache.networkInterfaces.value();
    for (const auto& interface : interfaces) {
        if (!interface || interface->type() != NetworkInterfaceType::wifi)
            continue;
        // The type tag does not prove the object's class, so the cast decides; a Wi-Fi entry of
        // another class is skipped.
        const auto* wireless = dynamic_cast<const WirelessInterface*>(interface.get());
        if (!wireless)
            continue;
        // If two entries share a BSD name, the later one decides: its sample replaces the earlier
        // one, or its lack of a sample removes it.
        if (auto state = wirelessState(*wireless))
            report.wirelessStates.insert_or_assign(wireless->bsdName(), *state);
        else
            report.wirelessStates.erase(wireless->bsdName());
    }
    return report;
}

std::optional<WirelessState> NetworkServiceMonitor::wirelessState(const WirelessInterface& interface)
{
    const auto& client = interface.wifiInterface();
    if (!client)
        return std::nullopt;
    const auto signal = client->signal();
    if (!signal)
        return std::nullopt;
    WirelessState s;
    s.noise = signal->noise;
    s.rssi = signal->rssi;
    // Looked up by BSD name, not taken from the signal reading. A Boolean, a floating-point number
    // or a missing value gives nullopt, and the sample is still returned.
    s.linkQuality = netvalues::integer(NetworkInterface::getProperties(interface.bsdName()).value(platform::netkeys::linkQuality));
    s.transmitRate = signal->transmitRate;
    // Both terms come from the same signal reading: rssi -55 and noise -90 give 35.
    s.signalNoiseRatio = s.rssi - s.noise;
    return s;
}

} // namespace mavrel
