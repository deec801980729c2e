/*
 * Runs the SMC sources over fixture trees and temporary hwmon folders, from sensor file to grouped
 * report. A source turns sensor files into four-character keys, a transport serves them in the
 * SMC's value types, SensorManager finds them in load(), and SensorMonitor averages the readings
 * by group. load() has to come before readings are asked for: it settles which sensors exist,
 * while their values are read afresh each time. Further tests cover the driver's answer codes,
 * malformed fixtures and the machine flags that choose the value types.
 */
#include "PlatformContextSupport.h"
#include "SensorTestSupport.h"
#include "mavrel/sensors/SensorMonitor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace mavrel;
using namespace sensors_test;

namespace {
// Indexes the entries by key for lookups by name. If a source served a key twice, the later entry
// would replace the earlier one here without notice, so the order and number of keys are checked
// through keyTexts instead.
std::map<QString, platform::VirtualSmcEntry> entriesByKey(const platform::SmcKeySource& s)
{
    std::map<QString, platform::VirtualSmcEntry> out;
    for (const auto& e : platform::virtualSmcEntries(s))
        out[e.key] = e;
    return out;
}
// Keeps the source's own order, so comparing the result with a list checks the order of the keys
// as well as which ones exist.
QStringList keyTexts(const platform::SmcKeySource& s)
{
    QStringList out;
    for (uint32_t k : s.keys())
        out << platform::smcFourCCText(k);
    return out;
}
// Creates missing folders and replaces the whole file, so calling it again is how a test changes a
// sensor's value. The file is closed on return, and the next read therefore sees the new text. A
// failed open ends only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(VirtualSmc, MapsHwmonSensorsToCatalogueKeys)
{
    auto source = platform::makeHwmonVirtualSmcSource(fixture(QStringLiteral("hwmon-basic")), {});
    const auto e = entriesByKey(*source);
    // Core 9 has no key, Core 2 reports a fault, CPUTIN is unreadable: none is served.
    EXPECT_EQ(keyTexts(*source).join(u','),
              QStringLiteral("TC0D,TC1C,TC2C,TH0P,TA0P,Tm0P,F0Ac,F0Mn,F0Mx,F1Ac,F1ID,FNum"));
    // Core keys count from one while the driver's labels count from zero, so the label "Core 1"
    // belongs to TC2C.
    EXPECT_EQ(e.at(QStringLiteral("TC0D")).label, QStringLiteral("Package id 0"));
    EXPECT_EQ(e.at(QStringLiteral("TC2C")).label, QStringLiteral("Core 1"));
    EXPECT_EQ(e.at(QStringLiteral("TH0P")).chip, QStringLiteral("nvme"));
    EXPECT_EQ(e.at(QStringLiteral("TH0P")).label, QStringLiteral("Composite"));
    EXPECT_EQ(e.at(QStringLiteral("Tm0P")).chip, QStringLiteral("acpitz"));
    // With the default encoding, temperatures are signed fixed-point numbers with eight fraction
    // bits and fan speeds are floats. Type names are four characters long, so the space in "flt "
    // belongs to the name.
    EXPECT_EQ(e.at(QStringLiteral("TC0D")).type, QStringLiteral("sp78"));
    EXPECT_EQ(e.at(QStringLiteral("F0Ac")).type, QStringLiteral("flt "));
}

TEST(VirtualSmc, ServesValuesInTheTypesTheReadersExpect)
{
    // Makes a new source for each encoding. The encoding has to agree with the flags given to the
    // manager, because the reader chooses how to interpret the bytes from those flags.
    auto transport = [](platform::SmcEncoding enc) {
        return std::make_shared<platform::KeySourceSmcTransport>(
            platform::makeHwmonVirtualSmcSource(fixture(QStringLiteral("hwmon-basic")), enc));
    };
    struct Case { SMCMachineFlags flags; double package; double core; } cases[] = {
        {kIntelT2, 55.0, 51.5}, {kIntelLegacy, 55.0, 51.5}, {kApple, 55.0, 51.0}, // flt gives whole degrees
    };
    for (const auto& c : cases) {
        auto m = SensorManager::create(transport({c.flags.isAppleCPU, c.flags.isLegacySMC}), c.flags, false);
        m->load();
        const auto r = m->getTemperatureSensorReadings();
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC0D")), c.package);
        EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC1C")), c.core);
        // Fixed point moves in steps of 1/256, so 38.85 can't be stored exactly and may be off by
        // up to one step. With the Apple flags a whole degree is lost at most.
        EXPECT_NEAR(r.at(QStringLiteral("TH0P")), 38.85, c.flags.isAppleCPU ? 1.0 : 1.0 / 256);
        const auto fans = m->getFanSensorReadings();
        ASSERT_EQ(fans.size(), 2u);
        EXPECT_EQ(fans.at(QStringLiteral("F0")).currentRpm, 1200);
        // The fraction is the speed over the maximum, 1200 / 3000 = 0.4. Measured from the minimum
        // of 300 it would be 900 / 2700, about 0.33.
        EXPECT_FLOAT_EQ(*fans.at(QStringLiteral("F0")).fraction, 0.4f);
        EXPECT_EQ(fans.at(QStringLiteral("F1")).currentRpm, 900);
        const auto devices = m->fanDevices();
        ASSERT_EQ(devices.size(), 2u);
        // A fan without a name is numbered from one, so F0 becomes "Fan #1", while the second fan
        // is named by its F1ID key. That fan has no maximum key, so its maximum stays empty
        // instead of 0.
        EXPECT_EQ(devices[0].name, QStringLiteral("Fan #1"));
        EXPECT_EQ(devices[0].minimumRpm, 300);
        EXPECT_EQ(devices[0].maximumRpm, 3000);
        EXPECT_EQ(devices[1].name, QStringLiteral("Rear Fan"));
        EXPECT_FALSE(devices[1].maximumRpm.has_value());
    }
}

TEST(VirtualSmc, ValuesAreReReadOnEveryRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.path() + QStringLiteral("/class/hwmon/hwmon0/");
    writeFile(dir + QStringLiteral("name"), "k10temp\n");
    // The files hold thousandths of a degree, so 61000 reads as 61.0. There is no temp2, which
    // shows that a gap in the numbering doesn't end the search.
    writeFile(dir + QStringLiteral("temp1_label"), "Tctl\n");
    writeFile(dir + QStringLiteral("temp1_input"), "61000\n");
    writeFile(dir + QStringLiteral("temp3_label"), "Tccd1\n");
    writeFile(dir + QStringLiteral("temp3_input"), "58000\n");
    auto t = std::make_shared<platform::KeySourceSmcTransport>(platform::makeHwmonVirtualSmcSource(root.path(), {}));
    auto m = SensorManager::create(t, kIntelT2, false);
    m->load();
    EXPECT_DOUBLE_EQ(m->getTemperatureSensorReadings().at(QStringLiteral("TC0D")), 61.0);
    EXPECT_DOUBLE_EQ(m->getTemperatureSensorReadings().at(QStringLiteral("TCAD")), 58.0);
    // No second load() follows: the manager that was loaded with 61.0 must return 63.5 by itself.
    writeFile(dir + QStringLiteral("temp1_input"), "63500\n");
    EXPECT_DOUBLE_EQ(m->getTemperatureSensorReadings().at(QStringLiteral("TC0D")), 63.5);
    // A value file that goes away leaves the sensor in its group but without a reading.
    QFile::remove(dir + QStringLiteral("temp1_input"));
    EXPECT_FALSE(m->getTemperatureSensorReadings().count(QStringLiteral("TC0D")));
    EXPECT_TRUE(m->tables()->temperatureSensors.count(QStringLiteral("TC0D")));
    SensorMonitor monitor(m);
    // The group average is taken over the sensors that still answer, here TCAD alone. Counting the
    // lost one as zero would give 29.
    EXPECT_DOUBLE_EQ(monitor.makeReport().groupTemperatureReadings.at(SensorGroup::cpu), 58.0);
}

TEST(VirtualSmc, NoHwmonGivesNoKeysAndEmptyGroups)
{
    // An empty tree and a missing one must behave alike: the source is still created and serves
    // the fan count as its one key. Loading then succeeds with empty tables, so callers need no
    // special path for a machine without sensors.
    for (const QString& root : {fixture(QStringLiteral("hwmon-empty")), fixture(QStringLiteral("does-not-exist"))}) {
        auto source = platform::makeHwmonVirtualSmcSource(root, {});
        ASSERT_TRUE(source);
        EXPECT_EQ(keyTexts(*source), QStringList{QStringLiteral("FNum")});
        auto m = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(source), kIntelT2, false);
        m->load();
        EXPECT_TRUE(m->tables()->temperatureSensors.empty());
        EXPECT_TRUE(m->tables()->fanDevices.empty());
        SensorMonitor monitor(m);
        const auto r = monitor.makeReport();
        EXPECT_TRUE(r.temperatureReadings.empty() && r.groupTemperatureReadings.empty() && r.fanReadings.empty());
    }
}

