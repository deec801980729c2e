/*
 * Checks the report collector at two levels: static converters fed with hand-built models, and
 * whole collectors built on a ReportEnvironment whose root, clock, drives, volumes, battery or
 * sysctl source a test replaces. Files written under a temporary root take the place of /proc and
 * /sys. A test fills the environment first and then builds the collector from it, while the files
 * under the root are read when a collect call runs. Many expectations separate a value that is
 * zero from one that is unknown, and the storage and memory tests pin which source wins when
 * several could supply a figure.
 */
#include "mavrel/platform/SysctlSource.h"
#include "mavrel/report/SystemReportCollector.h"
#include "mavrel/smart/SmartReport.h"
#include "mavrel/storage/DiskClasses.h"
#include "mavrel/system/SystemPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace mavrel;
using namespace mavrel::report;

namespace {

// A fake system tree in a private temporary folder.
class ReportTree {
public:
    // The path must begin with a slash, because it is appended directly to the temporary folder's
    // path. Parent folders are created on demand, and writing the same path again replaces the old
    // contents. The file is closed when the local QFile goes out of scope, so the bytes are on
    // disk before the next collect call.
    void write(const QString& path, const QByteArray& contents)
    {
        const QString full = dir_.path() + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        // A fatal assertion returns only from the function it stands in: if the file can't be
        // opened, this helper stops and the failure is recorded, but the calling test runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    platform::SystemRoot root() const { return platform::SystemRoot(dir_.path()); }

private:
    // Deletes the folder when the tree is destroyed, so a ReportTree must live at least as long as
    // the last collect call that reads its root.
    QTemporaryDir dir_;
};

// Builds a platform whose sysctl answers come from the given map; the other members keep what a
// default SystemPlatform gives them. A name left out of the map is how a test says that the
// machine doesn't report that value.
std::shared_ptr<SystemPlatform> platformWith(std::map<QString, platform::SysctlValue> values)
{
    auto p = std::make_shared<SystemPlatform>();
    p->sysctl = std::make_shared<platform::FixtureSysctl>(std::move(values));
    return p;
}

// An empty current value models an attribute that is listed but has no reading, which the summary
// has to tell apart from a reading of zero.
smart::SmartValue smartValue(const char* name, smart::SmartValueType type, std::optional<double> current, const char* formatted = "")
{
    smart::SmartValue v;
    v.name = QString::fromLatin1(name);
    v.valueType = type;
    v.current = current;
    v.formattedValue = QString::fromLatin1(formatted);
    return v;
}

// Only the values and the status vary. The other constructor arguments are fixed, so a difference
// between two summaries can come only from those two.
smart::SmartReport smartReport(std::vector<smart::SmartValue> values, smart::SmartStatus status)
{
    return smart::SmartReport(std::move(values), 100, status, smart::SmartReport::Kind::ata, std::nullopt, std::nullopt, {}, std::nullopt);
}

} // namespace

TEST(ReportCollector, IdentificationReadsFirmwareFilesWhenReadable)
{
    ReportTree tree;
    ReportEnvironment env;
    env.root = tree.root();
    // This must run before the files are written, because the same tree is filled afterwards. With
    // nothing to read, even the smc record is absent, not present with empty fields.
    auto bare = SystemReportCollector(env).collectIdentification();
    EXPECT_FALSE(bare.hardwareUUID || bare.bootROMVersion || bare.smc);

    tree.write("/sys/class/dmi/id/product_uuid", "4c4c4544-0042\n");
    tree.write("/sys/class/dmi/id/bios_version", "1.21.0\n");
    const auto id = SystemReportCollector(env).collectIdentification();
    EXPECT_EQ(id.hardwareUUID, QStringLiteral("4c4c4544-0042"));
    EXPECT_EQ(id.bootROMVersion, QStringLiteral("1.21.0"));
    // The record exists although no version was found, because the product UUID alone is enough to
    // fill its platformUUID. The strings compared above also show that the trailing newline of a
    // sysfs file is not kept.
    ASSERT_TRUE(id.smc);
    EXPECT_FALSE(id.smc->version);
    EXPECT_EQ(id.smc->platformUUID, id.hardwareUUID);
}

TEST(ReportCollector, ProcessorFromSysctlAndArchitectureFromVendor)
{
    ReportEnvironment env;
    // The frequency goes in as hertz and comes out as gigahertz: 2,400,000,000 becomes 2.4. The
    // exact comparison below holds for a single division by 1e9, which rounds to the same double
    // as the literal; multiplying by 1e-9 may miss it in the last bit.
    env.platform = platformWith({{QStringLiteral("hw.cpufrequency"), platform::SysctlValue::int64(2'400'000'000)},
                                 {QStringLiteral("hw.l2cachesize"), platform::SysctlValue::int64(1 << 20)},
                                 {QStringLiteral("hw.machine"), platform::SysctlValue::string("x86_64")},
                                 {QStringLiteral("machdep.cpu.vendor"), platform::SysctlValue::string("AuthenticAMD")}});
    const auto cpu = SystemReportCollector(env).collectCPUInfo();
    EXPECT_EQ(cpu.frequency, 2.4);
    EXPECT_EQ(cpu.l2Cache, 1 << 20);
    EXPECT_FALSE(cpu.l3Cache);
    EXPECT_EQ(cpu.architecture, QStringLiteral("AMD x86_64"));
    // Missing counts are reported in two ways: the physical core count falls back to 0, while the
    // performance and efficiency counts stay empty, so a reader can tell that there is no such
    // split.
    EXPECT_EQ(cpu.physicalCores, 0);
    EXPECT_FALSE(cpu.performanceCores || cpu.efficiencyCores);

    // An x86 machine takes its prefix from the vendor string, and aarch64 gets one with no vendor
    // at all. A machine name without a known prefix is passed through as it is, and only an empty
    // name gives "Unknown".
    struct Case { const char* machine; const char* vendor; const char* expected; };
    for (const Case& c : {Case{"x86_64", "GenuineIntel", "Intel x86_64"}, Case{"aarch64", "", "ARM aarch64"},
                          Case{"riscv64", "", "riscv64"}, Case{"", "", "Unknown"}})
        EXPECT_EQ(SystemReportCollector::architectureName(QString::fromLatin1(c.machine), QString::fromLatin1(c.vendor)),
                  QString::fromLatin1(c.expected)) << c.machine;
}

TEST(ReportCollector, BatteryFromModelConvertsUnitsAndNeverMixesSources)
{
    // The model counts in thousandths and the report in whole units: 12500 becomes 12.5 and -1500
    // becomes -1.5, with the sign kept. Capacities are copied without scaling, so 5000 stays 5000.
    Battery b;
    b.capacity.design = 5000;
    b.capacity.max = 4500;
    b.capacity.current = 3000;
    b.capacity.healthStatus = Battery::HealthStatus::exceedingMax;
    b.electrical.voltage = 12500;
    b.electrical.amperage = -1500;
    // A time of -1 has to reach the report as -1; clamping it to 0 or dropping it would change
    // what the report says.
    b.charge.timeToFullSeconds = -1;
    b.charge.timeToEmptySeconds = 5400.0;
    const auto info = SystemReportCollector::batteryFromModel(b);
    EXPECT_TRUE(info.isPresent);
    EXPECT_EQ(info.designCapacity, 5000);
    EXPECT_EQ(info.maxCapacity, 4500);
    EXPECT_EQ(info.voltage, 12.5);
    EXPECT_EQ(info.amperage, -1.5);
    EXPECT_EQ(info.timeToFull, -1);
    EXPECT_EQ(info.timeToEmpty, 5400);
    // The condition is the enumerator's own name as text. The separate health field stays empty,
    // as it does for a battery taken from the description list further down.
    EXPECT_EQ(info.condition, QStringLiteral("exceedingMax"));
    EXPECT_FALSE(info.health);

    // Descriptions are filtered by their Type entry, so a list holding just a UPS yields no
    // battery at all.
    QVariantMap ups{{QStringLiteral("Type"), QStringLiteral("UPS")}};
    EXPECT_FALSE(SystemReportCollector::batteryFromDescriptions({ups}));
    // With two internal batteries the first one in the list wins: 7 cycles are expected, not 99
    // and not a sum. Text that isn't a number must leave the voltage empty, since a failed
    // conversion taken at face value would report 0 volts.
    QVariantMap first{{QStringLiteral("Type"), QStringLiteral("InternalBattery")}, {QStringLiteral("CycleCount"), qlonglong(7)},
                      {QStringLiteral("Voltage"), QStringLiteral("not a number")}};
    QVariantMap second{{QStringLiteral("Type"), QStringLiteral("InternalBattery")}, {QStringLiteral("CycleCount"), qlonglong(99)}};
    const auto fromList = SystemReportCollector::batteryFromDescriptions({ups, first, second});
    ASSERT_TRUE(fromList);
    EXPECT_EQ(fromList->cycleCount, 7);
    EXPECT_FALSE(fromList->voltage);
    EXPECT_FALSE(fromList->health);

    ReportEnvironment env;
    // The model leaves its cycle count unset while the list offers 99. The result must stay empty,
    // because filling the gap could join figures of two different batteries in one record.
    env.battery = [b] { return std::optional<Battery>(b); };
    env.powerSources = [second] { return std::vector<QVariantMap>{second}; };
    EXPECT_FALSE(SystemReportCollector(env).collectBatteryInfo()->cycleCount) << "the model's gap is not filled from the list";
    // Only when the model yields no battery at all is the description list used, and then its 99
    // cycles come through.
    env.battery = [] { return std::optional<Battery>(); };
    EXPECT_EQ(SystemReportCollector(env).collectBatteryInfo()->cycleCount, 99);
}

TEST(ReportCollector, StorageDevicesFromDrivesAndSmartSummary)
{
    // Only the size is set, so free and used space are unknown: the whole size then counts as
    // available and the usage is 0 percent. The name falls back to a fixed text, not to the "sda"
    // passed in here.
    auto drive = std::make_shared<Drive>(nullptr, QStringLiteral("sda"));
    drive->size = 500'107'862'016ULL;
    drive->driveType = Drive::DriveType::rotational;
    auto d = SystemReportCollector::deviceFromDrive(*drive, std::nullopt);
    EXPECT_EQ(d.name, QStringLiteral("Unknown Drive"));
    EXPECT_EQ(d.available, 500'107'862'016LL);
    EXPECT_EQ(d.usagePercent, 0);
    EXPECT_EQ(d.type, QStringLiteral("Hard Drive"));
    // Here the free space is known to be zero, which must not be mistaken for unknown. Available
    // stays 0 instead of falling back to the size, and usage is 1000 / (1000 + 0), or 100 percent.
    drive->size = 1000;
    drive->freeSpace = 0;
    drive->usedSpace = 1000;
    d = SystemReportCollector::deviceFromDrive(*drive, std::nullopt);
    EXPECT_EQ(d.available, 0);
    EXPECT_EQ(d.usagePercent, 100);
    // Without a size the usage is 0 percent, even though the used and free figures from the step
    // above are still set.
    drive->size.reset();
    EXPECT_EQ(SystemReportCollector::deviceFromDrive(*drive, std::nullopt).usagePercent, 0);

    using T = smart::SmartValueType;
    // Power-on hours come from the first entry of type time whose name mentions power, so the
    // cycle count of 5 is taken and 12345 is never reached. The cycle count is found by name, here
    // in a time entry and in the next report in a number entry. Attributes are keyed by name, so a
    // repeated name keeps the later text.
    const auto s = SystemReportCollector::smartSummary(smartReport(
        {smartValue("Power Cycle Count", T::time, 5), smartValue("Power On Hours", T::time, 12345),
         smartValue("Wear Leveling Count", T::number, 1, "first"), smartValue("Wear Leveling Count", T::number, 1, "later")},
        smart::SmartStatus::warning));
    EXPECT_EQ(s.powerOnHours, 5) << "the first time entry naming power";
    EXPECT_EQ(s.powerCycles, 5);
    EXPECT_EQ(s.attributes->at(QStringLiteral("Wear Leveling Count")), QStringLiteral("later"));
    EXPECT_EQ(s.status, QStringLiteral("warning"));
    EXPECT_FALSE(s.verified);
    // The first match has no current value, so the hours stay empty although the next entry holds
    // 9. The fractional cycle count is cut, not rounded: 812.9 gives 812.
    const auto noCurrent = SystemReportCollector::smartSummary(smartReport(
        {smartValue("Power On Hours", T::time, std::nullopt), smartValue("Power-on time", T::time, 9),
         smartValue("Power Cycles", T::number, 812.9)}, smart::SmartStatus::ok));
    EXPECT_FALSE(noCurrent.powerOnHours) << "a later match is not tried";
    EXPECT_EQ(noCurrent.powerCycles, 812);
    EXPECT_TRUE(noCurrent.verified);
    // A report without values gives no attribute map at all, not an empty one.
    EXPECT_FALSE(SystemReportCollector::smartSummary(smartReport({}, smart::SmartStatus::ok)).attributes);
}

// A drive formatted whole and mounted at "/" (a virtual disk), its file system with a large share of blocks
// reserved for root: the export shows what df shows (available to a user, used = total − free blocks), measured
// when the report is made, whether the collector measures now or takes the storage model's scan.
TEST(ReportCollector, DriveStorageFiguresAreDfs)
{
    // In blocks, used is 66053021 - 61560562 = 4492459, and a user can still fill 20591838. Usage
    // is therefore 4492459 / 25084297, about 17.9 percent. Dividing by the drive's size instead
    // would give about 6.7 percent, because the reserved blocks would count as room.
    constexpr uint64_t block = 4096;
    constexpr uint64_t total = 66053021 * block, freeBlocks = 61560562 * block, available = 20591838 * block;
    auto drive = std::make_shared<Drive>(nullptr, QStringLiteral("vda"));
    drive->size = 274877906944ULL;
    drive->mountPoint = QStringLiteral("/");
    drive->volumeTotalSize = total;
    drive->freeSpace = freeBlocks;
    drive->availableSpace = available;
    drive->usedSpace = total - freeBlocks;
    // Moves free and available down by 1000 blocks each, which raises used by the same amount. A
    // report built from this reading can thus be told from one built from the scan stored in the
    // drive.
    const DiskSpace now = DiskSpace::ofVolume(total, freeBlocks - 1000 * block, available - 1000 * block);

    // An empty function means that no measuring is set up, and one that returns nothing means that
    // it failed; both must fall back to the figures of the last scan. The middle case answers only
    // for "/", so it also proves that the drive's mount point is what gets passed in.
    const struct {
        const char* name;
        std::function<std::optional<DiskSpace>(const QString&)> measure;
        uint64_t used, available;
    } cases[] = {
        {"the last scan", {}, total - freeBlocks, available},
        {"measured now", [&](const QString& mp) { return mp == QLatin1String("/") ? std::optional<DiskSpace>(now) : std::nullopt; },
         total - freeBlocks + 1000 * block, available - 1000 * block},
        {"measuring fails", [](const QString&) { return std::nullopt; }, total - freeBlocks, available},
    };
    for (const auto& c : cases) {
        ReportEnvironment env;
        env.drives = [&] { return std::vector<std::shared_ptr<Drive>>{drive}; };
        env.volumeSpace = c.measure;
        const auto info = SystemReportCollector(env).collectStorageInfo();
        ASSERT_EQ(info.devices.size(), 1u) << c.name;
        const auto& d = info.devices[0];
        // Capacity stays the size of the whole drive, which is larger than the file system on it.
        // That is why used and available don't add up to it, and why the percentage below has its
        // own denominator.
        EXPECT_EQ(d.capacity, 274877906944LL) << c.name;
        EXPECT_EQ(d.available, qint64(c.available)) << c.name;
        EXPECT_EQ(d.used, qint64(c.used)) << c.name;
        EXPECT_NEAR(d.usagePercent, double(c.used) / double(c.used + c.available) * 100.0, 1e-9) << c.name;
    }
}

TEST(ReportCollector, VolumeFallbackCountsLikeDf)
{
    ReportEnvironment env;
    // The drive list must be empty here, since the plain volume list is consulted as the fallback
    // for it.
    env.drives = [] { return std::vector<std::shared_ptr<Drive>>{}; };
    env.volumes = [] {
        VolumeFacts v;
        v.path = QStringLiteral("/srv/data");
        v.totalBytes = 1000;
        v.freeBytes = 300;      // 50 of them reserved for root
        v.availableBytes = 250;
        v.typeName = QStringLiteral("ext4");
        // A volume of size zero is still listed, and its usage must come out as 0 instead of the
        // result of dividing zero by zero.
        VolumeFacts empty;
        empty.path = QStringLiteral("/mnt/empty");
        empty.totalBytes = 0;
        return std::vector<VolumeFacts>{v, empty};
    };
    const auto info = SystemReportCollector(env).collectStorageInfo();
    ASSERT_EQ(info.devices.size(), 2u);
    const auto& d = info.devices[0];
    EXPECT_EQ(d.name, QStringLiteral("data"));
    // Used is total minus free, 1000 - 300 = 700, so the 50 reserved bytes are not counted as
    // used. The percentage is 700 / (700 + 250), about 73.7, where dividing by the total would
    // give 70.
    EXPECT_EQ(d.used, 700);
    EXPECT_NEAR(d.usagePercent, 700.0 / 950.0 * 100.0, 1e-9);
    // A bare volume tells nothing about the hardware below it, so the file system name doubles as
    // the type, and the protocol and SMART fields stay empty.
    EXPECT_EQ(d.type, d.fileSystem);
    EXPECT_FALSE(d.connectionProtocol || d.smart);
    EXPECT_EQ(info.devices[1].usagePercent, 0);
}

TEST(ReportCollector, MemoryFromMeminfoInBytes)
{
    // Values are in units of 1024 bytes, so 1000 kB free plus 200 kB inactive give 1,228,800
    // bytes. Swap in use is the total less the free part, 4096 - 1024 = 3072 kB. The Active figure
    // has no part in the expected results.
    const std::map<QString, QString> meminfo = {
        {QStringLiteral("MemFree"), QStringLiteral("1000 kB")}, {QStringLiteral("Active"), QStringLiteral("300 kB")},
        {QStringLiteral("Inactive"), QStringLiteral("200 kB")}, {QStringLiteral("Unevictable"), QStringLiteral("10 kB")},
        {QStringLiteral("SwapTotal"), QStringLiteral("4096 kB")}, {QStringLiteral("SwapFree"), QStringLiteral("1024 kB")}};
    const auto m = SystemReportCollector::memoryFromMeminfo(17179869184LL, meminfo);
    ASSERT_TRUE(m.pressure);
    EXPECT_EQ(m.pressure->free, 1200 * 1024) << "without MemAvailable: free plus inactive";
    EXPECT_EQ(m.pressure->used, 17179869184LL - 1200 * 1024) << "everything not free";
    EXPECT_EQ(m.pressure->cached, 204800);
    EXPECT_EQ(m.pressure->appMemory, 17179869184LL - 1200 * 1024) << "what programs hold: all in use, as nothing is compressed";
    EXPECT_EQ(m.pressure->wired, 10240);
    EXPECT_EQ(m.pressure->compressed, 0);
    EXPECT_EQ(m.pressure->swapUsed, 3072 * 1024) << "swap in use, in bytes";
    EXPECT_TRUE(m.modules.empty());
    // With no entries there is no pressure record, even though a total is known; otherwise the
    // whole memory would appear to be in use.
    EXPECT_FALSE(SystemReportCollector::memoryFromMeminfo(42, {}).pressure);

}

// Free and used are one reading: free is what the kernel could hand out (MemAvailable, as the dashboard and
// `free` show it), used the rest of the total, so the two add up to the total the report prints; wired is the
// dashboard's figure (memory the kernel can neither reclaim nor page out), never more than what is used.
TEST(ReportCollector, MemoryFreeAndUsedAddUpAndWiredIsTheDashboards)
{
    // Wired is the sum of Unevictable, SUnreclaim, KernelStack and PageTables: 0 + 90000 + 12000 +
    // 35000 = 137000 kB. MemAvailable is set far above free plus inactive, 12000000 against
    // 7000000 kB, so falling back to the older estimate by mistake would fail the test.
    const std::map<QString, QString> machine = {
        {QStringLiteral("MemTotal"), QStringLiteral("16000000 kB")}, {QStringLiteral("MemFree"), QStringLiteral("2000000 kB")},
        {QStringLiteral("MemAvailable"), QStringLiteral("12000000 kB")}, {QStringLiteral("Inactive"), QStringLiteral("5000000 kB")},
        {QStringLiteral("Unevictable"), QStringLiteral("0 kB")}, {QStringLiteral("SUnreclaim"), QStringLiteral("90000 kB")},
        {QStringLiteral("KernelStack"), QStringLiteral("12000 kB")}, {QStringLiteral("PageTables"), QStringLiteral("35000 kB")}};
    // With a total of 16384000 kB this leaves just 100 kB in use, less than the 137000 kB of wired
    // memory, so wired has to be cut to 100 kB.
    auto tiny = machine;
    tiny[QStringLiteral("MemAvailable")] = QStringLiteral("16383900 kB");
    const struct {
        const char* name;
        qint64 total;
        std::map<QString, QString> meminfo;
        qint64 free, wired;
    } cases[] = {
        {"installed size", 17179869184LL, machine, 12000000LL * 1024, 137000LL * 1024},
        {"kernel's total", 16000000LL * 1024, machine, 12000000LL * 1024, 137000LL * 1024},
        {"wired capped by used", 16384000LL * 1024, tiny, 16383900LL * 1024, 100LL * 1024},
    };
    for (const auto& c : cases) {
        const auto m = SystemReportCollector::memoryFromMeminfo(c.total, c.meminfo);
        ASSERT_TRUE(m.pressure) << c.name;
        EXPECT_EQ(m.pressure->free, c.free) << c.name;
        EXPECT_EQ(m.pressure->free + m.pressure->used, c.total) << c.name;
        EXPECT_EQ(m.pressure->wired, c.wired) << c.name;
    }
}

// App memory is what programs hold, the memory monitor's figure: used less what zswap holds, never the kernel's
// Active count, which holds the file cache too, and never more than the report's own used.
TEST(ReportCollector, AppMemoryIsWhatProgramsHoldAndNeverTheFileCache)
{
    // In use by the kernel's count is 16000000 - 10000000 = 6000000 kB. Active is deliberately
    // larger, at 11000000 kB, so app memory taken from it, or only capped by it, would show up.
    const std::map<QString, QString> machine = {
        {QStringLiteral("MemTotal"), QStringLiteral("16000000 kB")},   {QStringLiteral("MemFree"), QStringLiteral("2000000 kB")},
        {QStringLiteral("MemAvailable"), QStringLiteral("10000000 kB")}, {QStringLiteral("Active"), QStringLiteral("11000000 kB")},
        {QStringLiteral("Inactive"), QStringLiteral("3000000 kB")},    {QStringLiteral("SUnreclaim"), QStringLiteral("150000 kB")},
        {QStringLiteral("KernelStack"), QStringLiteral("20000 kB")},   {QStringLiteral("PageTables"), QStringLiteral("30000 kB")}};
    // The 500000 kB held by zswap move from app memory to compressed: 6000000 - 500000 leaves
    // 5500000 kB.
    auto zswap = machine;
    zswap[QStringLiteral("Zswap")] = QStringLiteral("500000 kB");
    // Free plus inactive is 5000000 kB, so 11000000 kB are in use. Active is raised to 11500000 kB
    // because its earlier value would equal that result and hide a mix-up.
    auto oldKernel = machine;
    oldKernel.erase(QStringLiteral("MemAvailable"));
    oldKernel[QStringLiteral("Active")] = QStringLiteral("11500000 kB");
    const qint64 kernelTotal = 16000000LL * 1024;
    // The total is the one the report prints and may differ from MemTotal in the map. In the last
    // case 10000000 kB available exceed a total of 4000000 kB, and app memory must end at 0, not
    // below it.
    const struct {
        const char* what;
        qint64 total;
        std::map<QString, QString> meminfo;
        qint64 appMemory, compressed;
    } cases[] = {
        {"a file cache in Active larger than what is used", kernelTotal, machine, 6000000LL * 1024, 0},
        {"zswap holding some", kernelTotal, zswap, 5500000LL * 1024, 500000LL * 1024},
        {"a kernel without MemAvailable: free plus inactive", kernelTotal, oldKernel, 11000000LL * 1024, 0},
        // The report's used counts against the installed size: more than the kernel's, app memory stays the same.
        {"the installed size above the kernel's total", 17179869184LL, machine, 6000000LL * 1024, 0},
        {"a total below the kernel's", 4000000LL * 1024, machine, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = SystemReportCollector::memoryFromMeminfo(c.total, c.meminfo);
        ASSERT_TRUE(m.pressure);
        EXPECT_EQ(m.pressure->appMemory, c.appMemory);
        EXPECT_EQ(m.pressure->compressed, c.compressed);
        EXPECT_LE(*m.pressure->appMemory, m.pressure->used);
    }
}

TEST(ReportCollector, UsageUsbAndNetworkFromTheSystemTree)
{
    ReportTree tree;
    tree.write("/proc/uptime", "93784.50 1000.00\n");
    tree.write("/proc/loadavg", "0.50 1.25 2.00 1/100 42\n");
    // Only 1-1 and 1-2 count as devices: usb1 is a root hub, and a name with a colon, such as
    // 1-1:1.0, is an interface of a device already listed. The vendor of 1-2 isn't hexadecimal, so
    // that device is kept but has no vendor ID.
    tree.write("/sys/bus/usb/devices/usb1/idVendor", "1d6b\n");
    tree.write("/sys/bus/usb/devices/1-1/idVendor", "05ac\n");
    tree.write("/sys/bus/usb/devices/1-1/idProduct", "12a8\n");
    tree.write("/sys/bus/usb/devices/1-1/product", "Phone\n");
    tree.write("/sys/bus/usb/devices/1-1:1.0/idVendor", "05ac\n");
    tree.write("/sys/bus/usb/devices/1-2/idVendor", "zz\n");
    // The lowest bit of the flags means that the interface is up: 0x1003 has it and 0x1002
    // doesn't. The loopback and the wireless interface must not appear among the Ethernet ones.
    tree.write("/sys/class/net/lo/flags", "0x9\n");
    tree.write("/sys/class/net/wlp2s0/flags", "0x1003\n");
    tree.write("/sys/class/net/eth0/flags", "0x1002\n");
    tree.write("/sys/class/net/eth0/ifindex", "3\n");
    tree.write("/sys/class/net/enp3s0/flags", "0x1003\n");
    tree.write("/sys/class/net/enp3s0/ifindex", "2\n");
    ReportEnvironment env;
    env.root = tree.root();
    // A fixed clock makes the boot time exact: 93784.50 seconds of uptime are taken off as
    // 93,784,500 milliseconds, so the half second must survive.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC);
    env.now = [now] { return now; };
    const SystemReportCollector c(env);

    const auto usage = c.collectSystemUsage();
    EXPECT_EQ(usage.uptime, 93784.5);
    EXPECT_EQ(*usage.bootTime, now.addMSecs(-93784500));
    EXPECT_EQ(*usage.loadAverage, (std::vector<double>{0.5, 1.25, 2.0}));

    const auto usb = c.collectUSBInfo();
    ASSERT_EQ(usb.devices.size(), 2u);
    EXPECT_EQ(usb.devices[0].name, QStringLiteral("Phone"));
    EXPECT_EQ(usb.devices[0].vendorID, QStringLiteral("0x05AC"));
    EXPECT_EQ(usb.devices[0].productID, QStringLiteral("0x12A8"));
    EXPECT_EQ(usb.devices[1].name, QStringLiteral("Unknown Device"));
    EXPECT_FALSE(usb.devices[1].vendorID);
    EXPECT_TRUE(usb.controllers.empty());
    // Identifiers are padded to four hex digits, as in 0x05AC above, but a larger number is not
    // cut to fit.
    EXPECT_EQ(SystemReportCollector::usbIdentifier(0x12345), QStringLiteral("0x12345"));

    const auto net = c.collectNetworkInfo();
    EXPECT_FALSE(net.bluetooth) << "no adapter, no record";
    ASSERT_EQ(net.ethernet.size(), 2u);
    EXPECT_EQ(net.ethernet[0].name, QStringLiteral("enp3s0"));
    EXPECT_TRUE(net.ethernet[0].active);
    EXPECT_EQ(net.ethernet[1].name, QStringLiteral("eth0"));
    EXPECT_FALSE(net.ethernet[1].active);

    // These files appear after the collector was built, and it must still see them. The adapter
    // folder makes the record exist, and the soft block of 1 turns enabled off although the hard
    // block is 0.
    tree.write("/sys/class/bluetooth/hci0/uevent", "DEVTYPE=host\n");
    tree.write("/sys/class/rfkill/rfkill1/type", "bluetooth\n");
    tree.write("/sys/class/rfkill/rfkill1/soft", "1\n");
    tree.write("/sys/class/rfkill/rfkill1/hard", "0\n");
    const auto bt = c.collectBluetoothInfo();
    ASSERT_TRUE(bt);
    EXPECT_FALSE(bt->enabled);
}

TEST(ReportCollector, CollectNeverFailsOnAnEmptyMachine)
{
    ReportTree tree;
    ReportEnvironment env;
    env.root = tree.root();
    // Runs each part of the report over an empty root, with no battery, drive or volume source set
    // up.
    const auto r = SystemReportCollector(env).collect();
    EXPECT_EQ(r.metadata.reportVersion, QStringLiteral("1.0"));
    EXPECT_FALSE(r.metadata.applicationVersion);
    EXPECT_FALSE(r.battery);
    EXPECT_TRUE(r.storage.devices.empty());
    EXPECT_TRUE(r.thermal.sensors.empty());
    // Load averages keep their three places even with no /proc/loadavg in the tree, so code that
    // indexes them needs no special case.
    EXPECT_EQ(r.usage.loadAverage->size(), 3u);
    EXPECT_FALSE(r.network.wifi);
}

TEST(ReportCollector, PowerSourcesFromSysfs)
{
    ReportTree tree;
    // Three supplies, of which one is the machine's own battery: mains power is no battery, and
    // the Device scope marks the battery of a peripheral. BAT0 is written last, and its 42 cycles
    // must still be the ones reported.
    tree.write("/sys/class/power_supply/AC/uevent", "POWER_SUPPLY_TYPE=Mains\n");
    tree.write("/sys/class/power_supply/hidpp_battery_0/uevent", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_SCOPE=Device\n");
    tree.write("/sys/class/power_supply/BAT0/uevent", "POWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_CYCLE_COUNT=42\nPOWER_SUPPLY_MANUFACTURER=ACME\n");
    const auto battery = SystemReportCollector::batteryFromDescriptions(machinePowerSources(tree.root()));
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->cycleCount, 42);
    EXPECT_EQ(battery->manufacturer, QStringLiteral("ACME"));
}
