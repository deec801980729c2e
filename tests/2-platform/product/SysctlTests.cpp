/*
 * Checks system facts looked up by sysctl name, first from Linux fixture trees through LinuxSysctl
 * and then from in-memory values through FixtureSysctl. Both serve as the source for the typed
 * readers (sysctlInt, sysctlString, sysctlTime) and for System::read, which gathers single values
 * into one set of facts. An absent name or a value of the wrong shape comes back as an empty
 * optional, so most tests pair a present value with a missing or ill-fitting one. The last test
 * covers the JSON form that the Mac snapshot fixture is loaded from.
 */
#include "PlatformTestSupport.h"

#include "mavrel/Sysctl.h"
#include "mavrel/platform/SysctlSource.h"

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::platform;
using platformtest::fixtureRoot;

namespace {

// One row of a table. Text is looked at first, then integer; a row with neither set states that
// the name must be absent.
struct Expect {
    const char* name;
    std::optional<qint64> integer;
    std::optional<QString> text;
};

// The machine name goes into the failure message, since the same sysctl names recur in several
// tables.
void checkTable(const SysctlSource& s, const std::vector<Expect>& table, const char* machine)
{
    for (const auto& e : table) {
        if (e.text) {
            // Both sides are optionals, so a missing value fails the comparison instead of being
            // dereferenced.
            EXPECT_EQ(sysctlString(s, e.name), e.text) << machine << " " << e.name;
        } else if (e.integer) {
            EXPECT_EQ(sysctlInt(s, e.name), e.integer) << machine << " " << e.name;
        } else {
            // Uses the raw read, so a value of any kind fails the row, not just one the typed
            // readers would accept.
            EXPECT_FALSE(s.read(e.name).has_value()) << machine << " " << e.name << " should be absent";
        }
    }
}

} // namespace

TEST(PlatformLinuxSysctl, LaptopNamesMapToTheirLinuxSources)
{
    const LinuxSysctl s(fixtureRoot("laptop"));
    // Sizes are expected in bytes: 16 blocks of 1 GiB give 17179869184. The two performance levels
    // have 4 processors each, which together make the 8 of hw.ncpu. The rows with two empty fields
    // are names this source must not answer.
    checkTable(s,
               {
                   {"hw.ncpu", 8, {}},
                   {"hw.logicalcpu", 8, {}},
                   {"hw.physicalcpu", 8, {}},
                   {"hw.packages", 1, {}},
                   // 16 online blocks of 1 GiB; the offline block and the smaller MemTotal are not used
                   {"hw.memsize", 16LL * 1024 * 1024 * 1024, {}},
                   {"hw.l1dcachesize", 48 * 1024, {}},
                   {"hw.l1icachesize", 32 * 1024, {}},
                   {"hw.l2cachesize", 1280 * 1024, {}},
                   {"hw.l3cachesize", 12 * 1024 * 1024, {}},
                   {"hw.cachelinesize", 64, {}},
                   {"hw.cputype", 0x01000007, {}},
                   {"hw.nperflevels", 2, {}},
                   {"hw.perflevel0.physicalcpu", 4, {}},
                   {"hw.perflevel1.logicalcpu", 4, {}},
                   {"hw.model", {}, QString("Aurora 14 G3")},
                   {"machdep.cpu.brand_string", {}, QString("12th Gen Intel(R) Core(TM) i7-1260P")},
                   {"machdep.cpu.vendor", {}, QString("GenuineIntel")},
                   {"hw.perflevel0.name", {}, QString("Performance")},
                   {"hw.perflevel1.name", {}, QString("Efficiency")},
                   {"kern.hostname", {}, QString("aurora-laptop")},
                   {"kern.osrelease", {}, QString("6.1.0-18-amd64")},
                   {"kern.ostype", {}, QString("Linux")},
                   {"kern.osproductversion", {}, QString("12")},
                   {"kern.bootfile", {}, QString("/boot/vmlinuz-6.1.0-18-amd64")},
                   {"kern.waketime", {}, {}},
                   {"kern.sleeptime", {}, {}},
                   {"hw.cpufamily", {}, {}},
                   {"no.such.name", {}, {}},
               },
               "laptop");
    // Boot time is checked apart from the table because a row can hold only an integer or text.
    EXPECT_EQ(sysctlTime(s, "kern.boottime"), tolvane::Date::fromUnix(1765843200));
}

