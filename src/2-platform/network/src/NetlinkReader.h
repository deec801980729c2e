#pragma once
// The bounds-checked walk over netlink messages and their attributes that the rtnetlink and nl80211 readers share.
#include "mavrel/platform/network/NetlinkMessages.h"

#include "tolvane/Log.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <sys/socket.h>

#include <cstring>

namespace mavrel::platform::netlink::reader {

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

inline Span tail(Span body, size_t fixedHeader)
{
    const size_t skip = align4(fixedHeader);
    if (body.n <= skip)
        return Span{body.p + body.n, 0};
    return Span{body.p + skip, body.n - skip};
}

inline void logSkipped(uint16_t type, size_t length)
{
    logWarn(QStringLiteral("Skipped a malformed netlink message (type %1, %2 bytes).").arg(type).arg(length));
}

inline void logTruncated(size_t have, size_t want)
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
            // The kernel answers 0 or a negated errno; any other code (INT32_MIN has no negation) is malformed.
            if (r.bad || code > 0 || code < -4095)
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

} // namespace mavrel::platform::netlink::reader