TEST(AppleSmcSysfs, LabelsAreTheKeys)
{
    // Unlike the hwmon source, this one returns null when its tree has no such device, so a caller
    // can tell that it doesn't apply and try another.
    EXPECT_EQ(platform::makeAppleSmcSysfsSource(fixture(QStringLiteral("hwmon-basic")), {}), nullptr);
    // The pair is the encoding: not an Apple processor, and a legacy SMC. It matches the
    // kIntelLegacy flags given to the manager below.
    auto source = platform::makeAppleSmcSysfsSource(fixture(QStringLiteral("applesmc")), {false, true});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->backendName(), QStringLiteral("applesmc"));
    // TOOLONG is not a key; fan 2 has no label and no target.
    EXPECT_EQ(keyTexts(*source).join(u','),
              QStringLiteral("TC0P,TB0T,F0Ac,F0Mn,F0Mx,F0Tg,F0ID,F1Ac,F1Mn,F1Mx,FNum"));
    auto m = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(source), kIntelLegacy, false);
    m->load();
    const auto r = m->getTemperatureSensorReadings();
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC0P")), 48.25);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TB0T")), 30.0);
    const auto devices = m->fanDevices();
    ASSERT_EQ(devices.size(), 2u);
    // The fan's label file is served as F0ID and gives the name; the second fan has no label and
    // gets a numbered one.
    EXPECT_EQ(devices[0].name, QStringLiteral("Left side"));
    EXPECT_EQ(devices[0].maximumRpm, 6200);
    EXPECT_EQ(devices[1].name, QStringLiteral("Fan #2"));
    const auto fans = m->getFanSensorReadings();
    EXPECT_EQ(fans.at(QStringLiteral("F0")).targetRpm, 2100);
    EXPECT_EQ(fans.at(QStringLiteral("F1")).currentRpm, 1800);
    EXPECT_FALSE(fans.at(QStringLiteral("F1")).targetRpm.has_value());
}

