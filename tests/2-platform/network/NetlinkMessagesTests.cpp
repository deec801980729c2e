// The message readers: well-formed rtnetlink and nl80211 messages, and every way a message can be broken.
#include "NetworkTestSupport.h"

#include "mavrel/platform/network/NetlinkMessages.h"

#include <gtest/gtest.h>

#include <linux/genetlink.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

using namespace mavrel::platform;
using namespace mavrel::platform::netlink;

namespace {

// Copies a struct's memory as it stands, in the host's byte order, which is what netlink headers
// use. Suitable only for plain structs and integers.
template <class T>
QByteArray bytesOf(const T& v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

// Builds a well-formed link message that other tests use whole, cut up or with a changed length.
// The extra attributes go after the standard ones.
QByteArray linkMessage(int index, const QString& name, const QByteArray& extra = {})
{
    // Value-initialised, so fields not set below are zero and the resulting bytes are the same on
    // each run.
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    info.ifi_type = 1;
    info.ifi_index = index;
    info.ifi_flags = 0x10043;
    QByteArray body = bytesOf(info);
    appendString(body, IFLA_IFNAME, name);
    appendU32(body, IFLA_MTU, 1500);
    appendU32(body, IFLA_MIN_MTU, 68);
    appendU32(body, IFLA_MAX_MTU, 9000);
    body.append(extra);
    // The third argument is the sequence number. It is 1 throughout these helpers, and the answer
    // tests ask for that number.
    return message(RTM_NEWLINK, NLM_F_MULTI, 1, body);
}

// The address length is not checked against the family; the caller has to keep the two in step.
QByteArray addressMessage(int index, const QByteArray& address, uint8_t prefix, uint8_t family = AF_INET)
{
    ifaddrmsg info{};
    info.ifa_family = family;
    info.ifa_prefixlen = prefix;
    info.ifa_index = static_cast<uint32_t>(index);
    QByteArray body = bytesOf(info);
    appendAttribute(body, IFA_LOCAL, address);
    return message(RTM_NEWADDR, NLM_F_MULTI, 1, body);
}

QByteArray ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    const char raw[4] = {char(a), char(b), char(c), char(d)};
    return QByteArray(raw, 4);
}

// The end of a dump, carrying a four-byte status of zero.
QByteArray done() { return message(NLMSG_DONE, NLM_F_MULTI, 1, QByteArray(4, '\0')); }

} // namespace

