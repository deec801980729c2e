// The configuration read from recorded netlink answers, a sysfs tree and NetworkManager's connection list.
#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>

using namespace mavrel::platform;
using nettest::fixture;

namespace {

// Returns the first record whose name matches, or null. The list must be set, since it is
// dereferenced unchecked, and the pointer leads into the configuration, so it lasts no longer than
// that does.
const InterfaceRecord* record(const NetworkConfiguration& c, const QString& name)
{
    for (const auto& r : *c.interfaces)
        if (r.bsdName == name)
            return &r;
    return nullptr;
}

// Keeps the order of the interface list, so comparing the result with a literal list checks the
// order as well as the members. It needs a set list and a name in each record.
QStringList names(const NetworkConfiguration& c)
{
    QStringList out;
    for (const auto& r : *c.interfaces)
        out << *r.bsdName;
    return out;
}

} // namespace

TEST(NetworkPlatform, WiredWithNetworkManager)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("wired-nm")));
    const auto c = f.platform->readConfiguration();
    // Stops the test here if either list is unset, because names() and the lines below dereference
    // both.
    ASSERT_TRUE(c->interfaces && c->services);
    EXPECT_EQ(names(*c), (QStringList{QStringLiteral("lo"), QStringLiteral("enp3s0")}));

    const auto* enp = record(*c, QStringLiteral("enp3s0"));
    EXPECT_EQ(enp->interfaceType, QStringLiteral("Ethernet"));
    EXPECT_EQ(enp->displayName, QStringLiteral("Ethernet"));
    EXPECT_EQ(enp->hardwareAddress, QStringLiteral("3c:7c:3f:21:9a:10"));
    EXPECT_EQ(enp->supportedProtocols.toStringList(), (QStringList{QStringLiteral("IPv4"), QStringLiteral("IPv6")}));
    // Loopback's all-zero address is no hardware address.
    EXPECT_FALSE(record(*c, QStringLiteral("lo"))->hardwareAddress);

    // Profiles with an interface are services; one bound to a missing interface keeps its name alone.
    QStringList serviceNames;
    for (const auto& s : *c->services)
        serviceNames << *s.name;
    // The order counts: the checks below pick Dock by its position, index 2.
    EXPECT_EQ(serviceNames, (QStringList{QStringLiteral("Wired connection 1"), QStringLiteral("Office"), QStringLiteral("Dock"), QStringLiteral("Broken")}));
    EXPECT_EQ(c->services->at(2).interface->bsdName, QStringLiteral("eth9"));
    EXPECT_FALSE(c->services->at(2).interface->interfaceType);

    // Addresses are looked up by service identifier, here the UUID of a NetworkManager profile.
    // The same UUID has to come back further down as the primary service, which ties the default
    // route's interface enp3s0 to its profile.
    const QVariantMap active = c->ipv4Of(QStringLiteral("5f1bd3a6-8c3e-4b5e-9d7e-0a1b2c3d4e5f"));
    EXPECT_EQ(active.value(netkeys::ipv4Addresses).toStringList(), QStringList{QStringLiteral("192.168.1.20")});
    EXPECT_EQ(active.value(netkeys::ipv4SubnetMasks).toStringList(), QStringList{QStringLiteral("255.255.255.0")});
    EXPECT_EQ(active.value(netkeys::ipv4Router).toString(), QStringLiteral("192.168.1.1"));
    EXPECT_TRUE(c->ipv4Of(QStringLiteral("0c9d6a2e-1111-4222-8333-944455556666")).isEmpty()); // inactive profile

    EXPECT_EQ(c->globalIPv4.value(netkeys::primaryInterface).toString(), QStringLiteral("enp3s0"));
    EXPECT_EQ(c->globalIPv4.value(netkeys::primaryService).toString(), QStringLiteral("5f1bd3a6-8c3e-4b5e-9d7e-0a1b2c3d4e5f"));

    const QVariantMap io = c->ioPropertiesOf(QStringLiteral("enp3s0"));
    EXPECT_EQ(io.value(netkeys::minPacketSize).toULongLong(), 68u);
    EXPECT_EQ(io.value(netkeys::maxPacketSize).toULongLong(), 9000u);
    EXPECT_TRUE(io.value(netkeys::builtIn).toBool());
    EXPECT_TRUE(c->propertiesOf(QStringLiteral("enp3s0")).value(netkeys::linkActive).toBool());
    EXPECT_FALSE(c->ioPropertiesOf(QStringLiteral("lo")).value(netkeys::builtIn).toBool());
}

