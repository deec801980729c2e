/*
 * Exercises registry, NVRAM and sysctl lookups against fixed machines instead of the one running
 * the tests. Most tests build a registry, a store or a whole platform context, install it through
 * a ScopedPlatformContext, and then call the free lookup functions, which answer from whatever is
 * installed at that moment. The scoped object must therefore outlive the lookups, and nested ones
 * end in reverse order, giving the earlier context back. The NVRAM file tests also open the
 * store's JSON directly, so they check what reached the disk as well as what the API returns. The
 * last tests register extra providers through a static call that they do not undo.
 */
#include "../../1-foundation/tolvane/FileSwapRace.h"
#include "PlatformContextSupport.h"
#include "PlatformTestSupport.h"

#include "mavrel/Nvram.h"
#include "mavrel/RegistryLookup.h"
#include "mavrel/Sysctl.h"
#include "mavrel/platform/NvramStore.h"
#include "mavrel/platform/RegistryTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mavrel;
using platform::Registry;
using platformtest::fixture;
using tolvane::Json;

namespace {

// Installs the Mac-like snapshot as the process registry for one test.
class PlatformMacRegistry : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the snapshot is loaded and
    // installed anew each time and uninstalled when the object is destroyed.
    platform::ScopedPlatformContext installed{platformtest::withRegistry(Registry::makeFromSnapshotFile(fixture("mac-snapshot.json")))};
};

// Falls back to a readable marker when the value is not binary data, so a wrong type shows up as a
// failed comparison instead of a read from an empty optional.
QByteArray bytesOf(const Json& v) { return platform::registryBytes(v).value_or(QByteArray("<not data>")); }

} // namespace

// Absence has a different shape for each kind of lookup: a single property set comes back as an
// empty object, a list comes back empty, and a lookup by handle or path to one entry gives
// nullopt. Callers can thus index or iterate the first two without a presence check.
TEST_F(PlatformMacRegistry, LookupsThatFindNothingGiveEmptyValues)
{
    EXPECT_EQ(IOKit::propertiesAtPath("IOService:/NoSuchEntry"), Json::object());
    EXPECT_EQ(IOKit::propertiesMatchingClass("NoSuchClass"), Json::object());
    EXPECT_TRUE(IOKit::propertiesAllMatchingClass("NoSuchClass").empty());
    EXPECT_TRUE(IOServiceProperties("NoSuchClass").empty());
    // Handles are plain numbers here; neither 0 nor 123456 belongs to an entry of the snapshot,
    // and both must be answered without a failure.
    EXPECT_EQ(IOKit::properties(0), std::nullopt);
    EXPECT_EQ(IOKit::name(0), std::nullopt);
    EXPECT_EQ(IOKit::properties(123456), std::nullopt);
    EXPECT_EQ(IOKit::entryAtPath("IODeviceTree:/nothing"), std::nullopt);
}

TEST_F(PlatformMacRegistry, PropertiesByPathClassAndAll)
{
    const Json product = IOKit::propertiesAtPath("IOService:/AppleARMPE/product");
    // The length is given because the property keeps its terminating NUL: 27 characters of text
    // plus one zero byte make 28. Without it, QByteArray would stop at the NUL and the comparison
    // would fail.
    EXPECT_EQ(bytesOf(product.at("product-name")), QByteArray("MacBook Pro (16-inch, 2021)\0", 28));
    const Json expert = IOKit::propertiesMatchingClass("IOPlatformExpertDevice");
    EXPECT_EQ(expert.at("IOPlatformSerialNumber"), "C02FX0TEST01");
    // Matched through the superclass, in registry order.
    const auto usb = IOServiceProperties("IOUSBDevice");
    // A fatal assertion, because the next two lines index the vector.
    ASSERT_EQ(usb.size(), 2u);
    EXPECT_EQ(usb[0].at("USB Product Name"), "USB Keyboard");
    EXPECT_EQ(usb[1].at("USB Product Name"), "USB Hub");
}