// One buffer holds a link, an address and a route, followed by the end marker. The reader has to
// sort them into separate lists in a single pass.
TEST(NetlinkMessages, ReadsLinksAddressesAndRoutesOfOneBuffer)
{
    QByteArray kind;
    // The kind is not a direct attribute of the link: it is nested inside IFLA_LINKINFO, so it
    // gets a buffer of its own first.
    appendString(kind, IFLA_INFO_KIND, QStringLiteral("wireguard"));
    QByteArray extra;
    appendAttribute(extra, IFLA_LINKINFO, kind);
    appendAttribute(extra, IFLA_ADDRESS, QByteArray::fromHex("a483e70b1c2d"));

    rtmsg rt{};
    rt.rtm_family = AF_INET;
    rt.rtm_table = RT_TABLE_MAIN;
    rt.rtm_type = RTN_UNICAST;
    QByteArray route = bytesOf(rt);
    appendAttribute(route, RTA_GATEWAY, ipv4(192, 168, 1, 1));
    appendU32(route, RTA_PRIORITY, 600);
    // A multipath route names its interface in the first next hop only.
    rtnexthop hop{};
    // Covers the bare hop header, with no attributes of its own behind it.
    hop.rtnh_len = sizeof(rtnexthop);
    // The route has no output interface attribute, so the 3 expected below can only come from this
    // hop.
    hop.rtnh_ifindex = 3;
    appendAttribute(route, RTA_MULTIPATH, bytesOf(hop));

    const QByteArray buffer = linkMessage(3, QStringLiteral("wg0"), extra) + addressMessage(3, ipv4(10, 0, 0, 2), 24)
        + message(RTM_NEWROUTE, NLM_F_MULTI, 1, route) + done();
    RouteMessages m;
    // Has to exist before the parser runs in order to catch its log lines.
    nettest::ScopedLogCapture log;
    parseRouteMessages(buffer, m);

    ASSERT_EQ(m.links.size(), 1u);
    EXPECT_EQ(m.links[0].name, QStringLiteral("wg0"));
    EXPECT_EQ(m.links[0].kind, QStringLiteral("wireguard"));
    EXPECT_EQ(m.links[0].minMtu, 68u);
    EXPECT_EQ(m.links[0].maxMtu, 9000u);
    EXPECT_EQ(macText(*m.links[0].address), QStringLiteral("a4:83:e7:0b:1c:2d"));
    ASSERT_EQ(m.addresses.size(), 1u);
    EXPECT_EQ(m.addresses[0].address, QStringLiteral("10.0.0.2"));
    ASSERT_EQ(m.routes.size(), 1u);
    EXPECT_EQ(m.routes[0].outputInterface, 3);
    EXPECT_EQ(m.routes[0].gateway, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(m.routes[0].priority, 600u);
    EXPECT_TRUE(m.done);
    // Well-formed input leaves both the counter and the log untouched.
    EXPECT_EQ(m.skipped, 0);
    EXPECT_TRUE(log.lines().isEmpty());
    // The changes are a set of bits, so this one is tested by mask and others may be set beside
    // it.
    EXPECT_TRUE(m.changes & uint8_t(RouteChange::ipv4));
}

// Each broken message is dropped whole with one log line; the good messages beside it are still read.
TEST(NetlinkMessages, SkipsEachMalformedMessageWithOneLogLine)
{
    // The message header stays correct, so the fault is confined to the body and the reader can
    // still find the next message.
    auto withBody = [](const QByteArray& body) { return message(RTM_NEWLINK, NLM_F_MULTI, 1, body); };
    ifinfomsg info{};
    info.ifi_index = 9;
    // A valid link header to which the attributes are added. Most of the bodies below also carry a
    // name, so that a missing name is not the reason they are dropped.
    const QByteArray header = bytesOf(info);

    QByteArray attrPastEnd = header;
    appendString(attrPastEnd, IFLA_IFNAME, QStringLiteral("bad0"));
    // The two-byte fields are written low byte first: 4000 is the length 0x0040, or 64.
    attrPastEnd.append(QByteArray::fromHex("40000300")); // claims 64 bytes, has none

    QByteArray attrTooShort = header;
    appendString(attrTooShort, IFLA_IFNAME, QStringLiteral("bad1"));
    attrTooShort.append(QByteArray::fromHex("0200040000000000")); // length 2: below the attribute header

    QByteArray shortMtu = header;
    appendString(shortMtu, IFLA_IFNAME, QStringLiteral("bad2"));
    appendU16(shortMtu, IFLA_MTU, 1500); // a 32-bit value with two bytes

    // Intact in its structure but without IFLA_IFNAME, which the reader requires of a link.
    QByteArray noName = header;
    appendU32(noName, IFLA_MTU, 1500);

    ifaddrmsg a{};
    a.ifa_family = AF_INET;
    a.ifa_prefixlen = 24;
    a.ifa_index = 2;
    QByteArray shortAddress = bytesOf(a);
    // An IPv4 address needs four bytes; the attribute itself is well formed, so only the check
    // against the family can catch this.
    appendAttribute(shortAddress, IFA_LOCAL, QByteArray(3, '\x0a'));

    QByteArray badNest = header;
    appendString(badNest, IFLA_IFNAME, QStringLiteral("bad3"));
    // The outer attribute is fine and holds four bytes, but the one inside claims 0x30, or 48.
    appendAttribute(badNest, IFLA_LINKINFO, QByteArray::fromHex("30000100")); // nested length past its parent

    // Multipath routes whose first next hop does not fit its attribute. The hop that claims more than it has
    // is followed by a well-formed gateway, which a reader that trusts the claim would take for the hop's own.
    auto multipathRoute = [](const QByteArray& hopBytes) {
        rtmsg rt{};
        rt.rtm_family = AF_INET;
        rt.rtm_table = RT_TABLE_MAIN;
        QByteArray body = bytesOf(rt);
        // The hop comes before the gateway, so the bytes directly behind a hop that claims too
        // much are the gateway attribute.
        appendAttribute(body, RTA_MULTIPATH, hopBytes);
        appendAttribute(body, RTA_GATEWAY, ipv4(10, 9, 8, 7));
        return message(RTM_NEWROUTE, NLM_F_MULTI, 1, body);
    };
    rtnexthop longHop{};
    // A hop header takes 8 bytes, so this one claims 16 while its attribute holds 8. The missing 8
    // would be exactly the gateway attribute that follows: a 4-byte header and a 4-byte address.
    longHop.rtnh_len = sizeof(rtnexthop) + 8;
    longHop.rtnh_ifindex = 4;
    rtnexthop shortHop = longHop;
    // Claims 4 bytes, less than the hop's own 8-byte header.
    shortHop.rtnh_len = sizeof(rtnexthop) - 4;

    const struct {
        const char* name;
        QByteArray message;
    } cases[] = {
        {"next hop longer than its attribute", multipathRoute(bytesOf(longHop))},
        {"next hop shorter than its header", multipathRoute(bytesOf(shortHop))},
        {"multipath attribute shorter than a next hop", multipathRoute(bytesOf(longHop).left(4))},
        {"attribute past its message", withBody(attrPastEnd)},
        {"attribute shorter than its header", withBody(attrTooShort)},
        {"32-bit value of two bytes", withBody(shortMtu)},
        {"link without a name", withBody(noName)},
        {"header shorter than ifinfomsg", withBody(QByteArray(7, '\0'))},
        {"IPv4 address of three bytes", message(RTM_NEWADDR, NLM_F_MULTI, 1, shortAddress)},
        {"nested attribute past its parent", withBody(badNest)},
        {"error message without its code", message(NLMSG_ERROR, 0, 1, QByteArray(2, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ScopedLogCapture log;
        RouteMessages m;
        // The broken message stands between two good ones. Finding lo shows that earlier results
        // are kept, and finding eth0 that reading resumes at the next message.
        parseRouteMessages(linkMessage(1, QStringLiteral("lo")) + c.message + linkMessage(2, QStringLiteral("eth0")) + done(), m);
        EXPECT_EQ(m.skipped, 1);
        ASSERT_EQ(m.links.size(), 2u);
        EXPECT_EQ(m.links[0].name, QStringLiteral("lo"));
        EXPECT_EQ(m.links[1].name, QStringLiteral("eth0"));
        // Nothing half-read may be left behind, such as a route without its interface.
        EXPECT_TRUE(m.addresses.empty());
        EXPECT_TRUE(m.routes.empty());
        // One line for one message, however many of its attributes are affected.
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).contains(QStringLiteral("malformed netlink message")));
    }
}

// When the last message is incomplete there is no next one to go on to, so reading stops. What was
// read before stays valid.
TEST(NetlinkMessages, TruncatedBufferEndsReadingWithOneLine)
{
    const QByteArray good = linkMessage(1, QStringLiteral("lo"));
    // 30 bytes hold the 16-byte message header and part of the link header, so the claimed length
    // goes past the end. The 9 bytes used in the second round do not even hold a whole message
    // header.
    const QByteArray cut = linkMessage(2, QStringLiteral("eth0")).left(30);
    for (const QByteArray& tail : {cut, cut.left(9)}) {
        nettest::ScopedLogCapture log;
        RouteMessages m;
        parseRouteMessages(good + tail, m);
        EXPECT_EQ(m.links.size(), 1u);
        EXPECT_EQ(m.skipped, 1);
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).contains(QStringLiteral("truncated")));
    }
}

