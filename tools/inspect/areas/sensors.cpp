// mavrel-inspect sensors [--root <sys folder>] [--fixture <smc json>] [--apple] [--legacy]
// The sensors and fans this machine's SMC (or its stand-in) shows, and one sensor report.
#include "Inspect.h"

#include "mavrel/platform/smc/SmcTransport.h"
#include "mavrel/sensors/SensorMonitor.h"

#include <stdexcept>

using namespace mavrel;

// Registers a command that picks one source of SMC keys, loads a sensor manager over it and prints
// the keys, sensors, fans and one report. The same flags go into the encoding of the source and
// into the manager, so both sides work from one description of the machine. Loading comes before
// the report and the tables are taken, and each sensor is then joined to its reading by ID.
void inspectArea_sensors(InspectRegistry& r)
{
    r["sensors"] = InspectArea{
        "temperature sensors, fans and one sensor report ([--root DIR] [--fixture FILE] [--apple] [--legacy])",
        [](const QStringList& args) -> tolvane::Json {
            QString root = QStringLiteral("/sys");
            QString fixturePath;
            // Starts from what this machine reports; the options can only switch a flag on, not
            // off.
            SMCMachineFlags flags = currentSMCMachineFlags();
            for (int i = 0; i < args.size(); ++i) {
                // An option that needs a value but comes last matches no branch and ends up as an
                // unknown argument.
                if (args[i] == QLatin1String("--root") && i + 1 < args.size())
                    root = args[++i];
                else if (args[i] == QLatin1String("--fixture") && i + 1 < args.size())
                    fixturePath = args[++i];
                else if (args[i] == QLatin1String("--apple"))
                    flags.isAppleCPU = true;
                else if (args[i] == QLatin1String("--legacy"))
                    flags.isLegacySMC = true;
                else
                    throw std::invalid_argument("unknown argument " + args[i].toStdString());
            }
            // Built after the loop so that it carries the flags the options may have changed.
            const platform::SmcEncoding encoding{flags.isAppleCPU, flags.isLegacySMC};
            std::shared_ptr<const platform::SmcKeySource> source;
            // A fixture wins and leaves the root folder unused; otherwise applesmc is tried under
            // the root, and the hwmon source serves when that gives nothing.
            if (!fixturePath.isEmpty())
                source = platform::loadFixtureSmcSource(fixturePath);
            else if (auto applesmc = platform::makeAppleSmcSysfsSource(root, encoding))
                source = applesmc;
            else
                source = platform::makeHwmonVirtualSmcSource(root, encoding);

            auto manager = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(source), flags, false);
            manager->load();
            SensorMonitor monitor(manager);
            const SensorReport report = monitor.makeReport();
            const auto tables = manager->tables();

            tolvane::Json out = tolvane::Json::object();
            out["backend"] = source->backendName();
            out["flags"] = {{"isAppleCPU", flags.isAppleCPU}, {"isLegacySMC", flags.isLegacySMC}};
            tolvane::Json keys = tolvane::Json::array();
            for (const auto& e : platform::virtualSmcEntries(*source))
                keys.push_back({{"key", e.key}, {"type", e.type}, {"chip", e.chip}, {"label", e.label}, {"file", e.file}});
            out["keys"] = keys;
            tolvane::Json sensors = tolvane::Json::array();
            for (const auto& s : manager->sortedTemperatureSensors()) {
                tolvane::Json j = s;
                // A sensor with no reading in the report is still listed, but without celsius, so
                // that a missing value is not mistaken for zero degrees.
                if (auto it = report.temperatureReadings.find(s.id()); it != report.temperatureReadings.end())
                    j["celsius"] = it->second;
                sensors.push_back(j);
            }
            out["sensors"] = sensors;
            tolvane::Json fans = tolvane::Json::array();
            for (const auto& d : tables->fanDevices) {
                tolvane::Json j = {{"id", d.id}, {"name", d.name}};
                tolvane::coding::encodeIfPresent(j, "minimumRpm", d.minimumRpm);
                tolvane::coding::encodeIfPresent(j, "maximumRpm", d.maximumRpm);
                fans.push_back(j);
            }
            out["fans"] = fans;
            out["report"] = report;
            return out;
        }};
}
