/*
 * Runs the Linux registry over directory trees that stand in for the root of a machine, either
 * shared fixtures or files written into a temporary folder. A test builds a registry with
 * makeLinux, gets handles by class or by path, and passes them back to read properties, names,
 * parents and children. Expected values are written out in full, so changed units, key names or
 * byte layouts show up as mismatches. Later tests replace the file tree with a provider that
 * counts its enumerations, or with a snapshot, to check caching and the encoding of byte data.
 */
#include "PlatformTestSupport.h"

#include "mavrel/platform/LinuxRegistry.h"
#include "mavrel/platform/RegistryTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mavrel::platform;
using platformtest::fixture;
using platformtest::fixtureRoot;
using platformtest::writeFile;
using tolvane::Json;

namespace {

// A value that is not byte data becomes a marker text, so the comparison fails with a readable
// message instead of reading an empty optional.
QByteArray bytesOf(const Json& v)
{
    auto b = registryBytes(v);
    return b.value_or(QByteArray("<not data>"));
}

// Gives a null value unless exactly one entry matches and still has properties. Callers that check
// is_object() first therefore catch missing and duplicate entries alike.
Json onlyProperties(Registry& r, const QString& cls)
{
    const auto services = r.servicesMatching(cls);
    if (services.size() != 1)
        return Json();
    return r.properties(services.front()).value_or(Json());
}

} // namespace

TEST(PlatformLinuxRegistry, PlatformExpertFromDmi)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    auto root = r->entryAtPath("IODeviceTree:/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(r->className(*root), QString("IOPlatformExpertDevice"));
    EXPECT_EQ(r->name(*root), QString("Aurora 14 G3"));
    const Json p = *r->properties(*root);
    // The length is given because QByteArray would otherwise stop at the first NUL. The name has
    // 12 characters, and the terminator that belongs to the property makes 13.
    EXPECT_EQ(bytesOf(p.at("model")), QByteArray("Aurora 14 G3\0", 13));
    EXPECT_EQ(bytesOf(p.at("manufacturer")), QByteArray("Fixture Computers\0", 18));
    EXPECT_EQ(p.at("IOPlatformSerialNumber"), "FX14-000123");
    EXPECT_EQ(p.at("IOPlatformUUID"), "4C4C4544-0031-3210-8058-B2C04F565132");
    EXPECT_EQ(p.at("chassis-type"), 10);
    // Also found by class and by its IOService path.
    EXPECT_EQ(r->servicesMatching("IOPlatformExpertDevice"), std::vector<RegistryHandle>{*root});
    // Both sides are optionals, and root is known to be set, so this holds only if the two paths
    // lead to the same handle.
    EXPECT_EQ(r->entryAtPath("IOService:/Aurora 14 G3"), root);
}

TEST(PlatformLinuxRegistry, PlaceholderAndUnreadableSerialsAreLeftOut)
{
    auto r = Registry::makeLinux(fixtureRoot("desktop"));
    const Json p = onlyProperties(*r, "IOPlatformExpertDevice");
    ASSERT_TRUE(p.is_object());
    EXPECT_FALSE(p.contains("IOPlatformSerialNumber")); // "To be filled by O.E.M."
    EXPECT_FALSE(p.contains("IOPlatformUUID"));
    EXPECT_EQ(p.at("chassis-type"), 3);

    // With an empty root the platform expert is still listed, but has no properties, while
    // battery, USB and processor entries are absent altogether.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    auto bare = Registry::makeLinux(SystemRoot(empty.path()));
    const Json q = onlyProperties(*bare, "IOPlatformExpertDevice");
    // Tells an entry without properties from no entry at all, for which the helper returns null.
    ASSERT_TRUE(q.is_object());
    EXPECT_TRUE(q.empty());
    EXPECT_TRUE(bare->servicesMatching("AppleSmartBattery").empty());
    EXPECT_TRUE(bare->servicesMatching("IOUSBDevice").empty());
    EXPECT_TRUE(bare->servicesMatching("AppleARMPE").empty());
}