TEST(SmcTransport, DriverAnswersCommandsAndRefusesWrites)
{
    auto t = fixtureTransport(QStringLiteral("smc-intel.json"));
    const uint32_t c = t->open();
    ASSERT_NE(c, 0u);
    // Sends one 80-byte structure each way through selector 2 unless told otherwise. An answer has
    // two levels: the return value says whether the call itself was accepted, and out.result says
    // what became of the command inside it. Both have to be checked.
    auto call = [&](SMCStructure in, SMCStructure& out, uint32_t selector = 2, size_t inSize = 80) {
        size_t size = 80;
        return t->callStructMethod(c, selector, &in, inSize, &out, &size);
    };
    SMCStructure in, out;
    // The command byte asks for a write. The call goes through with 0, and the refusal appears
    // only in the result byte.
    in.data8 = 6; // write
    in.key = fourCharCode(QStringLiteral("F0Tg"));
    EXPECT_EQ(call(in, out), 0);
    EXPECT_EQ(out.result, 0x86);
    in.data8 = 8; // by index
    in.data32 = 0;
    EXPECT_EQ(call(in, out), 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(fourCharCodeText(out.key), QStringLiteral("F0Ac"));
    // The command is still "by index", since the input structure is reused. Index 0 gave the first
    // key, F0Ac, and this one lies past the end of the key list, which has its own result code.
    in.data32 = 10000;
    EXPECT_EQ(call(in, out), 0);
    EXPECT_EQ(out.result, 0x84);
    // A command the driver doesn't know gets a different code from a missing key, so the two can
    // be told apart.
    in.data8 = 77;
    EXPECT_EQ(call(in, out), 0);
    EXPECT_EQ(out.result, 0x82);
    // A wrong selector or an input of 40 bytes instead of 80 fails the call itself, before any
    // command is looked at.
    EXPECT_EQ(call(in, out, 3), platform::smcReturn::badArgument);
    EXPECT_EQ(call(in, out, 2, 40), platform::smcReturn::badArgument);
    t->close(c);
}

TEST(SmcFixtures, MalformedDocumentsAreRefused)
{
    // Each document has one flaw: not an object, a key longer than four characters, no type,
    // digits that aren't hexadecimal, an odd number of digits, too many bytes, and an unknown
    // status. The long value is 66 digits, or 33 bytes, one more than the 32 an SMC value can
    // carry.
    const tolvane::Json bad[] = {
        tolvane::Json::array(),
        {{"keys", {{"TOOLONG", {{"type", "sp78"}, {"bytes", "0000"}}}}}},
        {{"keys", {{"TC0P", {{"bytes", "0000"}}}}}},
        {{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "zz00"}}}}}},
        {{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "000"}}}}}},
        {{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", std::string(66, '0')}}}}}},
        {{"keys", {{"TC0P", {{"type", "sp78"}, {"bytes", "0000"}, {"status", "weird"}}}}}},
    };
    for (const auto& doc : bad)
        EXPECT_THROW(platform::makeFixtureSmcSource(doc), std::runtime_error) << doc.dump();
    // A missing file raises the same exception type as a malformed one, so a single handler covers
    // both.
    EXPECT_THROW(platform::loadFixtureSmcSource(fixture(QStringLiteral("missing.json"))), std::runtime_error);
}

