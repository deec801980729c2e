/*
 * Tests GPU naming, GPU property parsing, load and memory monitoring, and device-list tracking
 * against small hand-made inputs and a fixture machine. PCI name tables are written to temporary
 * files, so that the database's lazy loading, idle dropping and rejection of bad JSON can be
 * observed from outside. Device tests feed registry-like JSON and such a table into GPUDevice and
 * check the derived fields. Monitor tests install a registry that counts property reads, and put a
 * GPU with the same id into the shared cache that the monitors take their GPUs from. Manager and
 * observer tests post notifications to a fixed source and must process main events until the
 * result arrives.
 */
#include "GraphicsTestSupport.h"
#include "PlatformContextSupport.h"
#include "LogCapture.h"

#include "mavrel/graphics/GPUDevice.h"
#include "mavrel/graphics/GPUManager.h"
#include "mavrel/graphics/GPUStatistics.h"
#include "mavrel/graphics/PCIDatabase.h"
#include "tolvane/Dispatch.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace graphicstest;
using tolvane::Json;

namespace {

// A steady clock moved by hand, so idle times pass without sleeping. It starts an hour past the
// epoch rather than at it, which keeps a default time point far older than the idle limit.
struct FakeClock {
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    // The cast is required: a duration in floating-point seconds does not convert implicitly to
    // the clock's integer ticks.
    void advance(double seconds) { now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)); }
};

// A name table on disk, in a folder that is deleted together with this object. It has to outlive
// the lookups of the database made from its path, because the file is read on lookup and not when
// the database is made.
struct NameTable {
    QTemporaryDir dir;
    QString path;
    explicit NameTable(const QByteArray& json)
    {
        path = dir.path() + QStringLiteral("/pcidb.json");
        // The file is local to the constructor, so it is closed and its buffer written out before
        // a test can hand the path to a database.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }
};

// Keys are four lowercase hex digits. Subsystems sit directly beside "name" inside a device
// object, with no level of their own, so a lookup has to tell the two apart. The odd entries serve
// the negative cases: a device whose name is a number, and vendors without "devices".
const QByteArray table = R"({
  "10de": {"name": "NVIDIA Corporation", "devices": {"1f99": {"name": "TU117M [GeForce GTX 1650 Mobile / Max-Q]", "0a21": {"name": "Dell board"}}}},
  "1002": {"name": "Advanced Micro Devices, Inc. [AMD/ATI]", "devices": {
      "731f": {"name": "Navi 10 [Radeon RX 5600 OEM/5600 XT / 5700/5700 XT]", "e410": {"name": "Sapphire NITRO+ RX 5700 XT"}},
      "7340": {"name": "Navi 14 (rev c1) [Radeon (RX) 5500]"},
      "0001": {"name": 5}}},
  "8086": {"name": "Intel Corporation", "devices": {"9a49": {"name": "TigerLake-LP GT2 [Iris Xe Graphics]"}}},
  "1da2": {"name": "Sapphire Technology Limited"},
  "abcd": {"name": "No devices"}
})";

// A table invalid as JSON: no names, not loaded, and the load says why once.
void expectInvalidTable(const QByteArray& text)
{
    NameTable t(text);
    auto db = PCIDatabase::make(t.path);
    // The capture starts after the database is made but before the first lookup. That is early
    // enough, since making the database reads nothing.
    kittest::ScopedLog log;
    // Callers keep a well-formed vendor "1002" in the text and put the error elsewhere where they
    // can. Finding no name here therefore shows that the table is rejected as a whole and not just
    // the damaged entry.
    EXPECT_FALSE(db->findVendor("1002"));
    EXPECT_FALSE(db->isLoaded());
    EXPECT_EQ(log.capture->count("not valid JSON"), 1);
}

// Builds the registry form of a PCI number: n bytes, lowest first. le(0x1002, 4) gives the bytes
// 02 10 00 00. n must not exceed 4, because shifting a 32-bit value by 32 or more is undefined.
Json le(quint32 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return platform::registryData(b);
}

// With the default flags the handle describes a built-in GPU that is not low-power, which
// GPUDevice classes as discrete.
GPUDeviceHandle handle(uint64_t id, QString name, bool lowPower = false, bool removable = false)
{
    GPUDeviceHandle h;
    h.registryID = id;
    h.name = std::move(name);
    h.isLowPower = lowPower;
    h.isRemovable = removable;
    return h;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

TEST(PCIDatabase, LookupsFollowTheKeyForm)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    EXPECT_EQ(db->findVendor("10de"), QStringLiteral("NVIDIA Corporation"));
    // Keys are compared exactly as written. Capitals or a "0x" prefix miss, so callers need to
    // bring a number into key form first, as pciIdText() does.
    EXPECT_FALSE(db->findVendor("10DE"));
    EXPECT_FALSE(db->findVendor("0x10de"));
    EXPECT_EQ(db->findDevice("731f", "1002"), QStringLiteral("Navi 10 [Radeon RX 5600 OEM/5600 XT / 5700/5700 XT]"));
    EXPECT_FALSE(db->findDevice("0001", "abcd")); // a vendor without "devices"
    EXPECT_FALSE(db->findDevice("0001", "1002")); // a name that is a number
    EXPECT_EQ(db->findSubsystem("e410", "1002", "731f"), QStringLiteral("Sapphire NITRO+ RX 5700 XT"));
    EXPECT_FALSE(db->findSubsystem("e411", "1002", "731f"));
    EXPECT_FALSE(db->findSubsystem("name", "1002", "731f")); // never the device's own name
    EXPECT_EQ(pciIdText(0x10DE), QStringLiteral("10de"));
    // The leading zero has to stay: "a0b" would never match a four-digit key.
    EXPECT_EQ(pciIdText(0x0A0B), QStringLiteral("0a0b"));
}

