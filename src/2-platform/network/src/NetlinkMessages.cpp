/*
 * Turns raw netlink buffers into link, address and route records, judges whether a buffer ends a
 * request, and builds outgoing requests. Incoming data runs through forEachMessage into one parser
 * per record kind, which copies the fixed header, walks the attributes and touches the caller's
 * RouteMessages only after its checks have passed, so a rejected message leaves no partial record.
 * Requests are built from the inside out: attributes first, then the generic netlink body, then
 * the framed message. Nothing is kept between calls; results accumulate in the objects that the
 * caller passes in.
 */
#include "mavrel/platform/network/NetlinkMessages.h"

#include "NetlinkReader.h"

#include "tolvane/Log.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdint>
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

using namespace reader;

namespace {

// ---- rtnetlink ----

bool parseLink(Span body, bool removed, RouteMessages& out)
{
    if (body.n < sizeof(ifinfomsg))
        return false;
    ifinfomsg info;
    // The header is copied out rather than cast in place, because a byte buffer does not promise
    // the alignment the struct needs.
    std::memcpy(&info, body.p, sizeof info);
    Link link;
    link.index = info.ifi_index;
    link.arpType = info.ifi_type;
    link.flags = info.ifi_flags;
    Reader r;
    bool haveName = false;
    // Unknown attribute types are ignored. A value that is too short only sets r.bad and the walk
    // goes on, so the verdict has to wait until the walk has ended.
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
            // IFLA_LINKINFO nests a second attribute block. The callback cannot stop the outer
            // walk, so a broken inner block is reported through r.bad.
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
    // Later code finds links by index and by name, so a link that lacks either is rejected as
    // malformed.
    if (!ok || r.bad || !haveName || link.index <= 0)
        return false;
    (removed ? out.removedLinks : out.links).push_back(std::move(link));
    out.changes |= static_cast<uint8_t>(RouteChange::link);
    return true;
}

// A removed address is checked like a new one but not stored: it only raises the change bits.
// Removed links, by contrast, are kept in their own list.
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
            // Depends on a.family having been set and checked above: the reader wants exactly 4
            // bytes for IPv4 or 16 for IPv6 and marks the message bad otherwise.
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
    // The header has only 8 bits for the table. An RTA_TABLE attribute replaces this value below,
    // which is how a table such as 1000 arrives whole.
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
            // Both bounds matter: a length below the struct size would wrap the unsigned
            // subtraction below, and one above v.n would read past the payload. A hop of 16 bytes
            // leaves 8 bytes of attributes.
            if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > v.n) {
                r.bad = true;
                break;
            }
            // An interface or gateway already read from the route itself is kept; the hop only
            // fills what is still unset.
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

} // namespace

// Appends to `out` without clearing it, so the buffers of one dump can be fed in one after
// another. The done, error and interrupted marks are set by forEachMessage, not by the parsers
// here.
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

// Looks at headers only. A plain request is finished by the first message that carries its
// sequence number, a dump only by NLMSG_DONE or NLMSG_ERROR with that number, since its records
// span many messages.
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
        // Stops before `off` could pass the end and make size - off wrap. A last message of 18
        // bytes without padding has a step of 20, which is more than the 18 bytes left.
        if (step >= size - off)
            break;
        off += step;
    }
    return v;
}

// The byte count alone picks the family: 4 is IPv4, 16 is IPv6, and any other size gives nullopt.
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
    // The cast to unsigned keeps bytes from 0x80 up from turning negative, and the zero fill keeps
    // two digits: 0x0a becomes "0a".
    for (const char c : bytes)
        parts << QStringLiteral("%1").arg(static_cast<uint8_t>(c), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

int64_t milliwattsFromMbm(int32_t mbm)
{
    // 10^(dBm / 10) with dBm = mBm / 100; past what an int64 holds (nonsense from a driver) it saturates.
    const double mw = std::pow(10.0, static_cast<double>(mbm) / 1000.0);
    // 2000 mBm is 20 dBm and gives 100 mW; -1000 mBm is 0.1 mW and rounds to 0. The limit lies
    // just below INT64_MAX, so llround stays in range.
    return mw >= 9.2e18 ? INT64_MAX : std::llround(mw);
}

QString ipv4Mask(int prefixLength)
{
    prefixLength = std::clamp(prefixLength, 0, 32);
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. Prefix 24
    // shifts by 8 and gives 255.255.255.0.
    const uint32_t mask = prefixLength == 0 ? 0u : ~uint32_t(0) << (32 - prefixLength);
    return QStringLiteral("%1.%2.%3.%4").arg(mask >> 24).arg((mask >> 16) & 0xff).arg((mask >> 8) & 0xff).arg(mask & 0xff);
}

// The stored length counts header and payload but not the padding, and it has 16 bits, so a
// payload may have at most 65531 bytes. A 5-byte payload gets length 9 and 3 zero bytes, which
// lets the next attribute start on a multiple of four.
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
// Copies the value in host byte order, as Reader::fixed reads it.
template <class T>
QByteArray raw(T v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}
} // namespace

void appendU8(QByteArray& out, uint16_t type, uint8_t v) { appendAttribute(out, type, raw(v)); }
void appendU16(QByteArray& out, uint16_t type, uint16_t v) { appendAttribute(out, type, raw(v)); }
void appendU32(QByteArray& out, uint16_t type, uint32_t v) { appendAttribute(out, type, raw(v)); }
// A flag has no payload: its 4-byte header being there is the whole message.
void appendFlag(QByteArray& out, uint16_t type) { appendAttribute(out, type, {}); }
void appendString(QByteArray& out, uint16_t type, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // The terminator counts as payload: "wlan0" takes 6 bytes, giving length 10 and 2 bytes of
    // padding.
    bytes.append('\0');
    appendAttribute(out, type, bytes);
}

// As with attributes, nlmsg_len leaves out the padding. The body must already be complete, because
// its size is fixed into the header here.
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

// The header is 4 bytes long, so attributes appended behind it stay aligned without padding.
// Clearing the struct first leaves its reserved field zero.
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