TEST(SystemSmc, OpensTheSensorTreeItIsGivenAndReportsPlausibleReadings)
{
    // The system transport over a fixture tree (never this machine's own sensors): a full probe and report
    // complete, and every reading stays within what a sensor can show.
    auto m = SensorManager::create(platform::openSystemSmcTransport({}, fixture(QStringLiteral("hwmon-basic"))), kIntelT2, false);
    m->load();
    SensorMonitor monitor(m);
    const auto r = monitor.makeReport();
    EXPECT_FALSE(r.temperatureReadings.empty());
    for (const auto& [key, value] : r.temperatureReadings) {
        EXPECT_GT(value, 5.0) << key.toStdString();
        EXPECT_LT(value, 200.0) << key.toStdString();
    }
    // A group enters the report only if one of its sensors gave a reading, so there may be fewer
    // groups than the tables hold, but not more.
    EXPECT_LE(r.groupTemperatureReadings.size(), m->tables()->groupedTemperatureSensors.size());
}

TEST(VirtualSmc, MappingTableForOtherChips)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Numbers the hwmon folders in the order of the calls below. A later check expects the first
    // acpitz in hwmon10, so adding or moving a chip ahead of it means changing that check too.
    int n = 0;
    auto chip = [&](const char* name, std::vector<std::pair<QString, QByteArray>> files) {
        const QString dir = root.path() + QStringLiteral("/class/hwmon/hwmon%1/").arg(n++);
        writeFile(dir + QStringLiteral("name"), QByteArray(name) + '\n');
        for (const auto& [f, v] : files)
            writeFile(dir + f, v + '\n');
    };
    // Both Tctl and Tdie could fill TC0D. Tdie must win although it has the higher file number, so
    // 60 degrees are expected, not 70.
    chip("k10temp", {{"temp1_label", "Tctl"}, {"temp1_input", "70000"}, {"temp2_label", "Tdie"}, {"temp2_input", "60000"},
                     {"temp3_label", "Tccd2"}, {"temp3_input", "57000"}});
    // Again the second file is the one wanted: the edge temperature takes TG0D ahead of junction,
    // giving 50 and not 80.
    chip("amdgpu", {{"temp1_label", "junction"}, {"temp1_input", "80000"}, {"temp2_label", "edge"}, {"temp2_input", "50000"}});
    // Both NVMe disks and the drivetemp disk share one series of keys in the order they are found,
    // which puts drivetemp at TH2P. The two jc42 chips are numbered the same way among the memory
    // keys.
    chip("nvme", {{"temp1_input", "40000"}});
    chip("nvme", {{"temp1_input", "41000"}});
    chip("drivetemp", {{"temp1_input", "35000"}});
    chip("jc42", {{"temp1_input", "36000"}});
    chip("jc42", {{"temp1_input", "37000"}});
    chip("BAT0", {{"temp1_input", "31000"}});
    chip("iwlwifi_1", {{"temp1_input", "39000"}});
    chip("pch_cannonlake", {{"temp1_input", "52000"}});
    chip("acpitz", {{"temp1_input", "28000"}});
    // There is one key for this chip type and the first acpitz holds it, so these 99 degrees must
    // appear in no reading or average.
    chip("acpitz", {{"temp1_input", "99000"}});
    chip("unknownchip", {{"temp1_input", "33000"}});
    std::vector<std::pair<QString, QByteArray>> fans;
    // Fan numbers run on from chip to chip: these four become F0 to F3, and the next chip's first
    // two become F4 and F5. Its third has no key left, so six of the seven fans are served.
    for (int i = 1; i <= 4; ++i)
        fans.push_back({QStringLiteral("fan%1_input").arg(i), QByteArray::number(1000 + i)});
    chip("it8686", fans);
    chip("thinkpad", {{"fan1_input", "2000"}, {"fan2_input", "2100"}, {"fan3_input", "2200"}});
    // Older drivers keep their files on the parent device.
    const QString old = root.path() + QStringLiteral("/class/hwmon/hwmon%1/").arg(n++);
    writeFile(old + QStringLiteral("name"), "radeon\n");
    writeFile(old + QStringLiteral("device/temp1_input"), "45000\n");

    auto source = platform::makeHwmonVirtualSmcSource(root.path(), {});
    const auto e = entriesByKey(*source);
    EXPECT_EQ(e.at(QStringLiteral("TC0D")).label, QStringLiteral("Tdie"));
    EXPECT_EQ(e.at(QStringLiteral("TCBD")).label, QStringLiteral("Tccd2"));
    EXPECT_EQ(e.at(QStringLiteral("TG0D")).label, QStringLiteral("edge")); // the first GPU keeps the key
    EXPECT_EQ(e.at(QStringLiteral("TH2P")).chip, QStringLiteral("drivetemp"));
    EXPECT_EQ(e.at(QStringLiteral("TM1p")).chip, QStringLiteral("jc42"));
    EXPECT_EQ(e.at(QStringLiteral("TB0T")).chip, QStringLiteral("BAT0"));
    EXPECT_EQ(e.at(QStringLiteral("TW0P")).chip, QStringLiteral("iwlwifi_1"));
    EXPECT_EQ(e.at(QStringLiteral("TPCD")).chip, QStringLiteral("pch_cannonlake"));
    EXPECT_TRUE(e.at(QStringLiteral("Tm0P")).file.contains(QStringLiteral("hwmon10/")));
    EXPECT_TRUE(e.count(QStringLiteral("F5Ac")));
    EXPECT_FALSE(e.count(QStringLiteral("F6Ac")));
    EXPECT_EQ(e.at(QStringLiteral("F4Ac")).chip, QStringLiteral("thinkpad"));

    auto m = SensorManager::create(std::make_shared<platform::KeySourceSmcTransport>(source), kIntelT2, false);
    m->load();
    const auto r = m->getTemperatureSensorReadings();
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TC0D")), 60.0);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("Tm0P")), 28.0);
    EXPECT_DOUBLE_EQ(r.at(QStringLiteral("TG0D")), 50.0);
    EXPECT_EQ(m->fanDevices().size(), 6u);
    EXPECT_EQ(m->getFanSensorReadings().at(QStringLiteral("F5")).currentRpm, 2100);
    // Groups of the report: cpu, gpu, storage, memory, enclosure (battery keys), airport, logicBoard.
    SensorMonitor monitor(m);
    // The expected averages show which sensors were kept: 36 and 37 give 36.5 for memory, and 52
    // and 28 give 40 for the logic board, with the second acpitz left out.
    const auto groups = monitor.makeReport().groupTemperatureReadings;
    EXPECT_DOUBLE_EQ(groups.at(SensorGroup::storage), (40.0 + 41.0 + 35.0) / 3);
    EXPECT_DOUBLE_EQ(groups.at(SensorGroup::memory), 36.5);
    EXPECT_DOUBLE_EQ(groups.at(SensorGroup::logicBoard), (52.0 + 28.0) / 2);
}

