// Reads one consistent snapshot of the network configuration from netlink, sysfs/procfs and NetworkManager.
#include "mavrel/platform/network/NetworkPlatform.h"

#include "mavrel/platform/SysFs.h"

#include "WiFiState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <linux/nl80211.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

using tolvane::Json;

namespace mavrel::platform {

namespace {

using namespace wifistate;

// Kernel values for link flags, hardware types, the main routing table and the unicast route type,
// as they appear in the netlink fields they are compared with.
constexpr uint32_t iffLowerUp = 0x10000;
constexpr uint16_t arphrdEther = 1;
constexpr uint16_t arphrdPpp = 512;
constexpr uint16_t arphrdLoopback = 772;
constexpr uint16_t arphrdNone = 0xFFFE;
constexpr uint32_t mainTable = 254;
constexpr uint8_t unicastRoute = 1;

// Namespace of the identifiers of the services made for interfaces when no connection manager runs.
const QUuid serviceNamespace(QStringLiteral("{6f1c2b9e-4a7d-4e3b-9c55-2d8a1f0e7b43}"));

std::optional<netlink::RouteMessages> dumpRoute(NetlinkTransport& transport, RouteDump what)
{
    // A dump that the kernel marks as interrupted (the table changed under it) is asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto buffers = transport.routeDump(what);
        if (!buffers)
            return std::nullopt;
        // Each attempt starts with a fresh result, so records from an interrupted dump do not mix
        // with those of the next one.
        netlink::RouteMessages m;
        for (const auto& b : *buffers)
            netlink::parseRouteMessages(b, m);
        // A kernel error ends the read at once. Only an interrupted dump is repeated, and after
        // three of those the caller gets nullopt, the same as for a transport failure.
        if (m.error)
            return std::nullopt;
        if (!m.interrupted)
            return m;
    }
    return std::nullopt;
}

struct Classification {
    QString type;
    QString display;
};

// The first match wins, so the order is part of the result. Radios and Bluetooth links can also
// report the Ethernet hardware type and have to be caught before the Ethernet test. A link without
// a kind is treated as one with an empty kind.
Classification classify(const LinkFacts& f)
{
    const QString kind = f.link.kind.value_or(QString());
    const QString& name = f.link.name;
    if (f.wireless)
        return {netkeys::typeIEEE80211, QStringLiteral("Wi-Fi")};
    if (f.devType == QLatin1String("bluetooth") || name.startsWith(QLatin1String("bnep")))
        return {netkeys::typeBluetooth, QStringLiteral("Bluetooth PAN")};
    if (f.link.arpType == arphrdLoopback)
        return {QStringLiteral("Loopback"), QStringLiteral("Loopback")};
    if (kind == QLatin1String("bridge"))
        return {QStringLiteral("Bridge"), QStringLiteral("Bridge")};
    if (kind == QLatin1String("bond") || kind == QLatin1String("team"))
        return {QStringLiteral("Bond"), QStringLiteral("Bond")};
    if (kind == QLatin1String("wireguard"))
        return {QStringLiteral("WireGuard"), QStringLiteral("WireGuard")};
    // The kernel uses the kind "tun" for both modes; only the hardware type tells them apart, as a
    // device carrying bare IP packets has no link-layer header and reports the "none" type.
    if (kind == QLatin1String("tun"))
        return f.link.arpType == arphrdNone ? Classification{QStringLiteral("VPN"), QStringLiteral("VPN")}
                                            : Classification{QStringLiteral("TAP"), QStringLiteral("TAP")};
    if (kind == QLatin1String("vlan"))
        return {QStringLiteral("VLAN"), QStringLiteral("VLAN")};
    static const QStringList tunnels = {QStringLiteral("ipip"), QStringLiteral("gre"), QStringLiteral("gretap"), QStringLiteral("sit"),
                                        QStringLiteral("vti"), QStringLiteral("vti6"), QStringLiteral("ip6tnl"), QStringLiteral("ip6gre"),
                                        QStringLiteral("xfrm")};
    if (tunnels.contains(kind))
        return {QStringLiteral("Tunnel"), QStringLiteral("Tunnel")};
    if (f.link.arpType == arphrdPpp)
        return {QStringLiteral("PPP"), QStringLiteral("PPP")};
    // The empty string stands for links without a kind, such as physical cards. The virtual kinds
    // listed beside it count as Ethernet too.
    static const QStringList ethernetKinds = {QString(), QStringLiteral("veth"), QStringLiteral("macvlan"), QStringLiteral("ipvlan"),
                                              QStringLiteral("macvtap")};
    if (f.link.arpType == arphrdEther && ethernetKinds.contains(kind)) {
        // Mobile modems can present themselves as Ethernet; only their DEVTYPE gives them away.
        if (f.devType == QLatin1String("wwan"))
            return {QStringLiteral("WWAN"), QStringLiteral("Mobile Broadband")};
        return {netkeys::typeEthernet, QStringLiteral("Ethernet")};
    }
    // Anything unknown keeps its kernel kind as type and its own name as display text: a link
    // "dummy0" of kind "dummy" gives "dummy" and "dummy0".
    return {kind.isEmpty() ? QStringLiteral("Other") : kind, name};
}

bool isLoopback(const LinkFacts& f) { return f.link.arpType == arphrdLoopback; }

struct RadioRead {
    netlink::Nl80211Interface nl;
    WiFiRead wifi;
};

// What one pass of readLinks found. Addresses and routes refer to links by index, radios by name,
// and by the time this is returned each of them belongs to a link in `links`.
struct LinkRead {
    std::vector<LinkFacts> links;
    std::vector<netlink::Address> addresses;
    std::vector<netlink::Route> routes;
    std::map<QString, RadioRead> radios; // Wi-Fi readings of the radios asked for, by interface name
};

// Links (with their sysfs facts and, for the radios `wantRadio` picks, their Wi-Fi readings), addresses and
// IPv4 routes. An interface present in the first link dump but gone (or renumbered) by the time its folder
// and radio are read and the second dump is taken is left out with all that was read of it.
std::optional<LinkRead> readLinks(NetlinkTransport& transport, const SystemRoot& root, bool withAddresses, std::optional<uint16_t> family,
                                  const std::map<int, netlink::Nl80211Interface>& nlWifi, const std::function<bool(const LinkFacts&)>& wantRadio)
{
    std::set<int> wirelessIndexes;
    for (const auto& [index, iface] : nlWifi)
        wirelessIndexes.insert(index);
    auto first = dumpRoute(transport, RouteDump::links);
    if (!first)
        return std::nullopt;
    LinkRead out;
    // Read between the two link dumps, so the second dump can confirm that the interfaces they
    // refer to still exist. If either dump fails, the whole read fails rather than report links
    // without addresses.
    if (withAddresses) {
        auto addresses = dumpRoute(transport, RouteDump::addresses);
        auto routes = dumpRoute(transport, RouteDump::routes);
        if (!addresses || !routes)
            return std::nullopt;
        out.addresses = std::move(addresses->addresses);
        out.routes = std::move(routes->routes);
    }
    for (auto& link : first->links) {
        LinkFacts f;
        f.sysPath = QStringLiteral("/sys/class/net/") + link.name;
        // The name becomes part of a path, and these names would lead out of the interface's own
        // folder.
        if (link.name.contains(QLatin1Char('/')) || link.name == QLatin1String("..") || link.name == QLatin1String("."))
            continue;
        // The name may have passed to another interface since the dump. A different index in sysfs
        // shows that, and the link is left out so that facts of two devices are not mixed.
        const auto sysIndex = sysfs::readInt(root, f.sysPath + QStringLiteral("/ifindex"));
        if (!sysIndex || *sysIndex != link.index)
            continue;
        const auto uevent = sysfs::readKeyValues(root, f.sysPath + QStringLiteral("/uevent"), QLatin1Char('='));
        if (const auto it = uevent.find(QStringLiteral("DEVTYPE")); it != uevent.end())
            f.devType = it->second;
        // One sign out of four is enough. A radio is therefore still recognised when the nl80211
        // query gave nothing, though it then gets no readings below.
        f.wireless = wirelessIndexes.count(link.index) || f.devType == QLatin1String("wlan")
            || sysfs::isDir(root, f.sysPath + QStringLiteral("/phy80211")) || sysfs::isDir(root, f.sysPath + QStringLiteral("/wireless"));
        // The class entry is a symlink, and its resolved target shows where the device sits.
        // Virtual devices and those behind a USB bus do not count as built in, nor does a path
        // that cannot be resolved.
        const QString canonical = QFileInfo(root.path(f.sysPath)).canonicalFilePath();
        f.builtIn = !canonical.isEmpty() && !canonical.contains(QLatin1String("/devices/virtual/")) && !canonical.contains(QLatin1String("/usb"))
            && sysfs::exists(root, f.sysPath + QStringLiteral("/device"));
        // Moved only now, since the lines above still use link.name and link.index. classify needs
        // f.link, f.devType and f.wireless all filled in.
        f.link = std::move(link);
        const auto c = classify(f);
        f.type = c.type;
        f.displayBase = c.display;
        out.links.push_back(std::move(f));
    }
    for (const auto& f : out.links) {
        const auto it = nlWifi.find(f.link.index);
        // The name is compared as well as the index, because nl80211 was asked before the links
        // were dumped and the interface may have been renamed or replaced since.
        if (!f.wireless || it == nlWifi.end() || it->second.name != f.link.name || !wantRadio(f))
            continue;
        out.radios[f.link.name] = RadioRead{it->second, readWiFi(transport, family, root, f, it->second)};
    }
    // Taken after all other reading, so an interface that shows the same index and name in both
    // dumps was there at either end of it.
    auto second = dumpRoute(transport, RouteDump::links);
    if (!second)
        return std::nullopt;
    // Index and name must both match: a renamed interface would otherwise keep facts read under
    // its old name.
    std::erase_if(out.links, [&](const LinkFacts& f) {
        return std::none_of(second->links.begin(), second->links.end(),
                            [&](const netlink::Link& l) { return l.index == f.link.index && l.name == f.link.name; });
    });
    std::set<int> kept;
    std::set<QString> keptNames;
    for (const auto& f : out.links) {
        kept.insert(f.link.index);
        keptNames.insert(f.link.name);
    }
    // The leftovers of dropped links go too: radios by name, addresses and routes by index. Routes
    // without an output interface are removed as well, so later code can rely on each route
    // leading to a link in the list.
    std::erase_if(out.radios, [&](const auto& entry) { return !keptNames.count(entry.first); });
    std::erase_if(out.addresses, [&](const netlink::Address& a) { return !kept.count(a.index); });
    std::erase_if(out.routes, [&](const netlink::Route& r) { return !r.outputInterface || !kept.count(*r.outputInterface); });
    return out;
}

// No nl80211 family and a failed query both give an empty map, which is not an error: links are
// then recognised as radios by their sysfs facts alone. If an index repeats, the first entry
// stays.
std::map<int, netlink::Nl80211Interface> wifiInterfaces(NetlinkTransport& transport, std::optional<uint16_t> family)
{
    std::map<int, netlink::Nl80211Interface> out;
    if (!family)
        return out;
    if (const auto m = ask(transport, *family, query(NL80211_CMD_GET_INTERFACE)))
        for (const auto& i : m->interfaces)
            out.emplace(i.index, i);
    return out;
}

// The lowest-metric IPv4 default route of the main table (the first of equals).
const netlink::Route* primaryRoute(const std::vector<netlink::Route>& routes, std::optional<int> viaIndex = std::nullopt)
{
    // Points into `routes`, so the result is valid only while that vector lives unchanged.
    const netlink::Route* best = nullptr;
    for (const auto& r : routes) {
        // A destination length of 0 is what makes a route the default one. The type check leaves
        // out defaults that only reject traffic, such as "unreachable".
        if (r.family != AF_INET || r.destinationLength != 0 || r.table != mainTable || r.type != unicastRoute || !r.outputInterface)
            continue;
        if (viaIndex && *r.outputInterface != *viaIndex)
            continue;
        // The strict comparison keeps the earlier of two equal metrics: of 600, 100 and 100 the
        // second route is chosen.
        if (!best || r.priority < best->priority)
            best = &r;
    }
    return best;
}

// Addresses and masks are parallel lists, so entry i of one belongs to entry i of the other. The
// router comes from this link's own default route, which need not be the global one; without
// addresses or a gateway the keys are absent.
QVariantMap ipv4Of(const LinkFacts& f, const LinkRead& read)
{
    QStringList addresses, masks;
    for (const auto& a : read.addresses)
        if (a.index == f.link.index && a.family == AF_INET) {
            addresses << a.address;
            masks << netlink::ipv4Mask(a.prefixLength);
        }
    QVariantMap out;
    if (!addresses.isEmpty()) {
        out.insert(netkeys::ipv4Addresses, addresses);
        out.insert(netkeys::ipv4SubnetMasks, masks);
    }
    if (const auto* route = primaryRoute(read.routes, f.link.index); route && route->gateway)
        out.insert(netkeys::ipv4Router, *route->gateway);
    return out;
}

QStringList protocolsOf(const SystemRoot& root, const LinkFacts& f)
{
    QStringList p{QStringLiteral("IPv4")};
    // A missing or unreadable setting counts as 0, so IPv6 is listed unless the kernel says that
    // it is disabled.
    if (sysfs::readInt(root, QStringLiteral("/proc/sys/net/ipv6/conf/") + f.link.name + QStringLiteral("/disable_ipv6")).value_or(0) == 0)
        p << QStringLiteral("IPv6");
    return p;
}

std::optional<QString> hardwareAddressOf(const netlink::Link& link)
{
    // Only 6-byte addresses can be shown as a MAC. An address of all zeros, as loopback has,
    // counts as none.
    if (!link.address || link.address->size() != 6 || *link.address == QByteArray(6, '\0'))
        return std::nullopt;
    return netlink::macText(*link.address);
}

// Keeps no network state of its own: every query reads the system again through the parts it was
// given. What it shares with the Wi-Fi handles it gives out is the transport, the root and the
// proc reader.
class SnapshotPlatform final : public NetworkPlatform, public std::enable_shared_from_this<SnapshotPlatform> {
public:
    explicit SnapshotPlatform(NetworkPlatformParts parts) : parts_(std::move(parts)) {}