// Reads a machine without NetworkManager, where the services have to be made up from the
// interfaces, and where the recorded link dump and the sysfs tree disagree about one interface.
TEST(NetworkPlatform, TunnelsBridgesAndALinkThatVanished)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("vpn-bridge")));
    const auto c = f.platform->readConfiguration();
    ASSERT_TRUE(c->interfaces);
    // veth7 is in the link dump but its sysfs folder is gone: it, its address and its route are dropped.
    EXPECT_EQ(names(*c), (QStringList{QStringLiteral("lo"), QStringLiteral("eth0"), QStringLiteral("br0"), QStringLiteral("docker0"),
                                      QStringLiteral("tun0"), QStringLiteral("wg0")}));
    // One row for each interface expected to survive. The two bridges share a type, so their
    // display names carry the interface name in brackets, while the types that occur once stand
    // bare.
    const struct {
        const char* name;
        const char* type;
        const char* display;
        bool vpn;
    } expected[] = {
        {"eth0", "Ethernet", "Ethernet", false},   {"br0", "Bridge", "Bridge (br0)", false},
        {"docker0", "Bridge", "Bridge (docker0)", false}, {"tun0", "VPN", "VPN", true},
        {"wg0", "WireGuard", "WireGuard", true},   {"lo", "Loopback", "Loopback", false},
    };
    for (const auto& e : expected) {
        // Adds the interface name to a failure message inside the loop, which would otherwise not
        // tell which row failed.
        SCOPED_TRACE(e.name);
        const auto* r = record(*c, QString::fromLatin1(e.name));
        // A missing record must end the test here, as the next lines dereference the pointer.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceType, QString::fromLatin1(e.type));
        EXPECT_EQ(r->displayName, QString::fromLatin1(e.display));
        EXPECT_EQ(isVPNInterfaceType(*r->interfaceType), e.vpn);
    }
    // A WireGuard link has no link-layer address, so the field has to be unset rather than hold an
    // empty string.
    EXPECT_FALSE(record(*c, QStringLiteral("wg0"))->hardwareAddress);
    // The metric-1 default route went with veth7; of the rest wg0's metric 50 beats eth0's 100.
    EXPECT_EQ(c->globalIPv4.value(netkeys::primaryInterface).toString(), QStringLiteral("wg0"));
    // The winning route goes out through wg0 without a gateway. The key has to be absent, not
    // present with an empty value or with the router of eth0's losing route.
    EXPECT_FALSE(c->globalIPv4.contains(netkeys::ipv4Router));
    EXPECT_FALSE(c->propertiesOf(QStringLiteral("docker0")).value(netkeys::linkActive).toBool());

    // Without NetworkManager: one service per interface but loopback, named after it, with a stable identifier.
    ASSERT_EQ(c->services->size(), 5u);
    // A second full reading gives the comparison for stable identifiers: an identifier drawn at
    // random on each read would differ here.
    const auto again = f.platform->readConfiguration();
    for (size_t i = 0; i < c->services->size(); ++i) {
        const auto& s = c->services->at(i);
        EXPECT_EQ(s.serviceID, again->services->at(i).serviceID);
        EXPECT_EQ(*s.serviceID, s.serviceID->toUpper());
        // QUuid::fromString gives a null UUID for malformed text, so this checks the format, while
        // the line before checks that the letters are upper case.
        EXPECT_FALSE(QUuid::fromString(*s.serviceID).isNull());
        EXPECT_EQ(s.name, s.interface->displayName);
    }
    // Services follow the interface order with lo left out: eth0 is 0, br0 is 1, docker0 is 2,
    // tun0 is 3 and wg0 is 4. Index 4 is therefore the service of the primary interface found
    // above.
    EXPECT_EQ(c->globalIPv4.value(netkeys::primaryService).toString(), *c->services->at(4).serviceID);
    EXPECT_EQ(c->ipv4Of(*c->services->at(4).serviceID).value(netkeys::ipv4Addresses).toStringList(), QStringList{QStringLiteral("10.99.0.2")});
}