TEST(PCIDatabase, LoadsOncePerBurstAndDropsWhenIdle)
{
    NameTable t(table);
    FakeClock clock;
    // The clock is captured by reference, so advance() takes effect on the database's next look at
    // the time. It is declared before the database and so outlives it.
    auto db = PCIDatabase::make(t.path, [&] { return clock.now; });
    EXPECT_FALSE(db->isLoaded());
    db->findVendor("10de");
    db->findDevice("1f99", "10de");
    // This vendor is not in the table. A miss is answered from the loaded table and does not cause
    // another read.
    db->findVendor("1028");
    db->findSubsystem("0a21", "10de", "1f99");
    EXPECT_EQ(db->loadCount(), 1);

    // Traced from the load at 0 s: the lookup at 9 s restarts the idle time, the check at 18 s
    // sees 9 s and keeps the table, and the check at 19 s sees exactly 10 s and drops it. The
    // limit itself thus counts as idle.
    clock.advance(9);
    db->findVendor("10de"); // postpones the drop to 10 s after itself
    clock.advance(9);
    db->dropIfIdle();
    EXPECT_TRUE(db->isLoaded());
    clock.advance(1);
    db->dropIfIdle();
    EXPECT_FALSE(db->isLoaded());
    db->findVendor("10de");
    // The lookup at 19 s finds the table dropped and reads the file a second time.
    EXPECT_EQ(db->loadCount(), 2);
    // Without anything dropping it, a lookup after the idle time still reads the file again.
    clock.advance(10);
    db->findVendor("10de");
    // At 29 s the last lookup is again exactly 10 s old. No dropIfIdle() ran in between, so the
    // lookup itself has to check the age before it uses the loaded table.
    EXPECT_EQ(db->loadCount(), 3);
}

TEST(PCIDatabase, UnusableTablesGiveNoNames)
{
    // This is valid JSON, but the top value is an array and not an object of vendors, so it counts
    // as not loaded.
    NameTable array("[1, 2]");
    auto a = PCIDatabase::make(array.path);
    EXPECT_FALSE(a->findVendor("10de"));
    EXPECT_FALSE(a->isLoaded());
    NameTable broken("{\"10de\": ");
    auto b = PCIDatabase::make(broken.path);
    EXPECT_FALSE(b->findVendor("10de"));
    EXPECT_FALSE(b->findVendor("10de")); // each lookup tries again
    // loadCount() counts attempts, failed ones included. A failure is not remembered, so a file
    // repaired later is picked up by the next lookup.
    EXPECT_EQ(b->loadCount(), 2);
}

// A table that is not valid JSON anywhere, even in a vendor never looked up, gives no names and says why. Names
// are read as a JSON parser reads them.
TEST(PCIDatabase, ATableBrokenAnywhereGivesNoNamesAndNamesReadAsJsonDoes)
{
    // Vendor "1002" is readable in these texts and the error lies outside it: a misspelt literal,
    // an unknown escape, a number with a leading zero, a comma before a closing brace, a second
    // top-level value. A reader that stopped once it had found the vendor would accept them.
    const char* const broken[] = {
        R"({"1002": {"name": "AMD"}, "10de": {"name": tru}})",
        R"({"1002": {"name": "AMD"}, "10de": {"name": "N\x"}})",
        R"({"1002": {"name": "AMD"}, "10de": {"name": 01}})",
        R"({"1002": {"name": "AMD"}, "10de": {"devices": [1, }})",
        R"({"1002": {"name": "AMD"}} {})",
        R"({"1002": {"name": "AMD"},})",
    };
    for (const char* text : broken) {
        // The expectations sit in a shared helper, so without the trace a failure would not tell
        // which text caused it.
        SCOPED_TRACE(text);
        expectInvalidTable(text);
    }

    // Escaped keys and names read as JSON reads them; the last of two equal keys wins, as in a parsed object.
    NameTable escaped(R"({"1\u0030de": {"name": "first"}, "10de": {"name": "N\u00e9 \"quoted\"", "devices": {"0001": {"name": "a", "name": "b\/c"}}},
                          "abcd": {"name": [1, {"a": null}], "x": -1.5e+3, "devices": {"0002": {"name": true}}}})");
    auto e = PCIDatabase::make(escaped.path);
    EXPECT_EQ(e->findVendor("10de"), QString::fromUtf8("N\u00e9 \"quoted\""));
    EXPECT_EQ(e->findDevice("0001", "10de"), QStringLiteral("b/c"));
    // A name that is an array or a boolean is valid JSON but no text. Such an entry simply has no
    // name, and the table stays loaded, unlike with a syntax error.
    EXPECT_FALSE(e->findVendor("abcd"));
    EXPECT_FALSE(e->findDevice("0002", "abcd"));
    EXPECT_TRUE(e->isLoaded());
}

