// The network manager over fixture platforms: lists, primary flags, messages, and rebuilds on change.
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/NetworkServiceMonitor.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <mutex>
#include <thread>

using namespace mavrel;
using tolvane::Json;
namespace pn = mavrel::platform;

namespace {

QString fixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/network/") + name; }

Json recordingOf(const QString& name)
{
    QFile f(fixture(name) + QStringLiteral("/netlink.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return Json::parse(f.readAll().toStdString());
}

struct Lines {
    std::mutex mutex;
    QStringList lines;
    std::function<void(const QString&)> sink()
    {
        return [this](const QString& l) {
            std::lock_guard lock(mutex);
            lines << l;
        };
    }
    QStringList all()
    {
        std::lock_guard lock(mutex);
        return lines;
    }
};

NetworkManager::Options options(Lines& lines, double debounce = 0.05)
{
    NetworkManager::Options o;
    o.publishOnMain = false;
    o.debounceSeconds = debounce;
    o.printLine = lines.sink();
    return o;
}

QStringList namesOf(const std::vector<std::shared_ptr<NetworkInterface>>& list)
{
    QStringList out;
    for (const auto& i : list)
        out << i->bsdName();
    return out;
}

bool waitFor(const std::function<bool()>& pred)
{
    for (int i = 0; i < 2000; ++i) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

} // namespace

TEST(NetworkManager, WiredWithNetworkManagerServices)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wired-nm")));
    Lines lines;
    NetworkManager manager(f.platform, options(lines));
    manager.waitUntilIdle();

    const auto interfaces = manager.interfaces.value();
    EXPECT_EQ(namesOf(interfaces), (QStringList{QStringLiteral("enp3s0"), QStringLiteral("lo")}));
    const auto& enp = interfaces[0];
    EXPECT_TRUE(enp->isPrimary());
    EXPECT_FALSE(interfaces[1]->isPrimary());
    EXPECT_EQ(enp->type(), NetworkInterfaceType::ethernet);
    EXPECT_TRUE(enp->active());
    ASSERT_EQ(enp->services().size(), 2u);
    ASSERT_TRUE(enp->activeService());
    EXPECT_EQ(enp->activeService()->name(), QStringLiteral("Wired connection 1"));
    EXPECT_EQ(enp->activeService()->addresses(), QStringList{QStringLiteral("192.168.1.20")});
    EXPECT_EQ(enp->activeService()->router(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(enp->activeService()->idText(), QStringLiteral("5F1BD3A6-8C3E-4B5E-9D7E-0A1B2C3D4E5F"));

    // The profile bound to a missing interface is still a service; the one without a UUID is not.
    QStringList serviceNames;
    int primaries = 0;
    for (const auto& s : manager.services.value()) {
        serviceNames << *s->name();
        primaries += s->isPrimary();
    }
    serviceNames.sort();
    EXPECT_EQ(serviceNames, (QStringList{QStringLiteral("Dock"), QStringLiteral("Office"), QStringLiteral("Wired connection 1")}));
    EXPECT_EQ(primaries, 1);
    EXPECT_TRUE(lines.all().isEmpty());
    EXPECT_EQ(manager.globalProperties(QStringLiteral("IPv4")).value(QStringLiteral("PrimaryInterface")).toString(), QStringLiteral("enp3s0"));
    EXPECT_EQ(manager.ioKitProperties(QStringLiteral("enp3s0")).value(QStringLiteral("IOMaxPacketSize")).toULongLong(), 9000u);
}

TEST(NetworkManager, WiFiInterfacesAreWirelessObjects)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-5g")));
    Lines lines;
    NetworkManager manager(f.platform, options(lines));
    manager.waitUntilIdle();
    const auto interfaces = manager.interfaces.value();
    EXPECT_EQ(namesOf(interfaces), (QStringList{QStringLiteral("lo"), QStringLiteral("wlan1"), QStringLiteral("wlp2s0")}));
    const auto* w = dynamic_cast<const WirelessInterface*>(interfaces[2].get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ssid(), QStringLiteral("Office 5G"));
    EXPECT_EQ(w->bssid(), QStringLiteral("f0:9f:c2:11:22:33"));
    EXPECT_EQ(w->channel()->description, QStringLiteral("36 (5 GHz, 80 MHz)"));
    EXPECT_EQ(localizedName(w->mode()), QStringLiteral("802.11ac"));
    EXPECT_EQ(w->band(), QStringLiteral("5 GHz"));
    EXPECT_EQ(w->countryCode(), QStringLiteral("US"));
    EXPECT_TRUE(w->rememberJoinedNetworks());
    ASSERT_TRUE(w->autoJoinTimestamp());
    EXPECT_DOUBLE_EQ(w->autoJoinTimestamp()->timeIntervalSince1970(), 1765870000.0);
    EXPECT_EQ(w->info().vendorId, QStringLiteral("8086"));
    EXPECT_EQ(w->info().boardId, QStringLiteral("0024"));
    EXPECT_TRUE(w->isPrimary());
    EXPECT_EQ(w->activeService()->name(), QStringLiteral("Office 5G"));
    const auto* off = dynamic_cast<const WirelessInterface*>(interfaces[1].get());
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->isPowered());
}

TEST(NetworkManager, WiFiWithoutClientInterfaceIsLeftOutWithAMessage)
{
    // The sysfs tree says wlan0 is a radio but no Wi-Fi driver answers.
    auto recording = recordingOf(QStringLiteral("wifi-2g"));
    recording["nl80211Family"] = nullptr;
    auto transport = std::make_shared<pn::RecordedNetlinkTransport>(recording);
    auto platform = pn::makeNetworkPlatform({transport, pn::SystemRoot(fixture(QStringLiteral("wifi-2g")) + QStringLiteral("/root")),
                                             pn::makeFixtureNetworkManagerSource(nullptr), nullptr});
    Lines lines;
    NetworkManager manager(platform, options(lines));
    manager.waitUntilIdle();
    EXPECT_EQ(namesOf(manager.interfaces.value()), (QStringList{QStringLiteral("enp0s31f6"), QStringLiteral("lo")}));
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("Error: Unable to get wifi interface for wlan0")});
    // Its service is still listed.
    bool found = false;
    for (const auto& s : manager.services.value())
        found = found || s->name() == QStringLiteral("Wi-Fi");
    EXPECT_TRUE(found);
}