TEST(PlatformLinuxRegistry, SmartBatteryDictionaryFromPowerSupply)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    const auto batteries = r->servicesMatching("AppleSmartBattery");
    ASSERT_EQ(batteries.size(), 1u) << "the mouse battery (scope Device) is not the machine's";
    const Json b = *r->properties(batteries.front());
    // CurrentCapacity and MaxCapacity are percentages, 76 of 100, while the raw and design values
    // are charges in mAh. Amperage is negative because the battery is discharging. ManufactureDate
    // packs the years since 1980, the month and the day into one number: (43 << 9) | (4 << 5) | 17
    // = 22016 + 128 + 17 = 22161.
    const std::map<std::string, Json> expected{
        {"AppleRawCurrentCapacity", 3800}, {"AppleRawMaxCapacity", 4800}, {"DesignCapacity", 5000},
        {"CurrentCapacity", 76},           {"MaxCapacity", 100},          {"CycleCount", 123},
        {"Voltage", 11800},                {"Amperage", -1250},           {"InstantAmperage", -1250},
        {"BatteryTemperature", 3050},      {"Temperature", 3050},         {"AvgTimeToEmpty", 180},
        {"IsCharging", false},             {"FullyCharged", false},       {"AtCriticalLevel", false},
        {"ExternalConnected", false},      {"ExternalChargeCapable", false},
        {"built-in", true},                {"BatteryInstalled", true},
        {"Manufacturer", "SMP"},           {"DeviceName", "bq40z50"},     {"BatterySerialNumber", "D8631217"},
        {"Serial", "D8631217"},            {"Technology", "Li-ion"},      {"PowerSupplyName", "BAT0"},
        {"ManufactureDate", ((2023 - 1980) << 9) | (4 << 5) | 17},
    };
    for (const auto& [key, value] : expected) {
        // Stops the test at a missing key, before at() is asked for it.
        ASSERT_TRUE(b.contains(key)) << key;
        EXPECT_EQ(b.at(key), value) << key;
    }
    // While discharging there is only a time to empty; the opposite key is left out, not set to
    // zero.
    EXPECT_FALSE(b.contains("AvgTimeToFull"));
}

TEST(PlatformLinuxRegistry, EnergyReportingBatteryIsConvertedAndReReadLive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Starts with a slash and is appended to the temporary folder's path, both for writing the
    // files and for removing the directory later.
    const QString bat = "/sys/class/power_supply/BAT1/";
    writeFile(dir.path(), bat + "type", "Battery\n");
    writeFile(dir.path(), bat + "status", "Charging\n");
    writeFile(dir.path(), bat + "energy_now", "45600000\n");        // µWh
    writeFile(dir.path(), bat + "energy_full", "57000000\n");
    writeFile(dir.path(), bat + "energy_full_design", "60000000\n");
    // This is the voltage that turns energy into charge. Dividing by voltage_now instead would
    // give 45.6 Wh / 12 V = 3800 mAh, not the 4000 expected below, so the two voltages must stay
    // different.
    writeFile(dir.path(), bat + "voltage_min_design", "11400000\n"); // µV
    writeFile(dir.path(), bat + "voltage_now", "12000000\n");
    writeFile(dir.path(), bat + "power_now", "24000000\n");          // µW, no current_now
    writeFile(dir.path(), bat + "capacity", "80\n");
    writeFile(dir.path(), bat + "capacity_level", "Critical\n");
    writeFile(dir.path(), "/sys/class/power_supply/ADP1/type", "Mains\n");
    writeFile(dir.path(), "/sys/class/power_supply/ADP1/online", "1\n");

    auto r = Registry::makeLinux(SystemRoot(dir.path()));
    const auto services = r->servicesMatching("AppleSmartBattery");
    ASSERT_EQ(services.size(), 1u);
    Json b = *r->properties(services.front());
    EXPECT_EQ(b.at("AppleRawCurrentCapacity"), 4000); // 45.6 Wh / 11.4 V
    EXPECT_EQ(b.at("AppleRawMaxCapacity"), 5000);
    // 60 Wh / 11.4 V is 5263.16 mAh, expected here as a whole number.
    EXPECT_EQ(b.at("DesignCapacity"), 5263);
    // Current uses the present voltage; the design voltage would give about 2105 mA.
    EXPECT_EQ(b.at("Amperage"), 2000); // 24 W / 12 V, positive while charging
    EXPECT_EQ(b.at("IsCharging"), true);
    EXPECT_EQ(b.at("AtCriticalLevel"), true);
    // Comes from the separate ADP1 supply, which is of type Mains and online, and not from a file
    // of the battery.
    EXPECT_EQ(b.at("ExternalConnected"), true);

    // The held handle sees new readings without a new lookup ...
    writeFile(dir.path(), bat + "capacity", "81\n");
    EXPECT_EQ(r->properties(services.front())->at("CurrentCapacity"), 81);
    // ... and none once the battery is gone.
    QDir(dir.path() + bat).removeRecursively();
    EXPECT_EQ(r->properties(services.front()), std::nullopt);
}