// Text that is not Unicode anywhere (a surrogate escape without its other half, bytes that are not UTF-8), in a
// name, a key or a member never looked up, makes the whole table invalid as JSON; pairs and UTF-8 read as text.
TEST(PCIDatabase, TextThatIsNotUnicodeAnywhereGivesNoNames)
{
    struct Case {
        const char* name;
        QByteArray inner; // the text inside one string, a device's name unless placed below
    };
    // The raw literals hold backslash escapes for the JSON reader to decode, while the ordinary
    // literals hold the actual bytes. In the case cut by an escape, two bytes of a three-byte
    // sequence are followed by the two characters of a JSON newline escape.
    const Case broken[] = {
        {"a first half at the end", R"(a\ud800)"},
        {"a first half before a letter", R"(\ud800x)"},
        {"two first halves", R"(\ud800\udbff)"},
        {"a first half before another escape", R"(\uD800\n)"},
        {"a first half before a backslash", R"(\ud800\\u dc00)"},
        {"a second half alone", R"(\udc00)"},
        {"the halves reversed", R"(\udfff\ud800)"},
        {"a byte never in UTF-8", "a\xff"},
        {"a continuation byte alone", "\x80"},
        {"a sequence cut by the quote", "N\xc3"},
        {"a sequence cut by an escape", "\xe2\x82\\n"},
        {"an overlong slash", "\xc0\xaf"},
        {"a surrogate written in UTF-8", "\xed\xa0\x80"},
        {"past the last code point", "\xf4\x90\x80\x80"},
    };
    // Places the text in four spots: a device's name, a device's key, a vendor's key, and a string
    // nested in a member that lookups do not use. "1002" stays well-formed in the four, so only a
    // check of the whole text can reject them.
    const auto tables = [](const QByteArray& inner) {
        return std::vector<QByteArray>{
            R"({"1002": {"name": "AMD"}, "10de": {"devices": {"0001": {"name": ")" + inner + R"("}}}})",
            R"({"1002": {"name": "AMD"}, "10de": {"devices": {")" + inner + R"(": {"name": "a"}}}})",
            R"({")" + inner + R"(": {"name": "a"}, "1002": {"name": "AMD"}})",
            R"({"1002": {"name": "AMD", "x": [1, {"y": ")" + inner + R"("}]}})",
        };
    };
    for (const Case& c : broken)
        for (const QByteArray& text : tables(c.inner)) {
            SCOPED_TRACE(std::string(c.name) + ": " + text.toStdString());
            expectInvalidTable(text);
        }

    // Expected texts for the valid forms. The pair d83d de00 decodes as 0x10000 + (0x3d << 10) +
    // 0x200 = U+1F600. In the second case the expected literal is split before "b", because b is a
    // hex digit and would otherwise be taken into the \x80 escape.
    const struct {
        const char* name;
        QByteArray inner;
        QString text;
    } valid[] = {
        {"a pair", R"(\ud83d\ude00)", QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"a pair in capitals among text", R"(a\uD83D\uDE00b)", QString::fromUtf8("a\xf0\x9f\x98\x80" "b")},
        {"the last code point", R"(\udbff\udfff)", QString::fromUcs4(U"\U0010FFFF", 1)},
        {"UTF-8 of every length", "\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
         QString::fromUtf8("\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf")},
        {"UTF-8 around escapes", "\xe2\x82\xac\\n\xc3\xa9\\u00e9\xe2\x82\xac", QString::fromUtf8("\xe2\x82\xac\n\xc3\xa9\xc3\xa9\xe2\x82\xac")},
    };
    for (const auto& c : valid) {
        SCOPED_TRACE(c.name);
        // The same text appears as a string in an unused member, as a device's name and as a
        // device's key, so accepting it in one place only is not enough.
        NameTable t(R"({"1002": {"name": "AMD", "x": [")" + c.inner + R"("]}, "10de": {"devices": {"0001": {"name": ")" + c.inner
                    + R"("}, ")" + c.inner + R"(": {}}}})");
        auto db = PCIDatabase::make(t.path);
        EXPECT_EQ(db->findVendor("1002"), QStringLiteral("AMD"));
        EXPECT_EQ(db->findDevice("0001", "10de"), c.text);
        EXPECT_TRUE(db->isLoaded());
    }
}

TEST(PCIDatabase, TheBuiltInTableNamesCommonGpus)
{
    auto db = PCIDatabase::builtIn();
    EXPECT_EQ(db->findVendor("8086"), QStringLiteral("Intel Corporation"));
    // Only the presence of a device name is checked, not its wording, so the built-in table may
    // reword it without breaking this test.
    EXPECT_TRUE(db->findDevice("731f", "1002").has_value());
}

// ---------------------------------------------------------------------------------------------------------

TEST(GPUDevice, EmptyTables)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    // Both property objects are empty, so what the device knows comes from the handle alone. The
    // optional fields must stay unset instead of turning into zeros or empty strings.
    const GPUDevice g(handle(7, "Some (R) GPU (R)Name", true), Json::object(), Json::object(), *db);
    // The first "(R)" stands alone between spaces and is removed along with one of them. The
    // second is joined to "Name" and stays.
    EXPECT_EQ(g.name, QStringLiteral("Some GPU (R)Name"));
    EXPECT_EQ(g.mtlDeviceID, 7u);
    EXPECT_EQ(g.kind, GPUDevice::Kind::integrated);
    EXPECT_EQ(g.description, QStringLiteral("Low-Power Internal GPU"));
    EXPECT_EQ(g.icon, QStringLiteral("generic-gpu-icon"));
    EXPECT_TRUE(g.supportedFeatureSets.isEmpty());
    EXPECT_FALSE(g.vram);
    EXPECT_FALSE(g.vendor);
    EXPECT_FALSE(g.firmware);
    EXPECT_FALSE(g.revisionId);
    EXPECT_FALSE(g.audioSupported);
}

TEST(GPUDevice, PropertiesOfAPciCard)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    // The two objects stand for the accelerator's and the PCI device's properties. Both carry a
    // memory size, 8192 and 1, so the test can tell which one is used.
    Json acc = {{"IOClass", "amdgpu"}, {"CFBundleIdentifier", "amdgpu"}, {"VRAM,totalMB", 8192},
                {"GPUConfigurationVariable", {{"SysClkFreq", 155000}}}, {"IOProviderClass", "IOPCIDevice"}};
    Json pci = {{"vendor-id", le(0x1002, 4)}, {"device-id", le(0x731f, 4)}, {"subsystem-vendor-id", le(0x1da2, 4)},
                {"subsystem-id", le(0xe410, 4)}, {"revision-id", le(0xc1, 1)}, {"hda-gfx", platform::registryCString("onboard-1")},
                {"VRAM,totalMB", 1}, {"ATY,EFIVersion", platform::registryData(QByteArray("01.00\0", 6))}};
    const GPUDevice g(handle(1, "AMD Radeon"), acc, pci, *db);
    // 8192 * 1048576 = 8589934592 bytes.
    EXPECT_EQ(g.vram, 8192ull * 1048576); // mebibytes; the accelerator's figure wins
    // The configured clock is divided by 100 to get MHz: 155000 becomes 1550.
    EXPECT_EQ(g.clockMHz, 1550.0f);
    EXPECT_FALSE(g.memoryClockMHz);
    EXPECT_EQ(g.accelerator, QStringLiteral("amdgpu"));
    EXPECT_EQ(g.revisionId, QStringLiteral("C1"));
    EXPECT_EQ(g.vendor, QStringLiteral("Advanced Micro Devices, Inc. [AMD/ATI]"));
    // The bracketed product names at the end of the table's device name are cut off, leaving the
    // chip name.
    EXPECT_EQ(g.family, QStringLiteral("Navi 10"));
    // The subsystem's vendor is looked up among the ordinary vendors, whereas the subsystem itself
    // is searched under the card's own vendor and device: e410 below 1002 and 731f.
    EXPECT_EQ(g.subvendor, QStringLiteral("Sapphire Technology Limited"));
    EXPECT_EQ(g.subsystem, QStringLiteral("Sapphire NITRO+ RX 5700 XT"));
    EXPECT_TRUE(g.audioSupported);
    EXPECT_EQ(g.icon, QStringLiteral("amd-vega-icon"));
    EXPECT_EQ(g.kind, GPUDevice::Kind::discrete);
    ASSERT_TRUE(g.firmware);
    // The length 6 is given explicitly because the text ends in a NUL. Without it the literal
    // would be read as five characters and the comparison would fail.
    EXPECT_EQ(g.firmware->efiVersion, QString::fromUtf8("01.00\0", 6)); // the NUL stays
    EXPECT_FALSE(g.firmware->compileDate);
}