TEST(NetworkManager, UnreadablePlatformKeepsTheLists)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wired-nm")));
    Lines lines;
    NetworkManager manager(f.platform, options(lines));
    manager.waitUntilIdle();
    ASSERT_EQ(manager.interfaces.value().size(), 2u);
    f.transport->setRecording(Json::object());
    manager.updateInterfaces();
    manager.waitUntilIdle();
    EXPECT_EQ(manager.interfaces.value().size(), 2u);
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("Unable to get network services.")});
}

TEST(NetworkManager, ChangesRebuildOnceAfterAQuietInterval)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-2g")));
    Lines lines;
    NetworkManager manager(f.platform, options(lines, 0.1));
    manager.waitUntilIdle();
    ASSERT_EQ(manager.rebuildCount(), 1);
    const auto before = manager.interfaces.value();
    ASSERT_EQ(namesOf(before), (QStringList{QStringLiteral("enp0s31f6"), QStringLiteral("lo"), QStringLiteral("wlan0")}));
    EXPECT_TRUE(before[2]->isPrimary());

    // A cable is plugged in and its default route (metric 100) wins over Wi-Fi's (600). The burst of
    // notifications that comes with it gives one rebuild.
    auto recording = recordingOf(QStringLiteral("wifi-2g"));
    recording["route"]["routes"] = recordingOf(QStringLiteral("wired-nm"))["route"]["routes"];
    f.transport->setRecording(recording);
    for (int i = 0; i < 5; ++i)
        f.changes->send(uint8_t(pn::netlink::RouteChange::route));
    ASSERT_TRUE(waitFor([&] { return manager.rebuildCount() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    manager.waitUntilIdle();
    EXPECT_EQ(manager.rebuildCount(), 2);
    const auto after = manager.interfaces.value();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[0]->isPrimary());
    EXPECT_FALSE(after[2]->isPrimary());
    EXPECT_EQ(after[0]->activeService()->router(), QStringLiteral("192.168.1.1"));
    // The objects of the earlier list are untouched snapshots.
    EXPECT_TRUE(before[2]->isPrimary());
    // The primary interface moved: the global IPv4 state changed once.
    EXPECT_EQ(lines.all(), QStringList{QStringLiteral("SCDynamicStore updated.")});

    // A change that leaves the global IPv4 state as it is rebuilds without the line.
    f.changes->send(uint8_t(pn::netlink::RouteChange::address));
    ASSERT_TRUE(waitFor([&] { return manager.rebuildCount() == 3; }));
    manager.waitUntilIdle();
    EXPECT_EQ(lines.all().size(), 1);
}

TEST(NetworkManager, PublishesOnTheMainThread)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wired-nm")));
    Lines lines;
    auto o = options(lines);
    o.publishOnMain = true;
    NetworkManager manager(f.platform, o);
    std::vector<bool> onMain;
    auto sub = manager.interfaces.changes().sink([&](const auto&) { onMain.push_back(tolvane::isMainThread()); });
    manager.waitUntilIdle();
    EXPECT_TRUE(manager.interfaces.value().empty()); // not yet on the main thread
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !manager.interfaces.value().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(onMain, std::vector<bool>{true});
}