    // Reads everything first and derives the records afterwards, so services, interfaces and link
    // facts all describe the same reading. If the links cannot be read, the configuration comes
    // back with its lists unset instead of empty.
    std::shared_ptr<const NetworkConfiguration> readConfiguration() override
    {
        auto config = std::make_shared<NetworkConfiguration>();
        const auto [family, read] = readInterfaces(true, [](const LinkFacts&) { return true; });
        if (!read)
            return config; // both lists unavailable
        // Read once and passed on, so that the service list and the per-link facts rest on the
        // same answer from NetworkManager.
        const auto nm = parts_.networkManager ? parts_.networkManager->read() : std::nullopt;
        // One copy of the file serves all links in describeLink.
        const auto procContent = sysfs::readBytes(parts_.root, QStringLiteral("/proc/net/wireless"));

        std::vector<InterfaceRecord> interfaces;
        auto records = interfaceRecords(*read, interfaces);

        // Global IPv4 state: the interface of the lowest-metric default route.
        const auto* primary = primaryRoute(read->routes);
        std::optional<QString> primaryName;
        if (primary)
            for (const auto& f : read->links)
                if (f.link.index == *primary->outputInterface)
                    primaryName = f.link.name;

        std::optional<QString> primaryService;
        // An answer from NetworkManager decides, even an empty one, which then yields an empty
        // service list. Links are turned into services only when there was no answer. Either way
        // the call also fills config.serviceIPv4 and primaryService.
        auto services = nm ? managedServices(*config, *read, *nm, records, primaryName, primaryService)
                           : linkServices(*config, *read, records, primaryName, primaryService);
        if (primaryName) {
            config->globalIPv4.insert(netkeys::primaryInterface, *primaryName);
            if (primary->gateway)
                config->globalIPv4.insert(netkeys::ipv4Router, *primary->gateway);
        }
        // Set apart from the interface, because NetworkManager can name a primary connection while
        // there is no IPv4 default route.
        if (primaryService)
            config->globalIPv4.insert(netkeys::primaryService, *primaryService);

        // Has to run before the function returns but after the reads above, as it uses the link
        // list, the radios and the NetworkManager state together.
        for (const auto& f : read->links)
            describeLink(*config, f, *read, nm, procContent, family);
        config->services = std::move(services);
        config->interfaces = std::move(interfaces);
        return config;
    }