// An error code that is no negated errno (here INT32_MIN, whose negation overflows) is a malformed message.
TEST(NetlinkMessages, AnErrorCodeThatIsNoErrnoIsSkipped)
{
    // Length 20, low byte first: a 16-byte header and a 4-byte error code, with nothing behind it.
    const QByteArray fuzzed = QByteArray::fromHex("1400000002000000000000000000000000000080");
    // The two others are a positive code and one below the kernel's errno range, which ends at
    // 4095. The reader must tell them apart from real errors.
    const QByteArray cases[] = {fuzzed, message(NLMSG_ERROR, 0, 1, bytesOf(int32_t(5)) + QByteArray(16, '\0')),
                                message(NLMSG_ERROR, 0, 1, bytesOf(int32_t(-5000)) + QByteArray(16, '\0'))};
    for (const QByteArray& c : cases) {
        nettest::ScopedLogCapture log;
        RouteMessages m;
        parseRouteMessages(c, m);
        // The error stays unset, so a caller is not handed a number that means nothing.
        EXPECT_FALSE(m.error.has_value()) << c.toHex().constData();
        EXPECT_EQ(m.skipped, 1) << c.toHex().constData();
    }
}

TEST(NetlinkMessages, ErrorsAndInterruptedDumpsAreReported)
{
    RouteMessages m;
    // The kernel sends the code negated, and the reader gives it back positive. The 16 zero bytes
    // take the place of the request header that follows the code in an error message.
    parseRouteMessages(message(NLMSG_ERROR, 0, 1, bytesOf(int32_t(-ENODEV)) + QByteArray(16, '\0')), m);
    EXPECT_EQ(m.error, ENODEV);

    RouteMessages interrupted;
    // mid(16) strips the message header, so the same body can be wrapped again with other flags.
    // The kernel sets NLM_F_DUMP_INTR when its data changed during a dump, so the parts may not
    // fit together.
    parseRouteMessages(message(RTM_NEWLINK, NLM_F_MULTI | NLM_F_DUMP_INTR, 1, linkMessage(1, QStringLiteral("lo")).mid(16)), interrupted);
    EXPECT_TRUE(interrupted.interrupted);
}