// Covers the steps a walk over CPU clusters needs: find the parent by class, list its children,
// reach one by path, and read its raw properties.
TEST_F(PlatformMacRegistry, ClusterWalkPrimitives)
{
    const auto pe = IOKit::servicesMatching("AppleARMPE");
    ASSERT_EQ(pe.size(), 1u);
    QStringList names;
    for (RegistryEntry child : IOKit::children(pe.front()))
        names.append(IOKit::name(child).value_or("<none>"));
    // List equality compares order as well as content, so this also pins the order in which
    // children are returned.
    EXPECT_EQ(names, (QStringList{"cpus", "cpu0", "cpu1", "cpu2", "cpu3", "cpu4", "cpu5", "cpu6", "cpu7", "cpu8", "cpu9", "product"}));
    auto cpu2 = IOKit::entryAtPath("IOService:/AppleARMPE/cpu2");
    ASSERT_TRUE(cpu2.has_value());
    const Json p = *IOKit::properties(*cpu2);
    EXPECT_EQ(bytesOf(p.at("cluster-type")), QByteArray("P\0", 2));
    // The id is stored as four bytes with the lowest first, so 02 00 00 00 is cpu 2.
    EXPECT_EQ(bytesOf(p.at("cpu-id")), QByteArray("\x02\0\0\0", 4));
    // Two NUL-terminated strings stored back to back: 15 characters and a NUL, then 6 characters
    // and a NUL, which makes 23 bytes. A reader has to split at the zeros rather than treat the
    // value as one string.
    EXPECT_EQ(bytesOf(p.at("compatible")), QByteArray("apple,firestorm\0ARM,v8\0", 23));
}

// Both sides of a pair are compared as text, so the JSON type used in the query need not equal the
// type of the property. For example, 212.0 and "212" both find a CycleCount of 212.
TEST_F(PlatformMacRegistry, FirstServiceMatchesAnyPairByTextForm)
{
    auto battery = IOKit::servicesMatching("AppleSmartBattery");
    ASSERT_EQ(battery.size(), 1u);
    struct Case {
        Json pairs;
        bool found;
    };
    const Case cases[] = {
        {Json{{"built-in", 1}}, true},                                  // a set Boolean reads as 1
        {Json{{"built-in", true}}, true},
        {Json{{"built-in", 0}}, false},
        {Json{{"Serial", "D865123456789ABC"}}, true},
        {Json{{"Serial", "other"}, {"built-in", 1}}, true},             // any one pair is enough
        {Json{{"Serial", "other"}}, false},
        {Json{{"CycleCount", "212"}}, true},                            // numbers in decimal text
        {Json{{"CycleCount", 212.0}}, true},
        {Json{{"NoSuchKey", 1}}, false},
        {Json::object(), false},                                        // no pairs never match
        {Json::array({1}), false},
    };
    for (const auto& c : cases) {
        auto found = IOKit::firstService("AppleSmartBattery", c.pairs);
        EXPECT_EQ(found.has_value(), c.found) << c.pairs.dump();
        // The expectation above does not stop the test on failure, so the optional is checked
        // again before it is dereferenced.
        if (c.found && found) {
            EXPECT_EQ(*found, battery.front());
        }
    }
    EXPECT_EQ(IOKit::firstService("NoSuchClass", Json{{"built-in", 1}}), std::nullopt);
}

TEST_F(PlatformMacRegistry, ServicesWithEmptyPropertiesNeverMatch)
{
    // The options entry of the snapshot has no properties; the process store is memory with none either.
    EXPECT_EQ(IOKit::firstService("IODTNVRAM", Json{{"anything", ""}}), std::nullopt);
}