    // A light query for one interface: it reads only sysfs and procfs, without a netlink dump, and
    // returns just the active state and the link quality. An unknown or unusable name gives an
    // empty map.
    QVariantMap interfaceProperties(const QString& bsdName) override
    {
        QVariantMap props;
        // The name goes into a path, so separators and leading dots, which cover "." and "..", are
        // refused.
        if (bsdName.isEmpty() || bsdName.contains(QLatin1Char('/')) || bsdName.startsWith(QLatin1Char('.')))
            return props;
        const QString sys = QStringLiteral("/sys/class/net/") + bsdName;
        if (!sysfs::isDir(parts_.root, sys))
            return props;
        const auto flags = sysfs::readUInt(parts_.root, sys + QStringLiteral("/flags"));
        const auto carrier = sysfs::readInt(parts_.root, sys + QStringLiteral("/carrier"));
        // Reading `carrier` fails while an interface is down, so a missing value counts as no
        // carrier. Both conditions are needed: an enabled port without a cable is not active.
        props.insert(netkeys::linkActive, flags && (*flags & iffUp) && carrier.value_or(0) == 1);
        if (const auto content = procReader_->read(parts_.root))
            if (const auto e = procWireless(*content, bsdName); e && e->link)
                props.insert(netkeys::linkQuality, *e->link);
        return props;
    }