TEST(PlatformLinuxRegistry, UsbDevicesWithoutInterfaces)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    const auto devices = r->servicesMatching("IOUSBDevice");
    ASSERT_EQ(devices.size(), 2u);
    // Comparing the lists requires the same handles in the same order, so both class names must
    // lead to the same entries.
    EXPECT_EQ(r->servicesMatching("IOUSBHostDevice"), devices);
    const Json receiver = *r->properties(devices[0]);
    EXPECT_EQ(receiver.at("USB Product Name"), "USB Receiver");
    EXPECT_EQ(receiver.at("USB Vendor Name"), "Logitech");
    // sysfs writes these ids as bare hexadecimal digits; the registry holds them as numbers.
    EXPECT_EQ(receiver.at("idVendor"), 0x046d);
    EXPECT_EQ(receiver.at("idProduct"), 0xc52b);
    EXPECT_EQ(receiver.at("bcdDevice"), 0x1211);
    EXPECT_EQ(receiver.at("Device Speed"), 1);
    // The bus number fills the top byte and each port on the way to the device takes the next four
    // bits. This gives 0x01100000 for bus 1, port 1; the camera below, on bus 3 behind ports 2 and
    // 3, gets 0x03230000.
    EXPECT_EQ(receiver.at("locationID"), (1u << 24) | (1u << 20));
    // A device without a serial number has no such key, rather than an empty text.
    EXPECT_FALSE(receiver.contains("USB Serial Number"));
    const Json camera = *r->properties(devices[1]);
    EXPECT_EQ(camera.at("locationID"), (3u << 24) | (2u << 20) | (3u << 16));
    EXPECT_EQ(camera.at("USB Serial Number"), "0001");
    EXPECT_EQ(r->name(devices[1]), QString("Integrated Camera"));
}

TEST(PlatformLinuxRegistry, ProcessorTreeForTwoCoreKinds)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    const auto pe = r->servicesMatching("AppleARMPE");
    ASSERT_EQ(pe.size(), 1u);
    const auto cpus = r->children(pe.front());
    ASSERT_EQ(cpus.size(), 8u);
    // The index serves as processor number, so the children must come in numeric order. Processors
    // 0 to 3 are of the performance kind, 4 to 7 of the efficiency kind.
    for (size_t i = 0; i < cpus.size(); ++i) {
        EXPECT_EQ(r->name(cpus[i]), QString("cpu%1").arg(i));
        const Json p = *r->properties(cpus[i]);
        EXPECT_EQ(bytesOf(p.at("cluster-type")), i < 4 ? QByteArray("P\0", 2) : QByteArray("E\0", 2)) << i;
        // The processor number as four little-endian bytes.
        EXPECT_EQ(bytesOf(p.at("cpu-id")), QByteArray(1, char(i)) + QByteArray(3, '\0')) << i;
        EXPECT_EQ(r->parent(cpus[i]), pe.front());
    }
    // One kind of processor, not ARM: no processor tree at all.
    EXPECT_TRUE(Registry::makeLinux(fixtureRoot("desktop"))->servicesMatching("AppleARMPE").empty());
}