// This text form is what makes values of different types comparable when a service is looked up by
// its properties. Booleans become 1 or 0, a whole floating-point number loses its fraction, and
// bytes become lowercase hex in angle brackets.
TEST(PlatformRegistryAccess, MatchTextTable)
{
    // The largest unsigned 64-bit value is included because formatting it through a signed type
    // would give -1.
    const std::pair<Json, QString> cases[] = {
        {Json(true), "1"},      {Json(false), "0"},     {Json(1), "1"},       {Json(-7), "-7"},
        {Json(18446744073709551615ULL), "18446744073709551615"},           {Json(2.0), "2"},
        {Json(1.5), "1.5"},     {Json("text"), "text"}, {platform::registryData("\x01\xff"), "<01ff>"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IOKit::matchText(value), text) << value.dump();
}

TEST(PlatformRegistryAccess, NamesAreCutAsA128ByteBufferWould)
{
    // 200 characters of 2 bytes make 400 bytes, well past the limit. The limit of 127 is odd, so
    // the cut falls inside a character.
    const QString longName = QString(200, QChar(0x00E9)); // 2 bytes each in UTF-8
    const Json snapshot{{"entries",
                         Json::array({Json{{"class", "C"}, {"name", longName.toStdString()}, {"paths", {"IOService:/long"}}},
                                      Json{{"class", "C"}, {"name", std::string("ab\0cd", 5)}, {"paths", {"IOService:/nul"}}}})}};
    platform::ScopedPlatformContext installed(platformtest::withRegistry(Registry::makeFromSnapshot(snapshot)));
    auto longEntry = IOKit::entryAtPath("IOService:/long");
    auto nulEntry = IOKit::entryAtPath("IOService:/nul");
    ASSERT_TRUE(longEntry && nulEntry);
    // 127 bytes: 63 whole characters and half of one, which becomes a replacement character.
    EXPECT_EQ(IOKit::name(*longEntry), QString(63, QChar(0x00E9)) + QChar(0xFFFD));
    // The name was built with an explicit length of 5, so the NUL really is inside it; the result
    // ends there and "cd" is dropped.
    EXPECT_EQ(IOKit::name(*nulEntry), QString("ab"));
}

// One bad entry makes the whole snapshot fail with a CodingError; it is not skipped. The cases go
// from the outer shape inward: missing or mistyped entries, an entry without a class or path, a
// path that is not text, properties that are not an object, and a data marker whose base64 cannot
// be decoded.
TEST(PlatformRegistryAccess, MalformedSnapshotsAreRejected)
{
    const Json bad[] = {
        Json::object(),
        Json{{"entries", Json::object()}},
        Json{{"entries", {Json{{"name", "x"}, {"paths", {"IOService:/x"}}}}}},                  // no class
        Json{{"entries", {Json{{"class", "C"}, {"paths", Json::array()}}}}},                    // no path
        Json{{"entries", {Json{{"class", "C"}, {"paths", {1}}}}}},
        Json{{"entries", {Json{{"class", "C"}, {"paths", {"a"}}, {"properties", Json::array()}}}}},
        Json{{"entries", {Json{{"class", "C"}, {"paths", {"a"}}, {"properties", {{"d", {{"type", "data"}, {"base64", "@@@"}}}}}}}}},
    };
    for (const auto& j : bad)
        EXPECT_THROW(Registry::makeFromSnapshot(j), tolvane::CodingError) << j.dump();
}

TEST(PlatformRegistryAccess, SensitiveKeysAreRemovedAtEveryDepth)
{
    const Json p{{"IOPlatformSerialNumber", "X"}, {"model", "M"}, {"nested", {{"Serial", "Y"}, {"ok", 1}}}};
    // A nested object that loses a key stays in place with its remaining keys: "nested" keeps "ok"
    // after "Serial" is taken out.
    EXPECT_EQ(Registry::withoutSensitiveKeys(p), (Json{{"model", "M"}, {"nested", {{"ok", 1}}}}));
}

// ---- NVRAM -------------------------------------------------------------------------------------------------

namespace {
class PlatformNvramFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // missing directory.
        ASSERT_TRUE(dir.isValid());
        // Rooting the store in the temporary directory keeps these tests away from the NVRAM file
        // of the machine they run on.
        store = std::make_shared<platform::FileNvramStore>(platform::SystemRoot(dir.path()));
        installed = std::make_unique<platform::ScopedPlatformContext>(platformtest::withNvram(store));
    }
    // Uninstalls the context while the temporary directory still exists.
    void TearDown() override { installed.reset(); }
    // Spells out the path the store uses below its root. The tests read and plant files here, so
    // it has to follow any change of the store's location.
    QString storeFile() const { return dir.path() + "/var/lib/mavrel/nvram.json"; }

    // Declared first and so destroyed last, after the store and the context that refer to paths
    // inside it.
    QTemporaryDir dir;
    std::shared_ptr<platform::FileNvramStore> store;
    std::unique_ptr<platform::ScopedPlatformContext> installed;
};
} // namespace

