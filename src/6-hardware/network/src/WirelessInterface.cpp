/*
 * Builds a snapshot of a Wi-Fi interface and converts it to text and to and from JSON. The
 * constructor copies the client's readings once, then adds what the two property tables hold.
 * decode() restores the same fields from JSON and afterwards looks up a client handle by BSD name,
 * failing if there is none. The hardware details go through one member table, which parsing,
 * description and JSON coding share. Enumerations travel as plain integers, so a number without a
 * named case is kept.
 */
#include "mavrel/network/WirelessInterface.h"

#include "NetworkValues.h"

#include "mavrel/Helpers.h"

#include <map>
#include <unordered_set>

using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

// ---- the client's enumerations ----

std::optional<QString> localizedName(CWPHYMode mode)
{
    // The switch works on the integer because the constructor and from_json cast whatever number
    // they get to the enumeration; a number not listed here has no name.
    switch (static_cast<int64_t>(mode)) {
    case platform::cw::phy11a: return QStringLiteral("802.11a");
    case platform::cw::phy11b: return QStringLiteral("802.11b");
    case platform::cw::phy11g: return QStringLiteral("802.11g");
    case platform::cw::phy11n: return QStringLiteral("802.11n");
    case platform::cw::phy11ac: return QStringLiteral("802.11ac");
    case platform::cw::phy11ax: return QStringLiteral("802.11ax");
    case platform::cw::phy11be: return QStringLiteral("802.11be");
    default: return std::nullopt;
    }
}

namespace {
template <class E>
void integerTo(Json& j, E v)
{
    j = static_cast<int64_t>(v);
}

template <class E>
void integerFrom(const Json& j, E& v, const char* name)
{
    // A floating-point number is refused even when it is whole, such as 2.0.
    if (!j.is_number_integer())
        throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, std::string("Expected an integer ") + name);
    // An unsigned number above INT64_MAX would turn negative in the signed read below, so it is
    // refused first.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted, std::string("Number out of range for ") + name);
    v = static_cast<E>(j.get<int64_t>());
}
} // namespace

void to_json(Json& j, CWPHYMode v) { integerTo(j, v); }
void from_json(const Json& j, CWPHYMode& v) { integerFrom(j, v, "CWPHYMode"); }
void to_json(Json& j, CWSecurity v) { integerTo(j, v); }
void from_json(const Json& j, CWSecurity& v) { integerFrom(j, v, "CWSecurity"); }
void to_json(Json& j, CWChannelWidth v) { integerTo(j, v); }
void from_json(const Json& j, CWChannelWidth& v) { integerFrom(j, v, "CWChannelWidth"); }
void to_json(Json& j, CWChannelBand v) { integerTo(j, v); }
void from_json(const Json& j, CWChannelBand& v) { integerFrom(j, v, "CWChannelBand"); }

// ---- WiFiChannel ----

WiFiChannel::WiFiChannel(int64_t number_, CWChannelWidth width_, CWChannelBand band_)
    : number(number_), width(width_), band(band_), description(makeDescription(number_, band_, width_))
{
}

// A missing reading stays missing. Width and band are cast unchecked, so unknown numbers survive
// and merely lack a text in the description.
std::optional<WiFiChannel> WiFiChannel::fromChannel(const std::optional<platform::WiFiChannelReading>& channel)
{
    if (!channel)
        return std::nullopt;
    return WiFiChannel(channel->number, static_cast<CWChannelWidth>(channel->width), static_cast<CWChannelBand>(channel->band));
}

// Takes the band before the width, the reverse of the constructor's order. Channel 36 with the
// texts B and W gives "36 (B, W)", with the band text alone "36 (B)", and with neither "36".
QString WiFiChannel::makeDescription(int64_t number, CWChannelBand band, CWChannelWidth width)
{
    QStringList parts;
    const auto b = static_cast<int64_t>(band), w = static_cast<int64_t>(width);
    // The text lookup takes an int, so a wider number is left without text. Narrowing it could hit
    // another code: 4294967297 would become 1.
    if (b >= INT32_MIN && b <= INT32_MAX)
        if (const auto text = platform::cw::bandText(static_cast<int>(b)))
            parts << *text;
    if (w >= INT32_MIN && w <= INT32_MAX)
        if (const auto text = platform::cw::widthText(static_cast<int>(w)))
            parts << *text;
    if (parts.isEmpty())
        return QString::number(number);
    return QStringLiteral("%1 (%2)").arg(number).arg(parts.join(QStringLiteral(", ")));
}

