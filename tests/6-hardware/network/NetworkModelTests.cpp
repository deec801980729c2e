// Interfaces, services, channels, Wi-Fi interfaces and the kind wrapper: building, texts, equality, coding.
#include "mavrel/network/AnyNetworkInterface.h"
#include "mavrel/network/WirelessInterface.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace mavrel;
using tolvane::Json;
namespace pn = mavrel::platform;

namespace {

// MAVREL_FIXTURES_DIR has to be a string literal macro, because the preprocessor joins it to the
// literal next to it. The name is appended unchecked, so a misspelt fixture shows only when
// something reads the path.
QString modelFixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/network/") + name; }

// The display name is Ethernet and the protocols are IPv4 and IPv6 whatever the arguments, also
// for Wi-Fi and tunnel records. The description texts expected below rely on these constants; only
// the device name, MAC and type text vary.
pn::InterfaceRecord record(const QString& bsd, std::optional<QString> mac = std::nullopt, const QString& type = QStringLiteral("Ethernet"))
{
    pn::InterfaceRecord r;
    r.bsdName = bsd;
    r.interfaceType = type;
    r.displayName = QStringLiteral("Ethernet");
    r.hardwareAddress = std::move(mac);
    r.supportedProtocols = QStringList{QStringLiteral("IPv4"), QStringLiteral("IPv6")};
    return r;
}

// The order of the two ids matters: idB begins with 0c and idA with 5f, so a service with idB
// sorts before one with idA.
const QUuid idA = QUuid::fromString(QStringLiteral("5f1bd3a6-8c3e-4b5e-9d7e-0a1b2c3d4e5f"));
const QUuid idB = QUuid::fromString(QStringLiteral("0c9d6a2e-1111-4222-8333-944455556666"));

// The record carries only the name; addresses, masks and router reach the service through props.
// Every call builds a new object, so two calls with the same arguments give services that are
// equal by value but differ as pointers. Pass std::nullopt for a service without a name.
NetworkServicePtr service(const QUuid& id, bool primary, std::optional<QString> name = QStringLiteral("Home"), QVariantMap props = {})
{
    pn::ServiceRecord r;
    r.name = std::move(name);
    return std::make_shared<const NetworkService>(r, primary, id, props);
}

// The last map arguments are separate sources: props supplies entries such as Active, io supplies
// entries such as IOMinPacketSize and IOBuiltin. An entry put in the wrong map would simply not be
// found. The type is ethernet even for tunnel names, so a VPN flag on these objects comes from the
// device name.
std::shared_ptr<NetworkInterface> plain(const QString& bsd, std::vector<NetworkServicePtr> services = {}, QVariantMap props = {},
                                        QVariantMap io = {}, std::optional<QString> mac = std::nullopt)
{
    return std::make_shared<NetworkInterface>(record(bsd, std::move(mac)), std::move(services), bsd, NetworkInterfaceType::ethernet,
                                              false, props, io);
}

// A Wi-Fi client interface whose readings a test sets.
class FakeWiFi : public pn::WiFiInterfaceHandle {
public:
    // The readings are moved in once and do not change afterwards, so a test prepares them
    // completely before it builds the interface.
    explicit FakeWiFi(pn::WiFiReadings r = {}) : readings_(std::move(r)) {}
    // The name is en1 even when the fake is handed to an interface called wlan0. The coding test
    // uses that difference to tell this fake from the client that decoding attaches.
    QString interfaceName() const override { return QStringLiteral("en1"); }
    // The reference points into this object and is valid only while the fake lives; the interfaces
    // below share its ownership through a shared_ptr.
    const pn::WiFiReadings& readings() const override { return readings_; }
    std::optional<pn::WiFiSignal> signal() override { return std::nullopt; }

private:
    pn::WiFiReadings readings_;
};

// The interface has no services and is named en1 in the record, in the constructor and in the fake
// client. Tests that decode a wireless interface build theirs by hand instead, since the fixture
// they use has no client for en1.
std::shared_ptr<WirelessInterface> wireless(pn::WiFiReadings readings, QVariantMap props = {}, QVariantMap io = {})
{
    return std::make_shared<WirelessInterface>(record(QStringLiteral("en1"), std::nullopt, QStringLiteral("IEEE80211")),
                                               std::make_shared<FakeWiFi>(std::move(readings)), std::vector<NetworkServicePtr>{},
                                               QStringLiteral("en1"), NetworkInterfaceType::wifi, false, props, io);
}

} // namespace