TEST_F(PlatformNvramFile, EnableTrimIsWrittenAsExactlyOneByteAndRemoved)
{
    EXPECT_EQ(NVRAM::get("EnableTRIM"), std::nullopt);
    // The index picks the byte-array alternative of the value variant directly, and the same index
    // is checked on the way back. A Boolean true would be a different alternative and would be
    // stored as JSON true, not as a byte.
    ASSERT_TRUE(NVRAM::set("EnableTRIM", NVRAM::Value(std::in_place_index<2>, QByteArray(1, '\x01'))));
    auto v = NVRAM::get("EnableTRIM");
    ASSERT_TRUE(v.has_value());
    ASSERT_EQ(v->index(), 2u);
    EXPECT_EQ(std::get<2>(*v), QByteArray(1, '\x01'));

    // On disk: one variable holding one byte.
    QFile f(storeFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json onDisk = Json::parse(f.readAll().toStdString());
    // "AQ==" is base64 for the single byte 01. Comparing the whole document also shows that
    // nothing else was written beside the variable.
    EXPECT_EQ(onDisk, (Json{{"EnableTRIM", {{"type", "data"}, {"base64", "AQ=="}}}}));

    EXPECT_TRUE(NVRAM::remove("EnableTRIM"));
    EXPECT_EQ(NVRAM::get("EnableTRIM"), std::nullopt);
    // Removal reports whether the variable is absent afterwards, so repeating it on a readable
    // store still succeeds.
    EXPECT_TRUE(NVRAM::remove("EnableTRIM")); // already gone
}

// The name must match as a whole: "EnableTRIM/x" is refused although it begins with the writable
// name. Refusal comes before any file work, which is why the store file must not exist at the end.
TEST_F(PlatformNvramFile, OtherVariablesAreNeverWritten)
{
    for (const char* name : {"boot-args", "BootOrder", "../../etc/passwd", "", "EnableTRIM/x"})
        EXPECT_FALSE(NVRAM::set(name, NVRAM::Value(QString("-v")))) << name;
    EXPECT_FALSE(NVRAM::remove("boot-args"));
    EXPECT_FALSE(QFile::exists(storeFile()));
}

TEST_F(PlatformNvramFile, StoreIsNotWrittenThroughALink)
{
    const QString target = dir.path() + "/elsewhere.json";
    platformtest::writeFile(dir.path(), "/elsewhere.json", "{}");
    // The parent folder has to exist before the link can be created inside it.
    QDir().mkpath(dir.path() + "/var/lib/mavrel");
    ASSERT_TRUE(QFile::link(target, storeFile()));
    EXPECT_FALSE(NVRAM::set("EnableTRIM", NVRAM::Value(true)));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The set must fail and also leave the link's target byte for byte as it was.
    EXPECT_EQ(f.readAll(), QByteArray("{}"));
}

TEST_F(PlatformNvramFile, EfiVariablesAreReadWithoutTheirAttributes)
{
    const auto root = platformtest::fixtureRoot("laptop");
    // Installed on top of the fixture's own context. It is a local, so it ends before TearDown
    // resets the outer one, which keeps the two in nested order.
    platform::ScopedPlatformContext laptop(platformtest::withNvram(std::make_shared<platform::FileNvramStore>(root)));
    auto v = NVRAM::get("BootCurrent");
    ASSERT_TRUE(v.has_value());
    // Linux puts a 4-byte attribute word in front of the data of each efivarfs file; only the two
    // data bytes after it are expected here.
    EXPECT_EQ(std::get<2>(*v), QByteArray("\x03\x00", 2));
    EXPECT_EQ(NVRAM::get("BootCurrentX"), std::nullopt); // its suffix is not a GUID
    EXPECT_EQ(NVRAM::get("Boot"), std::nullopt);
    EXPECT_EQ(NVRAM::get("../efivars/BootCurrent"), std::nullopt);
}

// A store that cannot be read is never replaced by one holding only the variable being set.
TEST_F(PlatformNvramFile, UnreadableStoreIsKeptAndNotOverwritten)
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // Well-formed JSON of slightly over 2 MiB (2 << 20 is 2097152 filler bytes), so size is the
    // only reason left to refuse it.
    const QByteArray oversized = "{\"pad\": \"" + QByteArray(2 << 20, 'x') + "\"}";
    for (const QByteArray& bad : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"a\": {\"type\":\"data\",\"base64\":\"!!\"}}"),
                                  "{\"d\": " + deep + "}", oversized}) {
        platformtest::writeFile(dir.path(), "/var/lib/mavrel/nvram.json", bad);
        EXPECT_EQ(NVRAM::get("EnableTRIM"), std::nullopt);
        EXPECT_FALSE(NVRAM::set("EnableTRIM", NVRAM::Value(true))) << bad.left(40).toStdString();
        // Unlike removing an absent variable from a readable store, this must report failure: the
        // store cannot tell whether the variable is there.
        EXPECT_FALSE(NVRAM::remove("EnableTRIM"));
        QFile f(storeFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bad);
    }

    // A FIFO in its place neither hangs the store nor is replaced.
    QFile::remove(storeFile());
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that opened
    // this path in the ordinary way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(storeFile()).constData(), 0600), 0);
    EXPECT_EQ(NVRAM::get("EnableTRIM"), std::nullopt);
    EXPECT_FALSE(NVRAM::set("EnableTRIM", NVRAM::Value(true)));
    EXPECT_FALSE(QFileInfo(storeFile()).isFile());

    // A readable store keeps every other variable when one is set.
    QFile::remove(storeFile());
    platformtest::writeFile(dir.path(), "/var/lib/mavrel/nvram.json", R"({"kept": "yes", "bytes": {"type": "data", "base64": "AQI="}})");
    ASSERT_TRUE(NVRAM::set("EnableTRIM", NVRAM::Value(true)));
    // Base64 "AQI=" decodes to bytes 01 02, so the expected value is the data form of those two
    // bytes. The plain string next to it comes back unchanged.
    EXPECT_EQ(store->all(), (Json{{"kept", "yes"}, {"bytes", platform::registryData(QByteArray("\x01\x02"))}, {"EnableTRIM", true}}));
}