// The duplicate filters below rely on equal channels having equal hashes, so a field that equality
// ignores must not be mixed in here.
size_t WiFiChannel::hash() const
{
    size_t h = std::hash<int64_t>{}(number);
    // The shifts of the running hash make the order of the mixed fields count, so swapping the
    // width and band numbers normally gives another hash.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<int64_t>{}(static_cast<int64_t>(width)));
    mix(std::hash<int64_t>{}(static_cast<int64_t>(band)));
    mix(qHash(description));
    return h;
}

void to_json(Json& j, const WiFiChannel& c)
{
    j = Json::object();
    j["number"] = c.number;
    j["width"] = c.width;
    j["band"] = c.band;
    j["description"] = c.description;
}

// The description is read back as stored, not rebuilt from the three numbers. Since it is part of
// the hash, a channel whose stored text differs normally hashes differently too.
void from_json(const Json& j, WiFiChannel& c)
{
    coding::decode(j, "number", c.number);
    coding::decode(j, "width", c.width);
    coding::decode(j, "band", c.band);
    coding::decode(j, "description", c.description);
}

// ---- HardwareInfo ----

namespace {

using Member = std::optional<QString> WirelessInterface::HardwareInfo::*;

// Ties a JSON and display name to a field through a member pointer, so the loops below need no
// code of their own for a field.
struct MemberSpec {
    const char* name;
    Member member;
    const char* token; // nullptr: never filled from the hardware-version text
};

// The row order is the order of the text description. The array size must match the rows: a spare
// row would hold a null name and a null member pointer, which the loops would use. The token
// "boardvendor" fills boardVendorId, while boardVendor has no token.
const std::array<MemberSpec, 18>& members()
{
    using H = WirelessInterface::HardwareInfo;
    static const std::array<MemberSpec, 18> list{{
        {"vendorId", &H::vendorId, "vendorid"},
        {"deviceId", &H::deviceId, "deviceid"},
        {"vendor", &H::vendor, nullptr},
        {"boardVendor", &H::boardVendor, nullptr},
        {"hardwareName", &H::hardwareName, nullptr},
        {"modelDisplayName", &H::modelDisplayName, nullptr},
        {"radioRevision", &H::radioRevision, "radiorev"},
        {"chipNum", &H::chipNum, "chipnum"},
        {"coreRevision", &H::coreRevision, "corerev"},
        {"boardId", &H::boardId, "boardid"},
        {"boardVendorId", &H::boardVendorId, "boardvendor"},
        {"boardRevision", &H::boardRevision, "boardrev"},
        {"driverRevision", &H::driverRevision, "driverrev"},
        {"uCodeRevision", &H::uCodeRevision, "ucoderev"},
        {"driverVersion", &H::driverVersion, nullptr},
        {"bus", &H::bus, nullptr},
        {"countryCode", &H::countryCode, nullptr},
        {"regulatorLocale", &H::regulatorLocale, nullptr},
    }};
    return list;
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Trims white space but keeps line-end characters.
QString trimBlanks(const QString& s)
{
    // Both ends stop at the first character that is not a blank: space, tab, "a" becomes "a", but
    // a carriage return before "a" stays, along with any blanks behind it.
    qsizetype start = 0, end = s.size();
    while (start < end && s[start].isSpace() && !isLineEnd(s[start]))
        ++start;
    while (end > start && s[end - 1].isSpace() && !isLineEnd(s[end - 1]))
        --end;
    return s.mid(start, end - start);
}

// The backslash is escaped too, so an escape made here cannot be confused with a backslash from
// the value: a"b becomes "a\"b", and a\b becomes "a\\b".
QString debugQuoted(const QString& s)
{
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

// Reads one "key: 0xdigits" pair per line and skips lines that do not fit, so bad input leaves
// members unset instead of failing. The line "  vendorid: 0x12ab" yields the key "vendorid" and
// the bytes 12 AB, which hexDescription turns into the text of vendorId.
WirelessInterface::HardwareInfo WirelessInterface::HardwareInfo::parse(const QString& text)
{
    std::map<QString, QByteArray> values;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the first two pieces count; what follows a second separator on the same line is
        // ignored.
        const QStringList pieces = line.split(QStringLiteral(": 0x"));
        if (pieces.size() < 2)
            continue;
        const QString key = trimBlanks(pieces[0]);
        // Unlike the key, the value loses line-end characters as well, so the carriage return of a
        // CRLF line does not make it fail the digit check.
        const QString value = pieces[1].trimmed();
        // An empty value passes this check, which leaves the decision about it to dataFromHex.
        bool hex = true;
        for (const QChar c : value)
            hex = hex && hexDigitValue(c) >= 0;
        if (!hex)
            continue;
        const auto bytes = dataFromHex(value);
        if (!bytes)
            continue;
        // A key that occurs again replaces the earlier bytes, so the last usable line wins.
        values[key] = *bytes;
    }
    HardwareInfo info;
    for (const auto& m : members()) {
        if (!m.token)
            continue;
        // The lookup is exact and case-sensitive; keys that match no token are dropped.
        if (const auto it = values.find(QString::fromLatin1(m.token)); it != values.end())
            info.*(m.member) = hexDescription(it->second);
    }
    return info;
}

// Unset members are printed as well, so the text has an entry for every table row, such as bus:
// nil or vendorId: Optional("12ab").
QString WirelessInterface::HardwareInfo::recordDescription() const
{
    QStringList parts;
    for (const auto& m : members()) {
        const auto& v = this->*(m.member);
        // Name and value are filled in by one call, so a value that itself contains %1 or %2 is
        // not expanded again.
        parts << QStringLiteral("%1: %2").arg(QLatin1String(m.name), v ? QStringLiteral("Optional(%1)").arg(debugQuoted(*v)) : QStringLiteral("nil"));
    }
    return QStringLiteral("HardwareInfo(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void to_json(Json& j, const WirelessInterface::HardwareInfo& info)
{
    j = Json::object();
    for (const auto& m : members())
        coding::encodeIfPresent(j, m.name, info.*(m.member));
}

void from_json(const Json& j, WirelessInterface::HardwareInfo& info)
{
    for (const auto& m : members())
        coding::decodeIfPresent(j, m.name, info.*(m.member));
}

// ---- WirelessInterface ----

WirelessInterface::WirelessInterface(const platform::InterfaceRecord& from, std::shared_ptr<platform::WiFiInterfaceHandle> wifiInterface,
                                     std::vector<NetworkServicePtr> services, const QString& bsdName, NetworkInterfaceType type, bool isPrimary,
                                     const QVariantMap& properties, const QVariantMap& ioProperties)
    : NetworkInterface(from, std::move(services), bsdName, type, isPrimary, properties, ioProperties), wifiInterface_(std::move(wifiInterface))
{
    // These fields are copies: later changes at the client do not reach them, though the handle is
    // kept for live reads. Without a client they keep their defaults.
    if (wifiInterface_) {
        const auto& r = wifiInterface_->readings();
        mode_ = static_cast<CWPHYMode>(r.phyMode);
        ssid_ = r.ssid;
        bssid_ = r.bssid;
        channel_ = WiFiChannel::fromChannel(r.channel);
        countryCode_ = r.countryCode;
        isPowered_ = r.powerOn;
        transmitPower_ = r.transmitPower;
        securityMode_ = static_cast<CWSecurity>(r.security);
        isServiceActive_ = r.serviceActive;
        // The vector keeps the reported order and the set finds duplicates, so the first of equal
        // channels stays: A, B, A becomes A, B. Without a reported list the result is an empty
        // list, not a missing one.
        std::vector<WiFiChannel> channels;
        std::unordered_set<WiFiChannel> seen;
        if (r.supportedChannels)
            for (const auto& c : *r.supportedChannels)
                if (auto ch = WiFiChannel::fromChannel(c); ch && seen.insert(*ch).second)
                    channels.push_back(*ch);
        supportedChannels_ = std::move(channels);
    } else {
        supportedChannels_ = std::vector<WiFiChannel>{};
    }
    // Must follow the readings, because it fills the BSSID only if the client gave none.
    applyBssidFallback(properties);
    // Only a real Boolean counts: a number 1 in the table is treated as missing and gives false.
    rememberJoinedNetworks_ = netvalues::boolean(properties.value(platform::netkeys::rememberJoinedNetworks)).value_or(false);
    if (const auto d = netvalues::date(properties.value(platform::netkeys::autoJoinTimestamp)))
        autoJoinTimestamp_ = tolvane::Date::fromQDateTime(*d);
    resetPowerStateOnWake_ = netvalues::boolean(ioProperties.value(QStringLiteral("IOPMResetPowerStateOnWake"))).value_or(false);
    band_ = netvalues::text(ioProperties.value(platform::netkeys::band));
    // Without a text value, info_ keeps its default.
    if (const auto version = netvalues::text(ioProperties.value(platform::netkeys::hardwareVersion)))
        info_ = HardwareInfo::parse(*version);
}

void WirelessInterface::applyBssidFallback(const QVariantMap& properties)
{
    // A BSSID from the client wins; an empty one counts as missing.
    if (bssid_ && !bssid_->isEmpty())
        return;
    const auto data = netvalues::data(properties.value(platform::netkeys::bssid));
    if (!data)
        return;
    const QString hex = hexDescription(*data);
    QStringList pairs;
    // Cuts the text into pairs, which needs two digits per byte and no separators from
    // hexDescription: 0a1b2c3d4e5f becomes 0A:1B:2C:3D:4E:5F. An empty text sets an empty BSSID,
    // not a missing one.
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs << hex.mid(i, 2);
    bssid_ = pairs.join(QLatin1Char(':')).toUpper();
}

QString WirelessInterface::description() const
{
    const auto flag = netvalues::flagText;
    QString stamp = QStringLiteral("-");
    // The time is converted to UTC first, which is what makes the fixed "+0000" suffix true.
    if (autoJoinTimestamp_)
        stamp = autoJoinTimestamp_->toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
    return QStringList{
        NetworkInterface::description(),
        QStringLiteral("SSID: ") + ssid_.value_or(QString()),
        QStringLiteral("BSSID: ") + bssid_.value_or(QString()),
        QStringLiteral("Channel: ") + (channel_ ? channel_->description : QStringLiteral("-")),
        QStringLiteral("Band: ") + band_.value_or(QStringLiteral("-")),
        QStringLiteral("Powered: ") + flag(isPowered_),
        QStringLiteral("Remember joined networks: ") + flag(rememberJoinedNetworks_),
        QStringLiteral("Reset power state on wake: ") + flag(resetPowerStateOnWake_),
        QStringLiteral("Auto Join Timestamp: ") + stamp,
        QStringLiteral("Info: ") + info_.recordDescription(),
    }.join(QLatin1Char('\n'));
}

void WirelessInterface::encode(Json& j) const
{
    j = Json::object();
    j["info"] = info_;
    j["isPowered"] = isPowered_;
    j["isServiceActive"] = isServiceActive_;
    j["rememberJoinedNetworks"] = rememberJoinedNetworks_;
    j["resetPowerStateOnWake"] = resetPowerStateOnWake_;
    coding::encodeIfPresent(j, "autoJoinTimestamp", autoJoinTimestamp_);
    coding::encodeIfPresent(j, "ssid", ssid_);
    coding::encodeIfPresent(j, "bssid", bssid_);
    coding::encodeIfPresent(j, "channel", channel_);
    coding::encodeIfPresent(j, "band", band_);
    j["mode"] = mode_;
    coding::encodeIfPresent(j, "countryCode", countryCode_);
    j["transmitPower"] = transmitPower_;
    j["securityMode"] = securityMode_;
    coding::encodeIfPresent(j, "supportedChannels", supportedChannels_);
    // The base class fields go into an object of their own, so their names cannot clash with the
    // keys above.
    Json base;
    encodeFields(base);
    j["super"] = std::move(base);
}

std::shared_ptr<WirelessInterface> WirelessInterface::decode(const Json& j)
{
    std::shared_ptr<WirelessInterface> w(new WirelessInterface());
    coding::decode(j, "info", w->info_);
    coding::decode(j, "isPowered", w->isPowered_);
    coding::decode(j, "isServiceActive", w->isServiceActive_);
    coding::decode(j, "rememberJoinedNetworks", w->rememberJoinedNetworks_);
    coding::decode(j, "resetPowerStateOnWake", w->resetPowerStateOnWake_);
    coding::decodeIfPresent(j, "autoJoinTimestamp", w->autoJoinTimestamp_);
    coding::decodeIfPresent(j, "ssid", w->ssid_);
    coding::decodeIfPresent(j, "bssid", w->bssid_);
    coding::decodeIfPresent(j, "channel", w->channel_);
    coding::decodeIfPresent(j, "band", w->band_);
    coding::decode(j, "mode", w->mode_);
    coding::decodeIfPresent(j, "countryCode", w->countryCode_);
    coding::decode(j, "transmitPower", w->transmitPower_);
    coding::decode(j, "securityMode", w->securityMode_);
    // Decoded lists get the same duplicate filter as in the constructor. A document without a list
    // leaves supportedChannels_ as it was created.
    std::optional<std::vector<WiFiChannel>> channels;
    coding::decodeIfPresent(j, "supportedChannels", channels);
    if (channels) {
        std::vector<WiFiChannel> unique;
        std::unordered_set<WiFiChannel> seen;
        // insert() copies the channel into the set, so it can still be moved into the list
        // afterwards.
        for (auto& c : *channels)
            if (seen.insert(c).second)
                unique.push_back(std::move(c));
        w->supportedChannels_ = std::move(unique);
    }
    // Must come before the handle lookup, since bsdName() is restored from the base fields.
    w->decodeFields(coding::require(j, "super"));
    w->wifiInterface_ = platform::NetworkPlatform::current()->wifiInterface(w->bsdName());
    // The constructor accepts a null handle, but decoding does not: a document decodes only where
    // the platform finds a client for that BSD name.
    if (!w->wifiInterface_)
        throw tolvane::CodingError(tolvane::CodingError::Kind::dataCorrupted,
                                   ("Unable to find Wi-Fi client for " + w->bsdName() + QStringLiteral(".")).toStdString());
    return w;
}

} // namespace mavrel