// ---- NetworkInterface ----

TEST(NetworkInterface, VpnFlagFromTheName)
{
    // The name counts as a VPN when it begins with utun in lower case, with or without a number
    // after it: utun4 and utun pass, Utun0 does not. An ipsec0 device is not flagged by its name.
    const struct {
        const char* name;
        bool vpn;
    } cases[] = {{"utun4", true}, {"utun", true}, {"Utun0", false}, {"ipsec0", false}, {"en0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain(QString::fromLatin1(c.name))->isVPN(), c.vpn);
    }
    // A Linux tunnel device is a VPN by its type, whatever its name.
    auto r = record(QStringLiteral("wg0"), std::nullopt, QStringLiteral("WireGuard"));
    EXPECT_TRUE(NetworkInterface(r, {}, QStringLiteral("wg0"), NetworkInterfaceType::other, false, {}, {}).isVPN());
}

// Checks which source each getter reads and which value types it accepts. An entry of an
// unsuitable type is treated like a missing one, and a missing number stays an empty optional
// instead of turning into 0.
TEST(NetworkInterface, FieldsFromTheirSources)
{
    // Active is given as the integer 1 and not as a bool, and IOBuiltin as a text, to pin down
    // that numbers are accepted as flags and texts are not.
    const auto i = plain(QStringLiteral("en0"), {}, {{QStringLiteral("Active"), 1}},
                         {{QStringLiteral("IOMinPacketSize"), 64}, {QStringLiteral("IOBuiltin"), QStringLiteral("yes")}},
                         QStringLiteral("a4:83:e7:0b:1c:2d"));
    // The MAC address is normalised to upper case. A BSSID reported by the Wi-Fi client is not; it
    // keeps the case it came in.
    EXPECT_EQ(i->macAddress(), QStringLiteral("A4:83:E7:0B:1C:2D"));
    EXPECT_TRUE(i->active());               // a number counts
    EXPECT_EQ(i->minPacketSize(), 64u);
    // The io map has no IOMaxPacketSize, so there is no value at all, and the description ends
    // with the bare label.
    EXPECT_FALSE(i->maxPacketSize());
    EXPECT_FALSE(i->builtIn());             // a string is not a number
    EXPECT_EQ(i->kind(), NetworkInterfaceKind::standard);
    // A standard interface answers with its display name here, while a live wireless one has no
    // hardware display name.
    EXPECT_EQ(i->hardwareDisplayName(), i->displayName());
    EXPECT_EQ(i->description(), QStringLiteral("Display name: Ethernet\nMAC adress: A4:83:E7:0B:1C:2D\nType: ethernet\n"
                                               "Supported Protocols: IPv4, IPv6\nVPN: false\nBuilt-In: false\nActive: true\n"
                                               "Min packet size: 64\nMax packet size: "));

    // The props map is filled but has no Active entry, so this covers a missing key and not just
    // an empty map.
    const auto tunnel = plain(QStringLiteral("utun0"), {}, {{QStringLiteral("Other"), true}});
    EXPECT_FALSE(tunnel->active()); // no link entity
    // The line breaks on both sides of the label prove that nothing is printed after it; without
    // the second one a printed address would match as well.
    EXPECT_TRUE(tunnel->description().contains(QStringLiteral("\nMAC adress: \n")));
    EXPECT_TRUE(tunnel->description().endsWith(QStringLiteral("Min packet size: \nMax packet size: ")));
}

TEST(NetworkInterface, TypesFromInterfaceTypeTexts)
{
    const struct {
        const char* text;
        NetworkInterfaceType type;
        const char* symbol;
        const char* name;
    } cases[] = {
        {"Ethernet", NetworkInterfaceType::ethernet, "rectangle.connected.to.line.below", "Ethernet"},
        {"IEEE80211", NetworkInterfaceType::wifi, "wifi", "Wi-Fi"},
        {"Bluetooth", NetworkInterfaceType::bluetooth, "antenna.radiowaves.left.and.right", "Bluetooth"},
        {"Bond", NetworkInterfaceType::other, "network", "Other"},
        {"Bridge", NetworkInterfaceType::other, "network", "Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = networkInterfaceType::fromInterfaceType(QString::fromLatin1(c.text));
        EXPECT_EQ(t, c.type);
        EXPECT_EQ(networkInterfaceType::symbol(t), QString::fromLatin1(c.symbol));
        EXPECT_EQ(networkInterfaceType::localizedName(t), QString::fromLatin1(c.name));
        EXPECT_EQ(networkInterfaceType::fromRawValue(networkInterfaceType::rawValue(t)), t);
    }
    // Raw values are matched with their case: a capital letter gives an empty optional, not the
    // nearest type or kind. The kind is coded as wireless in lower case.
    EXPECT_FALSE(networkInterfaceType::fromRawValue(QStringLiteral("Wifi")));
    EXPECT_FALSE(networkInterfaceKind::fromRawValue(QStringLiteral("Wireless")));
}

TEST(NetworkInterface, ActiveServiceOrderAndEquality)
{
    const auto a = service(idA, true, QStringLiteral("first"));
    const auto b = service(idB, true, QStringLiteral("second"));
    // The list begins with a service that is not primary, followed by two that are. The first
    // primary one in list order wins, so a is returned and b is not. The comparison is between
    // pointers, so it must be the very object that was passed in.
    EXPECT_EQ(plain(QStringLiteral("en0"), {service(idB, false), a, b})->activeService(), a);
    // With no primary service the result is a null pointer; the first service of the list is not
    // used as a substitute.
    EXPECT_EQ(plain(QStringLiteral("en0"), {service(idB, false)})->activeService(), nullptr);

    std::vector<std::shared_ptr<NetworkInterface>> list{plain(QStringLiteral("en2")), plain(QStringLiteral("en0")), plain(QStringLiteral("en10"))};
    // The lambda dereferences because comparing the shared pointers themselves would sort by
    // memory address. The names compare as texts, character by character, so en10 comes before
    // en2: at the third character 1 is less than 2.
    std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return *x < *y; });
    EXPECT_EQ(list[0]->bsdName(), QStringLiteral("en0"));
    EXPECT_EQ(list[1]->bsdName(), QStringLiteral("en10"));
    EXPECT_EQ(list[2]->bsdName(), QStringLiteral("en2"));

    // The right side holds a newly built service with the same id, flag and name. The interfaces
    // are equal only if equality follows the pointers and compares the services by value.
    EXPECT_TRUE(*plain(QStringLiteral("en0"), {a}) == *plain(QStringLiteral("en0"), {service(idA, true, QStringLiteral("first"))}));
    // Only the name of the service differs, the id being the same, and that is enough to make the
    // two interfaces unequal.
    EXPECT_FALSE(*plain(QStringLiteral("en0"), {a}) == *plain(QStringLiteral("en0"), {service(idA, true, QStringLiteral("renamed"))}));
    // Wi-Fi interfaces compare by the base fields only.
    pn::WiFiReadings r1, r2;
    r1.ssid = QStringLiteral("one");
    r2.ssid = QStringLiteral("two");
    EXPECT_TRUE(*wireless(r1) == *wireless(r2));
}