TEST(GPUDevice, IdentifierRules)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    // No device id: the vendor only.
    const GPUDevice a(handle(1, "x"), Json::object(), {{"vendor-id", le(0x1002, 4)}, {"subsystem-id", le(0xe410, 4)}}, *db);
    EXPECT_TRUE(a.vendor);
    EXPECT_FALSE(a.family);
    EXPECT_FALSE(a.subvendor);
    // The subsystem id is there, but subsystems are found by way of the device, so without a
    // device id there is nowhere to look.
    EXPECT_FALSE(a.subsystem);
    // A bracket with a parenthesis inside stays; one byte is no identifier.
    const GPUDevice b(handle(1, "x"), Json::object(), {{"vendor-id", le(0x1002, 4)}, {"device-id", le(0x7340, 4)}, {"revision-id", le(0x0a, 1)}}, *db);
    // For comparison, "Navi 10 [...]" without parentheses inside the bracket is shortened to "Navi
    // 10".
    EXPECT_EQ(b.family, QStringLiteral("Navi 14 (rev c1) [Radeon (RX) 5500]"));
    EXPECT_EQ(b.revisionId, QStringLiteral("0a"));
    const GPUDevice c(handle(1, "x"), Json::object(), {{"vendor-id", le(0x10, 1)}}, *db);
    // The revision above is accepted as a single byte, but a vendor id of that length is not.
    EXPECT_FALSE(c.vendor);
    // The bytes are de 10 00 00. They are read lowest first and written as four digits, which is
    // the form of the table's keys.
    EXPECT_EQ(pciIdentifierText(le(0x10de, 4)), QStringLiteral("10de"));
}

TEST(GPUDevice, KindDescriptionAndIcon)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    struct Case {
        bool removable, lowPower;
        GPUDevice::Kind kind;
        const char* description;
    };
    // Removable decides the kind before low-power is considered, so a low-power external GPU is
    // still external. Low-power only adds its prefix to the description.
    for (const Case& c : {Case{true, true, GPUDevice::Kind::external, "Low-Power External GPU"},
                          Case{true, false, GPUDevice::Kind::external, "External GPU"},
                          Case{false, true, GPUDevice::Kind::integrated, "Low-Power Internal GPU"},
                          Case{false, false, GPUDevice::Kind::discrete, "Internal GPU"}}) {
        // handle() takes lowPower before removable, the reverse of the order in Case. Both are
        // bool, so the compiler would not notice a swap.
        const GPUDevice g(handle(1, "Blackmagic eGPU", c.lowPower, c.removable), Json::object(),
                          {{"vendor-id", le(0x8086, 4)}}, *db);
        EXPECT_EQ(g.kind, c.kind);
        EXPECT_EQ(g.description, QString::fromLatin1(c.description));
        // The vendor is Intel in the four cases. Being removable outranks the vendor's icon.
        EXPECT_EQ(g.icon, c.removable ? QStringLiteral("egpu-icon") : QStringLiteral("intel-cpu-icon"));
    }
}

TEST(GPUDevice, EqualityComparesIdentifyingFields)
{
    NameTable t(table);
    auto db = PCIDatabase::make(t.path);
    GPUDevice a(handle(1, "GPU"), Json::object(), Json::object(), *db);
    // Vendor and memory size do not take part in equality, so a device whose details were filled
    // in differently is still the same one. The part id and the device id do take part.
    GPUDevice b = a;
    b.vendor = QStringLiteral("Other");
    b.vram = 1;
    EXPECT_EQ(a, b);
    // Equal devices must have equal hashes, or hashed containers would hold the same GPU twice. A
    // field added to one of the two functions has to be weighed for the other.
    EXPECT_EQ(a.hashValue(), b.hashValue());
    b.partID = QStringLiteral("109-D1");
    EXPECT_FALSE(a == b);
    GPUDevice c = a;
    c.mtlDeviceID = 2;
    EXPECT_FALSE(a == c);
}

TEST(GPUDevice, FirmwareCoding)
{
    GPUDevice::Firmware f;
    f.efiVersion = QStringLiteral("01.00");
    f.data = QByteArray("\x01\x02", 2);
    Json j = f;
    // An unset optional is left out of the object rather than written as null.
    EXPECT_FALSE(j.contains("compileDate"));
    EXPECT_EQ(j.get<GPUDevice::Firmware>(), f);
    // 7 is not the number of a kind, and decoding must refuse it instead of casting it into the
    // enum.
    EXPECT_THROW((void)Json(7).get<GPUDevice::Kind>(), tolvane::CodingError);
    EXPECT_EQ(Json(GPUDevice::Kind::external), 2);
}

TEST(GPUDevice, HandlesOfTheFixtureCardsAreNamedFromTheTable)
{
    FixtureMachine m;
    const auto cards = platform::graphics::GraphicsSource().cards();
    std::map<QString, GPUDeviceHandle> h;
    const auto names = PCIDatabase::builtIn();
    // Keyed by the DRM name, so the expectations below do not depend on the order in which the
    // cards are listed.
    for (const auto& c : cards)
        h[c.drmName] = GPUDeviceHandle::fromCard(c, *names);
    EXPECT_EQ(h["card0"].name, QStringLiteral("Intel Iris Xe Graphics"));
    EXPECT_TRUE(h["card0"].isLowPower);
    EXPECT_FALSE(h["card1"].isLowPower);
    EXPECT_TRUE(h["card2"].isHeadless);
    EXPECT_EQ(h["card3"].name, QStringLiteral("virtio_gpu"));
}

// ---------------------------------------------------------------------------------------------------------

