#pragma once
// Network stand-in: the configured services, the interfaces, the configuration store's entities, the
// interfaces' device facts and a Wi-Fi client, answered as the network model asks for them.
//
// One backend serves Linux and the fixtures alike: rtnetlink dumps (links, addresses, routes) and nl80211
// answers come through a NetlinkTransport (a socket on the machine, recorded message bytes in fixtures),
// device facts from /sys/class/net, /proc/net/wireless and rfkill under a SystemRoot, and services from
// NetworkManager over D-Bus where it runs (a JSON document in fixtures); without NetworkManager every
// interface but loopback gets one service with a stable identifier derived from its name.
//
// A configuration is read as one snapshot: an interface that disappears while it is read (it is missing
// from the second link dump, its sysfs folder is gone, or its index changed) is left out entirely.
#include "mavrel/platform/SystemRoot.h"
#include "mavrel/platform/network/NetlinkMessages.h"
#include "tolvane/Json.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel::platform {

// Keys of the entities the configuration store answers with.
namespace netkeys {
inline constexpr const char* linkActive = "Active";               // interface link entity
inline constexpr const char* linkQuality = "LinkQuality";         // Wi-Fi link quality
inline constexpr const char* bssid = "BSSID";                     // byte string
inline constexpr const char* rememberJoinedNetworks = "RememberJoinedNetworks";
inline constexpr const char* autoJoinTimestamp = "AutoJoinTimestamp"; // QDateTime
inline constexpr const char* ipv4Addresses = "Addresses";         // service IPv4 entity
inline constexpr const char* ipv4SubnetMasks = "SubnetMasks";
inline constexpr const char* ipv4Router = "Router";
inline constexpr const char* primaryInterface = "PrimaryInterface"; // global IPv4 entity
inline constexpr const char* primaryService = "PrimaryService";
// Interface type texts.
inline constexpr const char* typeEthernet = "Ethernet";
inline constexpr const char* typeIEEE80211 = "IEEE80211";
inline constexpr const char* typeBluetooth = "Bluetooth";
// Device facts.
inline constexpr const char* minPacketSize = "IOMinPacketSize";
inline constexpr const char* maxPacketSize = "IOMaxPacketSize";
inline constexpr const char* builtIn = "IOBuiltin";
inline constexpr const char* hardwareVersion = "IO80211HardwareVersion";
inline constexpr const char* band = "IO80211Band";
} // namespace netkeys

// Interface types that carry a VPN tunnel (tun devices, WireGuard, IP tunnels).
bool isVPNInterfaceType(const QString& interfaceType);

// The Wi-Fi client's numbering of PHY modes, security, channel widths and bands. One fixed table: coded data
// keeps these numbers.
namespace cw {
enum PHYMode : int { phyNone = 0, phy11a = 1, phy11b = 2, phy11g = 3, phy11n = 4, phy11ac = 5, phy11ax = 6, phy11be = 7 };
enum Security : int64_t {
    securityNone = 0, securityWEP = 1, securityWPAPersonal = 2, securityWPAPersonalMixed = 3, securityWPA2Personal = 4,
    securityPersonal = 5, securityDynamicWEP = 6, securityWPAEnterprise = 7, securityWPAEnterpriseMixed = 8,
    securityWPA2Enterprise = 9, securityEnterprise = 10, securityWPA3Personal = 11, securityWPA3Enterprise = 12,
    securityWPA3Transition = 13, securityOWE = 14, securityOWETransition = 15,
    securityUnknown = INT64_MAX,
};
enum ChannelWidth : int { widthUnknown = 0, width20MHz = 1, width40MHz = 2, width80MHz = 3, width160MHz = 4, width320MHz = 5 };
enum ChannelBand : int { bandUnknown = 0, band2GHz = 1, band5GHz = 2, band6GHz = 3 };

// Display texts ("2.4 GHz", "80 MHz"); nothing for values without one.
std::optional<QString> bandText(int band);
std::optional<QString> widthText(int width);
// Channel number and band of a centre frequency in MHz (nothing outside the Wi-Fi bands).
std::optional<int> channelNumber(uint32_t frequencyMHz);
int bandOfFrequency(uint32_t frequencyMHz);
// The security of a network from its beacon's information elements and capability field.
Security securityFromElements(const QByteArray& elements, uint16_t capability);
} // namespace cw

struct WiFiChannelReading {
    int64_t number = 0;
    int width = cw::widthUnknown;
    int band = cw::bandUnknown;
};

