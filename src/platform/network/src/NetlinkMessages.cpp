#include "mavrel/platform/network/NetlinkMessages.h"

#include "tolvane/Log.h"

#include <arpa/inet.h>
#include <linux/genetlink.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace mavrel::platform::netlink {

namespace {

struct Span {
    const uint8_t* p = nullptr;
    size_t n = 0;
};

constexpr size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// Reads fixed-size values out of attribute payloads. A payload shorter than the value marks the message bad;
// the caller then drops the whole message.
struct Reader {
    bool bad = false;

    template <class T>
    T fixed(Span s)
    {
        if (s.n < sizeof(T)) {
            bad = true;
            return T{};
        }
        T v;
        std::memcpy(&v, s.p, sizeof(T));
        return v;
    }
    uint8_t u8(Span s) { return fixed<uint8_t>(s); }
    int8_t s8(Span s) { return fixed<int8_t>(s); }
    uint16_t u16(Span s) { return fixed<uint16_t>(s); }
    uint32_t u32(Span s) { return fixed<uint32_t>(s); }
    static QByteArray bytes(Span s) { return QByteArray(reinterpret_cast<const char*>(s.p), static_cast<qsizetype>(s.n)); }
    // Text up to the first NUL inside the payload (a missing terminator is tolerated).
    static QString text(Span s)
    {
        size_t len = 0;
        while (len < s.n && s.p[len] != 0)
            ++len;
        return QString::fromUtf8(reinterpret_cast<const char*>(s.p), static_cast<qsizetype>(len));
    }
    std::optional<QString> address(Span s, uint8_t family)
    {
        const size_t want = family == AF_INET ? 4 : family == AF_INET6 ? 16 : 0;
        if (want == 0 || s.n != want) {
            bad = true;
            return std::nullopt;
        }
        return addressText(bytes(s));
    }
};

// Calls f(type, payload) for every attribute of the block. False when an attribute header is cut off or its
// length runs past the block (then f has not been called for it). Fewer than four trailing bytes are padding.
template <class F>
bool forEachAttribute(Span block, F&& f)
{
    size_t off = 0;
    while (block.n - off >= sizeof(nlattr)) {
        nlattr h;
        std::memcpy(&h, block.p + off, sizeof h);
        if (h.nla_len < sizeof(nlattr) || h.nla_len > block.n - off)
            return false;
        f(static_cast<uint16_t>(h.nla_type & NLA_TYPE_MASK), Span{block.p + off + sizeof(nlattr), h.nla_len - sizeof(nlattr)});
        const size_t step = align4(h.nla_len);
        if (step >= block.n - off)
            return true;
        off += step;
    }
    return true;
}

Span tail(Span body, size_t fixedHeader)
{
    const size_t skip = align4(fixedHeader);
    if (body.n <= skip)
        return Span{body.p + body.n, 0};
    return Span{body.p + skip, body.n - skip};
}

void logSkipped(uint16_t type, size_t length)
{
    logWarn(QStringLiteral("Skipped a malformed netlink message (type %1, %2 bytes).").arg(type).arg(length));
}

void logTruncated(size_t have, size_t want)
{
    logWarn(QStringLiteral("Skipped a truncated netlink message (%1 of %2 bytes).").arg(have).arg(want));
}

// Walks the messages of a buffer; handle(header, body) answers false for a malformed message.
template <class Out, class Handle>
void forEachMessage(const QByteArray& buffer, Out& out, Handle&& handle)
{
    const auto* base = reinterpret_cast<const uint8_t*>(buffer.constData());
    const size_t size = static_cast<size_t>(buffer.size());
    size_t off = 0;
    while (off < size) {
        const size_t left = size - off;
        if (left < sizeof(nlmsghdr)) {
            logTruncated(left, sizeof(nlmsghdr));
            ++out.skipped;
            return;
        }
        nlmsghdr h;
        std::memcpy(&h, base + off, sizeof h);
        if (h.nlmsg_len < sizeof(nlmsghdr) || h.nlmsg_len > left) {
            // Without a sound length the next header cannot be found: the rest of the buffer is lost.
            logTruncated(left, h.nlmsg_len);
            ++out.skipped;
            return;
        }
        const Span body{base + off + sizeof(nlmsghdr), h.nlmsg_len - sizeof(nlmsghdr)};
        if (h.nlmsg_flags & NLM_F_DUMP_INTR)
            out.interrupted = true;
        bool ok = true;
        switch (h.nlmsg_type) {
        case NLMSG_NOOP:
            break;
        case NLMSG_DONE:
            out.done = true;
            break;
        case NLMSG_ERROR: {
            Reader r;
            const auto code = static_cast<int32_t>(r.u32(body));
            if (r.bad)
                ok = false;
            else if (code != 0)
                out.error = -code;
            break;
        }
        default:
            ok = handle(h, body);
        }
        if (!ok) {
            logSkipped(h.nlmsg_type, h.nlmsg_len);
            ++out.skipped;
        }
        const size_t step = align4(h.nlmsg_len);
        if (step >= left)
            return;
        off += step;
    }
}

// ---- rtnetlink ----

bool parseLink(Span body, bool removed, RouteMessages& out)
{
    if (body.n < sizeof(ifinfomsg))
        return false;
    ifinfomsg info;
    std::memcpy(&info, body.p, sizeof info);
    Link link;
    link.index = info.ifi_index;
    link.arpType = info.ifi_type;
    link.flags = info.ifi_flags;
    Reader r;
    bool haveName = false;
    const bool ok = forEachAttribute(tail(body, sizeof(ifinfomsg)), [&](uint16_t type, Span v) {
        switch (type) {
        case IFLA_IFNAME:
            link.name = Reader::text(v);
            haveName = !link.name.isEmpty();
            break;
        case IFLA_ADDRESS:
            link.address = Reader::bytes(v);
            break;
        case IFLA_MTU:
            link.mtu = r.u32(v);
            break;
        case IFLA_MIN_MTU:
            link.minMtu = r.u32(v);
            break;
        case IFLA_MAX_MTU:
            link.maxMtu = r.u32(v);
            break;
        case IFLA_OPERSTATE:
            link.operState = r.u8(v);
            break;
        case IFLA_MASTER:
            link.master = static_cast<int>(r.u32(v));
            break;
        case IFLA_LINKINFO:
            if (!forEachAttribute(v, [&](uint16_t t, Span w) {
                    if (t == IFLA_INFO_KIND)
                        link.kind = Reader::text(w);
                }))
                r.bad = true;
            break;
        default:
            break;
        }
    });
    if (!ok || r.bad || !haveName || link.index <= 0)
        return false;
    (removed ? out.removedLinks : out.links).push_back(std::move(link));
    out.changes |= static_cast<uint8_t>(RouteChange::link);
    return true;
}

bool parseAddress(Span body, bool removed, RouteMessages& out)
{
    if (body.n < sizeof(ifaddrmsg))
        return false;
    ifaddrmsg info;
    std::memcpy(&info, body.p, sizeof info);
    Address a;
    a.index = static_cast<int>(info.ifa_index);
    a.family = info.ifa_family;
    a.prefixLength = info.ifa_prefixlen;
    a.scope = info.ifa_scope;
    if (a.family != AF_INET && a.family != AF_INET6)
        return true; // another family: nothing of ours, but not malformed
    const int maxPrefix = a.family == AF_INET ? 32 : 128;
    if (a.prefixLength > maxPrefix)
        return false;
    Reader r;
    std::optional<QString> local, address;
    const bool ok = forEachAttribute(tail(body, sizeof(ifaddrmsg)), [&](uint16_t type, Span v) {
        switch (type) {
        case IFA_LOCAL:
            local = r.address(v, a.family);
            break;
        case IFA_ADDRESS:
            address = r.address(v, a.family);
            break;
        case IFA_LABEL:
            a.label = Reader::text(v);
            break;
        default:
            break;
        }
    });
    if (!ok || r.bad || (!local && !address) || a.index <= 0)
        return false;
    // For IPv4 IFA_LOCAL is the interface's own address (IFA_ADDRESS is the peer on point-to-point links).
    a.address = local ? *local : *address;
    out.changes |= static_cast<uint8_t>(RouteChange::address);
    if (a.family == AF_INET)
        out.changes |= static_cast<uint8_t>(RouteChange::ipv4);
    if (!removed)
        out.addresses.push_back(std::move(a));
    return true;
}

bool parseRoute(Span body, bool removed, RouteMessages& out)
{
    if (body.n < sizeof(rtmsg))
        return false;
    rtmsg info;
    std::memcpy(&info, body.p, sizeof info);
    Route route;
    route.family = info.rtm_family;
    route.destinationLength = info.rtm_dst_len;
    route.type = info.rtm_type;
    route.protocol = info.rtm_protocol;
    route.scope = info.rtm_scope;
    route.table = info.rtm_table;
    if (route.family != AF_INET && route.family != AF_INET6)
        return true;
    if (route.destinationLength > (route.family == AF_INET ? 32 : 128))
        return false;
    Reader r;
    const bool ok = forEachAttribute(tail(body, sizeof(rtmsg)), [&](uint16_t type, Span v) {
        switch (type) {
        case RTA_DST:
            route.destination = r.address(v, route.family);
            break;
        case RTA_GATEWAY:
            route.gateway = r.address(v, route.family);
            break;
        case RTA_PREFSRC:
            route.preferredSource = r.address(v, route.family);
            break;
        case RTA_OIF:
            route.outputInterface = static_cast<int>(r.u32(v));
            break;
        case RTA_PRIORITY:
            route.priority = r.u32(v);
            break;
        case RTA_TABLE:
            route.table = r.u32(v);
            break;
        case RTA_MULTIPATH: {
            // The first next hop: rtnexthop, then its own attributes (a gateway).
            if (v.n < sizeof(rtnexthop)) {
                r.bad = true;
                break;
            }
            rtnexthop hop;
            std::memcpy(&hop, v.p, sizeof hop);
            if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > v.n) {
                r.bad = true;
                break;
            }
            if (!route.outputInterface)
                route.outputInterface = hop.rtnh_ifindex;
            const Span attrs{v.p + sizeof(rtnexthop), hop.rtnh_len - sizeof(rtnexthop)};
            if (!forEachAttribute(attrs, [&](uint16_t t, Span w) {
                    if (t == RTA_GATEWAY && !route.gateway)
                        route.gateway = r.address(w, route.family);
                }))
                r.bad = true;
            break;
        }
        default:
            break;
        }
    });
    if (!ok || r.bad)
        return false;
    out.changes |= static_cast<uint8_t>(RouteChange::route);
    if (route.family == AF_INET)
        out.changes |= static_cast<uint8_t>(RouteChange::ipv4);
    if (!removed)
        out.routes.push_back(std::move(route));
    return true;
}