// Covers the generic netlink side. Attributes are built from the inside out, since a nested one
// needs its finished content before it can be appended.
TEST(NetlinkMessages, ReadsStationsSurveysScansAndSplitWiphyDumps)
{
    // The kernel hands out this number at run time, so the parser takes it as an argument. Any
    // value works here as long as the messages carry the same one.
    constexpr uint16_t family = 28;
    QByteArray rate;
    // The unit is 100 kbit/s, so 8667 reads as 866.7 Mbit/s.
    appendU32(rate, NL80211_RATE_INFO_BITRATE32, 8667);
    appendU8(rate, NL80211_RATE_INFO_VHT_MCS, 9);
    // A flag attribute has no content; its presence alone means true.
    appendFlag(rate, NL80211_RATE_INFO_80_MHZ_WIDTH);
    QByteArray info;
    // A signed dBm value in an unsigned byte: -61 is stored as 195, and the reader has to restore
    // the sign.
    appendU8(info, NL80211_STA_INFO_SIGNAL, static_cast<uint8_t>(-61));
    appendAttribute(info, NL80211_STA_INFO_TX_BITRATE, rate);
    QByteArray station;
    appendU32(station, NL80211_ATTR_IFINDEX, 3);
    appendAttribute(station, NL80211_ATTR_MAC, QByteArray::fromHex("001a2b3c4d5e"));
    appendAttribute(station, NL80211_ATTR_STA_INFO, info);

    QByteArray survey;
    appendU32(survey, NL80211_SURVEY_INFO_FREQUENCY, 5180);
    appendU8(survey, NL80211_SURVEY_INFO_NOISE, static_cast<uint8_t>(-92));
    appendFlag(survey, NL80211_SURVEY_INFO_IN_USE);
    QByteArray surveyMsg;
    appendAttribute(surveyMsg, NL80211_ATTR_SURVEY_INFO, survey);

    // A piece of a split dump describing one frequency of radio 0. Called twice, it gives two
    // messages about the same radio and the same band.
    auto wiphyPart = [](uint32_t freq, bool disabled) {
        QByteArray f;
        appendU32(f, NL80211_FREQUENCY_ATTR_FREQ, freq);
        if (disabled)
            appendFlag(f, NL80211_FREQUENCY_ATTR_DISABLED);
        QByteArray freqs, band, bands, attrs;
        // Both pieces use the same list index, yet both frequencies have to survive the merge.
        appendAttribute(freqs, 1, f);
        appendAttribute(band, NL80211_BAND_ATTR_FREQS, freqs);
        appendAttribute(bands, NL80211_BAND_5GHZ, band);
        appendU32(attrs, NL80211_ATTR_WIPHY, 0);
        appendAttribute(attrs, NL80211_ATTR_WIPHY_BANDS, bands);
        return attrs;
    };

    QByteArray reg;
    appendString(reg, NL80211_ATTR_REG_ALPHA2, QStringLiteral("DE"));

    const QByteArray buffer = message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_STATION, station))
        + message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_SURVEY_RESULTS, surveyMsg))
        + message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_WIPHY, wiphyPart(5180, false)))
        + message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_WIPHY, wiphyPart(5200, true)))
        + message(family, 0, 1, genlBody(NL80211_CMD_GET_REG, reg))
        + message(99, NLM_F_MULTI, 1, QByteArray(4, '\0')) // another family: not ours
        + done();
    Nl80211Messages m;
    parseNl80211Messages(buffer, family, m);
    ASSERT_EQ(m.stations.size(), 1u);
    EXPECT_EQ(m.stations[0].signal, -61);
    ASSERT_TRUE(m.stations[0].txRate);
    // The rate is a tenth of an integer and has no exact binary form, hence the comparison with
    // tolerance.
    EXPECT_DOUBLE_EQ(*m.stations[0].txRate->mbps, 866.7);
    EXPECT_TRUE(m.stations[0].txRate->vht);
    EXPECT_EQ(m.stations[0].txRate->widthMHz, 80);
    ASSERT_EQ(m.surveys.size(), 1u);
    EXPECT_EQ(m.surveys[0].noise, -92);
    EXPECT_TRUE(m.surveys[0].inUse);
    // The parser keeps the pieces as they arrive, and this step joins them by radio and band: two
    // messages become one radio with one band and two frequencies, 5180 before 5200.
    const auto phys = mergeWiphys(m.wiphys);
    ASSERT_EQ(phys.size(), 1u);
    ASSERT_EQ(phys[0].bands.size(), 1u);
    ASSERT_EQ(phys[0].bands[0].frequencies.size(), 2u);
    EXPECT_TRUE(phys[0].bands[0].frequencies[1].disabled);
    EXPECT_EQ(m.regulatoryCountry, QStringLiteral("DE"));
    // The message of family 99 is passed over without being counted, since it is foreign rather
    // than broken.
    EXPECT_EQ(m.skipped, 0);
}

