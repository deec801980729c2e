#pragma once
// Wi-Fi: the Wi-Fi client's integer enumerations, a channel record, and the Wi-Fi interface with its client
// snapshot, configuration entities, device facts and parsed hardware version.
#include "mavrel/network/NetworkInterface.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace mavrel {

// The Wi-Fi client's enumerations keep its own numbering (see platform::cw) and code as one bare integer.
enum class CWPHYMode : int64_t {};
enum class CWSecurity : int64_t {};
enum class CWChannelWidth : int64_t {};
enum class CWChannelBand : int64_t {};

// "802.11a" to "802.11ac" for 1 to 5, "802.11ax" for 6 and "802.11be" for 7; nothing for the others.
std::optional<QString> localizedName(CWPHYMode mode);

void to_json(tolvane::Json& j, CWPHYMode v);
void from_json(const tolvane::Json& j, CWPHYMode& v);
void to_json(tolvane::Json& j, CWSecurity v);
void from_json(const tolvane::Json& j, CWSecurity& v);
void to_json(tolvane::Json& j, CWChannelWidth v);
void from_json(const tolvane::Json& j, CWChannelWidth& v);
void to_json(tolvane::Json& j, CWChannelBand v);
void from_json(const tolvane::Json& j, CWChannelBand& v);

struct WiFiChannel {
    int64_t number = 0;
    CWChannelWidth width{};
    CWChannelBand band{};
    QString description;

    WiFiChannel() = default;
    WiFiChannel(int64_t number, CWChannelWidth width, CWChannelBand band);
    // From the client's channel reading; nothing for an absent channel.
    static std::optional<WiFiChannel> fromChannel(const std::optional<platform::WiFiChannelReading>& channel);
    // "36 (5 GHz, 80 MHz)": the number, then the band and width texts that exist.
    static QString makeDescription(int64_t number, CWChannelBand band, CWChannelWidth width);

    bool operator==(const WiFiChannel& o) const = default;
    size_t hash() const;
};

void to_json(tolvane::Json& j, const WiFiChannel& c);
void from_json(const tolvane::Json& j, WiFiChannel& c);

class WirelessInterface : public NetworkInterface {
public:
    struct HardwareInfo {
        std::optional<QString> vendorId, deviceId, vendor, boardVendor, hardwareName, modelDisplayName, radioRevision, chipNum,
            coreRevision, boardId, boardVendorId, boardRevision, driverRevision, uCodeRevision, driverVersion, bus, countryCode,
            regulatorLocale;

        // The driver's hardware-version text ("vendorid: 0x14e4" lines) parsed into the tokened members.
        static HardwareInfo parse(const QString& text);
        // "HardwareInfo(vendorId: nil, deviceId: Optional(\"43a0\"), ...)"
        QString recordDescription() const;
    };

    WirelessInterface(const platform::InterfaceRecord& from, std::shared_ptr<platform::WiFiInterfaceHandle> wifiInterface,
                      std::vector<NetworkServicePtr> services, const QString& bsdName, NetworkInterfaceType type, bool isPrimary,
                      const QVariantMap& properties, const QVariantMap& ioProperties);

    const HardwareInfo& info() const { return info_; }
    bool isPowered() const { return isPowered_; }
    bool isServiceActive() const { return isServiceActive_; }
    bool rememberJoinedNetworks() const { return rememberJoinedNetworks_; }
    bool resetPowerStateOnWake() const { return resetPowerStateOnWake_; }
    const std::optional<tolvane::Date>& autoJoinTimestamp() const { return autoJoinTimestamp_; }
    const std::optional<QString>& ssid() const { return ssid_; }
    const std::optional<QString>& bssid() const { return bssid_; }
    const std::optional<WiFiChannel>& channel() const { return channel_; }
    const std::optional<QString>& band() const { return band_; }
    CWPHYMode mode() const { return mode_; }
    const std::optional<QString>& countryCode() const { return countryCode_; }
    int64_t transmitPower() const { return transmitPower_; }
    CWSecurity securityMode() const { return securityMode_; }
    const std::optional<std::vector<WiFiChannel>>& supportedChannels() const { return supportedChannels_; }
    // The live Wi-Fi client interface; the signal monitor reads current values through it.
    const std::shared_ptr<platform::WiFiInterfaceHandle>& wifiInterface() const { return wifiInterface_; }

    NetworkInterfaceKind kind() const override { return NetworkInterfaceKind::wireless; }
    std::optional<QString> hardwareDisplayName() const override { return info_.modelDisplayName; }
    QString description() const override;

    void encode(tolvane::Json& j) const override;
    // Re-attaches the Wi-Fi client interface of the decoded name; throws tolvane::CodingError, and
    // "Unable to find Wi-Fi client for <name>." when the client has none.
    static std::shared_ptr<WirelessInterface> decode(const tolvane::Json& j);

private:
    WirelessInterface() = default;
    void applyBssidFallback(const QVariantMap& properties);

    HardwareInfo info_;
    bool isPowered_ = false;
    bool isServiceActive_ = false;
    bool rememberJoinedNetworks_ = false;
    bool resetPowerStateOnWake_ = false;
    std::optional<tolvane::Date> autoJoinTimestamp_;
    std::optional<QString> ssid_;
    std::optional<QString> bssid_;
    std::optional<WiFiChannel> channel_;
    std::optional<QString> band_;
    CWPHYMode mode_{};
    std::optional<QString> countryCode_;
    int64_t transmitPower_ = 0;
    CWSecurity securityMode_{};
    std::optional<std::vector<WiFiChannel>> supportedChannels_; // a set: no two equal channels
    std::shared_ptr<platform::WiFiInterfaceHandle> wifiInterface_;
};

void to_json(tolvane::Json& j, const WirelessInterface::HardwareInfo& info);
void from_json(const tolvane::Json& j, WirelessInterface::HardwareInfo& info);

} // namespace mavrel

template <>
struct std::hash<mavrel::WiFiChannel> {
    size_t operator()(const mavrel::WiFiChannel& c) const noexcept { return c.hash(); }
};