TEST(VirtualSmc, OldDriverLayoutIsRead)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.path() + QStringLiteral("/class/hwmon/hwmon0/");
    writeFile(dir + QStringLiteral("name"), "radeon\n");
    writeFile(dir + QStringLiteral("device/temp1_input"), "45000\n");
    // The chip's name is in the class folder but its reading is under device/, and there is no
    // label file. The sensor must still get the GPU key, followed by the fan count although there
    // are no fans.
    auto source = platform::makeHwmonVirtualSmcSource(root.path(), {});
    EXPECT_EQ(keyTexts(*source), (QStringList{QStringLiteral("TG0D"), QStringLiteral("FNum")}));
}

TEST(SmcMachineFlags, InstalledFlagsSteerNewManagers)
{
    auto apple = platformtest::emptyMachine();
    apple->smc = SMCMachineFlags{true, false};
    {
        // The context is installed only while this object lives. The inner block ends it before
        // the second context is installed, so the second check can't see the first one's flags.
        platform::ScopedPlatformContext installed(apple);
        SMCManager m;
        EXPECT_EQ(m.machineFlags(), (SMCMachineFlags{true, false}));
    }
    auto intel = platformtest::emptyMachine();
    intel->smc = SMCMachineFlags{false, true};
    platform::ScopedPlatformContext installed(intel);
    EXPECT_EQ(currentSMCMachineFlags(), (SMCMachineFlags{false, true}));
}