// A configuration read asks for the links twice, and an interface counts only if both answers hold
// it. This keeps one that disappears during the read from being reported with half its data.
TEST(NetworkPlatform, InterfaceMissingFromTheSecondLinkDumpIsDropped)
{
    auto recorded = std::make_shared<RecordedNetlinkTransport>(nettest::recordingOf(QStringLiteral("vpn-bridge")));
    auto second = std::make_shared<RecordedNetlinkTransport>(nettest::recordingOf(QStringLiteral("wired-nm")));
    // The second link dump (wired-nm: lo and enp3s0) no longer has eth0, br0 ... : only lo stays.
    auto transport = std::make_shared<nettest::InterceptingTransport>(recorded, [second](RouteDump what, int call, auto answer) {
        // The hook gets the inner answer already fetched and swaps only the second link dump. Call
        // 1 still lists the vpn-bridge interfaces, and the address and route dumps pass through
        // unchanged.
        return what == RouteDump::links && call == 2 ? second->routeDump(what) : answer;
    });
    // The sysfs tree still holds the vpn-bridge interfaces, so the link dump alone can be what
    // removes them here.
    auto platform = makeNetworkPlatform({transport, SystemRoot(fixture(QStringLiteral("vpn-bridge")) + QStringLiteral("/root")),
                                         makeFixtureNetworkManagerSource(nullptr), nullptr});
    const auto c = platform->readConfiguration();
    EXPECT_EQ(names(*c), QStringList{QStringLiteral("lo")});
    // The recorded routes still name the dropped interfaces. None of them may become primary, and
    // lo on its own yields no service.
    EXPECT_FALSE(c->globalIPv4.contains(netkeys::primaryInterface));
    EXPECT_TRUE(c->services->empty());
}

// The kernel can give a freed interface index to a new device. Finding index 3 in the second dump
// is therefore no proof that wlan0 is still there; the name has to match too.
TEST(NetworkPlatform, RadioThatVanishesWhileItIsReadIsDropped)
{
    auto recorded = std::make_shared<RecordedNetlinkTransport>(nettest::recordingOf(QStringLiteral("wifi-2g")));
    auto second = std::make_shared<RecordedNetlinkTransport>(nettest::recordingOf(QStringLiteral("recorded-container")));
    // By the second link dump of each read wlan0 (index 3) is gone; index 3 now names another device.
    auto transport = std::make_shared<nettest::InterceptingTransport>(recorded, [second](RouteDump what, int call, auto answer) {
        // Even calls are swapped instead of just call 2, because this test reads twice:
        // readConfiguration takes calls 1 and 2, and the later wifiInterface lookup takes calls 3
        // and 4.
        return what == RouteDump::links && call % 2 == 0 ? second->routeDump(what) : answer;
    });
    auto platform = makeNetworkPlatform({transport, SystemRoot(fixture(QStringLiteral("wifi-2g")) + QStringLiteral("/root")), nullptr, nullptr});
    const auto c = platform->readConfiguration();
    EXPECT_EQ(names(*c), QStringList{QStringLiteral("lo")});
    EXPECT_TRUE(c->wifi.empty());
    EXPECT_TRUE(c->interfaceProperties.count(QStringLiteral("wlan0")) == 0);
    // The direct lookup reads afresh and has to reach the same verdict as the full configuration.
    EXPECT_FALSE(platform->wifiInterface(QStringLiteral("wlan0")));
}

TEST(NetworkPlatform, UnreadableLinkDumpLeavesBothListsUnavailable)
{
    // An empty recording holds no answer to any request, so the link dump fails although the sysfs
    // tree is complete.
    auto transport = std::make_shared<RecordedNetlinkTransport>(tolvane::Json::object());
    auto platform = makeNetworkPlatform({transport, SystemRoot(fixture(QStringLiteral("wired-nm")) + QStringLiteral("/root")), nullptr, nullptr});
    const auto c = platform->readConfiguration();
    // Unset means that the list could not be read. An empty list would claim that the machine has
    // no interfaces, so the two must stay distinct.
    EXPECT_FALSE(c->interfaces);
    EXPECT_FALSE(c->services);
}