TEST(GPUPerformanceStatisticType, RawValuesTitlesAndCoding)
{
    using namespace gpuPerformanceStatisticType;
    // The count and the two ends pin the list, so adding, removing or moving a type at either end
    // has to be matched here.
    EXPECT_EQ(allCases().size(), 97u);
    EXPECT_EQ(allCases().front(), GPUPerformanceStatisticType::tiledSceneBytes);
    EXPECT_EQ(allCases().back(), GPUPerformanceStatisticType::orphanedNonReusableVidMemoryCount);
    EXPECT_EQ(fromRawValue("Device Utilization %"), GPUPerformanceStatisticType::deviceUtilization);
    // Matching is exact. The wrong texts differ from a real one in capitals, a missing percent
    // sign, a trailing space and a spelled-out word.
    for (const char* wrong : {"device utilization %", "Device Utilization", "Device Utilization % ", "Allocated System Memory"})
        EXPECT_FALSE(fromRawValue(QString::fromLatin1(wrong))) << wrong;
    EXPECT_EQ(fromRawValue("Alloc system memory"), GPUPerformanceStatisticType::allocSystemMemory);
    EXPECT_EQ(fromRawValue("Device Utilization % at cur p-state"), GPUPerformanceStatisticType::deviceUtilizationAtCurrentPowerState);
    // The driver's text has a digit where the enumerator has a word.
    EXPECT_EQ(fromRawValue("Device Unit 3 Utilization %"), GPUPerformanceStatisticType::deviceUnitThreeUtilization);
    EXPECT_EQ(localizedTitle(GPUPerformanceStatisticType::coreClockMHz), QStringLiteral("Core Clock (MHz)"));
    EXPECT_EQ(localizedTitle(GPUPerformanceStatisticType::fanSpeedPercent), QStringLiteral("Fan Speed (%)"));
    EXPECT_EQ(localizedTitle(GPUPerformanceStatisticType::temperature), QStringLiteral("Temperature"));
    EXPECT_EQ(localizedTitle(GPUPerformanceStatisticType::inUseSystemMemory), QStringLiteral("In Use System Memory"));
    // A type without a description gives an empty string, which is what the loop below relies on
    // to count the described ones.
    EXPECT_EQ(localizedDescription(GPUPerformanceStatisticType::deviceUtilization), QString());
    EXPECT_EQ(localizedDescription(GPUPerformanceStatisticType::totalPower), QStringLiteral("The total amount of power used by the GPU (W)."));
    int described = 0;
    for (auto t : allCases()) {
        // If two types shared a raw value, one of them would come back as the other and fail here.
        EXPECT_EQ(fromRawValue(rawValue(t)), t); // every raw value is distinct and found
        EXPECT_FALSE(localizedTitle(t).isEmpty());
        described += localizedDescription(t).isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(described, 14);
    // The JSON form is the raw value and not the title, and a text that is no raw value throws.
    EXPECT_EQ(Json("Temperature(C)").get<GPUPerformanceStatisticType>(), GPUPerformanceStatisticType::temperature);
    EXPECT_THROW((void)Json("temperature").get<GPUPerformanceStatisticType>(), tolvane::CodingError);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// One GPU entry whose property reads are counted.
class CountingProvider : public platform::RegistryProvider {
public:
    explicit CountingProvider(const Json& properties) : properties_(properties) {}
    // Listing the node does not count as a read. Only calling liveProperties does, so a test can
    // tell a scan of the registry from a fetch of the properties.
    std::vector<platform::RegistryNode> enumerate() const override
    {
        platform::RegistryNode n;
        n.className = QStringLiteral("IOAccelerator");
        n.paths = {QStringLiteral("IOService:/gpu")};
        // Tests have to file their GPU under 42 in the cache, since this id is what ties it to the
        // registry entry.
        n.entryID = 42;
        // The lambda gets its own copies and so does not depend on the provider's lifetime. The
        // copied pointer still leads to the shared counter, which is also why a const method can
        // have it incremented.
        auto reads = reads_;
        auto props = properties_;
        n.liveProperties = [reads, props]() -> std::optional<Json> {
            ++*reads;
            return props;
        };
        return {n};
    }
    std::shared_ptr<int> reads_ = std::make_shared<int>(0);
    Json properties_;
};

// Installs a registry that holds just the counting provider, for as long as this object lives. The
// member order matters: provider is built first because the initializer of installed uses it.
struct CountingRegistry {
    std::shared_ptr<CountingProvider> provider;
    platform::ScopedPlatformContext installed;
    explicit CountingRegistry(const Json& properties)
        : provider(std::make_shared<CountingProvider>(properties))
        , installed(platformtest::withRegistry(std::make_shared<platform::Registry>(
              std::vector<std::shared_ptr<const platform::RegistryProvider>>{provider})))
    {
    }
};

} // namespace

TEST(GPUMonitors, UsageFromTheDriversDictionary)
{
    CountingRegistry r(Json{{"PerformanceStatistics", {{"Device Utilization %", 37}, {"Core Clock(MHz)", 600}, {"unknown", 1}}},
                        {"GPUConfigurationVariable", {{"SysClkFreq", 120000}}}});
    MonitorServicePropertiesCache cache;
    cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", 4000000000ull});
    // The two monitors are separate temporaries, so a saved read can only be shared by way of the
    // cache that both are given.
    const auto usage = GPUUsageMonitor().update(cache);
    const auto stats = GPUStatisticsMonitor().update(cache);
    EXPECT_EQ(*r.provider->reads_, 1); // one registry read per GPU and beat, whichever monitor comes first
    ASSERT_EQ(usage.samples.count(42), 1u);
    const auto& s = usage.samples.at(42);
    // The driver reports whole percent, and 37 becomes the fraction 0.37.
    EXPECT_DOUBLE_EQ(s.usageFraction, 0.37);
    // The configured 120000 is 1200 MHz after the division by 100.
    EXPECT_DOUBLE_EQ(s.coreClockUsedFraction, 0.5); // 600 MHz of 1200 MHz
    EXPECT_DOUBLE_EQ(s.memoryClockUsedFraction, 0);
    EXPECT_FALSE(s.temperature);
    EXPECT_FALSE(s.memoryUsed); // no free-memory figure
    // Three entries go in. The key "unknown" is no known type and is skipped without spoiling the
    // other two.
    EXPECT_EQ(stats.samples.at(42).values.size(), 2u);
    // The timestamp is wall-clock time in seconds since 1970, not steady time.
    EXPECT_GT(usage.timestamp, 1.6e9);
    // Here empty() is an action, not a question: it discards the properties read during the beat
    // but keeps the GPU list. The next update therefore still finds GPU 42 and reads the registry
    // again.
    cache.empty();
    GPUUsageMonitor().update(cache);
    EXPECT_EQ(*r.provider->reads_, 2);
}

TEST(GPUMonitors, ClockFractionNeedsAPositiveConfiguredClock)
{
    // Zero, negative, not a number and absent. None of these can serve as a divisor, so the
    // fraction is 0 and not infinite or negative.
    for (const Json& config : {Json{{"SysClkFreq", 0}}, Json{{"SysClkFreq", -5}}, Json{{"SysClkFreq", "fast"}}, Json::object()}) {
        CountingRegistry r(Json{{"PerformanceStatistics", {{"Device Utilization %", 5}, {"Core Clock(MHz)", 600}}},
                                {"GPUConfigurationVariable", config}});
        MonitorServicePropertiesCache cache;
        cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", {}});
        EXPECT_EQ(GPUUsageMonitor().update(cache).samples.at(42).coreClockUsedFraction, 0) << config.dump();
    }
    // The opposite gap: the configured clock is known but the driver gives no current clock.
    CountingRegistry r(Json{{"PerformanceStatistics", {{"Device Utilization %", 5}}}, {"GPUConfigurationVariable", {{"SysClkFreq", 120000}}}});
    MonitorServicePropertiesCache cache;
    cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", {}});
    EXPECT_EQ(GPUUsageMonitor().update(cache).samples.at(42).coreClockUsedFraction, 0);
}

// A GPU whose driver gives no load figure has no usage sample at all, never a 0 % one.
TEST(GPUMonitors, NoLoadFigureMeansNoUsageSample)
{
    const Json cases[] = {
        Json::object(),
        Json{{"PerformanceStatistics", Json::object()}},
        Json{{"PerformanceStatistics", {{"Temperature(C)", 50}, {"Core Clock(MHz)", 600}}}},
        Json{{"PerformanceStatistics", {{"Device Utilization %", "busy"}}}},
    };
    for (const auto& properties : cases) {
        CountingRegistry r(properties);
        MonitorServicePropertiesCache cache;
        cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", {}});
        EXPECT_TRUE(GPUUsageMonitor().update(cache).samples.empty()) << properties.dump();
        // Without this the encoded update would reuse the properties already read for the update
        // above.
        cache.empty();
        const auto encoded = GPUUsageMonitor().getEncodedUpdate(cache);
        // With no samples there is still a report to send. It has an empty list, so a receiver can
        // tell "nothing measured" from "no update".
        ASSERT_TRUE(encoded);
        EXPECT_TRUE(encoded->at("samples").empty()) << encoded->dump();
    }
    // A real 0 % stays a sample.
    CountingRegistry r(Json{{"PerformanceStatistics", {{"Device Utilization %", 0}}}});
    MonitorServicePropertiesCache cache;
    cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", {}});
    const auto report = GPUUsageMonitor().getUpdate(cache);
    ASSERT_TRUE(report);
    // Zero load is a measurement, so the monitor has to test whether the figure is present and not
    // whether it is nonzero.
    EXPECT_EQ(report->samples.at(42).usageFraction, 0);
}

TEST(GPUMonitors, StatisticsWithAWrongValueCountAsNone)
{
    CountingRegistry r(Json{{"PerformanceStatistics", {{"Device Utilization %", 12}, {"Temperature(C)", 1.5}}}});
    MonitorServicePropertiesCache cache;
    cache.gpus[42] = std::make_shared<GPUDeviceInfo>(GPUDeviceInfo{42, "Radeon", {}});
    // The temperature 1.5 is not a whole number, and that voids the dictionary, including the
    // valid 12. The sample for GPU 42 itself still exists, or at() would throw.
    EXPECT_TRUE(GPUStatisticsMonitor().update(cache).samples.at(42).values.empty());
}

TEST(GPUMonitors, MemoryUsageByKindOfGpu)
{
    using T = GPUPerformanceStatisticType;
    struct Case {
        const char* name;
        std::optional<uint64_t> vram;
        GPUStatisticsMap stats;
        std::optional<double> used, fraction;
    };
    // The name picks the rule, regardless of capitals, with Apple tested before Intel: "APPLE
    // intel" ignores the GART figure. Apple and Intel report bytes in use directly, 2e9 of 8e9
    // being 0.25. Other GPUs subtract free memory from the total: 4e9 - 1e9 = 3e9, or 0.75.
    // Without a total, Intel still gives the bytes but no fraction.
    const Case cases[] = {
        {"Apple M2", 8000000000ull, {{T::inUseSystemMemory, 2000000000}}, 2e9, 0.25},
        {"APPLE intel", 8000000000ull, {{T::gartUsedBytes, 1}}, std::nullopt, std::nullopt},
        {"Intel Iris", 4000000000ull, {{T::gartUsedBytes, 1000000000}}, 1e9, 0.25},
        {"Intel Iris", std::nullopt, {{T::gartUsedBytes, 1000000000}}, 1e9, std::nullopt},
        {"Radeon", 4000000000ull, {{T::vramFreeBytes, 1000000000}}, 3e9, 0.75},
        {"Radeon", 4000000000ull, {}, std::nullopt, std::nullopt},
        {"Radeon", 0ull, {{T::vramFreeBytes, 1}}, std::nullopt, std::nullopt},
        // More free than there is: used memory stays at zero.
        {"Radeon", 1000ull, {{T::vramFreeBytes, 5000}}, 0.0, 0.0},
        // More in use than the carve-out (shared memory): the bytes as given, the fraction a full bar.
        {"Intel Iris", 1000000000ull, {{T::gartUsedBytes, 3000000000}}, 3e9, 1.0},
        {"Apple M2", 1000ull, {{T::inUseSystemMemory, 1001}}, 1001.0, 1.0},
    };
    for (const auto& c : cases) {
        const auto [used, fraction] = memoryUsage(GPUDeviceInfo{1, c.name, c.vram}, c.stats);
        EXPECT_EQ(used, c.used) << c.name;
        EXPECT_EQ(fraction, c.fraction) << c.name;
    }
}

TEST(GPUMonitors, ReportsOfTheFixtureMachine)
{
    FixtureMachine m;
    MonitorServicePropertiesCache cache;
    const auto names = PCIDatabase::builtIn();
    for (const auto& card : platform::graphics::GraphicsSource().cards()) {
        const auto h = GPUDeviceHandle::fromCard(card, *names);
        // The cache is keyed by the registry id, by which the samples are later filed and looked
        // up.
        cache.gpus[h.registryID] = std::make_shared<GPUDeviceInfo>(makeGPUDeviceInfo(h));
    }
    ASSERT_EQ(cache.gpus.size(), 4u);
    const auto usage = GPUUsageMonitor().update(cache);
    // Only the AMD card gives a load figure; the others have no usage sample.
    ASSERT_EQ(usage.samples.size(), 1u);
    const GPUDeviceInfo* amd = nullptr;
    for (const auto& [id, info] : cache.gpus)
        if (info->name.startsWith("AMD"))
            amd = info.get();
    // Assert rather than expect: the pointer is dereferenced right after this.
    ASSERT_TRUE(amd);
    EXPECT_EQ(amd->vram, 8589934592ull); // 8192 MiB
    const auto& s = usage.samples.at(amd->id);
    EXPECT_DOUBLE_EQ(s.usageFraction, 0.37);
    EXPECT_DOUBLE_EQ(*s.memoryUsed, 2147483648.0);
    // 2147483648 of 8589934592 bytes is a quarter.
    EXPECT_DOUBLE_EQ(*s.memoryUsedFraction, 0.25);
    EXPECT_DOUBLE_EQ(s.coreClockUsedFraction, 0.75);
    EXPECT_EQ(s.temperature, 55);
    // The NVIDIA card has no statistics: no sample, and no memory size made up.
    for (const auto& [id, info] : cache.gpus)
        if (info->name.startsWith("NVIDIA")) {
            EXPECT_FALSE(usage.samples.count(id));
            EXPECT_FALSE(info->vram);
        }
}

TEST(GPUReports, CodingRoundTrip)
{
    GPUStatisticsReport stats;
    // The largest 64-bit id does not fit a signed integer, so this fails if ids are coded as
    // signed numbers or pass through a double.
    stats.samples[18446744073709551615ull].values = {{GPUPerformanceStatisticType::deviceUtilization, 12},
                                                     {GPUPerformanceStatisticType::vramUsedBytes, INT64_MAX}};
    Json j = stats;
    EXPECT_TRUE(j.at("samples").is_array());
    // Samples are written as a flat array that alternates id and sample: index 0 is the first id
    // and index 1 its sample. JSON object keys could only be strings.
    EXPECT_EQ(j.at("samples")[0], 18446744073709551615ull);
    EXPECT_EQ(j.get<GPUStatisticsReport>(), stats);

    GPUUsageReport usage;
    usage.timestamp = 1700000000.5;
    usage.samples[3] = GPUUsageSample{0.5, std::nullopt, std::nullopt, 0.25, 0, std::nullopt};
    Json u = usage;
    const Json& sample = u.at("samples")[1];
    EXPECT_FALSE(sample.contains("temperature"));
    EXPECT_FALSE(sample.contains("memoryUsed"));
    EXPECT_EQ(u.get<GPUUsageReport>(), usage);
    Json missing = u;
    // Optional fields may be missing, but the load fraction is required, so decoding throws
    // instead of assuming 0.
    missing["samples"][1].erase("usageFraction");
    EXPECT_THROW((void)missing.get<GPUUsageReport>(), tolvane::CodingError);
    // Through the loop's encoder: the report as a property dictionary.
    GPUUsageMonitor monitor;
    MonitorServicePropertiesCache cache;
    // The cache holds no GPUs at this point, and a report with its timestamp is still produced.
    auto encoded = monitor.getEncodedUpdate(cache);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded->contains("timestamp"));
}