// ---- nl80211 ----

bool parseRate(Span block, Reader& r, RateInfo& rate)
{
    std::optional<uint32_t> rate32;
    std::optional<uint16_t> rate16;
    const bool ok = forEachAttribute(block, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_RATE_INFO_BITRATE32: rate32 = r.u32(v); break;
        case NL80211_RATE_INFO_BITRATE: rate16 = r.u16(v); break;
        case NL80211_RATE_INFO_MCS: r.u8(v); rate.ht = true; break;
        case NL80211_RATE_INFO_VHT_MCS: r.u8(v); rate.vht = true; break;
        case NL80211_RATE_INFO_HE_MCS: r.u8(v); rate.he = true; break;
        case NL80211_RATE_INFO_EHT_MCS: r.u8(v); rate.eht = true; break;
        case NL80211_RATE_INFO_40_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 40); break;
        case NL80211_RATE_INFO_80_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 80); break;
        case NL80211_RATE_INFO_80P80_MHZ_WIDTH:
        case NL80211_RATE_INFO_160_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 160); break;
        case NL80211_RATE_INFO_320_MHZ_WIDTH: rate.widthMHz = std::max(rate.widthMHz, 320); break;
        default: break;
        }
    });
    if (rate32)
        rate.mbps = *rate32 / 10.0;
    else if (rate16)
        rate.mbps = *rate16 / 10.0;
    return ok;
}