TEST(PlatformLinuxRegistry, ArmBoardHasProductAndCompatibleCores)
{
    auto r = Registry::makeLinux(fixtureRoot("arm-board"));
    auto product = r->entryAtPath("IOService:/AppleARMPE/product");
    ASSERT_TRUE(product.has_value());
    EXPECT_EQ(bytesOf(r->properties(*product)->at("product-name")), QByteArray("Example Board 5\0", 16));
    auto cpu0 = r->entryAtPath("IOService:/AppleARMPE/cpu0");
    auto cpu3 = r->entryAtPath("IOService:/AppleARMPE/cpu3/"); // a trailing slash names the same entry
    // Both lookups must have succeeded before the optionals are dereferenced below.
    ASSERT_TRUE(cpu0 && cpu3);
    EXPECT_EQ(bytesOf(r->properties(*cpu0)->at("compatible")), QByteArray("arm,cortex-a55\0", 15));
    // The kind does not follow from the number: here cpu0 is an efficiency core, while on the
    // laptop the first four are performance cores.
    EXPECT_EQ(bytesOf(r->properties(*cpu0)->at("cluster-type")), QByteArray("E\0", 2));
    EXPECT_EQ(bytesOf(r->properties(*cpu3)->at("cluster-type")), QByteArray("P\0", 2));
    const Json pe = onlyProperties(*r, "IOPlatformExpertDevice");
    EXPECT_EQ(pe.at("IOPlatformSerialNumber"), "EB5-42");
    EXPECT_EQ(bytesOf(pe.at("manufacturer")), QByteArray("example\0", 8));
}

TEST(PlatformLinuxRegistry, HybridPmusDecideTheKinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path(), "/proc/sys/kernel/arch", "x86_64\n");
    writeFile(dir.path(), "/sys/devices/system/cpu/present", "0-5\n");
    // These two lists split the six present processors into 0-3 and 4-5. No other file written
    // here tells the kinds apart.
    writeFile(dir.path(), "/sys/devices/cpu_core/cpus", "0-3\n");
    writeFile(dir.path(), "/sys/devices/cpu_atom/cpus", "4-5\n");
    // Integer division gives the core ids 0, 0, 2, 2, 4, 4, so two logical processors share each
    // core. The counts expected below are of logical processors, 4 and 2, where counting cores
    // would give 2 and 1.
    for (int i = 0; i < 6; ++i)
        writeFile(dir.path(), QString("/sys/devices/system/cpu/cpu%1/topology/core_id").arg(i), QByteArray::number(i / 2 * 2));
    // The topology is read on its own first, so a wrong split shows here and not just as a wrong
    // registry entry.
    const auto t = CpuTopology::read(SystemRoot(dir.path()));
    ASSERT_TRUE(t.heterogeneous);
    EXPECT_EQ(t.logicalCount(CpuTopology::Kind::performance), 4);
    EXPECT_EQ(t.logicalCount(CpuTopology::Kind::efficiency), 2);
    auto r = Registry::makeLinux(SystemRoot(dir.path()));
    auto cpu5 = r->entryAtPath("IOService:/AppleARMPE/cpu5");
    ASSERT_TRUE(cpu5.has_value());
    // Processor 5 is in the cpu_atom list, and that decides its compatible text.
    EXPECT_EQ(bytesOf(r->properties(*cpu5)->at("compatible")), QByteArray("intel,atom\0", 11));
}

TEST(PlatformLinuxRegistry, LookupsNeverReachTheFileSystem)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    // Texts that name real fixture files or escape the tree are only compared with synthesised entries.
    for (const char* path : {"/sys/class/dmi/id/product_serial", "IOService:/../../../../etc/passwd", "IOService:/AppleARMPE/../..",
                             "", "IOService:/AppleARMPE/cpu99"})
        EXPECT_EQ(r->entryAtPath(path), std::nullopt) << path;
    // BAT0 is the name of a supply in this fixture, but a name is not a class. The empty text must
    // not act as a match for everything.
    for (const char* cls : {"", "power_supply", "BAT0", "../dmi"})
        EXPECT_TRUE(r->servicesMatching(cls).empty()) << cls;
}

