// The network interfaces and services of this machine, one round of the Wi-Fi signal service, and the
// rtnetlink/nl80211 answers they were read from (argument "--record <folder>": writes them as a fixture).
#include "Inspect.h"

#include "mavrel/network/AnyNetworkInterface.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/network/NetworkServiceMonitor.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

using namespace mavrel;
using tolvane::Json;
namespace pn = mavrel::platform;

namespace {

// Registers a command that builds a network platform over a recording transport, lets a manager
// read the machine's state through it, and prints interfaces, services and one Wi-Fi report. The
// manager must be idle before its lists are read, and those same interfaces are then put in the
// cache for the service monitor. With a record folder, the answers gathered on the way are written
// out last.
Json addressesOf(const std::shared_ptr<NetworkInterface>& i)
{
    Json out = Json::array();
    // Addresses and masks are matched by position; where a service has fewer masks than addresses,
    // the mask comes out as an empty string.
    for (const auto& s : i->services())
        for (qsizetype k = 0; k < s->addresses().size(); ++k)
            out.push_back({{"service", s->name().value_or(QString())}, {"address", s->addresses()[k]}, {"mask", s->subnetMasks().value(k)}});
    return out;
}

// Replaces an existing file, and treats a write that takes fewer bytes than given as a failure,
// just like a file that cannot be opened.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("Cannot write " + path.toStdString());
}

} // namespace

void inspectArea_network(InspectRegistry& r)
{
    r["network"] = InspectArea{
        "interfaces, services, primary state and Wi-Fi signal (\"--record <folder>\": also write the netlink answers as a fixture)",
        [](const QStringList& args) -> Json {
            std::optional<QString> recordFolder;
            if (!args.isEmpty()) {
                if (args.size() != 2 || args[0] != QLatin1String("--record"))
                    throw std::runtime_error("usage: mavrel-inspect network [--record <folder>]");
                recordFolder = args[1];
            }
            // Kept here as well as in the platform, because the recording is read from it at the
            // end.
            auto recorder = std::make_shared<pn::RecordingNetlinkTransport>(pn::makeLinuxNetlinkTransport());
            auto nm = pn::makeDBusNetworkManagerSource();
            auto platform = pn::makeNetworkPlatform({recorder, pn::SystemRoot(), nm, nullptr});
            pn::ScopedNetworkPlatform scope(platform);

            NetworkManager::Options options;
            // This command runs no event loop, so results queued for the main thread would not be
            // delivered while it waits.
            options.publishOnMain = false;
            // Declared before the manager, whose callback appends to it by reference, so that it
            // outlives the manager.
            QStringList lines;
            options.printLine = [&lines](const QString& l) { lines << l; };
            NetworkManager manager(platform, options);
            manager.waitUntilIdle();

            Json out = Json::object();
            Json interfaces = Json::array();
            for (const auto& i : manager.interfaces.value()) {
                Json j = AnyNetworkInterface(i);
                j["addresses"] = addressesOf(i);
                j["description"] = i->description();
                // Only wireless interfaces have a mode, and one without a localized name gets no
                // phyMode key.
                if (const auto* w = dynamic_cast<const WirelessInterface*>(i.get()))
                    if (const auto name = localizedName(w->mode()))
                        j["phyMode"] = *name;
                interfaces.push_back(std::move(j));
            }
            out["interfaces"] = std::move(interfaces);
            Json services = Json::array();
            for (const auto& s : manager.services.value())
                services.push_back(*s);
            out["services"] = std::move(services);
            Json global = Json::object();
            const QVariantMap g = manager.globalProperties(QStringLiteral("IPv4"));
            for (auto it = g.begin(); it != g.end(); ++it)
                global[it.key().toStdString()] = it.value().toString();
            out["globalIPv4"] = std::move(global);
            out["networkManagerRunning"] = nm->read().has_value();

            MonitorServicePropertiesCache cache;
            cache.networkInterfaces.set(manager.interfaces.value());
            NetworkServiceMonitor monitor;
            if (const auto report = monitor.getUpdate(cache))
                out["networkService"] = *report;
            if (!lines.isEmpty())
                out["messages"] = lines;

            if (recordFolder) {
                QDir().mkpath(*recordFolder);
                writeFile(*recordFolder + QStringLiteral("/netlink.json"), QByteArray::fromStdString(recorder->recording().dump(1) + "\n"));
                // The state is read afresh here; when there is none, only netlink.json is written,
                // and an older networkmanager.json in the folder stays as it was.
                if (const auto state = nm->read())
                    writeFile(*recordFolder + QStringLiteral("/networkmanager.json"), QByteArray::fromStdString(pn::nmStateToJson(*state).dump(1) + "\n"));
                out["recordedTo"] = *recordFolder;
            }
            return out;
        }};
}