TEST(NetlinkMessages, TransmitPowerIsSignedMbm)
{
    constexpr uint16_t family = 28;
    // An mBm is a hundredth of a dBm, so the power in mW is 10 to the power of mbm/1000. 2000
    // gives 100 and 0 gives 1; -100 gives about 0.79, rounded to 1; -3000 gives 0.001, rounded to
    // 0.
    for (const auto& [mbm, mw] : {std::pair{2000, int64_t(100)}, {0, int64_t(1)}, {-100, int64_t(1)}, {-3000, int64_t(0)}}) {
        QByteArray iface;
        appendU32(iface, NL80211_ATTR_IFINDEX, 3);
        // The cast keeps the bit pattern of a negative number. A reader that took it as unsigned
        // would report an enormous power for -100.
        appendU32(iface, NL80211_ATTR_WIPHY_TX_POWER_LEVEL, static_cast<uint32_t>(mbm)); // the kernel's s32 bytes
        Nl80211Messages m;
        parseNl80211Messages(message(family, 0, 1, genlBody(NL80211_CMD_NEW_INTERFACE, iface)) + done(), family, m);
        ASSERT_EQ(m.interfaces.size(), 1u);
        ASSERT_TRUE(m.interfaces[0].txPowerMbm);
        EXPECT_EQ(*m.interfaces[0].txPowerMbm, mbm);
        EXPECT_EQ(milliwattsFromMbm(*m.interfaces[0].txPowerMbm), mw) << mbm;
    }
    // The true result is far beyond 64 bits, so it is held at the largest value; the other extreme
    // goes to zero.
    EXPECT_EQ(milliwattsFromMbm(INT32_MAX), INT64_MAX);
    EXPECT_EQ(milliwattsFromMbm(INT32_MIN), 0);
}