TEST(NetworkInterface, CodingWithoutOptionalFields)
{
    // The record is filled by position, so the order of its members matters here. Display name and
    // MAC are both absent and the protocol list is empty, which leaves as little to encode as
    // possible.
    const auto i = std::make_shared<NetworkInterface>(pn::InterfaceRecord{QStringLiteral("utun3"), QStringLiteral("VPN"), std::nullopt, std::nullopt, {}},
                                                      std::vector<NetworkServicePtr>{}, QStringLiteral("utun3"), NetworkInterfaceType::other,
                                                      true, QVariantMap{}, QVariantMap{});
    Json j;
    i->encode(j);
    // The keys are collected and sorted so that the comparison does not depend on the order in
    // which the JSON object yields them.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    // Absent optional values leave no key behind, not even one holding null, whereas empty lists
    // are still written: services and supportedProtocols appear although both are empty here.
    EXPECT_EQ(keys, (std::vector<std::string>{"active", "bsdName", "builtIn", "isPrimary", "isVPN", "services", "supportedProtocols", "type"}));
    const auto back = NetworkInterface::decode(j);
    EXPECT_TRUE(*back == *i);
    // The missing key comes back as an empty optional and not as an empty text, so encoding the
    // decoded object again would leave the key out as before.
    EXPECT_FALSE(back->displayName());

    Json withServices;
    plain(QStringLiteral("en0"), {service(idA, true)}, {}, {{QStringLiteral("IOMaxPacketSize"), 1518}}, QStringLiteral("aa:bb:cc:dd:ee:ff"))->encode(withServices);
    // Each decoding builds its own service objects, so this holds only when the services are
    // compared by value.
    EXPECT_TRUE(*NetworkInterface::decode(withServices) == *NetworkInterface::decode(withServices));
    EXPECT_EQ(withServices["maxPacketSize"], 1518);

    // Each broken variant starts from a copy of the valid document and changes one thing, so the
    // exception can only come from that change.
    Json badType = j;
    // An unknown type in stored data is an error. That is stricter than fromInterfaceType, which
    // turns texts such as Bond into other.
    badType["type"] = "modem";
    EXPECT_THROW(NetworkInterface::decode(badType), tolvane::CodingError);
    Json missing = j;
    // The flag is required in stored data even though the name utun3 alone would suffice to derive
    // it; decoding does not fill it in.
    missing.erase("isVPN");
    EXPECT_THROW(NetworkInterface::decode(missing), tolvane::CodingError);
}