TEST(GPUReportCollector, KeepsTheNewest200PerStatistic)
{
    GPUReportCollector c;
    EXPECT_TRUE(c.reports.empty());
    GPUStatisticsReport first;
    first.samples[1].values = {{GPUPerformanceStatisticType::deviceUtilization, 12}, {GPUPerformanceStatisticType::coreClockMHz, 600}};
    first.samples[2].values = {};
    c.append(first);
    ASSERT_EQ(c.reports.size(), 1u); // an empty sample creates nothing
    EXPECT_EQ(c.reports[1].statistics.size(), 2u);
    EXPECT_TRUE(c.reports[1].usages.empty());
    // With the 12 from the first report, 202 load values arrive. The oldest two, 12 and 0, are
    // pushed out, so the history runs from 1 at the front to 200 at the end.
    for (int i = 0; i < 201; ++i) {
        GPUStatisticsReport r;
        r.samples[1].values = {{GPUPerformanceStatisticType::deviceUtilization, i}};
        c.append(r);
    }
    const auto& h = c.reports[1].statistics[GPUPerformanceStatisticType::deviceUtilization];
    ASSERT_EQ(h.size(), 200u);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[199], 200);
    // The limit applies to a single statistic's history. The long run of load values does not push
    // out the one clock value.
    EXPECT_EQ(c.reports[1].statistics[GPUPerformanceStatisticType::coreClockMHz].size(), 1u);

    GPUUsageReport u;
    u.samples[9] = GPUUsageSample{};
    c.append(u);
    c.append(u);
    // Appending the same report twice stores two entries: the collector does not look for
    // duplicates. Usage and statistics are kept apart, so GPU 9 gets no statistics from this.
    EXPECT_EQ(c.reports[9].usages.size(), 2u);
    EXPECT_TRUE(c.reports[9].statistics.empty());
}