    std::shared_ptr<WiFiInterfaceHandle> wifiInterface(const QString& bsdName) override
    {
        // Leaves out addresses and routes and asks for the readings of the named radio alone,
        // which avoids querying every other radio.
        const auto [family, read] = readInterfaces(false, [&](const LinkFacts& f) { return f.link.name == bsdName; });
        if (!read)
            return nullptr;
        // An entry is missing when the interface does not exist, is not a radio, is unknown to
        // nl80211 or vanished during the read; all of these give nullptr.
        const auto radio = read->radios.find(bsdName);
        if (radio == read->radios.end())
            return nullptr;
        return std::make_shared<NetlinkWiFiInterface>(parts_.transport, family, parts_.root, procReader_, radio->second.nl.index, bsdName,
                                                      radio->second.wifi.readings);
    }

    std::shared_ptr<NetworkChangeSource> changes() override { return parts_.changes; }

private:
    // Interface records by name (and in link order into `ordered`), with display names made unique where a kind
    // repeats.
    std::map<QString, InterfaceRecord> interfaceRecords(const LinkRead& read, std::vector<InterfaceRecord>& ordered) const
    {
        // Counted in a pass of its own, because the first link of a kind must already know whether
        // another follows. Two Ethernet links become "Ethernet (eth0)" and "Ethernet (eth1)",
        // while a single one stays "Ethernet".
        std::map<QString, int> displayCount;
        for (const auto& f : read.links)
            ++displayCount[f.displayBase];
        std::map<QString, InterfaceRecord> records;
        for (const auto& f : read.links) {
            InterfaceRecord rec;
            rec.bsdName = f.link.name;
            rec.interfaceType = f.type;
            // When classify fell back to the link's name as display text, adding the name again
            // would only repeat it.
            rec.displayName = displayCount[f.displayBase] > 1 && f.displayBase != f.link.name
                ? QStringLiteral("%1 (%2)").arg(f.displayBase, f.link.name)
                : f.displayBase;
            rec.hardwareAddress = hardwareAddressOf(f.link);
            rec.supportedProtocols = protocolsOf(parts_.root, f);
            records[f.link.name] = rec;
            ordered.push_back(rec);
        }
        return records;
    }

