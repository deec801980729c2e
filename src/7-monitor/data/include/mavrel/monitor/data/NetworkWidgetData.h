/*
 * Defines two kinds of timestamped network sample and the history entries that hold them. Both
 * entry classes build on WidgetHistoryData, which is given the sample type, and add properties
 * that describe the interface itself rather than one moment. Those properties sit in
 * AnnouncedField members, with a getter, a setter and a publisher for observers. Entries come from
 * the static create functions, because the constructors are private, and are shared through
 * shared_ptr.
 */
#pragma once
// The network widgets' live entries, one of each per active interface: the interface's Wi-Fi signal and the
// service (addresses, network name) carried by it.
#include "mavrel/monitor/data/MonitorDeviceLists.h"
#include "mavrel/monitor/data/WidgetData.h"

namespace mavrel {

// A sample of an interface's Wi-Fi state (every Wi-Fi field absent for a wired interface).
struct NetworkInterfaceWidgetReading {
    std::optional<double> transmitRate; // Mbps
    std::optional<QString> channel;
    std::optional<QString> bssid;
    std::optional<int64_t> rssi;  // dBm
    std::optional<int64_t> noise; // dBm
    // Stored as its own optional, so it can be absent or set independently of rssi and noise.
    std::optional<int64_t> signalNoiseRatio;
    std::optional<float> linkQuality; // 0…1
    double timestamp = 0;
    // The sample time doubles as its identity, so two samples with the same timestamp have the
    // same id.
    double id() const { return timestamp; }
    // Compares the timestamp as well, so samples with identical measurements taken at different
    // times are unequal.
    bool operator==(const NetworkInterfaceWidgetReading&) const = default;
};

// A sample of the service behind an interface.
struct NetworkServiceWidgetReading {
    std::optional<QString> ssid;
    std::optional<QString> mode;
    // On a different scale from the interface sample's linkQuality: three quarters is 75 here and
    // 0.75 there.
    std::optional<int64_t> linkQuality; // whole percent
    std::optional<QString> publicIP;
    std::optional<QString> localIP;
    std::optional<QString> subnetMask;
    std::optional<QString> router;
    double timestamp = 0;
    double id() const { return timestamp; }
    bool operator==(const NetworkServiceWidgetReading&) const = default;
};

class NetworkInterfaceWidgetData final : public WidgetHistoryData<NetworkInterfaceWidgetReading> {
public:
    static std::shared_ptr<NetworkInterfaceWidgetData> create(std::optional<QString> name, std::vector<Reading> readings,
                                                              std::optional<QImage> icon, QString identifier,
                                                              MonitorNetworkInterfaceType interfaceType,
                                                              std::optional<QString> macAddress);

    MonitorNetworkInterfaceType interfaceType() const { return interfaceType_.get(); }
    void setInterfaceType(MonitorNetworkInterfaceType t) { interfaceType_.set(*this, t); }
    tolvane::Publisher<MonitorNetworkInterfaceType> interfaceTypePublisher() const { return interfaceType_.publisher(); }
    // Returns a reference, so copy the value if it must outlive the entry or a later
    // setMacAddress.
    const std::optional<QString>& macAddress() const { return macAddress_.get(); }
    void setMacAddress(std::optional<QString> mac) { macAddress_.set(*this, std::move(mac)); }
    tolvane::Publisher<std::optional<QString>> macAddressPublisher() const { return macAddress_.publisher(); }

    // These return text, unlike the numeric sample fields of the same names; callers must handle
    // an empty optional.
    std::optional<QString> transmitRate() const;
    std::optional<QString> rssi() const;
    std::optional<QString> noise() const;
    std::optional<QString> signalNoiseRatio() const;
    std::optional<QString> linkQuality() const;

private:
    NetworkInterfaceWidgetData(std::optional<QString> name, std::vector<Reading> readings, std::optional<QImage> icon,
                               QString identifier, MonitorNetworkInterfaceType interfaceType, std::optional<QString> macAddress);

    AnnouncedField<MonitorNetworkInterfaceType> interfaceType_;
    // Kept on the entry rather than in the samples, so a change applies to the entry as a whole
    // and adds nothing to its history.
    AnnouncedField<std::optional<QString>> macAddress_;
};

class NetworkServiceWidgetData final : public WidgetHistoryData<NetworkServiceWidgetReading> {
public:
    static std::shared_ptr<NetworkServiceWidgetData> create(std::optional<QString> name, std::vector<Reading> readings,
                                                            std::optional<QImage> icon, QString identifier,
                                                            MonitorNetworkInterfaceType interfaceType);

    MonitorNetworkInterfaceType interfaceType() const { return interfaceType_.get(); }
    // Passes the entry itself along with the value, so the field knows which object is changing;
    // assign through this setter.
    void setInterfaceType(MonitorNetworkInterfaceType t) { interfaceType_.set(*this, t); }
    tolvane::Publisher<MonitorNetworkInterfaceType> interfaceTypePublisher() const { return interfaceType_.publisher(); }

    // The only sample field with a text accessor here, as the others, apart from the timestamp,
    // are already strings.
    std::optional<QString> linkQuality() const;

private:
    NetworkServiceWidgetData(std::optional<QString> name, std::vector<Reading> readings, std::optional<QImage> icon,
                             QString identifier, MonitorNetworkInterfaceType interfaceType);

    AnnouncedField<MonitorNetworkInterfaceType> interfaceType_;
};

} // namespace mavrel