TEST(PlatformLinuxSysctl, DesktopCountsOnlineProcessorsAndFallsBackToMeminfo)
{
    const LinuxSysctl s(fixtureRoot("desktop"));
    // Memory comes from a KiB figure here: 32768000 * 1024 = 33554432000 bytes. The LL suffix
    // keeps the product from overflowing int. With cpu6 offline hw.ncpu drops to 7, while
    // hw.logicalcpu_max still counts 8.
    checkTable(s,
               {
                   {"hw.ncpu", 7, {}},        // cpu6 is offline
                   {"hw.logicalcpu_max", 8, {}},
                   {"hw.physicalcpu", 4, {}}, // two threads per core
                   {"hw.memsize", 32768000LL * 1024, {}},
                   {"hw.l3cachesize", 32 * 1024 * 1024, {}},
                   {"hw.nperflevels", {}, {}}, // one kind of core: no levels
                   {"hw.perflevel0.name", {}, {}},
                   {"hw.model", {}, QString("Tower 5000")},
                   {"machdep.cpu.brand_string", {}, QString("AMD Ryzen 5 5600X 6-Core Processor")},
                   {"kern.bootfile", {}, {}},
               },
               "desktop");
    EXPECT_EQ(sysctlTime(s, "kern.boottime"), tolvane::Date::fromUnix(1700000000));
}

TEST(PlatformLinuxSysctl, ArmBoardReadsTheDeviceTree)
{
    const LinuxSysctl s(fixtureRoot("arm-board"));
    // The model and the processor name take different forms here than on the PC fixtures: the
    // brand string is a device tree style "vendor,part" name.
    checkTable(s,
               {
                   {"hw.cputype", 0x0100000C, {}},
                   {"hw.nperflevels", 2, {}},
                   {"hw.perflevel0.logicalcpu", 2, {}},
                   {"hw.model", {}, QString("Example Board 5")},
                   {"machdep.cpu.brand_string", {}, QString("arm,cortex-a55")},
                   {"hw.memsize", 8000000LL * 1024, {}},
               },
               "arm-board");
    EXPECT_TRUE(System::read(s).isARM);
    // The laptop is the counterexample, so a flag that was simply always true would fail.
    EXPECT_FALSE(System::read(LinuxSysctl(fixtureRoot("laptop"))).isARM);
}

TEST(PlatformLinuxSysctl, EmptyRootGivesNothingAndDoesNotCrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const LinuxSysctl s{SystemRoot(dir.path())};
    // Walks the source's own list of names, so a name added to that list is covered without
    // touching this test.
    for (const QString& name : s.knownNames()) {
        if (name == "hw.pagesize")
            continue; // from the C library, not from files
        EXPECT_FALSE(s.read(name).has_value()) << name.toStdString();
    }
    const auto facts = System::read(s);
    // Facts are plain values rather than optionals: an unreadable count reads as 0 and an
    // unreadable name as an empty string.
    EXPECT_EQ(facts.logicalCores, 0);
    EXPECT_EQ(facts.ramSizeBytes, 0u);
    EXPECT_TRUE(facts.cpuName.isEmpty());
    EXPECT_TRUE(facts.performanceLevels.empty());
}