// ---- NetworkService ----

TEST(NetworkService, FieldsAndDescription)
{
    // Two addresses but one mask: the lists need not have the same length. The getter returns both
    // addresses, while the description prints only the first.
    const QVariantMap props{{QStringLiteral("Addresses"), QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21")}},
                            {QStringLiteral("SubnetMasks"), QStringList{QStringLiteral("255.255.255.0")}},
                            {QStringLiteral("Router"), QStringLiteral("192.168.1.1")}};
    const auto s = service(idA, true, QStringLiteral("Home"), props);
    EXPECT_EQ(s->addresses().size(), 2);
    // The id is printed in upper case without braces, which differs from the lower-case, braced
    // text that QUuid::toString gives by default.
    EXPECT_EQ(s->description(), QStringLiteral("Name: Home\nID: 5F1BD3A6-8C3E-4B5E-9D7E-0A1B2C3D4E5F\nIs primary: true\n"
                                               "Address: 192.168.1.20\nRouter: 192.168.1.1\nSubnet Mask: 255.255.255.0"));
    // Without a name or any properties the description keeps all its labels and leaves the values
    // blank, so the number of lines stays the same.
    const auto bare = service(idB, false, std::nullopt);
    EXPECT_EQ(bare->description(), QStringLiteral("Name: \nID: 0C9D6A2E-1111-4222-8333-944455556666\nIs primary: false\nAddress: \nRouter: \nSubnet Mask: "));
    // A single text where a list belongs is no list.
    const auto single = service(idA, false, QStringLiteral("x"), {{QStringLiteral("Addresses"), QStringLiteral("10.0.0.1")},
                                                                  {QStringLiteral("Router"), 5}});
    EXPECT_TRUE(single->addresses().isEmpty());
    // QVariant could turn the number 5 into a text, and a single text into a list of one. Neither
    // conversion is used: the entry must already have the expected type, or it is ignored.
    EXPECT_FALSE(single->router());
}

TEST(NetworkService, EqualityOrderingAndCoding)
{
    EXPECT_TRUE(*service(idA, true) == *service(idA, true));
    const auto a = service(idA, true, QStringLiteral("one"));
    const auto b = service(idA, true, QStringLiteral("two"));
    // The names differ, so the services are unequal, yet neither sorts before the other because
    // ordering looks at the id alone. A std::set using this order would therefore keep only one of
    // them; do not read equivalence in the order as equality.
    EXPECT_FALSE(*a == *b);
    EXPECT_FALSE(*a < *b);
    EXPECT_FALSE(*b < *a);
    EXPECT_TRUE(*service(idB, false) < *service(idA, false)); // 0c... before 5f...

    Json j;
    service(idA, false, std::nullopt)->encode(j);
    // A service without a name still has four members; name, router and public address are left
    // out when they have no value.
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(j["id"], "5F1BD3A6-8C3E-4B5E-9D7E-0A1B2C3D4E5F");
    EXPECT_TRUE(*NetworkService::decode(j) == *service(idA, false, std::nullopt));

    Json withPublic = j;
    withPublic["publicIP"] = "203.0.113.9";
    // The public address is read back from stored data but ignored by equality, so finding it out
    // later does not make a service count as changed.
    const auto decoded = NetworkService::decode(withPublic);
    EXPECT_EQ(decoded->publicIP(), QStringLiteral("203.0.113.9"));
    EXPECT_TRUE(*decoded == *service(idA, false, std::nullopt)); // publicIP takes no part

    Json noAddresses = j;
    // The encoder writes the address list even when it is empty, so its absence means a damaged
    // document and is refused, not read as an empty list.
    noAddresses.erase("addresses");
    EXPECT_THROW(NetworkService::decode(noAddresses), tolvane::CodingError);
    Json badId = j;
    // QUuid::fromString answers malformed text with a null id and raises no error. The decoder has
    // to notice that and throw, or several damaged services would end up sharing the null id.
    badId["id"] = "5F1BD3A6";
    EXPECT_THROW(NetworkService::decode(badId), tolvane::CodingError);
    Json lower = j;
    // Encoding writes upper case, but reading accepts either case because the ids are compared as
    // QUuid values and not as texts.
    lower["id"] = "5f1bd3a6-8c3e-4b5e-9d7e-0a1b2c3d4e5f";
    EXPECT_EQ(NetworkService::decode(lower)->id(), idA);
}

// ---- WiFiChannel ----

TEST(WiFiChannel, DescriptionsOfBandAndWidth)
{
    // The text is built from what is known. Number 36 with width 3 and band 2 gives both parts;
    // number 149 with the unknown width 7 keeps the band and drops the width; numbers 7 and 3,
    // where both codes are unknown, leave the number without brackets. The cases include a
    // negative and a large code, since readings arrive as plain integers.
    const struct {
        int64_t number, width, band;
        const char* text;
    } cases[] = {
        {36, 3, 2, "36 (5 GHz, 80 MHz)"}, {6, 1, 1, "6 (2.4 GHz, 20 MHz)"}, {11, 1, 1, "11 (2.4 GHz, 20 MHz)"},
        {7, 0, 0, "7"},                   {37, 2, 3, "37 (6 GHz, 40 MHz)"}, {37, 4, 3, "37 (6 GHz, 160 MHz)"},
        {149, 7, 2, "149 (5 GHz)"},       {1, 5, 3, "1 (6 GHz, 320 MHz)"}, {3, -1, 99, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WiFiChannel(c.number, CWChannelWidth(c.width), CWChannelBand(c.band)).description, QString::fromLatin1(c.text));
    }
    // No reading gives no channel, so callers can tell an unknown channel from one numbered 0.
    EXPECT_FALSE(WiFiChannel::fromChannel(std::nullopt));
    EXPECT_EQ(WiFiChannel::fromChannel(pn::WiFiChannelReading{11, 1, 1})->description, QStringLiteral("11 (2.4 GHz, 20 MHz)"));
}

TEST(WiFiChannel, EqualityHashAndCoding)
{
    const WiFiChannel a(36, CWChannelWidth(3), CWChannelBand(2)), b(36, CWChannelWidth(3), CWChannelBand(2));
    EXPECT_EQ(a, b);
    // Equal channels must hash alike, or a hashed set would hold the same channel twice.
    EXPECT_EQ(a.hash(), b.hash());
    Json j = a;
    EXPECT_EQ(j, Json({{"number", 36}, {"width", 3}, {"band", 2}, {"description", "36 (5 GHz, 80 MHz)"}}));
    EXPECT_EQ(j.get<WiFiChannel>(), a);
    j["description"] = "thirty-six";
    const auto stored = j.get<WiFiChannel>();
    EXPECT_EQ(stored.description, QStringLiteral("thirty-six")); // kept as stored
    // Number, width and band are still the same; only the stored description differs. The
    // description therefore takes part in equality.
    EXPECT_NE(stored, a);
    // The altered description was accepted just before, so the missing band is the only reason
    // left for the exception.
    j.erase("band");
    EXPECT_THROW(j.get<WiFiChannel>(), tolvane::CodingError);
}

// ---- WirelessInterface ----

TEST(WirelessInterface, BssidFallbackFromTheStoreEntity)
{
    // Two hexadecimal digits make one byte, so the twelve digits give the six bytes of a hardware
    // address. The text form expected for them puts a colon between upper-case pairs.
    const QByteArray six = QByteArray::fromHex("001a2b3c4d5e");
    // The order of choice is: the client's value if it has one, even an empty one; otherwise the
    // data entry of the store; otherwise nothing. Empty text and no value are separate outcomes:
    // empty data yields an empty text, and only the last row yields no value.
    const struct {
        const char* name;
        std::optional<QString> client;
        QVariant entry;
        std::optional<QString> bssid;
    } cases[] = {
        {"no client BSSID, data entry", std::nullopt, six, QStringLiteral("00:1A:2B:3C:4D:5E")},
        {"empty client BSSID, no entry", QString(""), QVariant(), QString("")},
        {"empty client BSSID, text entry", QString(""), QStringLiteral("001a2b3c4d5e"), QString("")},
        {"no client BSSID, empty data", std::nullopt, QByteArray(), QString("")},
        {"client BSSID wins", QStringLiteral("aa:bb:cc:dd:ee:ff"), six, QStringLiteral("aa:bb:cc:dd:ee:ff")},
        {"nothing at all", std::nullopt, QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pn::WiFiReadings r;
        r.bssid = c.client;
        QVariantMap props;
        // An invalid QVariant stands for a missing key, so nothing is inserted. An empty
        // QByteArray is a valid QVariant and does get inserted, which keeps the empty data row
        // distinct from the row with nothing.
        if (c.entry.isValid())
            props.insert(QStringLiteral("BSSID"), c.entry);
        const auto w = wireless(r, props);
        EXPECT_EQ(w->bssid(), c.bssid);
        if (c.bssid && c.bssid->isEmpty()) {
            EXPECT_TRUE(w->description().contains(QStringLiteral("\nBSSID: \n")));
        }
    }
}

TEST(WirelessInterface, HardwareVersionLines)
{
    using H = WirelessInterface::HardwareInfo;
    // Each line is a key, a colon, a blank and a hexadecimal number. From the first line the value
    // 0x14E4 is kept as 14e4: prefix removed, digits in lower case. A line that does not fit
    // leaves its field unset and does not disturb the others.
    const H info = H::parse(QStringLiteral("vendorid: 0x14E4\nchipnum: 0x43a0\ncorerev: 0x4\n  boardid: 0x06ed  \nradiorev: 0x1a: 0x2b\n"
                                           "driverrev: 0x7.35\nVendorID: 0x9999\ndeviceid:0x1234\nboardrev: 0x11\nboardrev: 0x22"));
    // The later line spelt VendorID does not replace this value, because keys are matched with
    // their case.
    EXPECT_EQ(info.vendorId, QStringLiteral("14e4"));
    EXPECT_EQ(info.chipNum, QStringLiteral("43a0"));
    EXPECT_FALSE(info.coreRevision);                  // odd number of digits
    EXPECT_EQ(info.boardId, QStringLiteral("06ed"));  // blanks around
    // Two numbers follow this key, 0x1a and 0x2b. The first is taken and the rest of the line
    // ignored.
    EXPECT_EQ(info.radioRevision, QStringLiteral("1a"));
    EXPECT_FALSE(info.driverRevision);                // not hexadecimal
    EXPECT_FALSE(info.deviceId);                      // no blank before 0x
    EXPECT_EQ(info.boardRevision, QStringLiteral("22")); // the later line wins
    // The same key with an even number of digits is accepted and keeps its leading zero, since the
    // value is held as text and not as a number.
    EXPECT_EQ(H::parse(QStringLiteral("corerev: 0x04")).coreRevision, QStringLiteral("04"));
    EXPECT_FALSE(H::parse(QStringLiteral("VendorID: 0x14e4")).vendorId);

    // The entry is a number where a text is expected. It is treated as if there were no hardware
    // text, so all fields stay unset and print as nil.
    const auto w = wireless({}, {}, {{QStringLiteral("IO80211HardwareVersion"), 42}});
    EXPECT_FALSE(w->info().vendorId);
    EXPECT_TRUE(w->description().endsWith(
        QStringLiteral("Info: HardwareInfo(vendorId: nil, deviceId: nil, vendor: nil, boardVendor: nil, hardwareName: nil, "
                       "modelDisplayName: nil, radioRevision: nil, chipNum: nil, coreRevision: nil, boardId: nil, boardVendorId: nil, "
                       "boardRevision: nil, driverRevision: nil, uCodeRevision: nil, driverVersion: nil, bus: nil, countryCode: nil, "
                       "regulatorLocale: nil)")));
    // A field that has a value prints wrapped in Optional with quotes, in contrast to the bare nil
    // of an unset one.
    EXPECT_TRUE(wireless({}, {}, {{QStringLiteral("IO80211HardwareVersion"), QStringLiteral("chipnum: 0x43a0")}})->description().contains(
        QStringLiteral("chipNum: Optional(\"43a0\")")));
}

TEST(WirelessInterface, DescriptionAndLiveFields)
{
    pn::WiFiReadings r;
    r.ssid = QStringLiteral("Home");
    r.bssid = QStringLiteral("00:1a:2b:3c:4d:5e");
    r.channel = pn::WiFiChannelReading{6, 1, 1};
    r.powerOn = true;
    r.phyMode = 4;
    // The timestamp is 20438 whole days and 26800 seconds after the epoch; 26800 seconds are 7
    // hours, 26 minutes and 40 seconds, the time in the expected text. It is given in UTC so that
    // the result does not depend on the machine's time zone.
    const QVariantMap props{{QStringLiteral("RememberJoinedNetworks"), true},
                            {QStringLiteral("AutoJoinTimestamp"), QDateTime::fromSecsSinceEpoch(1765870000, Qt::UTC)}};
    const auto w = wireless(r, props, {{QStringLiteral("IO80211Band"), QStringLiteral("2.4 GHz")}, {QStringLiteral("IOPMResetPowerStateOnWake"), 1}});
    const QString d = w->description();
    // The needle spans several lines on purpose: it fixes their order as well as their contents.
    // The BSSID stays in lower case, as the client gave it.
    EXPECT_TRUE(d.contains(QStringLiteral("\nSSID: Home\nBSSID: 00:1a:2b:3c:4d:5e\nChannel: 6 (2.4 GHz, 20 MHz)\nBand: 2.4 GHz\nPowered: true\n"
                                          "Remember joined networks: true\nReset power state on wake: false\n"
                                          "Auto Join Timestamp: 2025-12-16 07:26:40 +0000\nInfo: ")));
    EXPECT_EQ(w->kind(), NetworkInterfaceKind::wireless);
    EXPECT_FALSE(w->hardwareDisplayName()); // live objects never have a model name
    EXPECT_EQ(localizedName(w->mode()), QStringLiteral("802.11n"));

    const auto empty = wireless({});
    // The wireless lines show a dash for a missing channel, band or timestamp, while a missing
    // SSID, BSSID or base field leaves the label blank.
    EXPECT_TRUE(empty->description().contains(QStringLiteral("\nChannel: -\nBand: -\n")));
    EXPECT_TRUE(empty->description().contains(QStringLiteral("\nAuto Join Timestamp: -\n")));
}

TEST(WirelessInterface, PhyModeNames)
{
    // Code 4, for example, is 802.11n. Codes 0, 8 and -1 lie outside the named modes 1 to 7 and
    // give no name at all, so a newer mode shows as unknown and not under a wrong name.
    const struct {
        int64_t mode;
        std::optional<QString> name;
    } cases[] = {{0, std::nullopt}, {1, QStringLiteral("802.11a")}, {2, QStringLiteral("802.11b")}, {3, QStringLiteral("802.11g")},
                 {4, QStringLiteral("802.11n")}, {5, QStringLiteral("802.11ac")}, {6, QStringLiteral("802.11ax")},
                 {7, QStringLiteral("802.11be")}, {8, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(localizedName(CWPHYMode(c.mode)), c.name);
    }
}

TEST(WirelessInterface, CodingAndReattachingTheClient)
{
    // Decoding looks up a client by interface name on the current platform, so the fixture must be
    // installed before the first decode. It is declared before the scope and is therefore
    // destroyed after it.
    auto fixturePlatform = pn::makeFixtureNetworkPlatform(modelFixture(QStringLiteral("wifi-2g")));
    pn::ScopedNetworkPlatform scope(fixturePlatform.platform);

    pn::WiFiReadings r;
    r.phyMode = 4;
    r.security = 0;
    r.ssid = QStringLiteral("Home");
    r.supportedChannels = std::vector<pn::WiFiChannelReading>{{1, 1, 1}, {1, 1, 1}, {36, 1, 2}};
    // The record says wlan0, the name the fixture has a client for, while the fake still calls
    // itself en1.
    auto w = std::make_shared<WirelessInterface>(record(QStringLiteral("wlan0"), std::nullopt, QStringLiteral("IEEE80211")),
                                                 std::make_shared<FakeWiFi>(r), std::vector<NetworkServicePtr>{}, QStringLiteral("wlan0"),
                                                 NetworkInterfaceType::wifi, true, QVariantMap{}, QVariantMap{});
    ASSERT_EQ(w->supportedChannels()->size(), 2u); // a set: the repeated channel counts once
    Json j;
    w->encode(j);
    EXPECT_EQ(j["mode"], 4);
    // Security mode 0 is a real value and is written; only an absent one may be left out. A test
    // for truth instead of presence would lose it.
    EXPECT_EQ(j["securityMode"], 0);
    // The base class fields are nested under super, which keeps them apart from the wireless ones.
    // Decoding takes the interface name from there to find the client.
    EXPECT_EQ(j["super"]["bsdName"], "wlan0");
    EXPECT_TRUE(j["info"].is_object() && j["info"].empty());
    const auto back = WirelessInterface::decode(j);
    EXPECT_TRUE(*back == *w);
    EXPECT_EQ(back->ssid(), QStringLiteral("Home"));
    ASSERT_TRUE(back->wifiInterface());
    // The fake answered en1, so the name wlan0 proves that the client was looked up on the
    // platform. The handle itself is not part of the coded data.
    EXPECT_EQ(back->wifiInterface()->interfaceName(), QStringLiteral("wlan0"));

    // Without a channel collection: an empty set, coded as an empty array; a missing key stays missing.
    Json none;
    wireless({})->encode(none);
    EXPECT_EQ(none["supportedChannels"], Json::array());
    Json noKey = j;
    noKey.erase("supportedChannels");
    // A model name can only enter through stored data; the decoded object then offers it as its
    // hardware display name.
    noKey["info"]["modelDisplayName"] = "AirPort Extreme";
    const auto decoded = WirelessInterface::decode(noKey);
    EXPECT_FALSE(decoded->supportedChannels());
    EXPECT_EQ(decoded->hardwareDisplayName(), QStringLiteral("AirPort Extreme"));
    Json again;
    decoded->encode(again);
    EXPECT_FALSE(again.contains("supportedChannels"));

    Json missingClient = j;
    // The fixture has no client named en1, so the lookup fails although the rest of the document
    // is valid.
    missingClient["super"]["bsdName"] = "en1";
    try {
        WirelessInterface::decode(missingClient);
        // Without this line a decode that returned normally would pass the test unnoticed. The try
        // block is used instead of EXPECT_THROW because the message is checked as well, and it has
        // to name the interface.
        FAIL() << "decoding must fail without a client interface";
    } catch (const tolvane::CodingError& e) {
        EXPECT_STREQ(e.what(), "Unable to find Wi-Fi client for en1.");
    }
    Json noSuper = j;
    noSuper.erase("super");
    EXPECT_THROW(WirelessInterface::decode(noSuper), tolvane::CodingError);
}

// ---- AnyNetworkInterface ----

TEST(AnyNetworkInterface, KindSelectsTheClass)
{
    auto fixturePlatform = pn::makeFixtureNetworkPlatform(modelFixture(QStringLiteral("wifi-2g")));
    pn::ScopedNetworkPlatform scope(fixturePlatform.platform);

    const auto standard = plain(QStringLiteral("en0"), {service(idA, true)});
    // The wrapper stores the kind beside the object's own coding, and the kind alone decides which
    // class decodes the rest.
    Json j = AnyNetworkInterface(standard);
    EXPECT_EQ(j["kind"], "standard");
    const auto back = j.get<AnyNetworkInterface>();
    EXPECT_EQ(back.interface->kind(), NetworkInterfaceKind::standard);
    EXPECT_TRUE(*back.interface == *standard);

    // The name has to be wlan0 for the decode below to find a client in the fixture; the wireless
    // helper, which uses en1, would make it throw.
    auto w = std::make_shared<WirelessInterface>(record(QStringLiteral("wlan0"), std::nullopt, QStringLiteral("IEEE80211")),
                                                 std::make_shared<FakeWiFi>(), std::vector<NetworkServicePtr>{}, QStringLiteral("wlan0"),
                                                 NetworkInterfaceType::wifi, false, QVariantMap{}, QVariantMap{});
    Json wj = AnyNetworkInterface(w);
    EXPECT_EQ(wj["kind"], "wireless");
    // The nested super object shows that the derived class did the encoding. Base class encoding
    // called on a wireless object would lose the wireless fields.
    EXPECT_TRUE(wj["interface"].contains("super"));
    // The cast checks the real class of the decoded object, since the kind getter alone could be
    // right on the wrong class. The temporary wrapper lives until the end of the statement, so the
    // raw pointer is still valid when it is compared.
    EXPECT_NE(dynamic_cast<WirelessInterface*>(wj.get<AnyNetworkInterface>().interface.get()), nullptr);

    // The body is still a valid standard interface. An unknown kind must throw and not fall back
    // to the standard class; bluetooth is a type of interface, not a kind.
    j["kind"] = "bluetooth";
    EXPECT_THROW(j.get<AnyNetworkInterface>(), tolvane::CodingError);
    j.erase("kind");
    EXPECT_THROW(j.get<AnyNetworkInterface>(), tolvane::CodingError);
}