    // The services are NetworkManager's connections; the primary one is the active connection on the primary
    // interface, else the one NetworkManager calls primary.
    static std::vector<ServiceRecord> managedServices(NetworkConfiguration& config, const LinkRead& read, const NmState& nm,
                                                      const std::map<QString, InterfaceRecord>& records,
                                                      const std::optional<QString>& primaryName, std::optional<QString>& primaryService)
    {
        std::vector<ServiceRecord> services;
        const auto linkNamed = [&](const QString& name) -> const LinkFacts* {
            for (const auto& f : read.links)
                if (f.link.name == name)
                    return &f;
            return nullptr;
        };
        for (const auto& c : nm.connections) {
            // For an active connection the device it really runs on comes first, and the interface
            // it is bound to is the fallback. An inactive profile bound to no interface has
            // nothing to be listed under and is skipped.
            const std::optional<QString> bsd = c.active && c.device ? c.device : c.interfaceName;
            if (!bsd)
                continue;
            ServiceRecord s;
            s.serviceID = c.uuid;
            s.name = c.id;
            // A profile may be bound to an interface that is not present, such as an unplugged
            // adapter. Its service is still listed, with a record that holds the name alone.
            if (auto it = records.find(*bsd); it != records.end())
                s.interface = it->second;
            else
                s.interface = InterfaceRecord{*bsd, std::nullopt, std::nullopt, std::nullopt, {}};
            const LinkFacts* f = linkNamed(*bsd);
            // Addresses belong to the link, so only an active connection may claim them. Other
            // profiles for the same interface get an empty entry.
            config.serviceIPv4[c.uuid] = (c.active && f) ? ipv4Of(*f, read) : QVariantMap{};
            // The first active connection on the primary interface wins; later ones do not replace
            // it.
            if (c.active && primaryName && *bsd == *primaryName && !primaryService)
                primaryService = c.uuid;
            services.push_back(std::move(s));
        }
        if (!primaryService && nm.primaryConnection)
            primaryService = nm.primaryConnection;
        return services;
    }