// Here the link is the folder and the file behind it is an ordinary one, so a check of the last
// path component alone would not notice it. Reading is refused too: the linked file does hold
// EnableTRIM, yet get finds nothing.
TEST_F(PlatformNvramFile, StoreFolderThatIsALinkIsRefused)
{
    QDir().mkpath(dir.path() + "/var/lib");
    QDir().mkpath(dir.path() + "/elsewhere");
    platformtest::writeFile(dir.path(), "/elsewhere/nvram.json", R"({"EnableTRIM": false})");
    ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", dir.path() + "/var/lib/mavrel"));
    EXPECT_EQ(NVRAM::get("EnableTRIM"), std::nullopt);
    EXPECT_FALSE(NVRAM::set("EnableTRIM", NVRAM::Value(true)));
    QFile f(dir.path() + "/elsewhere/nvram.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"EnableTRIM": false})"));
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would also
    // be caught.
    EXPECT_EQ(QDir(dir.path() + "/elsewhere").entryList(QDir::Files | QDir::Hidden), QStringList{"nvram.json"});
}

TEST_F(PlatformNvramFile, SwappingTheStoreNeverReachesTheVictim)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(NVRAM::set("EnableTRIM", NVRAM::Value(true))); // makes the folder
    const auto outcome = mavrel::testing::runSwapRace(dir.path() + "/var/lib/mavrel", storeFile(), elsewhere.filePath("shadow"), "{}", 800,
                                                      [] { return NVRAM::set("EnableTRIM", NVRAM::Value(true)); });
    // Whether one write is saved or refused depends on timing, so only the sum is checked. It
    // shows that the writer ran at least once and that the next check is not passing for lack of
    // work.
    EXPECT_GT(outcome.saved + outcome.refused, 0);
    EXPECT_EQ(outcome.victimChanges, QString());
}

TEST(PlatformRegistryValues, DeepNestingIsRefusedBeforeItIsWalked)
{
    // Built and parsed without recursion, as a hostile file would arrive.
    const std::string nested = std::string(200000, '[') + std::string(200000, ']');
    // Parsing happens outside the throw checks, here and for the snapshot below, so the expected
    // exceptions can only come from the registry code.
    const Json deep = Json::parse(nested);
    EXPECT_THROW(Registry::decodeValue(deep), tolvane::CodingError);
    const Json snapshot = Json::parse(R"({"entries": [{"class": "X", "paths": ["IOService:/x"], "properties": {"d": )" + nested + "}}]}");
    EXPECT_THROW(Registry::makeFromSnapshot(snapshot), tolvane::CodingError);

    // A marker with any other key is an ordinary dictionary, kept whole.
    const Json extra{{"type", "data"}, {"base64", "AQ=="}, {"note", "kept"}};
    EXPECT_EQ(Registry::decodeValue(extra), extra);
    // With just the two marker keys the object becomes binary data, here the single byte 01.
    EXPECT_EQ(Registry::decodeValue(Json{{"type", "data"}, {"base64", "AQ=="}}), platform::registryData(QByteArray("\x01")));
}