bool parseInterface(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Interface i;
    bool haveIndex = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: i.index = static_cast<int>(r.u32(v)); haveIndex = true; break;
        case NL80211_ATTR_IFNAME: i.name = Reader::text(v); break;
        case NL80211_ATTR_WIPHY: i.wiphy = r.u32(v); break;
        case NL80211_ATTR_IFTYPE: i.type = r.u32(v); break;
        case NL80211_ATTR_MAC:
            if (v.n != 6) r.bad = true; else i.mac = Reader::bytes(v);
            break;
        case NL80211_ATTR_SSID:
            if (v.n > 32) r.bad = true; else i.ssid = Reader::bytes(v);
            break;
        case NL80211_ATTR_WIPHY_FREQ: i.frequency = r.u32(v); break;
        case NL80211_ATTR_CHANNEL_WIDTH: i.channelWidth = r.u32(v); break;
        case NL80211_ATTR_WIPHY_TX_POWER_LEVEL: i.txPowerMbm = r.u32(v); break;
        default: break;
        }
    });
    if (!ok || r.bad || !haveIndex || i.index <= 0)
        return false;
    out.interfaces.push_back(std::move(i));
    return true;
}

bool parseStation(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Station s;
    bool haveMac = false, infoOk = true;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: s.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_MAC:
            if (v.n != 6) r.bad = true; else { s.mac = Reader::bytes(v); haveMac = true; }
            break;
        case NL80211_ATTR_STA_INFO:
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                case NL80211_STA_INFO_SIGNAL: s.signal = r.s8(w); break;
                case NL80211_STA_INFO_SIGNAL_AVG: s.signalAverage = r.s8(w); break;
                case NL80211_STA_INFO_TX_BITRATE: {
                    RateInfo rate;
                    if (!parseRate(w, r, rate)) r.bad = true;
                    s.txRate = rate;
                    break;
                }
                case NL80211_STA_INFO_RX_BITRATE: {
                    RateInfo rate;
                    if (!parseRate(w, r, rate)) r.bad = true;
                    s.rxRate = rate;
                    break;
                }
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    if (!ok || !infoOk || r.bad || !haveMac)
        return false;
    out.stations.push_back(std::move(s));
    return true;
}