    // Without NetworkManager every link but loopback is a service, with an identifier derived from its name.
    static std::vector<ServiceRecord> linkServices(NetworkConfiguration& config, const LinkRead& read,
                                                   std::map<QString, InterfaceRecord>& records,
                                                   const std::optional<QString>& primaryName, std::optional<QString>& primaryService)
    {
        std::vector<ServiceRecord> services;
        for (const auto& f : read.links) {
            // Loopback gets no service, but it still has an interface record and its properties.
            if (isLoopback(f))
                continue;
            ServiceRecord s;
            // A version 5 UUID is a hash of the namespace and the name, so the same interface name
            // gives the same identifier on every run and needs no storage. Changing the namespace
            // or renaming the interface changes the identifier.
            const QString id = QUuid::createUuidV5(serviceNamespace, f.link.name).toString(QUuid::WithoutBraces).toUpper();
            s.serviceID = id;
            // The lookup finds an existing record, since interfaceRecords made one for each link
            // of the same read.
            s.name = records[f.link.name].displayName;
            s.interface = records[f.link.name];
            config.serviceIPv4[id] = ipv4Of(f, read);
            if (primaryName && f.link.name == *primaryName)
                primaryService = id;
            services.push_back(std::move(s));
        }
        return services;
    }

    // One interface's entities and device facts, and its Wi-Fi facts and handle when it is a radio.
    void describeLink(NetworkConfiguration& config, const LinkFacts& f, const LinkRead& read, const std::optional<NmState>& nm,
                      const std::optional<QByteArray>& procContent, std::optional<uint16_t> family)
    {
        QVariantMap props;
        // Active means enabled and with a carrier: with the cable pulled, iffUp remains but
        // iffLowerUp is gone. It is the netlink counterpart of the flags and carrier test in
        // interfaceProperties.
        props.insert(netkeys::linkActive, (f.link.flags & iffUp) && (f.link.flags & iffLowerUp));
        QVariantMap io;
        // A maximum of 0 means the driver sets no bounds (loopback, ifb): no sizes then.
        if (f.link.maxMtu && *f.link.maxMtu > 0) {
            // The minimum is reported only together with a maximum: bounds of 68 and 9000 give
            // both keys, while a maximum of 0 gives neither.
            if (f.link.minMtu)
                io.insert(netkeys::minPacketSize, QVariant::fromValue<qulonglong>(*f.link.minMtu));
            io.insert(netkeys::maxPacketSize, QVariant::fromValue<qulonglong>(*f.link.maxMtu));
        }
        io.insert(netkeys::builtIn, f.builtIn);
        if (f.wireless) {
            if (procContent)
                if (const auto e = procWireless(*procContent, f.link.name); e && e->link)
                    props.insert(netkeys::linkQuality, *e->link);
            // Only an active connection on this very device counts; one without a device does not
            // match. Without NetworkManager both keys are absent, which is different from a false
            // value.
            if (nm)
                for (const auto& c : nm->connections)
                    if (c.active && c.device == f.link.name) {
                        props.insert(netkeys::rememberJoinedNetworks, c.autoconnect);
                        if (c.timestamp)
                            props.insert(netkeys::autoJoinTimestamp, QDateTime::fromSecsSinceEpoch(*c.timestamp, Qt::UTC));
                    }
            if (const auto hw = hardwareVersion(parts_.root, f.sysPath))
                io.insert(netkeys::hardwareVersion, *hw);
            // A link can be wireless by its sysfs facts and still have no radio entry. It then
            // gets neither BSSID, band nor handle.
            if (const auto radio = read.radios.find(f.link.name); radio != read.radios.end()) {
                const auto& wifi = radio->second.wifi;
                if (wifi.stationMac)
                    props.insert(netkeys::bssid, *wifi.stationMac);
                if (wifi.readings.channel)
                    if (const auto text = cw::bandText(wifi.readings.channel->band))
                        io.insert(netkeys::band, *text);
                // The handle starts out with the readings of this snapshot, so it agrees with the
                // properties stored beside it.
                config.wifi[f.link.name] = std::make_shared<NetlinkWiFiInterface>(parts_.transport, family, parts_.root, procReader_,
                                                                                  f.link.index, f.link.name, wifi.readings);
            }
        }
        // Stored for wired links too, so a lookup by name finds an entry for each link of the
        // snapshot.
        config.interfaceProperties[f.link.name] = std::move(props);
        config.ioProperties[f.link.name] = std::move(io);
    }
    // The family travels with the result because the Wi-Fi handles made from it need the same one.
    struct InterfacesRead {
        std::optional<uint16_t> family;
        std::optional<LinkRead> read;
    };