TEST(NetworkPlatform, WiFiOnEachBand)
{
    // Each row fills the fields in the order they are declared. A field added in the middle has to
    // be added at the same place in each row, or the later values shift.
    const struct {
        const char* folder;
        const char* name;
        int64_t channel;
        int width, band, phy;
        int64_t security;
        const char* ssid;
        const char* country;
        int64_t rssi, noise;
        double rate;
        size_t supported;
        const char* bandText;
        const char* display;
    } cases[] = {
        {"wifi-2g", "wlan0", 6, cw::width20MHz, cw::band2GHz, cw::phy11n, cw::securityWPA2Personal, "Home", "DE", -52, -92, 72.2, 3, "2.4 GHz", "Wi-Fi"},
        // Two radios: each display name carries its interface name.
        {"wifi-5g", "wlp2s0", 36, cw::width80MHz, cw::band5GHz, cw::phy11ac, cw::securityWPA2Personal, "Office 5G", "US", -60, -90, 866.7, 7, "5 GHz",
         "Wi-Fi (wlp2s0)"},
        // The 6 GHz driver measures no noise and /proc/net/wireless holds -256: no noise is reported as 0.
        {"wifi-6g", "wlan0", 37, cw::width160MHz, cw::band6GHz, cw::phy11ax, cw::securityWPA3Personal, "Lab 6E", "GB", -48, 0, 2401.9, 10, "6 GHz", "Wi-Fi"},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.folder);
        auto f = makeFixtureNetworkPlatform(fixture(QString::fromLatin1(e.folder)));
        const auto c = f.platform->readConfiguration();
        const QString name = QString::fromLatin1(e.name);
        const auto* r = record(*c, name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->interfaceType, QStringLiteral("IEEE80211"));
        EXPECT_EQ(r->displayName, QString::fromLatin1(e.display));
        const auto handle = c->wifiInterface(name);
        ASSERT_TRUE(handle);
        const auto& w = handle->readings();
        // The channel is optional, and a radio that is off has none, so this has to hold before
        // its members are read.
        ASSERT_TRUE(w.channel);
        EXPECT_EQ(w.channel->number, e.channel);
        EXPECT_EQ(w.channel->width, e.width);
        EXPECT_EQ(w.channel->band, e.band);
        EXPECT_EQ(w.phyMode, e.phy);
        EXPECT_EQ(w.security, e.security);
        EXPECT_EQ(w.ssid, QString::fromUtf8(e.ssid));
        EXPECT_EQ(w.countryCode, QString::fromLatin1(e.country));
        EXPECT_TRUE(w.powerOn);
        EXPECT_TRUE(w.serviceActive);
        EXPECT_EQ(w.transmitPower, 100); // 20 dBm
        ASSERT_TRUE(w.supportedChannels);
        EXPECT_EQ(w.supportedChannels->size(), e.supported);
        const auto signal = handle->signal();
        ASSERT_TRUE(signal);
        EXPECT_EQ(signal->rssi, e.rssi);
        EXPECT_EQ(signal->noise, e.noise);
        // Rates such as 866.7 have no exact binary form, so the comparison allows the few
        // last-place units that EXPECT_DOUBLE_EQ grants.
        EXPECT_DOUBLE_EQ(signal->transmitRate, e.rate);
        const QVariantMap io = c->ioPropertiesOf(name);
        EXPECT_EQ(io.value(netkeys::band).toString(), QString::fromLatin1(e.bandText));
        EXPECT_EQ(io.value(netkeys::hardwareVersion).toString(),
                  QStringLiteral("vendorid: 0x8086\ndeviceid: 0x2725\nboardvendor: 0x8086\nboardid: 0x0024\ncorerev: 0x1a"));
        EXPECT_TRUE(io.value(netkeys::builtIn).toBool());
        const QVariantMap props = c->propertiesOf(name);
        // The BSSID is kept as six raw bytes; written out with colons it would be 17 characters
        // long.
        EXPECT_EQ(props.value(netkeys::bssid).toByteArray().size(), 6);
        EXPECT_TRUE(props.value(netkeys::linkActive).toBool());
        // Checks that the snapshot and a fresh lookup agree, not what the value is. The number
        // itself is checked for wlp2s0 in NetworkManagerEntitiesOfTheWiFiConnection.
        EXPECT_EQ(props.value(netkeys::linkQuality), f.platform->interfaceProperties(name).value(netkeys::linkQuality));
    }
}