// A fault deep inside a nested attribute drops the whole station, just as one at the top does.
TEST(NetlinkMessages, SkipsBrokenNl80211Messages)
{
    constexpr uint16_t family = 28;
    QByteArray badRate;
    appendU16(badRate, NL80211_RATE_INFO_BITRATE32, 10); // 32-bit rate of two bytes
    QByteArray info;
    // The bad value sits two levels down, in the rate inside the station info, while the station's
    // address is valid.
    appendAttribute(info, NL80211_STA_INFO_TX_BITRATE, badRate);
    QByteArray station;
    appendAttribute(station, NL80211_ATTR_MAC, QByteArray::fromHex("001a2b3c4d5e"));
    appendAttribute(station, NL80211_ATTR_STA_INFO, info);
    QByteArray longMac;
    // One byte more than a hardware address has.
    appendAttribute(longMac, NL80211_ATTR_MAC, QByteArray(7, '\1'));
    QByteArray okStation;
    appendAttribute(okStation, NL80211_ATTR_MAC, QByteArray(6, '\2'));

    nettest::ScopedLogCapture log;
    Nl80211Messages m;
    // The intact station comes last, so it is found only if the reader gets past the three broken
    // messages before it.
    parseNl80211Messages(message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_STATION, station))
                             + message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_STATION, longMac))
                             + message(family, NLM_F_MULTI, 1, QByteArray(2, '\0')) // no genl header
                             + message(family, NLM_F_MULTI, 1, genlBody(NL80211_CMD_NEW_STATION, okStation)),
                         family, m);
    EXPECT_EQ(m.skipped, 3);
    EXPECT_EQ(log.lines().size(), 3);
    ASSERT_EQ(m.stations.size(), 1u);
    EXPECT_EQ(m.stations[0].mac, QByteArray(6, '\2'));
}