// The flags come from the tree they are given, never from this machine.
TEST(SmcMachineFlags, DetectedFromTheGivenTree)
{
    struct Case {
        const char* name;
        // The file is a list of strings separated by zero bytes, so the cases below pass an
        // explicit length; without it QByteArray would stop at the first zero and lose the later
        // entries.
        QByteArray compatible; // /proc/device-tree/compatible; empty = none
        bool applesmc;         // an applesmc platform device with readings
        SMCMachineFlags expected;
    } cases[] = {
        {"plain PC", {}, false, {false, false}},
        {"Intel Mac", {}, true, {false, true}},
        {"Apple processor", QByteArray("apple,j314s\0apple,t6000\0apple,arm-platform", 42), false, {true, false}},
        {"Apple processor wins over applesmc", QByteArray("apple,j274\0", 11), true, {true, false}},
        {"other ARM board", QByteArray("raspberrypi,4-model-b\0brcm,bcm2711", 34), false, {false, false}},
        {"applesmc folder without readings", {}, false, {false, false}},
    };
    // Each case gets its own tree, so files from one can't affect the next.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (!c.compatible.isEmpty())
            writeFile(dir.path() + QStringLiteral("/proc/device-tree/compatible"), c.compatible);
        // The device folder is made either way, and only the fan file inside it differs. A folder
        // without readings must therefore not be enough to set the legacy flag.
        if (c.applesmc)
            writeFile(dir.path() + QStringLiteral("/sys/devices/platform/applesmc.768/fan1_input"), "1200\n");
        else
            QDir().mkpath(dir.path() + QStringLiteral("/sys/devices/platform/applesmc.768"));
        // Detection is checked directly and again through the Linux context, which has to carry
        // the same flags for the same tree.
        EXPECT_EQ(platform::detectSmcMachineFlags(platform::SystemRoot(dir.path())), c.expected) << c.name;
        EXPECT_EQ(platform::PlatformContext::makeLinux(platform::SystemRoot(dir.path()))->smc, c.expected) << c.name;
    }
}