TEST(PlatformLinuxRegistry, HandlesAreStableAcrossRefreshes)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    const auto first = r->servicesMatching("IOUSBDevice");
    const auto battery = r->servicesMatching("AppleSmartBattery");
    // Forces a new enumeration. Entries that are still there must keep their handles, because
    // callers hold on to them.
    r->refresh();
    EXPECT_EQ(r->servicesMatching("IOUSBDevice"), first);
    EXPECT_EQ(r->servicesMatching("AppleSmartBattery"), battery);
    // Numbers that were never handed out as handles give an empty optional or an empty list, not a
    // failure.
    EXPECT_EQ(r->properties(0), std::nullopt);
    EXPECT_EQ(r->name(999999), std::nullopt);
    EXPECT_TRUE(r->children(999999).empty());
}

TEST(PlatformLinuxRegistry, ConcurrentLookupsAgree)
{
    auto r = Registry::makeLinux(fixtureRoot("laptop"));
    // The threads only count disagreements, and the one expectation runs after they have ended.
    // The counter is atomic because all four may raise it at once.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const auto b = r->servicesMatching("AppleSmartBattery");
                // The size is tested first, so front() is not called on an empty battery list.
                if (b.size() != 1 || !r->properties(b.front()) || r->children(r->servicesMatching("AppleARMPE").front()).size() != 8)
                    ++mismatches;
            }
        });
    // All threads must end before the count is read and before the registry they use by reference
    // is destroyed.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(PlatformLinuxRegistry, DumpLoadsBackAsTheSameRegistry)
{
    auto live = Registry::makeLinux(fixtureRoot("laptop"));
    const Json dump = live->dump();
    auto copy = Registry::makeFromSnapshot(dump);
    EXPECT_EQ(copy->dump(), dump);
    const auto a = live->servicesMatching("AppleARMPE");
    const auto b = copy->servicesMatching("AppleARMPE");
    // Each registry is asked with the handles it gave out itself: b goes with copy and a with
    // live. Only the numbers of children are compared.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(copy->children(b.front()).size(), live->children(a.front()).size());
    // A byte property must come back as bytes, not as the marker object that stands for it in a
    // dump.
    EXPECT_TRUE(copy->properties(copy->servicesMatching("IOPlatformExpertDevice").front())->at("model").is_binary());
}

TEST(PlatformLinuxRegistry, PowerRootDomainListsWhatLinuxKnows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.path(), "/sys/power/state", "freeze mem disk\n");
    writeFile(dir.path(), "/sys/power/suspend_stats/success", "12\n");
    auto r = Registry::makeLinux(SystemRoot(dir.path()));
    const Json p = onlyProperties(*r, "IOPMrootDomain");
    ASSERT_TRUE(p.is_object());
    // The space-separated words of the state file become an array in the same order.
    EXPECT_EQ(p.at("SleepStates"), (Json{"freeze", "mem", "disk"}));
    EXPECT_EQ(p.at("SleepSupported"), true);
    EXPECT_EQ(p.at("SuspendCount"), 12);
    EXPECT_FALSE(p.contains("Last Sleep Reason")); // no source on Linux
    EXPECT_FALSE(p.contains("Wake Reason"));
}

TEST(PlatformLinuxRegistry, AReturningDeviceGetsANewHandle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString usb = "/sys/bus/usb/devices/2-1/";
    // Writes the same path and ids each time, so the returning device differs from the first one
    // only by having been away.
    auto plug = [&] {
        writeFile(dir.path(), usb + "idVendor", "1234\n");
        writeFile(dir.path(), usb + "idProduct", "abcd\n");
    };
    plug();
    auto r = Registry::makeLinux(SystemRoot(dir.path()));
    r->setMaximumAge(std::chrono::milliseconds(0)); // every lookup sees the tree as it is
    const auto first = r->servicesMatching("IOUSBDevice");
    ASSERT_EQ(first.size(), 1u);

    QDir(dir.path() + usb).removeRecursively();
    // This lookup is a needed step, not just a check: it lets the registry see the tree without
    // the device. Otherwise the removal and the return would fall between two enumerations.
    EXPECT_TRUE(r->servicesMatching("IOUSBDevice").empty());
    EXPECT_EQ(r->properties(first.front()), std::nullopt);

    plug();
    const auto again = r->servicesMatching("IOUSBDevice");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again.front(), first.front());
    // The old handle stays dead although a device with the same path and ids is back.
    EXPECT_EQ(r->properties(first.front()), std::nullopt);
    EXPECT_EQ(r->properties(again.front())->at("idVendor"), 0x1234);
}