// ---------------------------------------------------------------------------------------------------------

namespace {
// Processes main events until the condition holds, for at most 20 s. A plain sleep would not do,
// because results delivered to the GUI thread would never be handled.
template <class F>
bool waitFor(F pred)
{
    return tolvane::processMainEventsUntil(pred, std::chrono::milliseconds(20000));
}
std::vector<uint64_t> ids(const std::vector<GPUDeviceHandle>& list)
{
    std::vector<uint64_t> out;
    for (const auto& d : list)
        out.push_back(d.registryID);
    return out;
}
} // namespace

TEST(GPUManager, FollowsAddsAndRemovals)
{
    // The source lists 30 before 10 on purpose: the manager must sort by id.
    auto source = std::make_shared<FixedGPUDeviceSource>(std::vector<GPUDeviceHandle>{handle(30, "c"), handle(10, "a")});
    GPUManager manager(source);
    EXPECT_TRUE(manager.devices.value().empty()); // the first list arrives through the queue and the GUI thread
    ASSERT_TRUE(waitFor([&] { return manager.devices.value().size() == 2; }));
    EXPECT_EQ(ids(manager.devices.value()), (std::vector<uint64_t>{10, 30}));

    int emissions = 0;
    auto sub = manager.devices.publisher().sink([&](const auto&) { ++emissions; });
    // Restarts the count, so that a call made on subscribing is not mixed up with the
    // notifications below.
    emissions = 0;
    source->notify(handle(20, "b"), "MTLDeviceWasAdded");
    source->notify(handle(20, "b"), "MTLDeviceWasAdded"); // already listed: published again, not added
    // Removing a device that is not listed leaves the list alone but still publishes it.
    source->notify(handle(99, "z"), "MTLDeviceWasRemoved");
    // A removal request is only an announcement. The list is published and the device stays until
    // it is reported as removed.
    source->notify(handle(10, "a"), "MTLDeviceRemovalRequested");
    source->notify(handle(10, "a"), "SomethingElse"); // ignored
    // Four of the five notifications publish. Waiting for the count and not for the list matters,
    // since three of them leave the list unchanged.
    ASSERT_TRUE(waitFor([&] { return emissions == 4; }));
    EXPECT_EQ(ids(manager.devices.value()), (std::vector<uint64_t>{10, 20, 30}));
    source->notify(handle(10, "a"), "MTLDeviceWasRemoved");
    source->notify(handle(10, "a"), "MTLDeviceWasAdded");
    // Removing and adding back ends with the list it began with, so only the count shows that both
    // were handled. The returning device must go back to its sorted place and not to the end.
    ASSERT_TRUE(waitFor([&] { return emissions == 6; }));
    EXPECT_EQ(ids(manager.devices.value()), (std::vector<uint64_t>{10, 20, 30}));
}

