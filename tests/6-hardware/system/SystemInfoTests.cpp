/*
 * Checks how a machine description becomes the facts shown to a user: names, dates and places read
 * from serials, processor cores, system version and memory. Most tests load a JSON fixture, change
 * a few keys in their copy and pass it through build, so that one input varies at a time. Core
 * lists are composed in code instead, and the static decoding rules are called directly with edge
 * values. The fixture class sets an en_US locale first, because week numbering depends on it. The
 * last tests cover the kernel variable readers, a fake Linux tree and the wired memory sum.
 */
#include "mavrel/system/SystemInfo.h"
#include "mavrel/system/WiredMemory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <map>
#include <thread>

using mavrel::SystemInfo;
using mavrel::SystemPlatform;
using tolvane::Json;
using Kind = SystemInfo::CPUCore::Kind;

namespace {

// The macro has to expand to a string literal, since it is joined with the suffix at compile time.
const QString kDir = QStringLiteral(MAVREL_FIXTURES_DIR "/system");

// Parses the file afresh at each call, so a test may edit its copy without affecting others.
// EXPECT is used because ASSERT cannot stand in a function that returns a value.
Json machine(const char* name)
{
    QFile f(kDir + u'/' + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Json::parse(f.readAll().toStdString());
}

std::unique_ptr<SystemInfo> build(const Json& description) { return SystemInfo::build(SystemPlatform::fromFixture(description, kDir)); }

// Property bytes travel as base64, because JSON text cannot carry arbitrary bytes such as those of
// cpu-id.
Json data(const QByteArray& b) { return {{"type", "data"}, {"base64", b.toBase64().toStdString()}}; }

// Describes one processor core. A null cluster or an absent id leaves that property out entirely,
// which is how the tests produce cores of unknown kind or without a number.
Json coreEntry(int n, const char* cluster, std::optional<int32_t> id, const char* compatible = "apple,blizzard\0ARM,v8\0")
{
    Json props = Json::object();
    // Device tree text ends in a NUL, so one is added to the cluster letter.
    if (cluster)
        props["cluster-type"] = data(QByteArray(cluster) + '\0');
    if (id) {
        // Stored in little-endian order whatever the host's own order is: id 5 becomes 05 00 00
        // 00. Going through uint32_t keeps the shifts well defined for a negative id too.
        const uint32_t u = uint32_t(*id);
        const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
        props["cpu-id"] = data(QByteArray(b, 4));
    }
    // The length is given because the text holds NULs: 14 characters, a NUL, 6 characters and a
    // NUL make 22. Another text passed in must supply at least that many bytes.
    props["compatible"] = data(QByteArray(compatible, 22));
    return {{"class", "IOPlatformDevice"}, {"name", "cpu" + std::to_string(n)},
            {"paths", {"IOService:/AppleARMPE/cpu" + std::to_string(n)}}, {"parent", "IOService:/AppleARMPE"},
            {"properties", props}};
}

// A machine holding only the given cores under the cluster entry.
Json clusterMachine(const std::vector<Json>& cores)
{
    Json entries = Json::array();
    // This entry carries the path that the cores name as their parent.
    entries.push_back({{"class", "AppleARMPE"}, {"name", "AppleARMPE"}, {"paths", {"IOService:/AppleARMPE"}}, {"properties", Json::object()}});
    for (const auto& c : cores)
        entries.push_back(c);
    // The machine text is the one machineIsArm64 accepts; the Intel fixture, by contrast, yields
    // no core list.
    return {{"registry", {{"entries", entries}}}, {"host", {{"machine", "arm64"}}}};
}

// Sets the default locale for the whole process around each test. TearDown leaves the C locale
// behind, not whichever was set before.
class SystemInfoTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(SystemInfoTest, AppleProcessorNotebookFromItsFixture)
{
    const auto info = build(machine("notebook-arm.json"));
    EXPECT_TRUE(info->isAppleCPU);
    EXPECT_FALSE(info->isLegacySMC);
    EXPECT_EQ(info->modelIdentifier, QStringLiteral("MacBookPro18,3"));
    EXPECT_EQ(info->model, QStringLiteral("A2442"));
    EXPECT_EQ(info->marketingNamesSuffix(), QStringLiteral("J314"));
    EXPECT_EQ(info->modelName, QStringLiteral("MacBook Pro (14-inch, 2021)"));
    EXPECT_EQ(info->manufactureTimeDescription, QStringLiteral("2021"));
    EXPECT_EQ(info->cpuName, QStringLiteral("Apple M1 Pro"));
    EXPECT_EQ(info->cpuModel, QStringLiteral("Apple M1 Pro"));
    EXPECT_EQ(info->coreNumber, 10);
    EXPECT_EQ(info->physicalCoreNumber, 10);
    // 17179869184 is 16 times 2 to the power of 30, so the size is shown in binary units as 16 GB.
    EXPECT_EQ(info->ramSize, 17179869184u);
    EXPECT_EQ(info->ramSizeString, QStringLiteral("16 GB"));
    EXPECT_EQ(info->osVersion, QStringLiteral("macOS Sonoma 14.0 (23A344)"));
    EXPECT_EQ(info->hostName, QStringLiteral("Studio Notebook"));
    EXPECT_EQ(info->releaseYear, 2021);
    EXPECT_EQ(info->releaseDate, QStringLiteral("26 October, 2021"));
    EXPECT_EQ(info->serialNumber, QStringLiteral("FVFQ5XX0TEST"));
    // Year code Q (half-year 11: 2015, second half), week code 5 (offset 4): week 30, moved past the release
    // year by whole decades to 2025, plus seven days.
    EXPECT_EQ(info->manufactureDate, QStringLiteral("27 July, 2025"));
    EXPECT_EQ(info->manufactureOrigin, QString::fromUtf8("Foxconn \u2014 Zhengzhou, China"));

    // Two efficiency cores come first, then eight performance cores. Numbering restarts for the
    // second kind, so position 2 is Performance Core #1.
    ASSERT_EQ(info->cpuCores.size(), 10u);
    EXPECT_EQ(info->cpuCores[0].localizedName(), QStringLiteral("Efficiency Core #1"));
    EXPECT_EQ(info->cpuCores[0].model, QStringLiteral("Icestorm"));
    EXPECT_EQ(info->cpuCores[1].localizedName(), QStringLiteral("Efficiency Core #2"));
    EXPECT_EQ(info->cpuCores[2].localizedName(), QStringLiteral("Performance Core #1"));
    EXPECT_EQ(info->cpuCores[9].localizedName(), QStringLiteral("Performance Core #8"));
    EXPECT_EQ(info->cpuCores[9].model, QStringLiteral("Firestorm"));
}

TEST_F(SystemInfoTest, IntelNotebookWithoutT2UsesTheProfilerNamesAndLegacySMC)
{
    const auto info = build(machine("notebook-intel.json"));
    EXPECT_FALSE(info->isAppleCPU);
    EXPECT_TRUE(info->isLegacySMC);
    EXPECT_TRUE(info->cpuCores.empty());
    EXPECT_EQ(info->cpuName, QStringLiteral("Intel Core i7 4870HQ 2.50 GHz"));
    EXPECT_EQ(info->cpuModel, QStringLiteral("Intel(R) Core(TM) i7-4870HQ CPU @ 2.50GHz"));
    EXPECT_EQ(info->model, QStringLiteral("A1398"));
    // Found under "<last four>-en-US_US" after the first preferred language missed; the phrase is removed.
    EXPECT_EQ(info->modelName, QStringLiteral("MacBook Pro (Retina, 15-inch, Mid 2015)"));
    // Cut out of the marketing name, so this can only be right if the name lookup above succeeded.
    EXPECT_EQ(info->manufactureTimeDescription, QStringLiteral("Mid 2015"));
    EXPECT_EQ(info->osVersion, QStringLiteral("macOS Ventura 13.4.1 (22F82)"));
    EXPECT_EQ(info->releaseYear, 2015);
    EXPECT_EQ(info->releaseDate, QStringLiteral("19 May, 2015"));
    EXPECT_EQ(info->manufactureDate, QStringLiteral("26 July, 2015"));
    EXPECT_EQ(info->manufactureOrigin, QStringLiteral("Tech Com \u2013 Quanta Computer Subsidiary, China"));

    Json withT2 = machine("notebook-intel.json");
    // Addresses the entry by position, so the order of entries in the fixture matters to this
    // test.
    withT2["registry"]["entries"][1]["properties"]["USB Product Name"] = "Apple T2 Controller";
    EXPECT_FALSE(build(withT2)->isLegacySMC);
}

TEST_F(SystemInfoTest, LinuxDesktopWithoutBatteryOrSerialGivesTheFallbacks)
{
    const auto info = build(machine("desktop-linux.json"));
    EXPECT_FALSE(info->isAppleCPU);
    EXPECT_TRUE(info->isLegacySMC); // no T2 among no USB devices
    // A missing serial is nullopt, while the texts derived from it become Unknown.
    EXPECT_EQ(info->serialNumber, std::nullopt);
    EXPECT_EQ(info->manufactureDate, QStringLiteral("Unknown"));
    EXPECT_EQ(info->manufactureOrigin, QStringLiteral("Unknown"));
    EXPECT_EQ(info->model, QStringLiteral("Unknown"));
    EXPECT_EQ(info->releaseDate, QStringLiteral("Unknown"));
    // With no release known, 2010 is the fallback, and it is also the lower bound used when a
    // serial is decoded.
    EXPECT_EQ(info->releaseYear, 2010);
    // No serial, so no profiler lookup; on Linux the firmware's product name stands before the host name.
    EXPECT_EQ(info->modelName, QStringLiteral("Example Tower 5000"));
    Json unnamed = machine("desktop-linux.json");
    // Without the product name the next source is the host name, tower.
    unnamed["registry"]["entries"][0]["properties"].erase("product-name");
    EXPECT_EQ(build(unnamed)->modelName, QStringLiteral("tower"));
    EXPECT_EQ(info->manufactureTimeDescription, std::nullopt);
    EXPECT_EQ(info->osVersion, QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"));
    EXPECT_EQ(info->ramSizeString, QStringLiteral("32 GB"));
    EXPECT_EQ(info->cpuName, QStringLiteral("Example Processor 9000 3.20 GHz"));

    // Another maker's serial is shown but not decoded by the one maker's date rules.
    Json serial = machine("desktop-linux.json");
    // Twelve characters long, the same length as serials that do decode elsewhere in these tests,
    // so Unknown below comes from the maker and not from the shape.
    serial["registry"]["entries"][0]["properties"]["IOPlatformSerialNumber"] = "C02Q5XXXFVH5";
    const auto other = build(serial);
    EXPECT_EQ(other->serialNumber, QStringLiteral("C02Q5XXXFVH5"));
    EXPECT_EQ(other->manufactureDate, QStringLiteral("Unknown"));
    EXPECT_EQ(other->manufactureOrigin, QStringLiteral("Unknown"));
}

TEST_F(SystemInfoTest, AnEmptyMachineNeverCrashesAndFillsEveryFallback)
{
    const auto info = build(Json::object());
    EXPECT_FALSE(info->isAppleCPU);
    // Fallbacks differ by field, and callers have to handle each form: an empty string here, the
    // word Unknown for the model, nullopt for the core count, and a memory size of 0 whose text is
    // Unknown.
    EXPECT_EQ(info->cpuName, QString());
    EXPECT_EQ(info->cpuModel, QStringLiteral("Unknown"));
    EXPECT_EQ(info->coreNumber, std::nullopt);
    EXPECT_EQ(info->ramSize, 0u);
    EXPECT_EQ(info->ramSizeString, QStringLiteral("Unknown"));
    EXPECT_EQ(info->modelIdentifier, QString());
    EXPECT_EQ(info->hostName, std::nullopt);
    EXPECT_EQ(info->modelName, std::nullopt);
    // Version numbers default to zero and the build stays blank, but the text keeps its usual
    // layout.
    EXPECT_EQ(info->osVersion, QStringLiteral("macOS Unknown 0.0 ()"));
    EXPECT_TRUE(info->cpuCores.empty());
}

TEST_F(SystemInfoTest, AppleProcessorWithoutProductNameHasNoMarketingName)
{
    Json m = machine("notebook-arm.json");
    // A reference into m, so the erase below changes the very description that is built.
    auto& entries = m["registry"]["entries"];
    for (auto& e : entries)
        if (e["name"] == "product")
            e["properties"].erase("product-name");
    const auto info = build(m);
    // There is no fallback to the host name here, although this fixture has one: an absent name
    // stays absent on this kind of machine.
    EXPECT_EQ(info->modelName, std::nullopt);
    EXPECT_EQ(info->manufactureTimeDescription, std::nullopt);
}

TEST_F(SystemInfoTest, CountsAreZeroWhenTheVariableIsNarrowerAndNothingWhenMissing)
{
    Json m = machine("notebook-arm.json");
    m["sysctl"]["hw.ncpu"] = "ab";                  // 3 bytes with its NUL: reported size is not 4
    m["sysctl"].erase("hw.physicalcpu");
    const auto info = build(m);
    // Zero and nullopt mean different things: the variable exists but has the wrong size, or it
    // does not exist at all.
    EXPECT_EQ(info->coreNumber, 0);
    EXPECT_EQ(info->physicalCoreNumber, std::nullopt);
}

TEST_F(SystemInfoTest, ClusterNumberingAndCoreProperties)
{
    // Twelve cores as a processor lists them, four efficiency cores (ids 0–3) then eight performance cores
    // (4–11): each kind is counted from 1 in its own names, Efficiency Core #1–#4 and Performance Core #1–#8.
    std::vector<Json> cores;
    for (int i = 0; i < 12; ++i)
        cores.push_back(coreEntry(i, i < 4 ? "E" : "P", i));
    // Lies beside the cores with a similar name but is not one of them; the list must still hold
    // 12 and not 13.
    cores.push_back({{"class", "IOPlatformDevice"}, {"name", "cpus"}, {"paths", {"IOService:/AppleARMPE/cpus"}},
                     {"parent", "IOService:/AppleARMPE"}, {"properties", Json::object()}});
    auto list = build(clusterMachine(cores))->cpuCores;
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[3].localizedName(), QStringLiteral("Efficiency Core #4"));
    // The id 4 less the four efficiency cores gives index 0, and a name shows the index plus one.
    EXPECT_EQ(list[4].localizedName(), QStringLiteral("Performance Core #1"));
    EXPECT_EQ(list[11].localizedName(), QStringLiteral("Performance Core #8"));
    EXPECT_EQ(list[0].model, QStringLiteral("Blizzard"));

    // Performance cores first: they keep their ids, efficiency cores move down by their count.
    list = build(clusterMachine({coreEntry(0, "P", 0), coreEntry(1, "P", 1), coreEntry(2, "E", 2)}))->cpuCores;
    EXPECT_EQ(list[2].kind, Kind::efficiency);
    // The id 2 less the two performance cores ahead of it.
    EXPECT_EQ(list[2].index, 0);

    // A core without an id sorts first; if it is of the second kind it moves below -1.
    list = build(clusterMachine({coreEntry(0, "E", 0), coreEntry(1, "E", 1), coreEntry(2, "P", std::nullopt)}))->cpuCores;
    EXPECT_EQ(list[0].kind, Kind::performance);
    // An absent id counts as -1. This core sorts first, so its kind is the first kind and is not
    // moved, and its name shows -1 plus one, which is 0.
    EXPECT_EQ(list[0].index, -1);
    EXPECT_EQ(list[0].localizedName(), QStringLiteral("Performance Core #0"));
    // The efficiency core has no id and sorts ahead of 5 and 6. Its kind is now the first, so both
    // performance cores move down by one, to 4 and 5.
    list = build(clusterMachine({coreEntry(0, "P", 5), coreEntry(1, "E", std::nullopt), coreEntry(2, "P", 6)}))->cpuCores;
    EXPECT_EQ(list[0].kind, Kind::efficiency);
    EXPECT_EQ(list[1].index, 4);
    EXPECT_EQ(list[2].index, 5);
    // Both cores count as -1, so the ids cannot order them, and the efficiency core listed first
    // stays first.
    list = build(clusterMachine({coreEntry(0, "E", std::nullopt), coreEntry(1, "P", std::nullopt)}))->cpuCores;
    EXPECT_EQ(list[1].kind, Kind::performance);
    EXPECT_EQ(list[1].index, -2); // -1 less the one efficiency core

    // An unknown first kind stops the renumbering; lower case "p" is not a kind.
    list = build(clusterMachine({coreEntry(0, "p", 0), coreEntry(1, "E", 1), coreEntry(2, "P", 2)}))->cpuCores;
    EXPECT_EQ(list[0].kind, Kind::unknown);
    // Keeps its own id 2, although an efficiency core stands before it.
    EXPECT_EQ(list[2].index, 2);
    // A core with no cluster property at all behaves like one with an unknown letter.
    list = build(clusterMachine({coreEntry(0, nullptr, 0), coreEntry(1, "E", 1)}))->cpuCores;
    EXPECT_EQ(list[0].kind, Kind::unknown);
    EXPECT_EQ(list[1].index, 1);

    // Without an index the name carries no number at all, instead of a made-up one.
    const SystemInfo::CPUCore bare{QString(), Kind::efficiency, std::nullopt};
    EXPECT_EQ(bare.localizedName(), QStringLiteral("Efficiency Core"));
    EXPECT_EQ(SystemInfo::coreModel(Json::object()), QStringLiteral("Unknown"));
    // Puts real bytes into the property, not the base64 form used in fixtures, because these
    // functions are called without the loading step.
    auto withBytes = [](const char* key, std::vector<uint8_t> b) { return Json{{key, Json::binary(std::move(b))}}; };
    // The model is taken from the text before the first NUL, vendor,nAME, then from the part after
    // the comma, and its letter case is evened out to Name.
    EXPECT_EQ(SystemInfo::coreModel(withBytes("compatible", {'v', 'e', 'n', 'd', 'o', 'r', ',', 'n', 'A', 'M', 'E', 0, 'x', 0})),
              QStringLiteral("Name"));
    // Bytes that are not valid UTF-8 are treated like a missing property.
    EXPECT_EQ(SystemInfo::coreModel(withBytes("compatible", {0xff, 0xfe, 0})), QStringLiteral("Unknown"));
    // Needs at least four bytes: two give -1. Four 0xff bytes are a signed -1 as well, so a stored
    // -1 cannot be told from an absent id.
    EXPECT_EQ(SystemInfo::coreIndex(withBytes("cpu-id", {1, 0})), -1);
    EXPECT_EQ(SystemInfo::coreIndex(withBytes("cpu-id", {0xff, 0xff, 0xff, 0xff})), -1);
    // Only the first four bytes count; the trailing 9 is ignored.
    EXPECT_EQ(SystemInfo::coreIndex(withBytes("cpu-id", {7, 0, 0, 0, 9})), 7);
    // A plain JSON number is not accepted as an id, only bytes are.
    EXPECT_EQ(SystemInfo::coreIndex(Json{{"cpu-id", 7}}), -1);
}

TEST_F(SystemInfoTest, UnitSerialDecoding)
{
    const auto map = SystemInfo::makeOriginMap();
    struct Case {
        const char* serial;
        // Lower bound for the year. The code letter repeats every ten years, so decades are added
        // until the year is not before this one: C means 2010 for a release in 2010, but 2020 for
        // one in 2016.
        int releaseYear;
        // The fourth character gives the half-year and the fifth the week in it. For W8xD1 the
        // second half adds 26 to offset 0; week 26 of 2010 starts on 20 June, and seven days more
        // give 27 June.
        const char* date;
        // Looked up separately from the date, so a serial can have a known place and an unknown
        // date, as the RM row shows.
        const char* origin;
    };
    // en_US weeks start on Sunday and week 1 holds 1 January.
    const std::vector<Case> cases = {
        {"W8xC1xxxxxxx", 2010, "27 December, 2009", "Shanghai, China"}, // week 0 of 2010 (the week before week 1), plus seven days
        {"W8xC1xxxxxxx", 2016, "29 December, 2019", "Shanghai, China"}, // the decade rule: 2020
        {"W8xD1xxxxxxx", 2010, "27 June, 2010", "Shanghai, China"},     // odd year code: week 26
        {"W8xZYxxxxxx", 2010, "29 December, 2019", "Shanghai, China"},   // 11 characters: week 52 of 2019
        {"RMxAxxxxxxxx", 2010, "Unknown", "Refurbished by Apple"},
        {"F0xC0xxxxxxx", 2010, "Unknown", "Unknown"},
        {"7JxSSxxxxxxx", 2010, "Unknown", "Hon Hai/Foxconn \u2014 China"},   // first row of the table wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        auto r = SystemInfo::decodeUnitSerial(QString::fromLatin1(c.serial), map, c.releaseYear);
        // A serial of usable length gives a pair even when both halves are Unknown; nullopt is
        // kept for input that cannot be decoded at all.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first, QString::fromUtf8(c.date));
        EXPECT_EQ(r->second, QString::fromUtf8(c.origin));
    }
    // Lengths below the 11 and 12 characters used above give no result, not a pair of Unknown.
    for (const char* s : {"1234567890", "12345", ""})
        EXPECT_EQ(SystemInfo::decodeUnitSerial(QString::fromLatin1(s), map, 2010), std::nullopt) << s;
    EXPECT_EQ(SystemInfo::decodeUnitSerial(std::nullopt, map, 2010), std::nullopt);
    EXPECT_EQ(SystemInfo::originFor(QStringLiteral("Fx"), map), QStringLiteral("Unknown")); // "F" alone never matches
}

TEST_F(SystemInfoTest, LogicBoardSerialDecoding)
{
    const auto map = SystemInfo::makeOriginMap();
    // QByteArray built from a plain pointer stops at the first NUL, so the explicit one at the end
    // of a literal below is not part of the serial.
    auto decode = [&](const char* s) { return SystemInfo::decodeLogicBoardSerial(QByteArray(s), map); };
    // Week 9 of 2023 (starts 26 February) plus 7 days (9 lowered to 7).
    EXPECT_EQ(decode("C12309XXXXXXXXXXX\0"), (std::pair<QString, QString>{QStringLiteral("05 March, 2023"), QStringLiteral("China")}));
    // Week 20 of 2021 (starts 9 May) plus 1 day (0 raised to 1).
    EXPECT_EQ(decode("DN0120XXXXXXXXXXX").first, QStringLiteral("10 May, 2021"));
    // Date and place fail together here, unlike in unit serials. A result is always a pair, even
    // for a missing serial.
    const std::pair<QString, QString> unknown{QStringLiteral("Unknown"), QStringLiteral("Unknown")};
    EXPECT_EQ(decode("C02309XXXXXXXXXX"), unknown);    // 16 characters
    EXPECT_EQ(decode("C02309XXXXXXXXXXXX"), unknown);  // 18 characters
    EXPECT_EQ(decode("C023A9XXXXXXXXXXX"), unknown);   // a letter in the week drops the origin too
    EXPECT_EQ(SystemInfo::decodeLogicBoardSerial(std::nullopt, map), unknown);
    // Seventeen bytes, the right count, but the two escaped ones form a single UTF-8 letter, which
    // leaves 16 characters.
    EXPECT_EQ(SystemInfo::decodeLogicBoardSerial(QByteArray("C02309XXXXXXXX\xc3\xa9X"), map), unknown);
}

TEST(SystemInfoRules, TextRules)
{
    // The marks and the word CPU go, the dash turns into a space, and the unit is set apart from
    // its number.
    EXPECT_EQ(SystemInfo::cleanedCPUName(QStringLiteral("Intel(R) Core(TM) i7-8850H CPU @ 2.60GHz")), QStringLiteral("Intel Core i7 8850H 2.60 GHz"));
    EXPECT_EQ(SystemInfo::cleanedCPUName(QStringLiteral("Intel(R) Xeon(R) W-3245 CPU @ 3.20GHz")), QStringLiteral("Intel Xeon W 3245 3.20 GHz"));
    EXPECT_EQ(SystemInfo::cleanedCPUName(QStringLiteral("Apple M1 Pro")), QStringLiteral("Apple M1 Pro"));
    // The unit gets a space in front even where one already stands, and double spaces are not
    // collapsed afterwards.
    EXPECT_EQ(SystemInfo::cleanedCPUName(QStringLiteral("X 3.20 GHz")), QStringLiteral("X 3.20  GHz"));
    // A dash between two spaces becomes a third space, while an @ inside a word stays.
    EXPECT_EQ(SystemInfo::cleanedCPUName(QStringLiteral("a@b - c")), QStringLiteral("a@b   c"));

    struct Name {
        qint64 major, minor;
        const char* name;
    };
    // Under major 10 the minor number picks the name; for the later versions listed the major
    // alone decides, as 11.7 and 15.1 show. The numbers tried between 15 and 26 have no name.
    for (const Name& n : {Name{10, 14, "Mojave"}, Name{10, 15, "Catalina"}, Name{10, 16, "Cupertino"}, Name{10, 13, "Unknown"},
                          Name{11, 7, "Big Sur"}, Name{12, 0, "Monterey"}, Name{13, 4, "Ventura"}, Name{14, 0, "Sonoma"},
                          Name{15, 1, "Sequoia"}, Name{16, 0, "Unknown"}, Name{25, 0, "Unknown"}, Name{26, 0, "Tahoe"},
                          Name{27, 0, "Unknown"}})
        EXPECT_EQ(SystemInfo::macOSName(n.major, n.minor), QLatin1String(n.name)) << n.major << "." << n.minor;

    // Looks for a year, with the word before it if that names a part of the year, and capitalises
    // that word: late 2013 becomes Late 2013. Other numbers such as 15-inch are passed over.
    auto years = [](const char* name) { return SystemInfo::timeDescriptionFromModelName(QString::fromLatin1(name)); };
    EXPECT_EQ(years("MacBook Pro (Retina, 15-inch, Mid 2015)"), QStringLiteral("Mid 2015"));
    EXPECT_EQ(years("iMac (24-inch, M1, 2021)"), QStringLiteral("2021"));
    EXPECT_EQ(years("MacBook Air (late 2013)"), QStringLiteral("Late 2013"));
    EXPECT_EQ(years("Mac mini"), std::nullopt);
    // Both numbers lie outside the accepted range, whose lower end is shown by 2001 being accepted
    // below.
    EXPECT_EQ(years("Mac (2000, 2200)"), std::nullopt);
    EXPECT_EQ(years("Mac (2001)"), QStringLiteral("2001"));
    EXPECT_EQ(SystemInfo::timeDescriptionFromModelName(std::nullopt), std::nullopt);

    // The length is explicit so that the padding NULs are part of the input: they must be ignored,
    // while a longer name such as arm64e must not match.
    EXPECT_TRUE(SystemInfo::machineIsArm64(QByteArray("arm64\0\0\0", 8)));
    EXPECT_FALSE(SystemInfo::machineIsArm64(QByteArray("arm64e")));
    EXPECT_FALSE(SystemInfo::machineIsArm64(QByteArray("x86_64")));
    EXPECT_FALSE(SystemInfo::machineIsArm64(std::nullopt));
}

TEST_F(SystemInfoTest, OperatingSystemBuildTextAndReleaseList)
{
    Json m = machine("notebook-arm.json");
    m["host"]["osVersion"] = {13, 4, 1};
    // Holds two pairs of parentheses; the build has to come from the last one and not from the
    // (c).
    m["host"]["osVersionString"] = "Version 13.4.1 (c) (Build 22F770820d)";
    EXPECT_EQ(build(m)->osVersion, QStringLiteral("macOS Ventura 13.4.1 (22F770820d)"));
    m["host"]["osVersionString"] = "";
    // A patch number of zero is dropped, so this prints as 10.16, whereas the final 1 of 13.4.1
    // was kept.
    m["host"]["osVersion"] = {10, 16, 0};
    EXPECT_EQ(build(m)->osVersion, QStringLiteral("macOS Cupertino 10.16 ()"));

    // A release list whose date is in another format counts as missing.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("releases.plist")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<plist version=\"1.0\"><dict><key>MacBookPro18,3</key><string>Oct 26, 2021</string></dict></plist>");
    // Flushes the buffered text to disk before build opens the file by name.
    f.close();
    m["host"]["resources"] = {{"releases.plist", f.fileName().toStdString()}};
    const auto info = build(m);
    EXPECT_EQ(info->releaseDate, QStringLiteral("Unknown"));
    // An unreadable date takes away the year as well, so the fallback applies even though the
    // model is in the list.
    EXPECT_EQ(info->releaseYear, 2010);
    // The manufacture year then only has to pass 2010: 2015.
    EXPECT_EQ(info->manufactureDate, QStringLiteral("26 July, 2015"));
}

TEST_F(SystemInfoTest, MarketingNameSources)
{
    Json m = machine("notebook-intel.json");
    m["host"]["languages"] = {"de-DE"};
    m["host"]["region"] = "DE";
    // No key for this serial, but the fragment "de-DE_DE" is found in another key.
    EXPECT_EQ(build(m)->modelName, QStringLiteral("MacBook Pro (Retina, 15 Zoll, Mitte 2015)"));

    // Moves on to the next source by using a language that the name list does not hold.
    m["host"]["languages"] = {"ja-JP"};
    m["host"]["region"] = "JP";
    // Nothing in "CPU Names": the strings table of the empty suffix answers, unchanged.
    EXPECT_EQ(build(m)->modelName, QStringLiteral("MacBook Pro (Retina, 15-inch, Mid 2015)"));
    // A language with no strings table either leaves only the host name.
    m["host"]["language"] = "xx";
    EXPECT_EQ(build(m)->modelName, QStringLiteral("Office Notebook"));

    // Starts from a fresh copy, because the languages in m were changed above. Here only the home
    // directory differs, and the lookup still ends at the host name.
    Json noPrefs = machine("notebook-intel.json");
    noPrefs["host"]["home"] = "home-empty";
    EXPECT_EQ(build(noPrefs)->modelName, QStringLiteral("Office Notebook"));
}

TEST(SystemInfoKernelVariables, ReadersOverASource)
{
    auto src = mavrel::platform::FixtureSysctl::fromJson(
        {{"kern.boottime", {{"timeval", {1700000000, 250000}}}}, {"empty", ""}, {"hw.l2cachesize", {{"int64", 4194304}}}});
    auto boot = SystemInfo::sysctlDate(*src, QStringLiteral("kern.boottime"));
    ASSERT_TRUE(boot);
    // A timeval is seconds and microseconds, so 250000 adds a quarter of a second.
    EXPECT_DOUBLE_EQ(boot->timeIntervalSince1970(), 1700000000.25);
    // A variable that exists with no text gives an empty string, and one that does not exist gives
    // nullopt.
    EXPECT_EQ(SystemInfo::sysctlString(*src, QStringLiteral("empty")), QString());
    EXPECT_EQ(SystemInfo::sysctlString(*src, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(SystemInfo::sysctlInteger(*src, QStringLiteral("hw.l2cachesize")), 4194304);
}

TEST_F(SystemInfoTest, LinuxStandInsOverAFakeMachineTree)
{
    const QString tree = QStringLiteral(MAVREL_FIXTURES_DIR "/platform/laptop");
    // Skips instead of failing where the tree is not installed, since nothing below could be
    // checked without it.
    if (!QFile::exists(tree + QStringLiteral("/proc/cpuinfo")))
        GTEST_SKIP() << "no fake machine tree";
    const mavrel::platform::SystemRoot root(tree);
    const auto info = SystemInfo::build(SystemPlatform::linux(root));

    QFile cpuinfo(tree + QStringLiteral("/proc/cpuinfo"));
    ASSERT_TRUE(cpuinfo.open(QIODevice::ReadOnly));
    QString brand;
    // The expected name is read from the tree itself, so the fixture can change without the test.
    // Only the first processor's line is used.
    for (const QByteArray& line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name")) {
            brand = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            break;
        }
    EXPECT_EQ(info->cpuModel, brand);
    EXPECT_EQ(info->cpuName, SystemInfo::cleanedCPUName(brand));
    // The tree's own kernel and host name, never this machine's.
    EXPECT_EQ(info->osVersion, QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"));
    // Built a second time to question the host object directly, beside the finished texts.
    const auto host = SystemPlatform::linux(root).host;
    EXPECT_EQ(host->localizedHostName(), QStringLiteral("aurora-laptop"));
    EXPECT_EQ(host->unameMachine(), QByteArray("x86_64"));
    QTemporaryDir empty;
    // A failed temporary directory would have no usable path, and the checks below would then not
    // look at an empty tree.
    ASSERT_TRUE(empty.isValid());
    const auto bare = SystemPlatform::linux(mavrel::platform::SystemRoot(empty.path())).host;
    // A tree without these files yields nothing, with no fallback to the running machine.
    EXPECT_EQ(bare->localizedHostName(), std::nullopt);
    EXPECT_EQ(bare->kernelRelease(), std::nullopt);
    EXPECT_EQ(bare->unameMachine(), std::nullopt);
    // Only a lower bound is checked, which is enough to show that the tree was parsed.
    EXPECT_GT(info->ramSize, 0u);
    EXPECT_GT(info->coreNumber.value_or(0), 0);
    // An unprivileged reader of another maker's machine: no decoded date or place.
    EXPECT_EQ(info->manufactureDate, QStringLiteral("Unknown"));
}

TEST(WiredMemory, SumsTheFourUnreclaimableCountersSaturating)
{
    using mavrel::wiredmemory::kilobytes;
    // The expected sum is 100 + 20 + 3 + 4000 = 4123. The other two entries are there to show that
    // they are left out.
    const std::map<std::string_view, uint64_t> meminfo{{"Unevictable", 100}, {"SUnreclaim", 20}, {"KernelStack", 3},
                                                      {"PageTables", 4000}, {"Active", 99999}, {"SReclaimable", 77}};
    // The returned lambda keeps a reference to the map, so the map has to outlive its use; the
    // calls below therefore pass named maps.
    auto from = [](const std::map<std::string_view, uint64_t>& m) {
        return [&m](std::string_view key) -> std::optional<uint64_t> {
            const auto it = m.find(key);
            return it == m.end() ? std::nullopt : std::optional<uint64_t>(it->second);
        };
    };
    EXPECT_EQ(kilobytes(from(meminfo)), 4123u); // reclaimable slab and active memory are not wired
    const std::map<std::string_view, uint64_t> some{{"KernelStack", 8}};
    EXPECT_EQ(kilobytes(from(some)), 8u);         // a counter the kernel lacks counts as none
    // The first counter is one below the largest value. Adding 5 would wrap round to 3, so the sum
    // has to stop at the maximum.
    const std::map<std::string_view, uint64_t> huge{{"Unevictable", ~uint64_t(0) - 1}, {"PageTables", 5}};
    EXPECT_EQ(kilobytes(from(huge)), ~uint64_t(0)); // no wrap to a small figure
}