namespace {
// Counts its enumerations; its entries can be changed between them.
class CountingProvider final : public mavrel::platform::RegistryProvider {
public:
    std::vector<mavrel::platform::RegistryNode> enumerate() const override
    {
        // Counted in a const method, which is why the counter is mutable.
        ++calls;
        std::vector<mavrel::platform::RegistryNode> out;
        for (int i = 0; i < devices; ++i) {
            mavrel::platform::RegistryNode n;
            n.className = "IOUSBHostDevice";
            // Lets one entry answer to both class names that the cache test looks up.
            n.superclasses = {"IOUSBDevice"};
            n.paths = {QString("IOService:/usb/%1").arg(i)};
            out.push_back(n);
        }
        return out;
    }
    mutable int calls = 0;
    int devices = 1;
};
} // namespace

// One enumeration answers every lookup until it is older than the registry's maximum age; a refresh or an expired
// age shows devices that came or went.
TEST(PlatformRegistryCache, LookupsShareOneEnumerationPerSnapshot)
{
    // Shared, so the test can change the device count and read the calls while the registry uses
    // the same provider.
    auto provider = std::make_shared<CountingProvider>();
    Registry r({provider});
    // Long enough that the age cannot expire during the test; until it is lowered, only refresh()
    // brings a new enumeration.
    r.setMaximumAge(std::chrono::hours(1));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(r.servicesMatching("IOUSBDevice").size(), 1u);
        EXPECT_EQ(r.servicesMatching("IOUSBHostDevice").size(), 1u);
        EXPECT_TRUE(r.entryAtPath("IOService:/usb/0"));
    }
    // All 150 lookups of the loop, by two classes and by path, were answered from one enumeration.
    EXPECT_EQ(provider->calls, 1);
    EXPECT_TRUE(r.servicesMatching("").empty());
    EXPECT_TRUE(r.servicesMatching("NoSuchClass").empty());

    provider->devices = 3;
    EXPECT_EQ(r.servicesMatching("IOUSBDevice").size(), 1u); // still the same snapshot
    r.refresh();
    EXPECT_EQ(r.servicesMatching("IOUSBDevice").size(), 3u); // the class answer belongs to its snapshot
    EXPECT_EQ(provider->calls, 2);

    r.setMaximumAge(std::chrono::milliseconds(0));
    provider->devices = 2;
    EXPECT_EQ(r.servicesMatching("IOUSBDevice").size(), 2u);
    EXPECT_EQ(r.servicesMatching("IOUSBDevice").size(), 2u);
    // With a maximum age of zero each of the two lookups enumerates again, which takes the count
    // from 2 to 4.
    EXPECT_EQ(provider->calls, 4);

    // A snapshot never changes: read once whatever the age.
    auto snap = Registry::makeFromSnapshot(tolvane::Json{{"entries", {{{"class", "X"}, {"paths", {"IOService:/x"}}}}}});
    snap->setMaximumAge(std::chrono::milliseconds(0));
    EXPECT_EQ(snap->servicesMatching("X").size(), 1u);
    EXPECT_EQ(snap->servicesMatching("X").size(), 1u);
}

// Snapshots read byte data by the same marker rule as every other dictionary.
TEST(RegistrySnapshot, DataMarkerRule)
{
    EXPECT_EQ(Registry::decodeValue(Json{{"type", "data"}, {"base64", "YWJj"}}), registryData("abc"));
    // A further key makes this an ordinary dictionary, so it must come back unchanged, with its
    // base64 text undecoded.
    const Json extra{{"type", "data"}, {"base64", "YWJj"}, {"note", "kept"}};
    EXPECT_EQ(Registry::decodeValue(extra), extra);
    // Our own snapshot files never hold a marker with bad Base64: it is corrupt.
    EXPECT_THROW(Registry::decodeValue(Json{{"type", "data"}, {"base64", "YW\nJj"}}), tolvane::CodingError);
    // The leading zero byte shows that the round trip goes by length and does not stop at a NUL.
    EXPECT_EQ(Registry::decodeValue(Registry::encodeValue(registryData(QByteArray("\0\1", 2)))),
              registryData(QByteArray("\0\1", 2)));
}