TEST(GPUManager, SharedListConvertsAndNamesThePrimaryGpu)
{
    FixtureMachine m;
    std::vector<GPUDeviceHandle> handles;
    const auto names = PCIDatabase::builtIn();
    for (const auto& card : platform::graphics::GraphicsSource().cards())
        handles.push_back(GPUDeviceHandle::fromCard(card, *names));
    auto source = std::make_shared<FixedGPUDeviceSource>(handles);
    MavrelGPUManager manager(source, names);
    ASSERT_TRUE(waitFor([&] { return manager.gpus.value().size() == 4; }));
    const auto gpus = manager.gpus.value();
    // Strictly ascending ids also show that no device is listed twice.
    for (size_t i = 1; i < gpus.size(); ++i)
        EXPECT_LT(gpus[i - 1]->mtlDeviceID, gpus[i]->mtlDeviceID);
    // The AMD card: not low-power and the most memory.
    EXPECT_EQ(manager.primaryGPUName(), QStringLiteral("AMD Radeon RX 5600 OEM/5600 XT / 5700/5700 XT"));
}

TEST(GPUManager, PrimaryGpuRules)
{
    auto source = std::make_shared<FixedGPUDeviceSource>();
    MavrelGPUManager manager(source, PCIDatabase::builtIn());
    // Builds a device by hand with only the fields that matter here, so the choice can be tested
    // without registry data.
    auto gpu = [](uint64_t id, const char* name, bool lowPower, bool removable, std::optional<uint64_t> vram) {
        auto g = std::make_shared<GPUDevice>();
        g->mtlDeviceID = id;
        g->name = QString::fromLatin1(name);
        g->isLowPower = lowPower;
        g->isRemovable = removable;
        g->vram = vram;
        return std::shared_ptr<const GPUDevice>(g);
    };
    ASSERT_TRUE(waitFor([&] { return true; }));
    // Setting the list directly bypasses the source. The single GPU is removable, and a removable
    // one is not chosen even when there is no other.
    manager.gpus = {gpu(1, "egpu", false, true, 100)};
    EXPECT_FALSE(manager.primaryGPUName());
    manager.gpus = {gpu(1, "igpu", true, false, 1000), gpu(2, "dgpu", false, false, 10)};
    // Being low-power weighs more than memory: the GPU with 10 bytes wins over the low-power one
    // with 1000.
    EXPECT_EQ(manager.primaryGPUName(), QStringLiteral("dgpu"));
    manager.gpus = {gpu(1, "first", false, false, 10), gpu(2, "second", false, false, 10)};
    // With equal memory the earlier one in the list stays primary, so the comparison has to be
    // strict.
    EXPECT_EQ(manager.primaryGPUName(), QStringLiteral("first"));
    manager.gpus = {gpu(1, "none", false, false, std::nullopt), gpu(2, "some", false, false, 1)};
    // An unknown memory size ranks below any known one, here a single byte, although that GPU
    // comes first.
    EXPECT_EQ(manager.primaryGPUName(), QStringLiteral("some"));
}

TEST(MonitorServiceGPUObserver, KeepsTheLoopsTableAndEmptiesItWhenGone)
{
    FixtureMachine m;
    tolvane::SerialQueue heartbeat("test.heartbeat");
    MonitorServicePropertiesCache cache;
    std::vector<GPUDeviceHandle> handles;
    const auto names = PCIDatabase::builtIn();
    for (const auto& card : platform::graphics::GraphicsSource().cards())
        handles.push_back(GPUDeviceHandle::fromCard(card, *names));
    auto source = std::make_shared<FixedGPUDeviceSource>(handles);
    {
        // The inner block ends the observer's life before the final check, while the cache and the
        // queue it works with are still there.
        MonitorServiceGPUObserver observer(cache, heartbeat, source);
        auto count = [&] {
            size_t n = 0;
            // The table belongs to the heartbeat queue, so even reading its size goes through the
            // queue. Reading it directly from the test's thread would race with the observer's
            // changes.
            heartbeat.sync([&] { n = cache.gpus.size(); });
            return n;
        };
        ASSERT_TRUE(waitFor([&] { return count() == 4; }));
        source->notify(handles[0], "MTLDeviceWasRemoved");
        ASSERT_TRUE(waitFor([&] { return count() == 3; }));
    }
    // A serial queue runs its work in order, so this check comes after anything the observer put
    // there before it was gone.
    heartbeat.sync([&] { EXPECT_TRUE(cache.gpus.empty()); });
}