// String, Boolean and bytes are the three kinds a value can have. The write rule is the same as
// for the file store: boot-args is refused and EnableTRIM accepted.
TEST(PlatformNvram, SnapshotValuesByKind)
{
    platform::ScopedPlatformContext installed(platform::PlatformContext::makeFromSnapshotFile(fixture("mac-snapshot.json")));

    EXPECT_EQ(NVRAM::get("boot-args"), NVRAM::Value(QString("")));
    EXPECT_EQ(NVRAM::get("auto-boot"), NVRAM::Value(true));
    EXPECT_EQ(NVRAM::get("SystemAudioVolume"), NVRAM::Value(QByteArray("\x40")));
    EXPECT_EQ(NVRAM::get("fixture-number"), std::nullopt); // a number is none of the three kinds
    EXPECT_EQ(NVRAM::get("missing"), std::nullopt);
    EXPECT_FALSE(NVRAM::set("boot-args", NVRAM::Value(QString("-v"))));
    EXPECT_TRUE(NVRAM::set("EnableTRIM", NVRAM::Value(false)));
    EXPECT_EQ(NVRAM::get("EnableTRIM"), NVRAM::Value(false));
}

// Readers take what is installed when they read: a machine installed after another one reaches all of them,
// including the machine facts that are read once per source.
TEST(PlatformContextInstall, ALaterInstallReachesEveryReader)
{
    platform::ScopedPlatformContext mac(platform::PlatformContext::makeFromSnapshotFile(fixture("mac-snapshot.json")));
    EXPECT_EQ(IOKit::propertiesMatchingClass("IOPlatformExpertDevice").at("IOPlatformSerialNumber"), "C02FX0TEST01");
    EXPECT_EQ(NVRAM::get("auto-boot"), NVRAM::Value(true));
    EXPECT_EQ(sysctlString("hw.model"), QString("MacBookPro18,1"));
    EXPECT_EQ(System::cpuName(), "Apple M1 Pro");
    EXPECT_EQ(System::logicalCores(), 10);
    {
        const auto desktopRoot = platformtest::fixtureRoot("desktop");
        auto desktop = platformtest::linuxMachine(desktopRoot);
        // Replaces the machine's store with an empty one in memory, so auto-boot, which the outer
        // snapshot defines, must now be missing. A value found here would have leaked from the
        // outer context.
        desktop->nvram = std::make_shared<platform::MemoryNvramStore>();
        platform::ScopedPlatformContext later(desktop);
        // Reads the facts straight from the desktop root, past the installed context, so the
        // expectation follows the fixture instead of repeating its values.
        const auto expected = System::read(platform::LinuxSysctl(desktopRoot));
        // The fixture may lack a serial number; the null default then stands in for it, and null
        // also differs from the outer machine's serial.
        EXPECT_NE(IOKit::propertiesMatchingClass("IOPlatformExpertDevice").value("IOPlatformSerialNumber", Json()), Json("C02FX0TEST01"));
        EXPECT_EQ(NVRAM::get("auto-boot"), std::nullopt);
        EXPECT_EQ(System::cpuName(), expected.cpuName);
        EXPECT_NE(System::cpuName(), "Apple M1 Pro");
        EXPECT_EQ(System::logicalCores(), expected.logicalCores);
        EXPECT_EQ(platform::SystemRoot::current(), desktopRoot);
    }
    // The scope ends: the earlier machine is back for every reader.
    EXPECT_EQ(System::cpuName(), "Apple M1 Pro");
    EXPECT_EQ(NVRAM::get("auto-boot"), NVRAM::Value(true));
}