// What the Wi-Fi client reads of an interface.
struct WiFiReadings {
    int phyMode = cw::phyNone;
    std::optional<QString> ssid;
    std::optional<QString> bssid;
    std::optional<WiFiChannelReading> channel;
    std::optional<QString> countryCode;
    bool powerOn = false;
    int64_t transmitPower = 0; // mW
    int64_t security = cw::securityUnknown;
    bool serviceActive = false;
    std::optional<std::vector<WiFiChannelReading>> supportedChannels;
};

// The current radio values of an associated interface.
struct WiFiSignal {
    int64_t rssi = 0;       // dBm
    int64_t noise = 0;      // dBm; 0 when the driver reports none
    double transmitRate = 0; // Mbit/s
};

// A Wi-Fi client interface: readings taken when it was looked up, and live signal reads.
class WiFiInterfaceHandle {
public:
    virtual ~WiFiInterfaceHandle() = default;
    virtual QString interfaceName() const = 0;
    virtual const WiFiReadings& readings() const = 0;
    // Nothing when the interface is down, gone or not associated: there is no signal to report.
    virtual std::optional<WiFiSignal> signal() = 0;
};

// A configured interface.
struct InterfaceRecord {
    std::optional<QString> bsdName;
    std::optional<QString> interfaceType;
    std::optional<QString> displayName;
    std::optional<QString> hardwareAddress;
    QVariant supportedProtocols; // a QStringList when known
};

// A configured service and the interface it is bound to.
struct ServiceRecord {
    std::optional<QString> serviceID;
    std::optional<QString> name;
    std::optional<InterfaceRecord> interface;
};

struct NetworkConfiguration {
    std::optional<std::vector<ServiceRecord>> services;     // none: the service list could not be read
    std::optional<std::vector<InterfaceRecord>> interfaces; // none: the interface list could not be read
    QVariantMap globalIPv4;
    std::map<QString, QVariantMap> interfaceProperties;     // by interface name
    std::map<QString, QVariantMap> serviceIPv4;             // by service identifier text
    std::map<QString, QVariantMap> ioProperties;            // by interface name
    std::map<QString, std::shared_ptr<WiFiInterfaceHandle>> wifi; // by interface name

    QVariantMap propertiesOf(const QString& bsdName) const;
    QVariantMap ipv4Of(const QString& serviceID) const;
    QVariantMap ioPropertiesOf(const QString& bsdName) const;
    std::shared_ptr<WiFiInterfaceHandle> wifiInterface(const QString& bsdName) const;
};

// ---- transports and sources ----

enum class RouteDump { links, addresses, routes };

struct Nl80211Query {
    uint8_t command = 0;              // NL80211_CMD_GET_*
    std::optional<int> interfaceIndex;
    std::optional<uint32_t> wiphy;
    bool dump = true;
    QString key() const;              // the name of the answer in a recording ("station/3")
};

// Request and answer: every call gives the raw receive buffers of one request (nothing when it failed).
class NetlinkTransport {
public:
    virtual ~NetlinkTransport() = default;
    virtual std::optional<std::vector<QByteArray>> routeDump(RouteDump what) = 0;
    virtual std::optional<uint16_t> nl80211Family() = 0; // nothing without a Wi-Fi driver
    virtual std::optional<std::vector<QByteArray>> nl80211(const Nl80211Query& query) = 0;
};

std::shared_ptr<NetlinkTransport> makeLinuxNetlinkTransport();

// Replays a recording: {"nl80211Family": 28 | null, "route": {"links": [hex, ...], "addresses": [...],
// "routes": [...]}, "nl80211": {"<query key>": [hex, ...]}}. Hex text may hold white space. A query that is
// not in the recording fails. setRecording swaps the answers (thread-safe).
class RecordedNetlinkTransport : public NetlinkTransport {
public:
    explicit RecordedNetlinkTransport(tolvane::Json recording);
    void setRecording(tolvane::Json recording);
    std::optional<std::vector<QByteArray>> routeDump(RouteDump what) override;
    std::optional<uint16_t> nl80211Family() override;
    std::optional<std::vector<QByteArray>> nl80211(const Nl80211Query& query) override;

private:
    std::optional<std::vector<QByteArray>> buffers(const tolvane::Json* list) const;
    mutable std::mutex mutex_;
    tolvane::Json recording_;
};

// Passes requests on and keeps every answer in the recording format above.
class RecordingNetlinkTransport : public NetlinkTransport {
public:
    explicit RecordingNetlinkTransport(std::shared_ptr<NetlinkTransport> inner);
    tolvane::Json recording() const;
    std::optional<std::vector<QByteArray>> routeDump(RouteDump what) override;
    std::optional<uint16_t> nl80211Family() override;
    std::optional<std::vector<QByteArray>> nl80211(const Nl80211Query& query) override;

private:
    std::shared_ptr<NetlinkTransport> inner_;
    mutable std::mutex mutex_;
    tolvane::Json recording_;
};