TEST(NetworkPlatform, RadioOffOrNotAssociatedHasNoSignal)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-5g")));
    const auto c = f.platform->readConfiguration();
    const auto off = c->wifiInterface(QStringLiteral("wlan1"));
    // A radio that is switched off still counts as a Wi-Fi interface and gets a handle; only its
    // readings are unset or hold their none and unknown values.
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->readings().powerOn);
    EXPECT_FALSE(off->readings().channel);
    EXPECT_EQ(off->readings().phyMode, cw::phyNone);
    EXPECT_EQ(off->readings().security, cw::securityUnknown);
    EXPECT_FALSE(off->signal());

    // The associated radio loses its network: the next signal read reports nothing instead of zeros.
    const auto on = c->wifiInterface(QStringLiteral("wlp2s0"));
    // Shows that there is a signal before the recording changes. Without this, the failures
    // expected below would prove nothing.
    ASSERT_TRUE(on->signal());
    auto recording = nettest::recordingOf(QStringLiteral("wifi-5g"));
    recording["nl80211"]["station/2"] = tolvane::Json::array({recording["nl80211"]["station/4"][0]});
    // The handle was obtained before this swap, yet has to notice it: signal() asks the transport
    // on each call, unlike readings(), which belong to the time of the read.
    f.transport->setRecording(recording);
    EXPECT_FALSE(on->signal());
    // A station dump that fails (the interface is gone) is no signal either.
    recording["nl80211"].erase("station/2");
    f.transport->setRecording(recording);
    EXPECT_FALSE(on->signal());
}

TEST(NetworkPlatform, NetworkManagerEntitiesOfTheWiFiConnection)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-5g")));
    const auto c = f.platform->readConfiguration();
    const QVariantMap props = c->propertiesOf(QStringLiteral("wlp2s0"));
    EXPECT_EQ(props.value(netkeys::rememberJoinedNetworks), QVariant(true));
    // Compared as seconds since the epoch, so the result does not depend on the time zone of the
    // machine running the test.
    EXPECT_EQ(props.value(netkeys::autoJoinTimestamp).toDateTime().toSecsSinceEpoch(), 1765870000);
    EXPECT_EQ(props.value(netkeys::linkQuality).toInt(), 50);
    EXPECT_FALSE(c->propertiesOf(QStringLiteral("wlan1")).value(netkeys::linkActive).toBool());
}

TEST(NetworkPlatform, FreshLookupOfAWiFiInterface)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-2g")));
    // No readConfiguration call comes first: the platform looks up a single interface on its own.
    const auto handle = f.platform->wifiInterface(QStringLiteral("wlan0"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->readings().ssid, QStringLiteral("Home"));
    // A name that is no Wi-Fi interface gives an empty handle, not one with blank readings.
    EXPECT_FALSE(f.platform->wifiInterface(QStringLiteral("enp0s31f6")));
    EXPECT_FALSE(f.platform->wifiInterface(QStringLiteral("en1")));
    // Names that would leave the sysfs folder are never looked up.
    EXPECT_TRUE(f.platform->interfaceProperties(QStringLiteral("../../etc")).isEmpty());
}

// Runs one read through a recorder, then reads again from what it recorded. Both reads share the
// same sysfs root, so a difference can only come from the netlink answers.
TEST(NetworkPlatform, RecordingReplaysTheSameConfiguration)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-2g")));
    auto recorder = std::make_shared<RecordingNetlinkTransport>(f.transport);
    const SystemRoot root(fixture(QStringLiteral("wifi-2g")) + QStringLiteral("/root"));
    const auto original = makeNetworkPlatform({recorder, root, nullptr, nullptr})->readConfiguration();
    // The recording is taken only after the first read has finished, since it can hold only the
    // requests made until then.
    auto replay = std::make_shared<RecordedNetlinkTransport>(recorder->recording());
    const auto replayed = makeNetworkPlatform({replay, root, nullptr, nullptr})->readConfiguration();
    EXPECT_EQ(names(*original), names(*replayed));
    EXPECT_EQ(original->globalIPv4, replayed->globalIPv4);
    // The BSSID extends the comparison to the Wi-Fi readings; the lines above cover just links and
    // routes.
    EXPECT_EQ(original->wifiInterface(QStringLiteral("wlan0"))->readings().bssid, replayed->wifiInterface(QStringLiteral("wlan0"))->readings().bssid);
}