bool parseSurvey(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Survey s;
    bool infoOk = true, haveInfo = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: s.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_SURVEY_INFO:
            haveInfo = true;
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                case NL80211_SURVEY_INFO_FREQUENCY: s.frequency = r.u32(w); break;
                case NL80211_SURVEY_INFO_NOISE: s.noise = r.s8(w); break;
                case NL80211_SURVEY_INFO_IN_USE: s.inUse = true; break;
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    if (!ok || !infoOk || r.bad || !haveInfo)
        return false;
    out.surveys.push_back(std::move(s));
    return true;
}

bool parseBss(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Bss b;
    bool infoOk = true, haveBssid = false;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_IFINDEX: b.index = static_cast<int>(r.u32(v)); break;
        case NL80211_ATTR_BSS:
            infoOk = forEachAttribute(v, [&](uint16_t t, Span w) {
                switch (t) {
                case NL80211_BSS_BSSID:
                    if (w.n != 6) r.bad = true; else { b.bssid = Reader::bytes(w); haveBssid = true; }
                    break;
                case NL80211_BSS_FREQUENCY: b.frequency = r.u32(w); break;
                case NL80211_BSS_STATUS: b.status = r.u32(w); break;
                case NL80211_BSS_CAPABILITY: b.capability = r.u16(w); break;
                case NL80211_BSS_INFORMATION_ELEMENTS: b.informationElements = Reader::bytes(w); break;
                default: break;
                }
            }) && infoOk;
            break;
        default: break;
        }
    });
    if (!ok || !infoOk || r.bad || !haveBssid)
        return false;
    out.bsses.push_back(std::move(b));
    return true;
}