// ---- the Wi-Fi signal monitor ----

TEST(NetworkServiceMonitor, ReportsAssociatedWiFiOnly)
{
    auto f = pn::makeFixtureNetworkPlatform(fixture(QStringLiteral("wifi-5g")));
    pn::ScopedNetworkPlatform scope(f.platform);
    Lines lines;
    NetworkManager manager(f.platform, options(lines));
    manager.waitUntilIdle();

    MonitorServicePropertiesCache cache;
    NetworkServiceMonitor monitor;
    const auto empty = monitor.getUpdate(cache);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->wirelessStates.empty());

    cache.networkInterfaces.set(manager.interfaces.value());
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto report = monitor.getUpdate(cache);
    const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(report);
    EXPECT_GE(report->timestamp, before);
    EXPECT_LE(report->timestamp, after);
    // wlan1 is switched off and lo is no radio: only wlp2s0 reports.
    ASSERT_EQ(report->wirelessStates.size(), 1u);
    const auto& s = report->wirelessStates.at(QStringLiteral("wlp2s0"));
    EXPECT_EQ(s.rssi, -60);
    EXPECT_EQ(s.noise, -90);
    EXPECT_EQ(s.signalNoiseRatio, 30);
    EXPECT_EQ(s.linkQuality, 50);
    EXPECT_DOUBLE_EQ(s.transmitRate, 866.7);

    const auto encoded = monitor.getEncodedUpdate(cache);
    ASSERT_TRUE(encoded);
    EXPECT_EQ((*encoded)["wirelessStates"]["wlp2s0"]["signalNoiseRatio"], 30);
    EXPECT_EQ(encoded->get<NetworkServiceReport>().wirelessStates.size(), 1u);

    // The network goes away: no state rather than zeros.
    auto recording = recordingOf(QStringLiteral("wifi-5g"));
    recording["nl80211"]["station/2"] = recording["nl80211"]["station/4"];
    f.transport->setRecording(recording);
    EXPECT_TRUE(monitor.getUpdate(cache)->wirelessStates.empty());
}

TEST(NetworkServiceMonitor, StateCoding)
{
    WirelessState s{-60, -90, 30, std::nullopt, 144.5};
    Json j = s;
    EXPECT_FALSE(j.contains("linkQuality"));
    EXPECT_EQ(j.size(), 4u);
    s.linkQuality = 70;
    j = s;
    EXPECT_EQ(j["linkQuality"], 70);
    const auto back = j.get<WirelessState>();
    EXPECT_EQ(back.linkQuality, 70);
    EXPECT_EQ(back.signalNoiseRatio, 30);
    j["linkQuality"] = nullptr;
    EXPECT_FALSE(j.get<WirelessState>().linkQuality);
    j.erase("transmitRate");
    EXPECT_THROW(j.get<WirelessState>(), tolvane::CodingError);

    NetworkServiceReport r;
    r.timestamp = 1765870000.25;
    Json rj = r;
    EXPECT_EQ(rj, Json({{"wirelessStates", Json::object()}, {"timestamp", 1765870000.25}}));
    rj.erase("timestamp");
    EXPECT_THROW(rj.get<NetworkServiceReport>(), tolvane::CodingError);
}
