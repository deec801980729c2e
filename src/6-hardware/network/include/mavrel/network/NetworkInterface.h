#pragma once
// A snapshot of one network interface: names, hardware address, family, protocols, VPN and link state, the
// primary flag, packet size limits, and the services configured on it. Wi-Fi interfaces are the subclass
// WirelessInterface. Objects are built once per rebuild and only read afterwards, from any thread.
#include "mavrel/network/NetworkService.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {

enum class NetworkInterfaceType { wifi, ethernet, bluetooth, other };

namespace networkInterfaceType {
QString rawValue(NetworkInterfaceType t);
std::optional<NetworkInterfaceType> fromRawValue(const QString& raw);
// From the configuration's interface type text: Ethernet, IEEE80211 and Bluetooth; anything else is other.
NetworkInterfaceType fromInterfaceType(const QString& interfaceType);
QString symbol(NetworkInterfaceType t);
QString localizedName(NetworkInterfaceType t);
const std::array<NetworkInterfaceType, 4>& allCases();
} // namespace networkInterfaceType

void to_json(tolvane::Json& j, NetworkInterfaceType t);
void from_json(const tolvane::Json& j, NetworkInterfaceType& t);

enum class NetworkInterfaceKind { standard, wireless };

namespace networkInterfaceKind {
QString rawValue(NetworkInterfaceKind k);
std::optional<NetworkInterfaceKind> fromRawValue(const QString& raw);
const std::array<NetworkInterfaceKind, 2>& allCases();
} // namespace networkInterfaceKind

void to_json(tolvane::Json& j, NetworkInterfaceKind k);
void from_json(const tolvane::Json& j, NetworkInterfaceKind& k);

class NetworkInterface {
public:
    NetworkInterface(const platform::InterfaceRecord& from, std::vector<NetworkServicePtr> services, const QString& bsdName,
                     NetworkInterfaceType type, bool isPrimary, const QVariantMap& properties, const QVariantMap& ioProperties);
    virtual ~NetworkInterface() = default;
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    const QString& bsdName() const { return bsdName_; }
    const std::optional<QString>& displayName() const { return displayName_; }
    const std::optional<QString>& macAddress() const { return macAddress_; }
    NetworkInterfaceType type() const { return type_; }
    const QStringList& supportedProtocols() const { return supportedProtocols_; }
    bool isVPN() const { return isVPN_; }
    bool active() const { return active_; }
    bool isPrimary() const { return isPrimary_; }
    const std::optional<uint64_t>& minPacketSize() const { return minPacketSize_; }
    const std::optional<uint64_t>& maxPacketSize() const { return maxPacketSize_; }
    bool builtIn() const { return builtIn_; }
    const std::vector<NetworkServicePtr>& services() const { return services_; }

    // The first service marked primary, in list order.
    NetworkServicePtr activeService() const;
    const QString& id() const { return bsdName_; }
    virtual NetworkInterfaceKind kind() const { return NetworkInterfaceKind::standard; }
    virtual std::optional<QString> hardwareDisplayName() const { return displayName_; }
    virtual QString description() const;

    virtual void encode(tolvane::Json& j) const;
    // A plain interface from its coded form; throws tolvane::CodingError.
    static std::shared_ptr<NetworkInterface> decode(const tolvane::Json& j);

    // The interface's entities in the configuration store, merged; empty when there are none.
    static QVariantMap getProperties(const QString& bsdName);

    // All twelve stored fields, in order (the base comparison, also for Wi-Fi interfaces).
    bool operator==(const NetworkInterface& other) const;
    bool operator<(const NetworkInterface& other) const { return bsdName_ < other.bsdName_; }

protected:
    NetworkInterface() = default;
    void decodeFields(const tolvane::Json& j);
    void encodeFields(tolvane::Json& j) const;

private:
    QString bsdName_;
    std::optional<QString> displayName_;
    std::optional<QString> macAddress_;
    NetworkInterfaceType type_ = NetworkInterfaceType::other;
    QStringList supportedProtocols_;
    bool isVPN_ = false;
    bool active_ = false;
    bool isPrimary_ = false;
    std::optional<uint64_t> minPacketSize_;
    std::optional<uint64_t> maxPacketSize_;
    bool builtIn_ = false;
    std::vector<NetworkServicePtr> services_;
};

using NetworkInterfacePtr = std::shared_ptr<NetworkInterface>;

void to_json(tolvane::Json& j, const NetworkInterface& interface);

} // namespace mavrel
