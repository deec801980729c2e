#include "mavrel/network/NetworkInterface.h"

#include "NetworkValues.h"

using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

// ---- NetworkInterfaceType ----

namespace networkInterfaceType {
QString rawValue(NetworkInterfaceType t)
{
    switch (t) {
    case NetworkInterfaceType::wifi: return QStringLiteral("wifi");
    case NetworkInterfaceType::ethernet: return QStringLiteral("ethernet");
    case NetworkInterfaceType::bluetooth: return QStringLiteral("bluetooth");
    case NetworkInterfaceType::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::optional<NetworkInterfaceType> fromRawValue(const QString& raw)
{
    for (auto t : allCases())
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

NetworkInterfaceType fromInterfaceType(const QString& interfaceType)
{
    if (interfaceType == QLatin1String(platform::netkeys::typeEthernet))
        return NetworkInterfaceType::ethernet;
    if (interfaceType == QLatin1String(platform::netkeys::typeIEEE80211))
        return NetworkInterfaceType::wifi;
    if (interfaceType == QLatin1String(platform::netkeys::typeBluetooth))
        return NetworkInterfaceType::bluetooth;
    return NetworkInterfaceType::other;
}

QString symbol(NetworkInterfaceType t)
{
    switch (t) {
    case NetworkInterfaceType::wifi: return QStringLiteral("wifi");
    case NetworkInterfaceType::ethernet: return QStringLiteral("rectangle.connected.to.line.below");
    case NetworkInterfaceType::bluetooth: return QStringLiteral("antenna.radiowaves.left.and.right");
    case NetworkInterfaceType::other: return QStringLiteral("network");
    }
    return QStringLiteral("network");
}

QString localizedName(NetworkInterfaceType t)
{
    switch (t) {
    case NetworkInterfaceType::wifi: return QStringLiteral("Wi-Fi");
    case NetworkInterfaceType::ethernet: return QStringLiteral("Ethernet");
    case NetworkInterfaceType::bluetooth: return QStringLiteral("Bluetooth");
    case NetworkInterfaceType::other: return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

const std::array<NetworkInterfaceType, 4>& allCases()
{
    static const std::array<NetworkInterfaceType, 4> cases{NetworkInterfaceType::wifi, NetworkInterfaceType::ethernet,
                                                           NetworkInterfaceType::bluetooth, NetworkInterfaceType::other};
    return cases;
}
} // namespace networkInterfaceType

void to_json(Json& j, NetworkInterfaceType t) { j = networkInterfaceType::rawValue(t); }

void from_json(const Json& j, NetworkInterfaceType& t)
{
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a text interface type");
    const auto v = networkInterfaceType::fromRawValue(QString::fromStdString(j.get<std::string>()));
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize NetworkInterfaceType from invalid String value " + j.get<std::string>());
    t = *v;
}

// ---- NetworkInterfaceKind ----

namespace networkInterfaceKind {
QString rawValue(NetworkInterfaceKind k) { return k == NetworkInterfaceKind::wireless ? QStringLiteral("wireless") : QStringLiteral("standard"); }

std::optional<NetworkInterfaceKind> fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("standard"))
        return NetworkInterfaceKind::standard;
    if (raw == QLatin1String("wireless"))
        return NetworkInterfaceKind::wireless;
    return std::nullopt;
}

const std::array<NetworkInterfaceKind, 2>& allCases()
{
    static const std::array<NetworkInterfaceKind, 2> cases{NetworkInterfaceKind::standard, NetworkInterfaceKind::wireless};
    return cases;
}
} // namespace networkInterfaceKind

void to_json(Json& j, NetworkInterfaceKind k) { j = networkInterfaceKind::rawValue(k); }

void from_json(const Json& j, NetworkInterfaceKind& k)
{
    if (!j.is_string())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected a text interface kind");
    const auto v = networkInterfaceKind::fromRawValue(QString::fromStdString(j.get<std::string>()));
    if (!v)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, "Cannot initialize NetworkInterfaceKind from invalid String value " + j.get<std::string>());
    k = *v;
}

// ---- NetworkInterface ----

NetworkInterface::NetworkInterface(const platform::InterfaceRecord& from, std::vector<NetworkServicePtr> services, const QString& bsdName,
                                   NetworkInterfaceType type, bool isPrimary, const QVariantMap& properties, const QVariantMap& ioProperties)
    : bsdName_(bsdName), type_(type), isPrimary_(isPrimary), services_(std::move(services))
{
    active_ = netvalues::boolOfNumber(properties.value(platform::netkeys::linkActive)).value_or(false);
    displayName_ = from.displayName;
    if (from.hardwareAddress)
        macAddress_ = from.hardwareAddress->toUpper();
    supportedProtocols_ = netvalues::textList(from.supportedProtocols).value_or(QStringList{});
    // A tunnel named as the other system names them, or one the platform knows as a VPN device.
    isVPN_ = bsdName_.startsWith(QLatin1String("utun")) || (from.interfaceType && platform::isVPNInterfaceType(*from.interfaceType));
    minPacketSize_ = netvalues::unsignedOfNumber(ioProperties.value(platform::netkeys::minPacketSize));
    maxPacketSize_ = netvalues::unsignedOfNumber(ioProperties.value(platform::netkeys::maxPacketSize));
    builtIn_ = netvalues::boolOfNumber(ioProperties.value(platform::netkeys::builtIn)).value_or(false);
}

NetworkServicePtr NetworkInterface::activeService() const
{
    for (const auto& s : services_)
        if (s && s->isPrimary())
            return s;
    return nullptr;
}

QString NetworkInterface::description() const
{
    const auto flag = netvalues::flagText;
    auto size = [](const std::optional<uint64_t>& v) { return v ? QString::number(*v) : QString(); };
    return QStringList{
        QStringLiteral("Display name: ") + displayName_.value_or(QString()),
        QStringLiteral("MAC adress: ") + macAddress_.value_or(QString()),
        QStringLiteral("Type: ") + networkInterfaceType::rawValue(type_),
        QStringLiteral("Supported Protocols: ") + supportedProtocols_.join(QStringLiteral(", ")),
        QStringLiteral("VPN: ") + flag(isVPN_),
        QStringLiteral("Built-In: ") + flag(builtIn_),
        QStringLiteral("Active: ") + flag(active_),
        QStringLiteral("Min packet size: ") + size(minPacketSize_),
        QStringLiteral("Max packet size: ") + size(maxPacketSize_),
    }.join(QLatin1Char('\n'));
}

void NetworkInterface::encodeFields(Json& j) const
{
    j = Json::object();
    j["bsdName"] = bsdName_;
    coding::encodeIfPresent(j, "displayName", displayName_);
    coding::encodeIfPresent(j, "macAddress", macAddress_);
    j["type"] = type_;
    j["supportedProtocols"] = supportedProtocols_;
    j["isVPN"] = isVPN_;
    j["active"] = active_;
    j["isPrimary"] = isPrimary_;
    coding::encodeIfPresent(j, "minPacketSize", minPacketSize_);
    coding::encodeIfPresent(j, "maxPacketSize", maxPacketSize_);
    j["builtIn"] = builtIn_;
    Json list = Json::array();
    for (const auto& s : services_) {
        Json item;
        s->encode(item);
        list.push_back(std::move(item));
    }
    j["services"] = std::move(list);
}

void NetworkInterface::encode(Json& j) const { encodeFields(j); }

void NetworkInterface::decodeFields(const Json& j)
{
    coding::decode(j, "bsdName", bsdName_);
    coding::decodeIfPresent(j, "displayName", displayName_);
    coding::decodeIfPresent(j, "macAddress", macAddress_);
    coding::decode(j, "type", type_);
    coding::decode(j, "supportedProtocols", supportedProtocols_);
    coding::decode(j, "isVPN", isVPN_);
    coding::decode(j, "active", active_);
    coding::decode(j, "isPrimary", isPrimary_);
    coding::decodeIfPresent(j, "minPacketSize", minPacketSize_);
    coding::decodeIfPresent(j, "maxPacketSize", maxPacketSize_);
    coding::decode(j, "builtIn", builtIn_);
    const Json& list = coding::require(j, "services");
    if (!list.is_array())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected an array of services for key \"services\"");
    services_.clear();
    for (const auto& item : list)
        services_.push_back(NetworkService::decode(item));
}

std::shared_ptr<NetworkInterface> NetworkInterface::decode(const Json& j)
{
    std::shared_ptr<NetworkInterface> out(new NetworkInterface());
    out->decodeFields(j);
    return out;
}

QVariantMap NetworkInterface::getProperties(const QString& bsdName)
{
    return platform::NetworkPlatform::current()->interfaceProperties(bsdName);
}

bool NetworkInterface::operator==(const NetworkInterface& o) const
{
    if (bsdName_ != o.bsdName_ || displayName_ != o.displayName_ || macAddress_ != o.macAddress_ || type_ != o.type_
        || supportedProtocols_ != o.supportedProtocols_ || isVPN_ != o.isVPN_ || active_ != o.active_ || isPrimary_ != o.isPrimary_
        || minPacketSize_ != o.minPacketSize_ || maxPacketSize_ != o.maxPacketSize_ || builtIn_ != o.builtIn_
        || services_.size() != o.services_.size())
        return false;
    for (size_t i = 0; i < services_.size(); ++i)
        if (!(*services_[i] == *o.services_[i]))
            return false;
    return true;
}

void to_json(Json& j, const NetworkInterface& interface) { interface.encode(j); }

} // namespace mavrel