TEST(NetworkPlatform, ChangeNotificationsCarryWhatChanged)
{
    ManualChangeSource source;
    std::vector<uint8_t> seen;
    // The callback holds a reference to the vector, so the vector has to exist for as long as the
    // source may call back.
    source.start([&](uint8_t bits) { seen.push_back(bits); });
    const auto recording = nettest::recordingOf(QStringLiteral("wired-nm"));
    // A route dump entry and a route notification share one message format, so the first recorded
    // route, turned from hex into bytes, can serve as a notification.
    source.sendBuffer(QByteArray::fromHex(QByteArray::fromStdString(recording["route"]["routes"][0].get<std::string>())));
    // Three bytes are less than the 16-byte netlink header, so there is no message to parse.
    source.sendBuffer(QByteArray(3, '\0')); // a broken notification announces nothing
    source.stop();
    // Sent after stop(), so it must not reach the callback. Of the three sends only the first
    // counts, which gives the single entry expected below.
    source.send(uint8_t(netlink::RouteChange::link));
    ASSERT_EQ(seen.size(), 1u);
    // An IPv4 route has to set both bits. Each is tested with a mask, so further bits would not
    // fail the test.
    EXPECT_TRUE(seen[0] & uint8_t(netlink::RouteChange::route));
    EXPECT_TRUE(seen[0] & uint8_t(netlink::RouteChange::ipv4));
}

TEST(NetworkPlatform, FixtureFolderWithoutRecordingIsRefused)
{
    // The factory throws straight away, so a mistyped folder name cannot pass for a machine
    // without interfaces.
    EXPECT_THROW(makeFixtureNetworkPlatform(fixture(QStringLiteral("no-such-folder"))), std::runtime_error);
}

TEST(NetworkPlatform, NetworkManagerStateRoundTrip)
{
    NmState s;
    // The primary connection is given by UUID and matches the one connection added below.
    s.primaryConnection = QStringLiteral("abc");
    NmConnection c;
    c.uuid = QStringLiteral("abc");
    c.id = QStringLiteral("Home");
    c.device = QStringLiteral("wlan0");
    c.active = true;
    c.autoconnect = false;
    c.timestamp = 42;
    s.connections.push_back(c);
    const NmState back = nmStateFromJson(nmStateToJson(s));
    // Has to hold before the checks below index the first connection.
    ASSERT_EQ(back.connections.size(), 1u);
    EXPECT_EQ(back.primaryConnection, s.primaryConnection);
    EXPECT_EQ(back.connections[0].device, c.device);
    EXPECT_FALSE(back.connections[0].autoconnect);
    EXPECT_EQ(back.connections[0].timestamp, 42);
}

// Answers recorded from a container's kernel (lo, two ifb devices and a virtio eth0) read as they were.
TEST(NetworkPlatform, RecordedContainerAnswers)
{
    auto f = makeFixtureNetworkPlatform(fixture(QStringLiteral("recorded-container")));
    const auto c = f.platform->readConfiguration();
    ASSERT_TRUE(c->interfaces);
    EXPECT_EQ(names(*c), (QStringList{QStringLiteral("lo"), QStringLiteral("ifb0"), QStringLiteral("ifb1"), QStringLiteral("eth0")}));
    EXPECT_EQ(c->globalIPv4.value(netkeys::primaryInterface).toString(), QStringLiteral("eth0"));
    EXPECT_EQ(c->globalIPv4.value(netkeys::ipv4Router).toString(), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(record(*c, QStringLiteral("eth0"))->interfaceType, QStringLiteral("Ethernet"));
    // ifb has no friendlier type name here, so the kernel's own name for this kind of link is
    // expected as it stands.
    EXPECT_EQ(record(*c, QStringLiteral("ifb0"))->interfaceType, QStringLiteral("ifb"));
    EXPECT_TRUE(c->ioPropertiesOf(QStringLiteral("eth0")).value(netkeys::builtIn).toBool());
    EXPECT_EQ(c->ioPropertiesOf(QStringLiteral("eth0")).value(netkeys::maxPacketSize).toULongLong(), 65535u);
    // Loopback's driver sets no size bounds (0 and 0): no sizes.
    EXPECT_FALSE(c->ioPropertiesOf(QStringLiteral("lo")).contains(netkeys::maxPacketSize));
    EXPECT_FALSE(c->ioPropertiesOf(QStringLiteral("lo")).contains(netkeys::minPacketSize));
    // Four interfaces less loopback make three services.
    ASSERT_EQ(c->services->size(), 3u);
    // Follows the primary service's identifier into the addresses instead of spelling it out,
    // which also proves that the identifier leads to a real entry.
    const QVariantMap ipv4 = c->ipv4Of(c->globalIPv4.value(netkeys::primaryService).toString());
    EXPECT_EQ(ipv4.value(netkeys::ipv4Addresses).toStringList(), QStringList{QStringLiteral("192.0.2.2")});
    EXPECT_TRUE(c->wifi.empty());
}
