// Collecting a system report of a large machine (48 drives with health data, 120 sensors, 40 USB devices, 64
// network interfaces, all from a fixture tree) and writing its PDF. Goal: under one second for both.
#include "mavrel/report/SystemReportCollector.h"
#include "mavrel/report/SystemReportPDFGenerator.h"
#include "mavrel/smart/SmartReport.h"
#include "mavrel/storage/DiskClasses.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace mavrel;
using namespace mavrel::report;

namespace {

// Creates the missing parent folders first, because QFile makes a file when opened for writing but
// not the folders above it.
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
}

// The machine comes in two parts: memory, uptime, load, USB and network are text files below a
// temporary folder, while drives, health data and sensors come from callbacks. QTemporaryDir
// deletes its folder when destroyed, so this object must outlive every collector that reads
// through `env.root`. The callbacks capture nothing, so copies of `env` depend on this object only
// for that folder.
struct LargeMachine {
    QTemporaryDir dir;
    ReportEnvironment env;

    LargeMachine()
    {
        const QString root = dir.path();
        writeFile(root + "/proc/meminfo", "MemTotal: 1056000000 kB\nMemFree: 500000000 kB\nMemAvailable: 800000000 kB\nActive: 1000 kB\nInactive: 2000 kB\n");
        writeFile(root + "/proc/uptime", "123456.7 1.0\n");
        writeFile(root + "/proc/loadavg", "1.0 2.0 3.0 1/1 1\n");
        for (int i = 0; i < 40; ++i) {
            // The path ends in a slash, so the attribute names below are appended to it directly.
            const QString d = root + QStringLiteral("/sys/bus/usb/devices/1-%1/").arg(i);
            writeFile(d + "idVendor", "05ac\n");
            writeFile(d + "idProduct", "12a8\n");
            writeFile(d + "product", "Device\n");
            writeFile(d + "manufacturer", "Maker\n");
        }
        for (int i = 0; i < 64; ++i) {
            const QString d = root + QStringLiteral("/sys/class/net/enp%1s0/").arg(i);
            writeFile(d + "flags", "0x1003\n");
            // Indexes run from 2 to 65, each used once; Linux gives 1 to the loopback interface.
            writeFile(d + "ifindex", QByteArray::number(i + 2));
        }
        env.root = platform::SystemRoot(root);
        // Each call builds 48 new Drive objects, so that work counts in the timing whenever the
        // callback is run there. Used and free space add up to the size: 4 TB + 12 TB = 16 TB.
        env.drives = [] {
            std::vector<std::shared_ptr<Drive>> drives;
            for (int i = 0; i < 48; ++i) {
                auto d = std::make_shared<Drive>(nullptr, QStringLiteral("sd%1").arg(i));
                d->name = QStringLiteral("Enterprise Drive %1").arg(i);
                d->size = 16'000'000'000'000ULL;
                d->usedSpace = 4'000'000'000'000ULL;
                d->freeSpace = 12'000'000'000'000ULL;
                drives.push_back(d);
            }
            return drives;
        };
        env.smartReports = [](const std::vector<std::shared_ptr<Drive>>& drives) {
            std::map<QString, tolvane::Json> out;
            std::vector<smart::SmartValue> values;
            for (const char* name : {"Power On Hours", "Power Cycle Count", "Reallocated Sectors Count", "Wear Leveling Count"}) {
                smart::SmartValue v;
                v.name = QString::fromLatin1(name);
                v.valueType = smart::SmartValueType::time;
                v.current = 100;
                v.formattedValue = QStringLiteral("100");
                values.push_back(v);
            }
            // The report is encoded once per call and the JSON copied to each drive, so the
            // encoding cost does not grow with the number of drives. The map is keyed by drive id:
            // two drives with the same id would share one entry.
            tolvane::Json coded;
            to_json(coded, smart::SmartReport(values, 100, smart::SmartStatus::ok, smart::SmartReport::Kind::ata, std::nullopt, std::nullopt, {}, std::nullopt));
            for (const auto& d : drives)
                out[d->id()] = coded;
            return out;
        };
        env.sensors = [] {
            std::vector<SystemReport::ThermalInfo::Sensor> s;
            // Values repeat every 50 sensors, from 40 to 89: sensor 49 reads 89 and sensor 50
            // reads 40 again. The first 100 are temperatures, the last 20 fans.
            for (int i = 0; i < 120; ++i)
                s.push_back({QStringLiteral("T%1").arg(i), QStringLiteral("Sensor %1").arg(i), 40.0 + i % 50, QStringLiteral("°C"),
                             i < 100 ? SystemReport::ThermalInfo::Sensor::SensorType::temperature : SystemReport::ThermalInfo::Sensor::SensorType::fan});
            return s;
        };
    }
};

void BM_CollectLargeMachine(benchmark::State& state)
{
    // Built before the loop, so writing the fixture files is not timed.
    LargeMachine m;
    const SystemReportCollector collector(m.env);
    for (auto _ : state)
        benchmark::DoNotOptimize(collector.collect());
}
BENCHMARK(BM_CollectLargeMachine)->Unit(benchmark::kMillisecond);

void BM_CollectAndWritePdf(benchmark::State& state)
{
    LargeMachine m;
    const SystemReportCollector collector(m.env);
    SystemReportPDFGenerator generator;
    for (auto _ : state) {
        // Collecting happens inside the timed loop too, so the figure covers both steps.
        const auto bytes = generator.generatePDF(collector.collect());
        benchmark::DoNotOptimize(bytes);
        // Overwritten on each pass, so the counter shows the size of the last PDF, or 0 if the
        // generator returned none.
        state.counters["pdfBytes"] = bytes ? double(bytes->size()) : 0;
    }
}
BENCHMARK(BM_CollectAndWritePdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. A
    // value already set in the environment wins; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Runs after Qt has taken its own options out of `argc` and `argv`, and in turn removes the
    // benchmark options.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