TEST(PlatformSysctlFunctions, BufferSemantics)
{
    // The text value is given an explicit length of 13 (8 characters, a NUL, 4 more) so that the
    // bytes after the NUL are kept. The literal with the bad byte is split in two because "\xffb"
    // would be read as one longer hex escape.
    const FixtureSysctl s({
        {"v.int32", SysctlValue::int32(-1)},
        {"v.int32pos", SysctlValue::int32(10)},
        {"v.int64", SysctlValue::int64(-5)},
        {"v.text", SysctlValue::string(QByteArray("Apple M1\0junk", 13))},
        {"v.empty", SysctlValue::string(QByteArray())},
        {"v.badutf8", SysctlValue::string(QByteArray("a\xff" "b"))},
        {"v.time", SysctlValue::timeval(1765843200, 250000)},
    });
    // A 4-byte value in an 8-byte zeroed buffer: zero-extended.
    EXPECT_EQ(sysctlInt(s, "v.int32"), 4294967295LL);
    EXPECT_EQ(sysctlInt(s, "v.int32pos"), 10);
    // Read into a buffer of its own width, the same four bytes keep their sign.
    EXPECT_EQ(sysctlInt32(s, "v.int32"), -1);
    EXPECT_EQ(sysctlInt32(s, "v.int64"), std::nullopt); // 8 bytes do not fit 4
    EXPECT_EQ(sysctlInt(s, "v.int64"), -5);
    // The same 8 bytes seen as unsigned: -5 becomes 2^64 - 5.
    EXPECT_EQ(sysctlUInt64(s, "v.int64"), quint64(-5));
    EXPECT_EQ(sysctlInt(s, "v.text"), std::nullopt);
    EXPECT_EQ(sysctlInt(s, "v.time"), std::nullopt);
    // Text ends at the first NUL, so the trailing bytes are dropped.
    EXPECT_EQ(sysctlString(s, "v.text"), QString("Apple M1"));
    // Empty text is a present value, unlike the missing name below.
    EXPECT_EQ(sysctlString(s, "v.empty"), QString(""));
    // An invalid UTF-8 byte becomes the replacement character; the rest of the string survives.
    EXPECT_EQ(sysctlString(s, "v.badutf8"), QString("a\uFFFDb"));
    EXPECT_EQ(sysctlString(s, "v.int32"), std::nullopt);
    EXPECT_EQ(sysctlString(s, "missing"), std::nullopt);
    ASSERT_TRUE(sysctlTime(s, "v.time").has_value());
    // 250000 microseconds are the .25 of the result.
    EXPECT_DOUBLE_EQ(sysctlTime(s, "v.time")->timeIntervalSince1970(), 1765843200.25);
    EXPECT_EQ(sysctlTime(s, "v.int64"), std::nullopt);
}

TEST(PlatformSystemFacts, PerformanceLevelsFollowTheLevelCount)
{
    // Builds the three entries that describe one level: name, physical count and logical count.
    auto level = [](int i, const char* name, int phys, int log) {
        const std::string p = "hw.perflevel" + std::to_string(i);
        return std::map<QString, SysctlValue>{{QString::fromStdString(p + ".name"), SysctlValue::string(name)},
                                              {QString::fromStdString(p + ".physicalcpu"), SysctlValue::int32(phys)},
                                              {QString::fromStdString(p + ".logicalcpu"), SysctlValue::int32(log)}};
    };
    // map::insert keeps the existing entry on a duplicate key, so an earlier part would win. The
    // parts used here have distinct keys.
    auto merged = [](std::initializer_list<std::map<QString, SysctlValue>> parts) {
        std::map<QString, SysctlValue> out;
        for (const auto& p : parts)
            out.insert(p.begin(), p.end());
        return out;
    };

    // Two levels in index order.
    auto two = merged({level(0, "Performance", 8, 8), level(1, "Efficiency", 2, 2), {{"hw.nperflevels", SysctlValue::int32(2)}}});
    const std::vector<System::PerformanceLevel> expected{{"Performance", 8, 8}, {"Efficiency", 2, 2}};
    EXPECT_EQ(System::readPerformanceLevels(FixtureSysctl(two)), expected);

    // No count: indices 0 and 1 are probed.
    auto noCount = merged({level(0, "Performance", 8, 8), level(1, "Efficiency", 2, 2), level(2, "Third", 1, 1)});
    // Level 2 is present in the input but missing from the result, because without a count the
    // probing stops after index 1.
    EXPECT_EQ(System::readPerformanceLevels(FixtureSysctl(noCount)), expected);

    // A count of 0 probes nothing.
    auto zero = merged({level(0, "Performance", 8, 8), {{"hw.nperflevels", SysctlValue::int32(0)}}});
    // A count of 0 differs from no count: level 0 is complete here and still is not read.
    EXPECT_TRUE(System::readPerformanceLevels(FixtureSysctl(zero)).empty());

    // A level without its core count, or with an empty name, is skipped; the next one is still read.
    auto gap = merged({level(0, "Performance", 8, 8), level(1, "Efficiency", 2, 2)});
    // Removing one of the three entries is enough to make level 0 incomplete.
    gap.erase("hw.perflevel0.logicalcpu");
    EXPECT_EQ(System::readPerformanceLevels(FixtureSysctl(gap)), (std::vector<System::PerformanceLevel>{{"Efficiency", 2, 2}}));
    auto unnamed = merged({level(0, "", 8, 8), level(1, "Efficiency", 2, 2)});
    // Only "Efficiency" is left, since a level with an empty name is dropped even though its
    // counts are valid.
    EXPECT_EQ(System::readPerformanceLevels(FixtureSysctl(unnamed)).size(), 1u);
}

