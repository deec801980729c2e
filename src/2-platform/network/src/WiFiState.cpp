// Wi-Fi reading of the network snapshot.
#include "WiFiState.h"

#include "mavrel/platform/SysFs.h"

#include <QFileInfo>

#include <linux/nl80211.h>

#include <algorithm>
#include <cmath>

namespace mavrel::platform::wifistate {

// Runs one nl80211 query and gathers the messages of all its reply buffers in one struct, so a
// dump spread over several buffers reads as one list. A transport failure or a reported error
// gives nullopt and drops whatever was parsed. A query that succeeds but finds nothing gives a
// value with empty lists, so callers have to test for both.
std::optional<netlink::Nl80211Messages> ask(NetlinkTransport& transport, uint16_t family, const Nl80211Query& q)
{
    auto buffers = transport.nl80211(q);
    if (!buffers)
        return std::nullopt;
    netlink::Nl80211Messages m;
    for (const auto& b : *buffers)
        netlink::parseNl80211Messages(b, family, m);
    if (m.error)
        return std::nullopt;
    return m;
}

Nl80211Query query(uint8_t command, std::optional<int> index, std::optional<uint32_t> wiphy, bool dump)
{
    Nl80211Query q;
    q.command = command;
    q.interfaceIndex = index;
    q.wiphy = wiphy;
    q.dump = dump;
    return q;
}

// Reduces a sysfs value to bare lowercase hex digits of even length: "0x1A2B" becomes "1a2b" and
// "5" becomes "05". Empty text, a lone "0x" or a foreign character gives an empty string, which
// hardwareVersion takes as no value.
QString hexToken(const QString& text)
{
    QString t = text.trimmed().toLower();
    if (t.startsWith(QLatin1String("0x")))
        t = t.mid(2);
    if (t.isEmpty())
        return {};
    for (const QChar c : t)
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return {};
    if (t.size() % 2)
        t.prepend(QLatin1Char('0'));
    return t;
}

// The driver's hardware facts in the "key: 0xvalue" line form the model parses.
std::optional<QString> hardwareVersion(const SystemRoot& root, const QString& sysPath)
{
    const QString dev = sysPath + QStringLiteral("/device");
    QStringList lines;
    // A file that cannot be read or holds no hex adds no line, so the other facts still get
    // through.
    auto add = [&](const char* token, const QString& file) {
        if (const auto v = sysfs::readText(root, file)) {
            const QString hex = hexToken(*v);
            if (!hex.isEmpty())
                lines << QStringLiteral("%1: 0x%2").arg(QLatin1String(token), hex);
        }
    };
    // PCI devices keep these ids in the device directory itself. For USB the link leads to an
    // interface node, and idVendor and idProduct belong to its parent, hence the step up in the
    // other branch.
    if (sysfs::exists(root, dev + QStringLiteral("/vendor"))) {
        add("vendorid", dev + QStringLiteral("/vendor"));
        add("deviceid", dev + QStringLiteral("/device"));
        add("boardvendor", dev + QStringLiteral("/subsystem_vendor"));
        add("boardid", dev + QStringLiteral("/subsystem_device"));
        add("corerev", dev + QStringLiteral("/revision"));
    } else {
        add("vendorid", dev + QStringLiteral("/../idVendor"));
        add("deviceid", dev + QStringLiteral("/../idProduct"));
        add("boardrev", dev + QStringLiteral("/../bcdDevice"));
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

std::optional<WirelessProcEntry> procWireless(const QByteArray& content, const QString& name)
{
    const QList<QByteArray> lines = content.split('\n');
    // The first two lines of /proc/net/wireless are column headings.
    for (int i = 2; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        const int colon = line.indexOf(QLatin1Char(':'));
        // The whole name is compared, so asking for "wlan1" does not pick up the line of "wlan10".
        if (colon <= 0 || line.left(colon) != name)
            continue;
        const QStringList fields = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto number = [&](int at) -> std::optional<int> {
            if (at >= fields.size())
                return std::nullopt;
            QString f = fields[at];
            // The kernel marks a freshly updated value with a trailing dot; toInt would reject
            // "70." as it stands.
            if (f.endsWith(QLatin1Char('.')))
                f.chop(1);
            bool ok = false;
            const int v = f.toInt(&ok);
            return ok ? std::optional<int>(v) : std::nullopt;
        };
        WirelessProcEntry e;
        // Field 0 is the status word. From "0000 70. -40. -256" the link is 70 (field 1), while
        // the noise in field 3 fails the range test below and stays empty.
        e.link = number(1);
        // Noise is dBm only when it lies in the radio's range; -256 and 0 mean "not measured".
        if (const auto n = number(3); n && *n < 0 && *n > -150)
            e.noise = *n;
        return e;
    }
    return std::nullopt;
}

// One blocked switch, soft or hard, is enough. A switch file that cannot be read counts as 0, and
// a radio without rfkill entries counts as not blocked.
bool rfkillBlocked(const SystemRoot& root, const QString& sysPath)
{
    const QString phy = sysPath + QStringLiteral("/phy80211");
    for (const auto& entry : sysfs::listDir(root, phy)) {
        if (!entry.startsWith(QLatin1String("rfkill")))
            continue;
        if (sysfs::readInt(root, phy + QLatin1Char('/') + entry + QStringLiteral("/soft")).value_or(0) != 0
            || sysfs::readInt(root, phy + QLatin1Char('/') + entry + QStringLiteral("/hard")).value_or(0) != 0)
            return true;
    }
    return false;
}

int widthOf(uint32_t nlWidth)
{
    // 80+80 MHz is reported as 160 MHz, its total width. Widths without a case here, such as 5 and
    // 10 MHz, become unknown.
    switch (nlWidth) {
    case NL80211_CHAN_WIDTH_20_NOHT:
    case NL80211_CHAN_WIDTH_20: return cw::width20MHz;
    case NL80211_CHAN_WIDTH_40: return cw::width40MHz;
    case NL80211_CHAN_WIDTH_80: return cw::width80MHz;
    case NL80211_CHAN_WIDTH_80P80:
    case NL80211_CHAN_WIDTH_160: return cw::width160MHz;
    case NL80211_CHAN_WIDTH_320: return cw::width320MHz;
    default: return cw::widthUnknown;
    }
}

// Tests the newest generation first, so a rate carrying several flags gets the latest one. Rates
// without any flag are legacy and can only be told apart by band; outside 2.4 and 5 GHz they give
// phyNone.
int phyModeOf(const netlink::RateInfo& rate, int band)
{
    if (rate.eht)
        return cw::phy11be;
    if (rate.he)
        return cw::phy11ax;
    if (rate.vht)
        return cw::phy11ac;
    if (rate.ht)
        return cw::phy11n;
    if (band == cw::band5GHz)
        return cw::phy11a;
    if (band == cw::band2GHz) {
        // The four rates of 802.11b; every other legacy rate on 2.4 GHz is 802.11g.
        const double r = rate.mbps.value_or(0);
        return (r == 1.0 || r == 2.0 || r == 5.5 || r == 11.0) ? cw::phy11b : cw::phy11g;
    }
    return cw::phyNone;
}

// Walks the id, length, body elements of a beacon to the first SSID (id 0): the bytes 00 03 61 62
// 63 give "abc". A zero-length SSID, as hidden networks send, gives nullopt, as does a list cut
// off before the SSID is found.
std::optional<QString> ssidFromElements(const QByteArray& elements)
{
    const auto* p = reinterpret_cast<const uint8_t*>(elements.constData());
    const size_t n = static_cast<size_t>(elements.size());
    size_t off = 0;
    // The length check below keeps off from passing n, so this unsigned subtraction cannot wrap.
    while (n - off >= 2) {
        const size_t len = p[off + 1];
        if (len > n - off - 2)
            return std::nullopt;
        if (p[off] == 0)
            return len == 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(reinterpret_cast<const char*>(p + off + 2), static_cast<qsizetype>(len)));
        off += 2 + len;
    }
    return std::nullopt;
}

// The ten readings of a Wi-Fi interface, from nl80211, rfkill and the interface flags.
WiFiRead readWiFi(NetlinkTransport& transport, std::optional<uint16_t> family, const SystemRoot& root, const LinkFacts& facts,
                  const std::optional<netlink::Nl80211Interface>& iface)
{
    WiFiRead out;
    auto& r = out.readings;
    const bool up = facts.link.flags & iffUp;
    r.serviceActive = up;
    r.powerOn = up && !rfkillBlocked(root, facts.sysPath);
    // Without an nl80211 family or interface only the two flag readings above are filled in.
    if (!family || !iface)
        return out;
    const int index = facts.link.index;
    if (iface->frequency) {
        if (const auto number = cw::channelNumber(*iface->frequency))
            r.channel = WiFiChannelReading{*number, iface->channelWidth ? widthOf(*iface->channelWidth) : cw::widthUnknown,
                                           cw::bandOfFrequency(*iface->frequency)};
    }
    // mBm are hundredths of a dBm: 2000 mBm is 20 dBm, or 100 mW.
    if (iface->txPowerMbm)
        r.transmitPower = netlink::milliwattsFromMbm(*iface->txPowerMbm);
    if (iface->ssid && !iface->ssid->isEmpty())
        r.ssid = QString::fromUtf8(*iface->ssid);

    std::optional<netlink::Nl80211Station> station;
    // The first station listed is taken as the peer; for a client that is the access point it is
    // joined to.
    if (const auto st = ask(transport, *family, query(NL80211_CMD_GET_STATION, index)); st && !st->stations.empty())
        station = st->stations.front();
    if (station) {
        out.stationMac = station->mac;
        // The band decides the mode of legacy rates, so the channel has to be read before this
        // point.
        if (station->txRate)
            r.phyMode = phyModeOf(*station->txRate, r.channel ? r.channel->band : cw::bandUnknown);
    }
    std::optional<netlink::Nl80211Bss> bss;
    if (const auto scan = ask(transport, *family, query(NL80211_CMD_GET_SCAN, index))) {
        for (const auto& b : scan->bsses) {
            // The scan also lists neighbouring networks. The joined one is known by its status or,
            // failing that, by the station's address, which is why the station is fetched first.
            const bool joined = b.status && (*b.status == NL80211_BSS_STATUS_ASSOCIATED || *b.status == NL80211_BSS_STATUS_IBSS_JOINED);
            if (joined || (station && b.bssid == station->mac)) {
                bss = b;
                break;
            }
        }
    }
    if (bss) {
        r.bssid = netlink::macText(bss->bssid);
        r.security = cw::securityFromElements(bss->informationElements, bss->capability.value_or(0));
        // The beacon only fills gaps: an SSID or channel already taken from the interface is kept.
        if (!r.ssid)
            r.ssid = ssidFromElements(bss->informationElements);
        if (!r.channel && bss->frequency)
            if (const auto number = cw::channelNumber(*bss->frequency))
                r.channel = WiFiChannelReading{*number, cw::widthUnknown, cw::bandOfFrequency(*bss->frequency)};
    }
    if (const auto reg = ask(transport, *family, query(NL80211_CMD_GET_REG, std::nullopt, std::nullopt, false)); reg && reg->regulatoryCountry) {
        const QString code = reg->regulatoryCountry->trimmed();
        // "00" is the world domain, "99"/"98" are intersections: no country.
        if (code.size() == 2 && code[0].isLetter() && code[1].isLetter())
            r.countryCode = code;
    }
    if (iface->wiphy) {
        if (const auto w = ask(transport, *family, query(NL80211_CMD_GET_WIPHY, std::nullopt, iface->wiphy))) {
            std::vector<WiFiChannelReading> channels;
            // One radio's description may arrive in several messages, so they are merged before
            // the search; the index test then drops other radios.
            for (const auto& phy : netlink::mergeWiphys(w->wiphys)) {
                if (phy.index != *iface->wiphy)
                    continue;
                for (const auto& band : phy.bands)
                    for (const auto& f : band.frequencies) {
                        const auto number = cw::channelNumber(f.frequency);
                        const int b = cw::bandOfFrequency(f.frequency);
                        // Frequencies disabled by regulation, or without a channel number or band,
                        // are left out. The rest are listed as 20 MHz channels.
                        if (!f.disabled && number && b != cw::bandUnknown)
                            channels.push_back(WiFiChannelReading{*number, cw::width20MHz, b});
                    }
            }
            // Set even when the list is empty; a failed query leaves the reading untouched.
            r.supportedChannels = std::move(channels);
        }
    }
    return out;
}

} // namespace mavrel::platform::wifistate