// NetworkManager's connection profiles, as much of them as the model uses.
struct NmConnection {
    QString uuid;
    QString id;
    QString type;                        // "802-11-wireless", "802-3-ethernet", "wireguard", ...
    std::optional<QString> interfaceName; // the profile's own binding
    std::optional<QString> device;        // the interface it is active on
    bool active = false;
    bool autoconnect = true;
    std::optional<qint64> timestamp;      // last activation, seconds since 1970
};

struct NmState {
    std::vector<NmConnection> connections;
    std::optional<QString> primaryConnection; // UUID
};

class NetworkManagerSource {
public:
    virtual ~NetworkManagerSource() = default;
    // Nothing when NetworkManager is not running.
    virtual std::optional<NmState> read() = 0;
};

std::shared_ptr<NetworkManagerSource> makeDBusNetworkManagerSource();
// {"primaryConnection": uuid, "connections": [{"uuid","id","type","interfaceName","device","active",
// "autoconnect","timestamp"}]}; a null document is a machine without NetworkManager.
std::shared_ptr<NetworkManagerSource> makeFixtureNetworkManagerSource(tolvane::Json document);
NmState nmStateFromJson(const tolvane::Json& document);
tolvane::Json nmStateToJson(const NmState& state);

// Link, address and route changes. start() delivers the RouteChange bits of each notification.
class NetworkChangeSource {
public:
    virtual ~NetworkChangeSource() = default;
    virtual void start(std::function<void(uint8_t changes)> sink) = 0;
    virtual void stop() = 0;
};

// An rtnetlink socket joined to the link, address and route groups, read on a thread of its own.
std::shared_ptr<NetworkChangeSource> makeNetlinkChangeSource();

// Changes sent by hand (tests).
class ManualChangeSource : public NetworkChangeSource {
public:
    void start(std::function<void(uint8_t)> sink) override;
    void stop() override;
    void send(uint8_t changes);
    // Feeds one notification buffer through the message reader, as the socket would.
    void sendBuffer(const QByteArray& buffer);

private:
    std::mutex mutex_;
    std::function<void(uint8_t)> sink_;
};

// ---- the platform ----

class NetworkPlatform {
public:
    virtual ~NetworkPlatform() = default;
    // One consistent snapshot of the configuration.
    virtual std::shared_ptr<const NetworkConfiguration> readConfiguration() = 0;
    // The interface's entities as they are now (link state and Wi-Fi link quality).
    virtual QVariantMap interfaceProperties(const QString& bsdName) = 0;
    // The Wi-Fi client interface of this name as it is now, or nothing.
    virtual std::shared_ptr<WiFiInterfaceHandle> wifiInterface(const QString& bsdName) = 0;
    virtual std::shared_ptr<NetworkChangeSource> changes() = 0;

    // The process-wide platform: the machine unless a test or tool set another. Thread-safe.
    static std::shared_ptr<NetworkPlatform> current();
    static void setCurrent(std::shared_ptr<NetworkPlatform> platform);
};

// Points the process-wide platform at another one for a scope, then restores it.
class ScopedNetworkPlatform {
public:
    explicit ScopedNetworkPlatform(std::shared_ptr<NetworkPlatform> platform);
    ~ScopedNetworkPlatform();
    ScopedNetworkPlatform(const ScopedNetworkPlatform&) = delete;
    ScopedNetworkPlatform& operator=(const ScopedNetworkPlatform&) = delete;

private:
    std::shared_ptr<NetworkPlatform> previous_;
};

struct NetworkPlatformParts {
    std::shared_ptr<NetlinkTransport> transport;
    SystemRoot root;
    std::shared_ptr<NetworkManagerSource> networkManager;
    std::shared_ptr<NetworkChangeSource> changes;
};

std::shared_ptr<NetworkPlatform> makeNetworkPlatform(NetworkPlatformParts parts);
// This machine: netlink sockets, "/", NetworkManager over the system bus, a netlink change monitor.
std::shared_ptr<NetworkPlatform> makeLinuxNetworkPlatform();

// A fixture folder: "netlink.json" (a recording), optional "networkmanager.json", and the tree "root/".
// The change source is a ManualChangeSource; the transport a RecordedNetlinkTransport.
struct FixtureNetworkPlatform {
    std::shared_ptr<NetworkPlatform> platform;
    std::shared_ptr<RecordedNetlinkTransport> transport;
    std::shared_ptr<ManualChangeSource> changes;
};
// Throws std::runtime_error when the folder has no readable recording.
FixtureNetworkPlatform makeFixtureNetworkPlatform(const QString& folder);

} // namespace mavrel::platform