// Covers the conversions to text, including both ends of the prefix range.
TEST(NetlinkMessages, AddressAndMaskTexts)
{
    EXPECT_EQ(ipv4Mask(24), QStringLiteral("255.255.255.0"));
    // 22 bits are two full octets and six bits of the third, which makes 252.
    EXPECT_EQ(ipv4Mask(22), QStringLiteral("255.255.252.0"));
    // Prefix 0 is the edge where shifting a 32-bit value by 32 would be undefined in C++.
    EXPECT_EQ(ipv4Mask(0), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(ipv4Mask(32), QStringLiteral("255.255.255.255"));
    // Sixteen bytes are taken as IPv6 and written in the short form.
    EXPECT_EQ(addressText(QByteArray::fromHex("fe800000000000000000000000000001")), QStringLiteral("fe80::1"));
    // Neither four nor sixteen bytes, so there is no text at all.
    EXPECT_FALSE(addressText(QByteArray(5, '\0')));
}

// Channels lie 5 MHz apart, counted from a base for each band: (2437 - 2407) / 5 = 6, (5180 -
// 5000) / 5 = 36, (6135 - 5950) / 5 = 37. 2484 and 5935 do not follow the rule and need cases of
// their own.
TEST(WiFiVocabulary, ChannelsOfFrequencies)
{
    const struct {
        uint32_t mhz;
        int channel;
        int band;
    } cases[] = {
        {2412, 1, cw::band2GHz}, {2437, 6, cw::band2GHz}, {2484, 14, cw::band2GHz}, {5180, 36, cw::band5GHz},
        {5825, 165, cw::band5GHz}, {5935, 2, cw::band6GHz}, {5955, 1, cw::band6GHz}, {6135, 37, cw::band6GHz},
        {7115, 233, cw::band6GHz},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        EXPECT_EQ(cw::channelNumber(c.mhz), c.channel);
        EXPECT_EQ(cw::bandOfFrequency(c.mhz), c.band);
    }
    // A frequency outside the known bands has no channel number rather than a computed one.
    EXPECT_FALSE(cw::channelNumber(900));
    EXPECT_EQ(cw::bandOfFrequency(60480), cw::bandUnknown);
}

// Derives the network's security from its beacon: the RSN and WPA elements come first, and the
// privacy bit is used when neither can be read.
TEST(WiFiVocabulary, SecurityFromBeaconElements)
{
    // Builds an RSN element with fixed ciphers and the given key management types, which are what
    // tells the cases apart.
    auto rsn = [](std::initializer_list<uint8_t> akms) {
        QByteArray body = QByteArray::fromHex("0100000fac040100000fac04");
        // The count is two bytes, low byte first, hence the zero after it.
        body.append(char(akms.size())).append('\0');
        for (auto a : akms)
            body.append(QByteArray::fromHex("000fac")).append(char(a));
        // The length byte does not count itself or the id. With one type the body has 12 + 2 + 4 =
        // 18 bytes and the whole element 20.
        return QByteArray(1, char(48)) + QByteArray(1, char(body.size())) + body;
    };
    const QByteArray wpa1 = QByteArray::fromHex("dd160050f20101000050f20201000050f20201000050f202");
    // The two capability values differ in bit 0x0010, the privacy bit. The shortened RSN element
    // keeps 8 of its 20 bytes and still claims 18, so it is ignored and the set bit gives WEP.
    // With the bit clear, an unreadable element gives an open network.
    const struct {
        const char* name;
        QByteArray elements;
        uint16_t capability;
        int64_t security;
    } cases[] = {
        {"open", {}, 0x0401, cw::securityNone},
        {"privacy bit only", {}, 0x0411, cw::securityWEP},
        {"PSK", rsn({2}), 0x0411, cw::securityWPA2Personal},
        {"PSK with a WPA element", rsn({2}) + wpa1, 0x0411, cw::securityWPAPersonalMixed},
        {"WPA element only", wpa1, 0x0411, cw::securityWPAPersonal},
        {"SAE", rsn({8}), 0x0411, cw::securityWPA3Personal},
        {"SAE and PSK", rsn({2, 8}), 0x0411, cw::securityWPA3Transition},
        {"802.1X", rsn({1}), 0x0411, cw::securityWPA2Enterprise},
        {"Suite B", rsn({12}), 0x0411, cw::securityWPA3Enterprise},
        {"OWE", rsn({18}), 0x0411, cw::securityOWE},
        {"RSN cut short", rsn({2}).left(8), 0x0411, cw::securityWEP},
        {"element length past the end", QByteArray::fromHex("30ff0100"), 0x0401, cw::securityNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cw::securityFromElements(c.elements, c.capability), c.security);
    }
}

// Decides from the sequence number whether a buffer answers a given request, and whether more is
// to come.
TEST(NetlinkMessages, AnswerOfARequest)
{
    const QByteArray part = linkMessage(1, QStringLiteral("lo"));
    // The same body under sequence number 7, so nothing but the number tells it from our own
    // answer.
    const QByteArray other = message(RTM_NEWLINK, NLM_F_MULTI, 7, part.mid(16));
    EXPECT_FALSE(judgeAnswer(other, 1, true).ours);                 // another request's answer
    EXPECT_TRUE(judgeAnswer(part, 1, true).ours);
    EXPECT_FALSE(judgeAnswer(part, 1, true).finished);              // a dump goes on until DONE
    EXPECT_TRUE(judgeAnswer(part + done(), 1, true).finished);
    EXPECT_TRUE(judgeAnswer(part, 1, false).finished);              // a plain request: one answer
    // A length that reaches one byte short of the buffer's end must not step past it.
    QByteArray odd = part;
    odd.append(QByteArray(3, '\0'));
    // Messages advance in steps of 4 bytes. With a part of 64 bytes, say, the buffer has 67 and
    // claims 66; rounding up gives 68, one past the end.
    uint32_t len = static_cast<uint32_t>(odd.size() - 1);
    odd.replace(0, 4, QByteArray(reinterpret_cast<const char*>(&len), 4));
    EXPECT_TRUE(judgeAnswer(odd, 1, true).ours);
}

namespace {

// A message whose header claims `length` bytes, whatever it holds.
QByteArray withLength(QByteArray m, uint32_t length)
{
    // The length is the first field of the header. Four bytes replace four, so the real size stays
    // the same. The message is taken by value, so the caller's copy is not changed.
    m.replace(0, 4, QByteArray(reinterpret_cast<const char*>(&length), 4));
    return m;
}

} // namespace

// The length field decides where the next message starts, so a wrong one leaves no place to
// resume. Reading ends there, with one message counted as skipped.
TEST(NetlinkMessages, AMessageLengthOutsideItsBufferIsRefusedNotFollowed)
{
    const QByteArray lo = linkMessage(1, QStringLiteral("lo"));
    const QByteArray eth = linkMessage(2, QStringLiteral("eth0"));
    // The buffer handed over ends with a header claiming less than itself; a well-formed link and zeros lie just
    // past its end, where a reader that trusted the claim would go on.
    const QByteArray backing = lo + withLength(eth.left(16), 8) + eth + QByteArray(64, '\0');
    // fromRawData does not copy, so the first buffer is a view into backing and the bytes behind
    // its end really exist; a copy would lose them. The last length is close to the 32-bit limit,
    // where adding an offset or rounding up could wrap round to a small number.
    const struct {
        const char* name;
        QByteArray buffer;
    } cases[] = {
        {"length shorter than the header", QByteArray::fromRawData(backing.constData(), lo.size() + 16)},
        {"length past the buffer", lo + withLength(eth, uint32_t(eth.size() + 4))},
        {"length far past the buffer", lo + withLength(eth, 0xfffffff0u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ScopedLogCapture log;
        RouteMessages m;
        parseRouteMessages(c.buffer, m);
        // A second link here would mean that the reader had gone on past the end of its buffer.
        ASSERT_EQ(m.links.size(), 1u);
        EXPECT_EQ(m.links[0].name, QStringLiteral("lo"));
        EXPECT_EQ(m.skipped, 1);
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().value(0).contains(QStringLiteral("truncated")));
    }
}

// Without this rule a request whose dump breaks off would go on waiting for an end marker that
// cannot be found.
TEST(NetlinkMessages, ABrokenLengthEndsTheAnswerItFollows)
{
    const QByteArray part = linkMessage(1, QStringLiteral("lo"));
    const QByteArray next = linkMessage(2, QStringLiteral("eth0"));
    const struct {
        const char* name;
        QByteArray buffer;
        // In the first two cases the request is a dump, so the broken length, not the
        // single-answer rule, has to finish it. In the last two it is a plain request, which a
        // readable answer would have finished.
        bool dump;
        bool ours, finished;
    } cases[] = {
        // After a message of ours, a broken header ends the request (the reader then logs and skips it).
        {"our part, then a length past the end", part + withLength(next, uint32_t(next.size() + 8)), true, true, true},
        {"our part, then a length shorter than a header", part + withLength(next.left(16), 8), true, true, true},
        // A broken first header says nothing of whose answer this is.
        {"only a length past the end", withLength(next, uint32_t(next.size() + 8)), false, false, false},
        {"only a length shorter than a header", withLength(next.left(16), 8), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnswerState a = judgeAnswer(c.buffer, 1, c.dump);
        EXPECT_EQ(a.ours, c.ours);
        EXPECT_EQ(a.finished, c.finished);
    }
}

// Both fields have a fixed limit: 32 bytes for a network name and exactly 6 for an address. The
// cases sit directly at and beside these limits.
TEST(NetlinkMessages, AnInterfaceOfAnOverlongSsidOrAddressIsRefused)
{
    constexpr uint16_t family = 28;
    // The family needs no capture, being a compile-time constant that is used only by its value.
    auto iface = [](const QByteArray& ssid, const QByteArray& mac) {
        QByteArray a;
        appendU32(a, NL80211_ATTR_IFINDEX, 3);
        appendAttribute(a, NL80211_ATTR_SSID, ssid);
        appendAttribute(a, NL80211_ATTR_MAC, mac);
        return message(family, 0, 1, genlBody(NL80211_CMD_NEW_INTERFACE, a));
    };
    const struct {
        const char* name;
        QByteArray ssid, mac;
        bool kept;
    } cases[] = {
        {"32-byte name", QByteArray(32, 'n'), QByteArray(6, '\1'), true},
        {"33-byte name", QByteArray(33, 'n'), QByteArray(6, '\1'), false},
        {"five-byte address", QByteArray("home"), QByteArray(5, '\1'), false},
        {"seven-byte address", QByteArray("home"), QByteArray(7, '\1'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ScopedLogCapture log;
        Nl80211Messages m;
        parseNl80211Messages(iface(c.ssid, c.mac) + done(), family, m);
        // One bad field refuses the whole interface; it is not kept with a shortened name or an
        // empty address.
        ASSERT_EQ(m.interfaces.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(m.skipped, c.kept ? 0 : 1);
        if (c.kept) {
            // At the limit the name comes through in full, with all 32 bytes.
            EXPECT_EQ(m.interfaces[0].ssid, c.ssid);
            EXPECT_EQ(m.interfaces[0].mac, c.mac);
        }
    }
}