    // The Wi-Fi driver's interfaces first, so that the links read after them can be told apart as radios.
    InterfacesRead readInterfaces(bool withAddresses, const std::function<bool(const LinkFacts&)>& wantRadio)
    {
        InterfacesRead out;
        // Looked up anew for each read. Without it the interface map is empty and the links are
        // still read.
        out.family = parts_.transport->nl80211Family();
        const auto nlWifi = wifiInterfaces(*parts_.transport, out.family);
        out.read = readLinks(*parts_.transport, parts_.root, withAddresses, out.family, nlWifi, wantRadio);
        return out;
    }

    NetworkPlatformParts parts_;
    // Held by shared pointer since the Wi-Fi handles receive it too.
    std::shared_ptr<ProcReader> procReader_ = std::make_shared<ProcReader>();
};

// Guards the slot below. Every access to currentSlot() has to hold it, as the function itself does
// not lock.
std::mutex currentMutex;
// A static inside a function is built on first use, so code that runs during start-up does not
// depend on the order in which globals are set up.
std::shared_ptr<NetworkPlatform>& currentSlot()
{
    static std::shared_ptr<NetworkPlatform> slot;
    return slot;
}

} // namespace

// Matches type names that classify hands out. TAP and PPP links are not counted.
bool isVPNInterfaceType(const QString& interfaceType)
{
    return interfaceType == QLatin1String("VPN") || interfaceType == QLatin1String("WireGuard") || interfaceType == QLatin1String("Tunnel");
}

// An unknown interface gives an empty map, which looks the same as an interface without
// properties. The next two lookups work alike.
QVariantMap NetworkConfiguration::propertiesOf(const QString& bsdName) const
{
    const auto it = interfaceProperties.find(bsdName);
    return it == interfaceProperties.end() ? QVariantMap{} : it->second;
}

