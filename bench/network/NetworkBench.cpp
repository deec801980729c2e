// The network service's beat (station and survey answers read, one Wi-Fi state per radio), the message
// reader alone, and a whole configuration read with its model rebuild.
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/NetworkServiceMonitor.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <linux/nl80211.h>

#include <map>

using namespace mavrel;
namespace pn = mavrel::platform;
using tolvane::Json;

namespace {

QString fixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/network/") + name; }

// Takes a fixture's folder name: wifi-5g reads network/wifi-5g/netlink.json under the fixtures
// folder.
Json recordingOf(const QString& name)
{
    QFile f(fixture(name) + QStringLiteral("/netlink.json"));
    f.open(QIODevice::ReadOnly);
    return Json::parse(f.readAll().toStdString());
}

// Serves a recording decoded once, as a kernel socket hands over ready bytes.
class PreparedTransport : public pn::NetlinkTransport {
public:
    // All hex text is decoded here, so a query later costs a lookup and a copy of the bytes, not
    // the parsing of text.
    explicit PreparedTransport(const Json& recording)
    {
        auto decode = [](const Json& list) {
            std::vector<QByteArray> out;
            for (const auto& h : list)
                out.push_back(QByteArray::fromHex(QByteArray::fromStdString(h.get<std::string>())));
            return out;
        };
        for (auto it = recording["route"].begin(); it != recording["route"].end(); ++it)
            route_[it.key()] = decode(it.value());
        for (auto it = recording["nl80211"].begin(); it != recording["nl80211"].end(); ++it)
            wifi_[QString::fromStdString(it.key())] = decode(it.value());
        // When the recording has no number here, the family stays empty and nl80211Family()
        // returns nullopt.
        if (recording["nl80211Family"].is_number())
            family_ = recording["nl80211Family"].get<uint16_t>();
    }
    std::optional<std::vector<QByteArray>> routeDump(pn::RouteDump what) override
    {
        // Indexed by the numeric value of RouteDump, so the names must keep the order of its
        // values, and a new value needs a name here.
        static const char* names[] = {"links", "addresses", "routes"};
        const auto it = route_.find(names[static_cast<int>(what)]);
        // A dump that was not recorded gives nullopt, which differs from one recorded as an empty
        // list.
        return it == route_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<uint16_t> nl80211Family() override { return family_; }
    std::optional<std::vector<QByteArray>> nl80211(const pn::Nl80211Query& q) override
    {
        // An answer is found only if the query's key() equals the key it was recorded under.
        const auto it = wifi_.find(q.key());
        return it == wifi_.end() ? std::nullopt : std::optional(it->second);
    }

private:
    std::map<std::string, std::vector<QByteArray>> route_;
    std::map<QString, std::vector<QByteArray>> wifi_;
    std::optional<uint16_t> family_;
};

// The netlink answers and the file tree under root come from the same fixture, so that they
// describe one machine.
std::shared_ptr<pn::NetworkPlatform> platformFor(const QString& name)
{
    return pn::makeNetworkPlatform({std::make_shared<PreparedTransport>(recordingOf(name)),
                                    pn::SystemRoot(fixture(name) + QStringLiteral("/root")), pn::makeFixtureNetworkManagerSource(nullptr),
                                    nullptr});
}

void NetworkServiceBeat(benchmark::State& state)
{
    auto platform = platformFor(QStringLiteral("wifi-5g"));
    // Declared before the manager and the monitor, so it ends after both are destroyed.
    pn::ScopedNetworkPlatform scope(platform);
    NetworkManager::Options o;
    o.publishOnMain = false;
    o.printLine = [](const QString&) {};
    NetworkManager manager(platform, o);
    // The interfaces are copied into the cache just below, so the manager's first read has to be
    // finished by then.
    manager.waitUntilIdle();
    MonitorServicePropertiesCache cache;
    cache.networkInterfaces.set(manager.interfaces.value());
    NetworkServiceMonitor monitor;
    // The cache is filled once and not refreshed, so the configuration read is not part of the
    // beat's time.
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.getEncodedUpdate(cache));
}
BENCHMARK(NetworkServiceBeat);

void ReadStationAndSurvey(benchmark::State& state)
{
    PreparedTransport t(recordingOf(QStringLiteral("wifi-5g")));
    pn::Nl80211Query q;
    q.command = NL80211_CMD_GET_STATION;
    q.interfaceIndex = 2;
    // Both answers are dereferenced unchecked, so the recording must hold a station and a survey
    // answer for interface 2.
    const auto station = *t.nl80211(q);
    q.command = NL80211_CMD_GET_SURVEY;
    const auto survey = *t.nl80211(q);
    for (auto _ : state) {
        // A fresh result for each pass; one kept across passes would carry over what earlier
        // passes read. Station and survey messages go into the same one.
        pn::netlink::Nl80211Messages m;
        for (const auto& b : station)
            pn::netlink::parseNl80211Messages(b, 28, m);
        for (const auto& b : survey)
            pn::netlink::parseNl80211Messages(b, 28, m);
        benchmark::DoNotOptimize(m.stations.size());
    }
}
BENCHMARK(ReadStationAndSurvey);

void ConfigurationRebuild(benchmark::State& state)
{
    auto platform = platformFor(QStringLiteral("vpn-bridge"));
    NetworkManager::Options o;
    o.publishOnMain = false;
    o.printLine = [](const QString&) {};
    NetworkManager manager(platform, o);
    for (auto _ : state) {
        // The wait belongs to the timed work: an iteration ends only when the manager is idle
        // again, so updates do not pile up.
        manager.updateInterfaces();
        manager.waitUntilIdle();
    }
}
BENCHMARK(ConfigurationRebuild);

} // namespace
