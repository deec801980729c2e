/*
 * Declares two live entries for a network interface, each pairing a few settable descriptive
 * fields with a capped list of timestamped readings. The descriptive fields change through
 * AnnouncedField setters, which are handed the entry itself, and each has a matching publisher.
 * The readings have no publisher of their own: update and clear announce a change of the whole
 * entry and then alter the history. Text accessors are computed on demand from the newest reading,
 * so no formatted text is stored that could go stale.
 */
#pragma once
// The network widgets' live entries, one of each per active interface: the interface's Wi-Fi signal and the
// service (addresses, network name) carried by it.
#include "mavrel/monitor/data/MonitorDeviceLists.h"
#include "mavrel/monitor/data/WidgetData.h"

namespace mavrel {

class NetworkInterfaceWidgetData final : public WidgetData {
public:
    // Each measurement is optional on its own, so a reading may hold a rate but no signal level.
    // An absent field makes the matching text accessor return none.
    struct Reading {
        std::optional<double> transmitRate; // Mbps
        std::optional<QString> channel;
        std::optional<QString> bssid;
        std::optional<int64_t> rssi;  // dBm
        std::optional<int64_t> noise; // dBm
        // In dB, being a difference of two dBm levels: -55 over a noise of -90 gives 35. It is
        // stored as supplied and not derived here from rssi and noise.
        std::optional<int64_t> signalNoiseRatio;
        std::optional<float> linkQuality; // 0…1
        double timestamp = 0;
        // Identity is the timestamp alone, while equality compares every field, so two readings
        // taken at the same timestamp share an id even when their values differ.
        double id() const { return timestamp; }
        bool operator==(const Reading&) const = default;
    };

    static std::shared_ptr<NetworkInterfaceWidgetData> create(std::optional<QString> name, std::vector<Reading> readings,
                                                              std::optional<QImage> icon, QString identifier,
                                                              MonitorNetworkInterfaceType interfaceType,
                                                              std::optional<QString> macAddress);

    const std::optional<QImage>& icon() const { return icon_.get(); }
    void setIcon(std::optional<QImage> icon) { icon_.set(*this, std::move(icon)); }
    tolvane::Publisher<std::optional<QImage>> iconPublisher() const { return icon_.publisher(); }
    MonitorNetworkInterfaceType interfaceType() const { return interfaceType_.get(); }
    void setInterfaceType(MonitorNetworkInterfaceType t) { interfaceType_.set(*this, t); }
    tolvane::Publisher<MonitorNetworkInterfaceType> interfaceTypePublisher() const { return interfaceType_.publisher(); }
    const std::optional<QString>& macAddress() const { return macAddress_.get(); }
    void setMacAddress(std::optional<QString> mac) { macAddress_.set(*this, std::move(mac)); }
    tolvane::Publisher<std::optional<QString>> macAddressPublisher() const { return macAddress_.publisher(); }

    // Refers to the live vector, so a later update or clear can invalidate iterators and element
    // references taken from it. lastReading returns a value that stays usable.
    const std::vector<Reading>& readings() const { return history_.elements; }
    std::optional<Reading> lastReading() const { return history_.last(); }
    // These five format the newest reading only. A field missing there gives none, even if an
    // earlier reading had it.
    std::optional<QString> transmitRate() const;
    std::optional<QString> rssi() const;
    std::optional<QString> noise() const;
    std::optional<QString> signalNoiseRatio() const;
    std::optional<QString> linkQuality() const;

    void update(Reading reading);
    void clear() override;

private:
    NetworkInterfaceWidgetData(std::optional<QString> name, std::vector<Reading> readings, std::optional<QImage> icon,
                               QString identifier, MonitorNetworkInterfaceType interfaceType, std::optional<QString> macAddress);

    AnnouncedField<std::optional<QImage>> icon_;
    AnnouncedField<MonitorNetworkInterfaceType> interfaceType_;
    AnnouncedField<std::optional<QString>> macAddress_;
    // A plain member and not an AnnouncedField, so any new method that alters it has to call
    // sendWillChange itself.
    CappedCollection<Reading> history_;
};

class NetworkServiceWidgetData final : public WidgetData {
public:
    struct Reading {
        std::optional<QString> ssid;
        std::optional<QString> mode;
        // The scale differs from the interface reading's linkQuality: 87 here corresponds to 0.87
        // there.
        std::optional<int64_t> linkQuality; // whole percent
        std::optional<QString> publicIP;
        std::optional<QString> localIP;
        std::optional<QString> subnetMask;
        std::optional<QString> router;
        double timestamp = 0;
        double id() const { return timestamp; }
        bool operator==(const Reading&) const = default;
    };

    static std::shared_ptr<NetworkServiceWidgetData> create(std::optional<QString> name, std::vector<Reading> readings,
                                                            std::optional<QImage> icon, QString identifier,
                                                            MonitorNetworkInterfaceType interfaceType);

    const std::optional<QImage>& icon() const { return icon_.get(); }
    void setIcon(std::optional<QImage> icon) { icon_.set(*this, std::move(icon)); }
    tolvane::Publisher<std::optional<QImage>> iconPublisher() const { return icon_.publisher(); }
    MonitorNetworkInterfaceType interfaceType() const { return interfaceType_.get(); }
    void setInterfaceType(MonitorNetworkInterfaceType t) { interfaceType_.set(*this, t); }
    tolvane::Publisher<MonitorNetworkInterfaceType> interfaceTypePublisher() const { return interfaceType_.publisher(); }

    const std::vector<Reading>& readings() const { return history_.elements; }
    std::optional<Reading> lastReading() const { return history_.last(); }
    // Divides the stored percentage by 100 before formatting; none when the history is empty or
    // the newest reading lacks the field.
    std::optional<QString> linkQuality() const;

    void update(Reading reading);
    void clear() override;

private:
    NetworkServiceWidgetData(std::optional<QString> name, std::vector<Reading> readings, std::optional<QImage> icon,
                             QString identifier, MonitorNetworkInterfaceType interfaceType);

    AnnouncedField<std::optional<QImage>> icon_;
    AnnouncedField<MonitorNetworkInterfaceType> interfaceType_;
    CappedCollection<Reading> history_;
};

} // namespace mavrel