// A section left out of the snapshot gives an empty part rather than an error, while a section of
// the wrong shape is refused.
TEST(PlatformContextInstall, SnapshotSectionsAndRefusals)
{
    const auto c = platform::PlatformContext::makeFromSnapshot(
        Json{{"smc", {{"isAppleCPU", true}}}, {"sysctl", {{"hw.ncpu", {{"int32", 4}}}}}});
    // Only the first flag was given in the snapshot; the other one falls back to false.
    EXPECT_EQ(c->smc, (platform::SmcMachineFlags{true, false}));
    EXPECT_EQ(sysctlInt32(*c->sysctl, "hw.ncpu"), 4);
    EXPECT_TRUE(c->registry->servicesMatching("IOService").empty());
    EXPECT_EQ(c->nvram->all(), Json::object());

    EXPECT_THROW(platform::PlatformContext::makeFromSnapshotFile("/nonexistent/snapshot.json"), tolvane::CodingError);
    for (const Json& bad : {Json::array(), Json{{"nvram", 1}}, Json{{"sysctl", {{"hw.ncpu", Json::array()}}}},
                            Json{{"entries", Json::object()}}})
        EXPECT_THROW(platform::PlatformContext::makeFromSnapshot(bad), tolvane::CodingError) << bad.dump();
}

namespace {
// Supplies one fixed node, so a hit on its class shows that the provider was asked.
class ExtraProvider final : public platform::RegistryProvider {
public:
    std::vector<platform::RegistryNode> enumerate() const override
    {
        platform::RegistryNode n;
        n.className = "IOPCIDevice";
        n.name = "display";
        n.paths = {"IOService:/PCI0/display"};
        n.properties = Json{{"vendor-id", 4318}};
        return {n};
    }
};
} // namespace

TEST(PlatformRegistryAccess, AddedProvidersJoinLaterLinuxRegistries)
{
    // What is registered is a factory that receives the root of the registry being built. It stays
    // registered after this test, so Linux registries made later in the same process can contain
    // this node too, which matters to tests that count IOPCIDevice entries.
    platform::Registry::addLinuxProvider([](const platform::SystemRoot&) { return std::make_shared<ExtraProvider>(); });
    auto r = Registry::makeLinux(platformtest::fixtureRoot("desktop"));
    const auto found = r->servicesMatching("IOPCIDevice");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(r->properties(found.front())->at("vendor-id"), 4318);
}

namespace {
// Supplies a node with an explicit entry id and counts how often it is asked for its nodes.
class IdentifiedProvider final : public platform::RegistryProvider {
public:
    std::vector<platform::RegistryNode> enumerate() const override
    {
        ++*enumerations;
        platform::RegistryNode n;
        n.className = "IOAccelerator";
        n.paths = {"IOService:/PCI0/gpu"};
        n.entryID = 0x4D47000000000010ull;
        return {n};
    }
    // The counter is held by pointer because enumerate is const: it may change the number pointed
    // to, but not a plain int member.
    std::shared_ptr<int> enumerations = std::make_shared<int>(0);
};
} // namespace

TEST(PlatformRegistryAccess, EntryIdsAndProvidersAddedToTheSharedRegistry)
{
    // A Linux registry made before the provider was added takes it too.
    auto shared = Registry::makeLinux(platformtest::fixtureRoot("desktop"), std::make_shared<platform::MemoryNvramStore>());
    auto provider = std::make_shared<IdentifiedProvider>();
    // The factory hands out the captured instance instead of a new one, so the test can read the
    // counter of the provider the registry uses.
    platform::Registry::addLinuxProvider([provider](const platform::SystemRoot&) { return provider; });
    const auto found = shared->servicesWithEntryID(0x4D47000000000010ull);
    ASSERT_EQ(found.size(), 1u);
    // A second lookup of a known id answers from the table without enumerating again.
    const int before = *provider->enumerations;
    EXPECT_EQ(shared->servicesWithEntryID(0x4D47000000000010ull), found);
    EXPECT_EQ(*provider->enumerations, before);
    EXPECT_TRUE(shared->servicesWithEntryID(0).empty());
    EXPECT_TRUE(shared->servicesWithEntryID(7).empty());
    // Snapshots keep the id.
    const Json dumped = shared->dump();
    // Rebuilding from the dump uses no Linux provider, so the id can only be found if dump wrote
    // it and the loader read it back.
    auto again = Registry::makeFromSnapshot(dumped);
    EXPECT_EQ(again->servicesWithEntryID(0x4D47000000000010ull).size(), 1u);
}