bool parseWiphy(Span attrs, Nl80211Messages& out)
{
    Reader r;
    Nl80211Wiphy w;
    bool haveIndex = false, nestedOk = true;
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        switch (type) {
        case NL80211_ATTR_WIPHY: w.index = r.u32(v); haveIndex = true; break;
        case NL80211_ATTR_WIPHY_NAME: w.name = Reader::text(v); break;
        case NL80211_ATTR_WIPHY_BANDS:
            nestedOk = forEachAttribute(v, [&](uint16_t bandType, Span bandBlock) {
                Nl80211Band band;
                band.band = bandType;
                nestedOk = forEachAttribute(bandBlock, [&](uint16_t t, Span x) {
                    switch (t) {
                    case NL80211_BAND_ATTR_FREQS:
                        nestedOk = forEachAttribute(x, [&](uint16_t, Span freqBlock) {
                            Nl80211Frequency f;
                            bool haveFreq = false;
                            nestedOk = forEachAttribute(freqBlock, [&](uint16_t ft, Span y) {
                                if (ft == NL80211_FREQUENCY_ATTR_FREQ) {
                                    f.frequency = r.u32(y);
                                    haveFreq = true;
                                } else if (ft == NL80211_FREQUENCY_ATTR_DISABLED) {
                                    f.disabled = true;
                                }
                            }) && nestedOk;
                            if (haveFreq)
                                band.frequencies.push_back(f);
                        }) && nestedOk;
                        break;
                    case NL80211_BAND_ATTR_HT_CAPA: band.ht = true; break;
                    case NL80211_BAND_ATTR_VHT_CAPA: band.vht = true; break;
                    case NL80211_BAND_ATTR_IFTYPE_DATA:
                        nestedOk = forEachAttribute(x, [&](uint16_t, Span ifData) {
                            nestedOk = forEachAttribute(ifData, [&](uint16_t it, Span) {
                                if (it == NL80211_BAND_IFTYPE_ATTR_HE_CAP_PHY)
                                    band.he = true;
                                else if (it == NL80211_BAND_IFTYPE_ATTR_EHT_CAP_PHY)
                                    band.eht = true;
                            }) && nestedOk;
                        }) && nestedOk;
                        break;
                    default: break;
                    }
                }) && nestedOk;
                w.bands.push_back(std::move(band));
            }) && nestedOk;
            break;
        default: break;
        }
    });
    if (!ok || !nestedOk || r.bad || !haveIndex)
        return false;
    out.wiphys.push_back(std::move(w));
    return true;
}

bool parseRegulatory(Span attrs, Nl80211Messages& out)
{
    const bool ok = forEachAttribute(attrs, [&](uint16_t type, Span v) {
        if (type == NL80211_ATTR_REG_ALPHA2)
            out.regulatoryCountry = Reader::text(v);
    });
    return ok;
}

} // namespace

void parseRouteMessages(const QByteArray& buffer, RouteMessages& out)
{
    forEachMessage(buffer, out, [&](const nlmsghdr& h, Span body) {
        switch (h.nlmsg_type) {
        case RTM_NEWLINK: return parseLink(body, false, out);
        case RTM_DELLINK: return parseLink(body, true, out);
        case RTM_NEWADDR: return parseAddress(body, false, out);
        case RTM_DELADDR: return parseAddress(body, true, out);
        case RTM_NEWROUTE: return parseRoute(body, false, out);
        case RTM_DELROUTE: return parseRoute(body, true, out);
        default: return true; // other rtnetlink kinds (neighbours, rules) are not ours
        }
    });
}

void parseNl80211Messages(const QByteArray& buffer, uint16_t familyId, Nl80211Messages& out)
{
    forEachMessage(buffer, out, [&](const nlmsghdr& h, Span body) {
        if (h.nlmsg_type != familyId)
            return true;
        if (body.n < GENL_HDRLEN)
            return false;
        const uint8_t command = body.p[0];
        const Span attrs = tail(body, GENL_HDRLEN);
        switch (command) {
        case NL80211_CMD_NEW_INTERFACE: return parseInterface(attrs, out);
        case NL80211_CMD_NEW_STATION: return parseStation(attrs, out);
        case NL80211_CMD_NEW_SURVEY_RESULTS: return parseSurvey(attrs, out);
        case NL80211_CMD_NEW_SCAN_RESULTS: return parseBss(attrs, out);
        case NL80211_CMD_NEW_WIPHY: return parseWiphy(attrs, out);
        case NL80211_CMD_GET_REG: return parseRegulatory(attrs, out);
        default: return true;
        }
    });
}

std::vector<Nl80211Wiphy> mergeWiphys(const std::vector<Nl80211Wiphy>& parts)
{
    std::vector<Nl80211Wiphy> merged;
    std::map<uint32_t, size_t> at;
    for (const auto& part : parts) {
        auto [it, fresh] = at.emplace(part.index, merged.size());
        if (fresh) {
            merged.push_back(Nl80211Wiphy{part.index, part.name, {}});
        }
        auto& w = merged[it->second];
        if (!w.name && part.name)
            w.name = part.name;
        for (const auto& band : part.bands) {
            auto b = std::find_if(w.bands.begin(), w.bands.end(), [&](const Nl80211Band& x) { return x.band == band.band; });
            if (b == w.bands.end()) {
                w.bands.push_back(band);
                continue;
            }
            b->frequencies.insert(b->frequencies.end(), band.frequencies.begin(), band.frequencies.end());
            b->ht = b->ht || band.ht;
            b->vht = b->vht || band.vht;
            b->he = b->he || band.he;
            b->eht = b->eht || band.eht;
        }
    }
    return merged;
}