QVariantMap NetworkConfiguration::ipv4Of(const QString& serviceID) const
{
    const auto it = serviceIPv4.find(serviceID);
    return it == serviceIPv4.end() ? QVariantMap{} : it->second;
}

QVariantMap NetworkConfiguration::ioPropertiesOf(const QString& bsdName) const
{
    const auto it = ioProperties.find(bsdName);
    return it == ioProperties.end() ? QVariantMap{} : it->second;
}

// Null for an interface that is unknown or was not read as a radio.
std::shared_ptr<WiFiInterfaceHandle> NetworkConfiguration::wifiInterface(const QString& bsdName) const
{
    const auto it = wifi.find(bsdName);
    return it == wifi.end() ? nullptr : it->second;
}

std::shared_ptr<NetworkPlatform> NetworkPlatform::current()
{
    // Held while the default is built, so two threads cannot each create one. The mutex is not
    // recursive: building a platform must not call current().
    std::lock_guard lock(currentMutex);
    auto& slot = currentSlot();
    if (!slot)
        slot = makeLinuxNetworkPlatform();
    return slot;
}

// Callers that already hold the old platform keep it through their shared pointer. Setting null
// makes the next current() build the Linux platform again.
void NetworkPlatform::setCurrent(std::shared_ptr<NetworkPlatform> platform)
{
    std::lock_guard lock(currentMutex);
    currentSlot() = std::move(platform);
}

// Swaps the process-wide platform, not just that of the calling thread. The previous one may be
// null, and it is then restored as null.
ScopedNetworkPlatform::ScopedNetworkPlatform(std::shared_ptr<NetworkPlatform> platform)
{
    std::lock_guard lock(currentMutex);
    previous_ = std::exchange(currentSlot(), std::move(platform));
}

// Puts back whatever was in place at construction, so nested scopes have to end in reverse order.
ScopedNetworkPlatform::~ScopedNetworkPlatform()
{
    std::lock_guard lock(currentMutex);
    currentSlot() = std::move(previous_);
}

std::shared_ptr<NetworkPlatform> makeNetworkPlatform(NetworkPlatformParts parts)
{
    return std::make_shared<SnapshotPlatform>(std::move(parts));
}

std::shared_ptr<NetworkPlatform> makeLinuxNetworkPlatform()
{
    return makeNetworkPlatform(NetworkPlatformParts{makeLinuxNetlinkTransport(), SystemRoot(), makeDBusNetworkManagerSource(),
                                                    makeNetlinkChangeSource()});
}

// Assembles the same SnapshotPlatform from recorded parts, so fixtures pass through the parsing
// and matching used on a live system. The netlink recording is required and its absence throws;
// the NetworkManager file is optional, and system files are looked up under "root" in the folder.
FixtureNetworkPlatform makeFixtureNetworkPlatform(const QString& folder)
{
    auto load = [&](const QString& name) -> std::optional<Json> {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Parsing is told not to throw and returns a discarded value instead, which lets the error
        // name the file. A file that cannot be opened gives nullopt, and the caller decides
        // whether that matters.
        auto j = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (j.is_discarded())
            throw std::runtime_error("Malformed fixture file " + (folder + QLatin1Char('/') + name).toStdString());
        return j;
    };
    const auto recording = load(QStringLiteral("netlink.json"));
    if (!recording)
        throw std::runtime_error("No netlink recording in " + folder.toStdString());
    FixtureNetworkPlatform out;
    // Transport and change source are returned beside the platform as the same objects it uses, so
    // a caller can reach them directly.
    out.transport = std::make_shared<RecordedNetlinkTransport>(*recording);
    out.changes = std::make_shared<ManualChangeSource>();
    const auto nm = load(QStringLiteral("networkmanager.json"));
    // Without a NetworkManager file the source gets a null document and answers nullopt, so
    // services are derived from the links.
    out.platform = makeNetworkPlatform(NetworkPlatformParts{out.transport, SystemRoot(folder + QStringLiteral("/root")),
                                                            makeFixtureNetworkManagerSource(nm.value_or(Json(nullptr))), out.changes});
    return out;
}

} // namespace mavrel::platform