TEST(PlatformSystemFacts, MacSnapshot)
{
    QFile f(platformtest::fixture("mac-snapshot.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto j = tolvane::Json::parse(f.readAll().toStdString());
    const auto s = FixtureSysctl::fromJson(j.at("sysctl"));
    const auto facts = System::read(*s);
    EXPECT_TRUE(facts.isARM);
    EXPECT_EQ(facts.cpuName, "Apple M1 Pro");
    EXPECT_EQ(facts.logicalCores, 10);
    EXPECT_EQ(facts.physicalCores, 10);
    EXPECT_EQ(facts.ramSizeBytes, 34359738368ULL);
    EXPECT_EQ(facts.modelIdentifier, "MacBookPro18,1");
    EXPECT_EQ(facts.cpuFamily, 458787763ULL);
    // Must be an ASSERT: the next line indexes the vector, and a shorter one would be read out of
    // bounds.
    ASSERT_EQ(facts.performanceLevels.size(), 2u);
    EXPECT_EQ(facts.performanceLevels[0], (System::PerformanceLevel{"Performance", 8, 8}));
    EXPECT_EQ(sysctlString(*s, "kern.empty"), QString(""));
    EXPECT_DOUBLE_EQ(sysctlTime(*s, "kern.boottime")->timeIntervalSince1970(), 1765843200.25);
}

TEST(PlatformSysctlValueCoding, RoundTripsAndRejectsMalformedValues)
{
    // One value of each kind. 1LL << 40 needs more than 32 bits, so a 64-bit value cut to an int
    // on the way would be noticed.
    for (const auto& v : {SysctlValue::int32(-7), SysctlValue::int64(1LL << 40), SysctlValue::string("x"), SysctlValue::timeval(5, 6)}) {
        auto back = SysctlValue::fromJson(v.toJson());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind, v.kind);
        EXPECT_EQ(back->integer, v.integer);
        // Compared for every kind, so fields a kind does not use must also come back unchanged.
        EXPECT_EQ(back->microseconds, v.microseconds);
        EXPECT_EQ(back->text, v.text);
    }
    // Tagged int32 but out of its range: refused rather than truncated.
    EXPECT_FALSE(SysctlValue::fromJson(tolvane::Json{{"int32", 1LL << 40}}).has_value());
    // A timeval needs both seconds and microseconds.
    EXPECT_FALSE(SysctlValue::fromJson(tolvane::Json{{"timeval", {1}}}).has_value());
    EXPECT_FALSE(SysctlValue::fromJson(tolvane::Json(1.5)).has_value());
    // A single bad entry makes the whole fixture throw; it is not skipped silently.
    EXPECT_THROW(FixtureSysctl::fromJson(tolvane::Json{{"a", true}}), tolvane::CodingError);
}