AnswerState judgeAnswer(const QByteArray& buffer, uint32_t seq, bool dump)
{
    AnswerState v;
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.constData());
    const size_t size = static_cast<size_t>(buffer.size());
    size_t off = 0;
    while (size - off >= sizeof(nlmsghdr)) {
        nlmsghdr h;
        std::memcpy(&h, p + off, sizeof h);
        if (h.nlmsg_len < sizeof(nlmsghdr) || h.nlmsg_len > size - off) {
            // A broken buffer of ours still ends the request; the reader logs and skips it.
            v.finished = v.ours;
            return v;
        }
        if (h.nlmsg_seq == seq) {
            v.ours = true;
            if (!dump || h.nlmsg_type == NLMSG_DONE || h.nlmsg_type == NLMSG_ERROR)
                v.finished = true;
        }
        const size_t step = align4(h.nlmsg_len);
        if (step >= size - off)
            break;
        off += step;
    }
    return v;
}

std::optional<QString> addressText(const QByteArray& bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (bytes.size() == 4) {
        if (!inet_ntop(AF_INET, bytes.constData(), text, sizeof text))
            return std::nullopt;
    } else if (bytes.size() == 16) {
        if (!inet_ntop(AF_INET6, bytes.constData(), text, sizeof text))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return QString::fromLatin1(text);
}

QString macText(const QByteArray& bytes)
{
    QStringList parts;
    for (const char c : bytes)
        parts << QStringLiteral("%1").arg(static_cast<uint8_t>(c), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

QString ipv4Mask(int prefixLength)
{
    prefixLength = std::clamp(prefixLength, 0, 32);
    const uint32_t mask = prefixLength == 0 ? 0u : ~uint32_t(0) << (32 - prefixLength);
    return QStringLiteral("%1.%2.%3.%4").arg(mask >> 24).arg((mask >> 16) & 0xff).arg((mask >> 8) & 0xff).arg(mask & 0xff);
}

void appendAttribute(QByteArray& out, uint16_t type, const QByteArray& payload)
{
    nlattr h;
    h.nla_len = static_cast<uint16_t>(sizeof(nlattr) + payload.size());
    h.nla_type = type;
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(payload);
    out.append(QByteArray(static_cast<qsizetype>(align4(h.nla_len) - h.nla_len), '\0'));
}

namespace {
template <class T>
QByteArray raw(T v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}
} // namespace

void appendU8(QByteArray& out, uint16_t type, uint8_t v) { appendAttribute(out, type, raw(v)); }
void appendU16(QByteArray& out, uint16_t type, uint16_t v) { appendAttribute(out, type, raw(v)); }
void appendU32(QByteArray& out, uint16_t type, uint32_t v) { appendAttribute(out, type, raw(v)); }
void appendFlag(QByteArray& out, uint16_t type) { appendAttribute(out, type, {}); }
void appendString(QByteArray& out, uint16_t type, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    appendAttribute(out, type, bytes);
}

QByteArray message(uint16_t type, uint16_t flags, uint32_t seq, const QByteArray& body, uint32_t pid)
{
    nlmsghdr h{};
    h.nlmsg_len = static_cast<uint32_t>(sizeof(nlmsghdr) + body.size());
    h.nlmsg_type = type;
    h.nlmsg_flags = flags;
    h.nlmsg_seq = seq;
    h.nlmsg_pid = pid;
    QByteArray out(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(body);
    out.append(QByteArray(static_cast<qsizetype>(align4(out.size()) - out.size()), '\0'));
    return out;
}

QByteArray genlBody(uint8_t command, const QByteArray& attributes)
{
    genlmsghdr g{};
    g.cmd = command;
    g.version = 1;
    QByteArray out(reinterpret_cast<const char*>(&g), sizeof g);
    out.append(attributes);
    return out;
}

} // namespace mavrel::platform::netlink
