/*
 * Covers the path from raw ATA SMART blocks to the rows a user sees. Preset strings and the drive
 * database yield a definition per attribute id; the definition's format and byte order turn the
 * raw bytes into text; name, text and threshold result then give the title, value type and state.
 * The tests take these stages one by one and then run whole blocks through processATAAttributes.
 * Titles tie the stages together, since the state depends on their exact wording, so changing a
 * description can change a drive's reported health.
 */
#include "SmartTestSupport.h"

#include "mavrel/smart/ATASmartProcessing.h"
#include "mavrel/smart/ByteCountText.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <thread>

using namespace mavrel::smart;
using namespace smarttest;

namespace {

// Builds one attribute slot. raw lists the bytes from the least significant up and must not be
// longer than rawvalue, as the loop does not check. The defaults of 100 for current and worst
// matter for byte orders that include them.
IOATASmartAttribute attr(std::uint8_t id, std::initializer_list<std::uint8_t> raw, std::uint8_t current = 100, std::uint8_t worst = 100,
                         std::uint8_t reserv = 0, std::uint16_t flag = 0)
{
    IOATASmartAttribute a;
    a.attributeId = id;
    a.flag = flag;
    a.current = current;
    a.worst = worst;
    std::size_t i = 0;
    for (auto b : raw)
        a.rawvalue[i++] = b;
    a.reserv = reserv;
    return a;
}

// A definition with flags 0 and, unless given, no name, so comparing against it also shows that no
// flag or name was carried over.
ATASmartAttributeDefinition def(ata_attr_raw_format format, const char* byteorder = "", std::optional<QString> name = std::nullopt)
{
    return ATASmartAttributeDefinition{name, format, 0, QString::fromUtf8(byteorder)};
}

// A view only: the Bytes object must outlive the span, so pass a named variable and not a
// temporary.
std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

// Turns a null record into readable text, so a failed lookup shows as a mismatch instead of a
// crash.
QString family(const drive_settings* r) { return r ? QString::fromUtf8(r->modelfamily) : QStringLiteral("<none>"); }
QString firmwarePattern(const drive_settings* r) { return r ? QString::fromUtf8(r->firmwareregexp) : QStringLiteral("<none>"); }

} // namespace

// ---------------- presets ----------------

TEST(AttributePresets, Parsing)
{
    // Options other than -v are skipped and leave all slots empty.
    for (const char* text : {"", "-d sat", "-F xerrorlba"}) {
        const auto t = parseAttributePresets(QString::fromUtf8(text));
        for (const auto& s : t)
            EXPECT_FALSE(s) << text;
    }
    struct Case {
        const char* presets;
        int id;
        std::optional<QString> name;
        ata_attr_raw_format format;
        std::int64_t flags;
        const char* byteorder;
    };
    // The database writes HDD as flag 0x08 and SSD as 0x10; the lower-case ssd matches neither and
    // leaves 0. An empty name after the last comma counts as no name. Short forms without a
    // format, such as halfminutes or 10xCelsius, expand to a full definition, some with a name of
    // their own. Tabs separate arguments as spaces do.
    const Case cases[] = {
        {"-v 9,raw24(raw8),Power_On_Hours", 9, QStringLiteral("Power_On_Hours"), 11, 0, ""},
        {"-v 1,raw64", 1, std::nullopt, 7, 0x06, ""},
        {"-v 229,hex64:w012345r,Halt_System/Flash_ID", 229, QStringLiteral("Halt_System/Flash_ID"), 8, 0x04, "w012345r"},
        {"-v 194,raw24/raw32:zvzzzw,Fractional_Temperature", 194, QStringLiteral("Fractional_Temperature"), 13, 0x06, "zvzzzw"},
        {"-v 197,increasing", 197, QStringLiteral("Total_Pending_Sectors"), 3, 0x01, ""},
        {"-v 9,halfminutes -F samsung", 9, QStringLiteral("Power_On_Half_Minutes"), 16, 0, ""},
        {"-v 189,tempminmax,Airflow_Temperature_Cel", 189, QStringLiteral("Airflow_Temperature_Cel"), 18, 0, ""},
        {"-v 6,raw48,Read_Channel_Margin,HDD", 6, QStringLiteral("Read_Channel_Margin"), 3, 0x08, ""},
        {"-v 6,raw48,Read_Channel_Margin,SSD", 6, QStringLiteral("Read_Channel_Margin"), 3, 0x10, ""},
        {"-v 6,raw48,Read_Channel_Margin,ssd", 6, QStringLiteral("Read_Channel_Margin"), 3, 0, ""},
        {"-v 7,raw48,", 7, std::nullopt, 3, 0, ""},
        {"-v 9,halfminutes", 9, QStringLiteral("Power_On_Half_Minutes"), 16, 0, ""},
        {"-v 194,10xCelsius", 194, QStringLiteral("Temperature_Celsius_x10"), 19, 0, ""},
        {"-v 193,loadunload", 193, std::nullopt, 12, 0, ""},
        {"-v\t12,raw48,Power_Cycle_Count\t", 12, QStringLiteral("Power_Cycle_Count"), 3, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presets);
        const auto t = parseAttributePresets(QString::fromUtf8(c.presets));
        // Stops the test before the dereference below if the slot is empty.
        ASSERT_TRUE(t[static_cast<std::size_t>(c.id)]);
        const auto& d = *t[static_cast<std::size_t>(c.id)];
        EXPECT_EQ(d.name, c.name);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.flags, c.flags);
        EXPECT_EQ(d.byteorder, QString::fromUtf8(c.byteorder));
    }
    // The later argument for an id wins whole.
    auto t = parseAttributePresets(QStringLiteral("-v 5,raw48+,A,HDD -v 5,hex48"));
    ASSERT_TRUE(t[5]);
    // Name A and the HDD flag of the first argument are gone: the slot is replaced, not merged.
    EXPECT_EQ(*t[5], def(4));
    // An unknown format stops the parse: what came before stays.
    t = parseAttributePresets(QStringLiteral("-v 1,raw48,A -v 2,bogus,B -v 3,raw48,C"));
    EXPECT_TRUE(t[1]);
    EXPECT_FALSE(t[2]);
    EXPECT_FALSE(t[3]);
    // Ids without a slot are passed over, not wrapped.
    t = parseAttributePresets(QStringLiteral("-v 256,raw48,A -v -1,raw48,B -v 99999999999999999999,raw48,C -v 4,raw48,D"));
    EXPECT_TRUE(t[4]);
    // Cut down to eight bits, 256 would land in slot 0 and -1 in slot 255, so these two must stay
    // empty. The filled slot 4 proves that parsing went on after the number too long for an
    // integer.
    EXPECT_FALSE(t[0]);
    EXPECT_FALSE(t[255]);
    // A legacy form that is not a whole word stays.
    t = parseAttributePresets(QStringLiteral("-v 19,temp"));
    EXPECT_FALSE(t[19]);
    // Format 0 is no format of its own: it leaves the choice to the DEFAULT entry for the id, as
    // the formatting tests below show.
    EXPECT_EQ(unknownAttributeDefinition(), (ATASmartAttributeDefinition{QStringLiteral("Unknown Attribute"), 0, 0, QString()}));
    EXPECT_EQ(formatNameTable().size(), 19u);
    EXPECT_EQ(legacyPresetTable().size(), 14u);
}

// ---------------- drive database ----------------

TEST(DriveDatabase, DefaultDefinitions)
{
    const auto t = DriveDatabase::defaultAttributeDefinitions();
    ASSERT_TRUE(t[9]);
    EXPECT_EQ(*t[9], def(11, "", QStringLiteral("Power_On_Hours")));
    // Not every id has a default, so callers must check the slot before using it.
    EXPECT_FALSE(t[14]);
    ASSERT_TRUE(t[194]);
    EXPECT_EQ(t[194]->name, std::optional<QString>(QStringLiteral("Temperature_Celsius")));
    EXPECT_GT(DriveDatabase::entries().size(), 100u);
}

TEST(DriveDatabase, Lookup)
{
    // DEFAULT is found by its exact spelling, whatever the firmware. The other spellings below
    // find nothing, although real model names are matched without regard to case.
    auto* def1 = DriveDatabase::findSettings(QStringLiteral("DEFAULT"), QString());
    EXPECT_EQ(family(def1), "DEFAULT");
    EXPECT_EQ(family(DriveDatabase::findSettings(QStringLiteral("DEFAULT"), QStringLiteral("xyz"))), "DEFAULT");
    EXPECT_EQ(DriveDatabase::findSettings(QStringLiteral("default"), QString()), nullptr);
    EXPECT_EQ(DriveDatabase::findSettings(QStringLiteral("Default"), QString()), nullptr);
    // The placeholder records never match a real drive, whatever hyphens the texts hold.
    EXPECT_EQ(DriveDatabase::findSettings(QStringLiteral("A-B"), QStringLiteral("1-2")), nullptr);
    EXPECT_EQ(DriveDatabase::findSettings(QStringLiteral("A-B"), QStringLiteral("12")), nullptr);
    // An empty model matches nothing, even with a firmware text that a record knows.
    EXPECT_EQ(DriveDatabase::findSettings(QString(), QStringLiteral("SD1A")), nullptr);

    struct Case {
        const char* model;
        const char* firmware;
        const char* pattern;
    };
    // Several records share this model and the firmware picks among them: SD15 falls within
    // SD1[5-9], and CC1H fits CC.?.?. The record with an empty firmware pattern is the fallback,
    // for an unlisted firmware such as AB12 and for an empty one. The last two rows show that case
    // does not matter and that a prefix before the model does not stop the match here.
    const Case cases[] = {
        {"ST3500320AS", "SD1A", "SD1A"},
        {"ST3500320AS", "SD15", "(AD14|SD1[5-9]|SD81)"},
        {"ST3500320AS", "CC1H", "CC.?.?"},
        {"ST3500320AS", "AB12", ""},
        {"ST3500320AS", "", ""},
        {"st3500320as", "sd1a", "SD1A"},
        {"XST3500320AS", "SD1A", "SD1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.firmware);
        const auto* r = DriveDatabase::findSettings(QString::fromUtf8(c.model), QString::fromUtf8(c.firmware));
        EXPECT_EQ(family(r), "Seagate Barracuda 7200.11");
        EXPECT_EQ(firmwarePattern(r), QString::fromUtf8(c.pattern));
    }
}

TEST(DriveDatabase, ConcurrentLookupsAgree)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so it never reallocates and each thread writes only its own
    // element; no lock is needed.
    std::vector<const drive_settings*> found(6, nullptr);
    // i is captured by value because the loop changes it while the threads run.
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&found, i] { found[i] = DriveDatabase::findSettings(QStringLiteral("ST3500320AS"), QStringLiteral("SD1A")); });
    // Joining first makes the writes of the threads visible to the checks below.
    for (auto& t : threads)
        t.join();
    for (auto* r : found) {
        ASSERT_NE(r, nullptr);
        // Compares pointers, not contents: each lookup must return the same record from one shared
        // table.
        EXPECT_EQ(r, found[0]);
    }
}

// ---------------- names, value types and formatting ----------------

TEST(AttributeNames, Defaults)
{
    // Some names belong to one kind of drive only: 233 is named for an SSD and 193 for a hard
    // disk, and the other kind gets Unknown_Attribute. 194 and 231 are named the same for both.
    EXPECT_EQ(defaultAttributeName(233, true), "Media_Wearout_Indicator");
    EXPECT_EQ(defaultAttributeName(233, false), "Unknown_Attribute");
    EXPECT_EQ(defaultAttributeName(193, false), "Load_Cycle_Count");
    EXPECT_EQ(defaultAttributeName(193, true), "Unknown_Attribute");
    for (bool ssd : {false, true}) {
        EXPECT_EQ(defaultAttributeName(194, ssd), "Temperature_Celsius");
        EXPECT_EQ(defaultAttributeName(231, ssd), "Temperature_Celsius");
        EXPECT_EQ(defaultAttributeName(0, ssd), "Unknown_Attribute");
        EXPECT_EQ(defaultAttributeName(255, ssd), "Unknown_Attribute");
        EXPECT_EQ(defaultAttributeName(14, ssd), "Unknown_Attribute");
    }
    // The two ids differ only in the capital O. Both spellings must be kept, because the
    // description lookup is case-sensitive.
    EXPECT_EQ(defaultAttributeName(192, true), "Power-Off_Retract_Count");
    EXPECT_EQ(defaultAttributeName(228, true), "Power-off_Retract_Count");
}

TEST(AttributeNames, ValueTypes)
{
    EXPECT_EQ(attributeValueType(def(19), QStringLiteral("X")), SmartValueType::temperature);
    // The format outranks the name: a temperature format wins although the name ends in GiB.
    EXPECT_EQ(attributeValueType(def(18), QStringLiteral("Host_Writes_GiB")), SmartValueType::temperature);
    for (ata_attr_raw_format f : {14u, 15u, 16u, 17u})
        EXPECT_EQ(attributeValueType(def(f), QStringLiteral("X")), SmartValueType::time);
    EXPECT_EQ(attributeValueType(def(3), QStringLiteral("Host_Writes_GiB")), SmartValueType::bytes);
    EXPECT_EQ(attributeValueType(def(3), QStringLiteral("Host_Reads_MiB")), SmartValueType::bytes);
    EXPECT_EQ(attributeValueType(def(3), QStringLiteral("Gigabytes_Erased")), SmartValueType::bytes);
    EXPECT_EQ(attributeValueType(def(3), QStringLiteral("Perc_Rated_Life_Used")), SmartValueType::percentage);
    // The value type looks at the name with case, while formatRawValue rewrites host_writes_gib to
    // a byte count as well.
    EXPECT_EQ(attributeValueType(def(3), QStringLiteral("host_writes_gib")), SmartValueType::string);
    // Only the definition's own format counts: format 0 is typed by name even for a time attribute.
    EXPECT_EQ(attributeValueType(def(0), QStringLiteral("Power_On_Minutes")), SmartValueType::string);
}

TEST(RawFormatting, ByteOrderAndFormats)
{
    // Six different bytes make the order visible. The digits name raw bytes, most significant
    // first, so 543210 starts with byte 5, which is 6, and gives 0x060504030201.
    const auto a = attr(200, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(attributeRawValue(a, QStringLiteral("543210")), 0x060504030201ull);
    const QString n = QStringLiteral("X");
    struct Case {
        ata_attr_raw_format format;
        const char* byteorder;
        const char* text;
    };
    // One raw value, cut up in different ways. Format 1 shows six bytes and format 2 three 16-bit
    // words, from the highest down: 0x0605 = 1541, 0x0403 = 1027, 0x0201 = 513. Format 12 splits
    // it into two 24-bit halves, 0x060504 = 394500 and 0x030201 = 197121, and format 11 shows the
    // low half with the other three bytes in brackets.
    const Case cases[] = {
        {3, "", "6618611909121"},
        {1, "", "6 5 4 3 2 1"},
        {2, "", "1541 1027 513"},
        {12, "", "394500/197121"},
        {11, "", "197121 (6 5 4)"},
        {13, "", "1541/67305985"}, // r543210: reserv (0) heads the value
        {5, "", "6618611909121"},
        {0, "", "6618611909121"}, // id 200 has a DEFAULT slot (raw48)
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatRawValue(a, def(c.format, c.byteorder), n), QString::fromUtf8(c.text)) << c.format;

    // In a byte order w stands for worst and v for current, so 543210wv ends in 0x88 and then
    // 0x77. Format 7 without an order of its own uses the same one.
    const auto b = attr(7, {1, 2, 3, 4, 5, 6}, 0x77, 0x88);
    EXPECT_EQ(attributeRawValue(b, QStringLiteral("543210wv")), 0x0605040302018877ull);
    EXPECT_EQ(formatRawValue(b, def(7), n), QString::number(0x0605040302018877ull));
    const auto r = attr(7, {0, 0, 0, 0, 0, 0}, 1, 1, 0xAB);
    // r takes the reserv byte; placed first of seven, it becomes bits 48 to 55.
    EXPECT_EQ(attributeRawValue(r, QStringLiteral("r543210")), 0xAB000000000000ull);
    // Nine characters keep only the last eight bytes.
    EXPECT_EQ(attributeRawValue(attr(1, {1, 2, 3, 4, 5, 6}, 9, 8, 7), QStringLiteral("r543210wv")), 0x0605040302010809ull);

    const auto h = attr(200, {42});
    // The width follows the format: 12 hex digits for format 4, 14 for format 6 and 16 for format
    // 8.
    EXPECT_EQ(formatRawValue(h, def(4), n), "0x00000000002a");
    EXPECT_EQ(formatRawValue(h, def(6), n), "0x0000000000002a");
    // current and worst are set to 0 because this format puts them in the two lowest bytes; the
    // default of 100 would show up there as 64. The value 0x2a therefore sits two bytes higher.
    EXPECT_EQ(formatRawValue(attr(200, {42}, 0, 0), def(8), n), "0x00000000002a0000");

    // Format 9 reads three 16-bit words and adds the upper two only when one of them is set, the
    // higher first: words 5, 3 and 0 give 5(0 3).
    EXPECT_EQ(formatRawValue(attr(5, {5, 0, 0, 0, 0, 0}), def(9), n), "5");
    EXPECT_EQ(formatRawValue(attr(5, {5, 0, 3, 0, 0, 0}), def(9), n), "5(0 3)");
    // Format 10 takes its average from the second word only, so the 9 in byte 4 has no effect.
    EXPECT_EQ(formatRawValue(attr(3, {5, 0, 0, 0, 9, 0}), def(10), n), "5");
    EXPECT_EQ(formatRawValue(attr(3, {5, 0, 7, 0, 0, 0}), def(10), n), "5 (Average 7)");
    // The value counts tenths of a degree: 0x0160 is 352, shown as 35.2.
    EXPECT_EQ(formatRawValue(attr(194, {0x60, 0x01}), def(19), n), "35.2");
    // Only the first byte is shown, read as unsigned: 200 does not turn into -56.
    EXPECT_EQ(formatRawValue(attr(194, {200, 10, 0, 50}), def(18), n), "200");
    // Format 0 takes the format of the id's DEFAULT slot: id 9 is shown like format 11, with the
    // upper three bytes in brackets.
    EXPECT_EQ(formatRawValue(attr(9, {1, 2, 3, 4, 5, 6}), def(0), n), "197121 (6 5 4)");
    EXPECT_EQ(formatRawValue(attr(100, {7}), def(0), n), "7"); // no DEFAULT slot: raw48
    // A format number outside the table gives a question mark, not an error.
    EXPECT_EQ(formatRawValue(attr(100, {7}), def(42), n), "?");
}

TEST(RawFormatting, TimeFormatsShowTheirValue)
{
    const QString n = QStringLiteral("Power_On_Time");
    EXPECT_EQ(formatRawValue(attr(9, {0x11, 0x0E}), def(14), n), "1 hour 1 second");            // 3601 s
    EXPECT_EQ(formatRawValue(attr(9, {61}), def(15), n), "1 hour 1 minute");                    // 61 min
    EXPECT_EQ(formatRawValue(attr(9, {3}), def(16), n), "1 minute 30 seconds");                 // 3 half minutes
    // The hours are in the low bytes and the milliseconds in bytes 4 and 5: 0x0BB8 is 3000, thus 3
    // seconds.
    EXPECT_EQ(formatRawValue(attr(9, {2, 0, 0, 0, 0xB8, 0x0B}), def(17), n), "2 hours 3 seconds"); // 2 h + 3000 ms
    // A unit with the value 0 gives empty text, as unitText shows below, so a duration of zero
    // needs its own wording or nothing would be left.
    EXPECT_EQ(formatRawValue(attr(9, {0}), def(14), n), "0 seconds");
    EXPECT_EQ(durationText(7322), "2 hours 2 minutes 2 seconds");
    EXPECT_EQ(unitText(QStringLiteral("hour"), 0), "");
    EXPECT_EQ(unitText(QStringLiteral("minute"), 1), "1 minute");
}

TEST(RawFormatting, UnitRewrites)
{
    EnglishLocale english;
    const auto hundred = attr(241, {100});
    // The suffix of the name sets the factor: 100 GiB is 100 × 1073741824 = 107374182400 bytes,
    // MiB multiplies by 1048576 and Gigabytes by 1000000000. GiB uses the file style, the other
    // two the memory style.
    EXPECT_EQ(formatRawValue(hundred, def(3), QStringLiteral("Host_Writes_GiB")), byteCountText(107374182400, ByteCountStyle::file));
    EXPECT_EQ(formatRawValue(hundred, def(3), QStringLiteral("host_writes_gib")), byteCountText(107374182400, ByteCountStyle::file));
    EXPECT_EQ(formatRawValue(hundred, def(3), QStringLiteral("Host_Writes_MiB")), byteCountText(104857600, ByteCountStyle::memory));
    EXPECT_EQ(formatRawValue(hundred, def(3), QStringLiteral("Gigabytes_Erased")), byteCountText(100000000000, ByteCountStyle::memory));
    // Text that is not a number counts as 0 bytes for a byte name, whereas a temperature name
    // below turns it into Unknown.
    EXPECT_EQ(formatRawValue(attr(241, {1, 0, 1}), def(9), QStringLiteral("Host_Writes_GiB")), "Zero KB"); // "1(0 1)" is no number
    // A product past the signed 64-bit range leaves the text as it was.
    EXPECT_EQ(formatRawValue(attr(241, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), def(3), QStringLiteral("Host_Writes_GiB")), "281474976710655");
    // The percent sign is added because of the name; the format is plain raw48.
    EXPECT_EQ(formatRawValue(attr(202, {95}), def(3), QStringLiteral("Percent_Lifetime_Remain")), "95%");
    EXPECT_EQ(formatRawValue(attr(194, {5, 0, 3}), def(9), QStringLiteral("Temperature_Celsius")), "Unknown");
    EXPECT_EQ(formatRawValue(attr(194, {35, 0, 20, 0, 40}), def(18), QStringLiteral("Temperature_Celsius")), "35");
}

TEST(Thresholds, TestAndStatus)
{
    auto a = attr(5, {}, 100, 90, 0, 0x0033);
    // The current value of 100 is above the threshold of 95, but worst is 90, and that is enough
    // to fail.
    EXPECT_TRUE(attributeFailsThreshold(a, IOATASmartThresholdAttribute{5, 95}));
    // Only bit 0x0004 is added; with it set the same numbers no longer fail.
    a.flag = 0x0037;
    EXPECT_FALSE(attributeFailsThreshold(a, IOATASmartThresholdAttribute{5, 95}));
    EXPECT_FALSE(attributeFailsThreshold(a, IOATASmartThresholdAttribute{6, 200}));
    // Without a threshold, or with one that belongs to another id, there is nothing to fail
    // against.
    EXPECT_FALSE(attributeFailsThreshold(a, std::nullopt));
    // Reaching the threshold already counts as a failure: current and threshold are both 10,
    // although worst is 200.
    EXPECT_TRUE(attributeFailsThreshold(attr(5, {}, 10, 200), IOATASmartThresholdAttribute{5, 10}));
    // A threshold of 0 never fails, not even at a normalised value of 0.
    EXPECT_FALSE(attributeFailsThreshold(attr(240, {}, 0, 0), IOATASmartThresholdAttribute{240, 0}));

    const QString pending = QStringLiteral("Current Pending Sector Count");
    // For this title the count alone decides and the threshold result in the first argument is
    // ignored: up to 10 is ok, 50 and 100 warn, 250 fails. Text that is not a number gives ok.
    EXPECT_EQ(attributeStatus(false, pending, QStringLiteral("8"), 100, 0), SmartStatus::ok);
    EXPECT_EQ(attributeStatus(false, pending, QStringLiteral("10"), 100, 0), SmartStatus::ok);
    EXPECT_EQ(attributeStatus(false, pending, QStringLiteral("50"), 100, 0), SmartStatus::warning);
    EXPECT_EQ(attributeStatus(false, pending, QStringLiteral("100"), 100, 0), SmartStatus::warning);
    EXPECT_EQ(attributeStatus(false, pending, QStringLiteral("250"), 100, 0), SmartStatus::failed);
    EXPECT_EQ(attributeStatus(true, pending, QStringLiteral("x"), 100, 0), SmartStatus::ok);
    const QString rre = QStringLiteral("Raw Read Error Rate");
    // This title compares the last two arguments itself and fails only strictly below, so 6
    // against 6 is ok, unlike in attributeFailsThreshold. The first argument says the opposite in
    // both lines, which shows that it is not used.
    EXPECT_EQ(attributeStatus(true, rre, QStringLiteral("1"), 6, 6), SmartStatus::ok);
    EXPECT_EQ(attributeStatus(false, rre, QStringLiteral("1"), 5, 6), SmartStatus::failed);
    for (const char* t : {"Unused Reserved Block Count (Total)", "Unused Reserve NAND Blk"}) {
        // These two titles count what is left, so zero or less fails and a positive number is ok
        // even when the threshold test failed.
        EXPECT_EQ(attributeStatus(false, QString::fromUtf8(t), QStringLiteral("0"), 100, 0), SmartStatus::failed);
        EXPECT_EQ(attributeStatus(false, QString::fromUtf8(t), QStringLiteral("-3"), 100, 0), SmartStatus::failed);
        EXPECT_EQ(attributeStatus(true, QString::fromUtf8(t), QStringLiteral("12"), 100, 0), SmartStatus::ok);
        EXPECT_EQ(attributeStatus(true, QString::fromUtf8(t), QStringLiteral("n/a"), 100, 0), SmartStatus::ok);
    }
    // These titles stay ok even with a failed threshold test and 0 against 50.
    for (const char* t : {"Temperature", "Unknown Attribute", "Unexpected Power Loss Count"})
        EXPECT_EQ(attributeStatus(true, QString::fromUtf8(t), QStringLiteral("1"), 0, 50), SmartStatus::ok);
    // A title without a rule of its own follows the first argument alone; the numbers are the same
    // in both lines.
    EXPECT_EQ(attributeStatus(true, QStringLiteral("Reallocated Sector Count"), QStringLiteral("1"), 0, 50), SmartStatus::failed);
    EXPECT_EQ(attributeStatus(false, QStringLiteral("Reallocated Sector Count"), QStringLiteral("1"), 0, 50), SmartStatus::ok);
}

// ---------------- descriptions ----------------

TEST(AttributeDescriptions, Lookup)
{
    auto d = describeAttribute(QStringLiteral("Temperature_Celsius"));
    EXPECT_EQ(d.title, "Temperature");
    EXPECT_EQ(d.info, "The internal temperature of the drive.");
    EXPECT_EQ(describeAttribute(QStringLiteral("Power_On_Hours")).title, "Time Powered On");
    EXPECT_EQ(describeAttribute(QStringLiteral("Reallocated_Sector_Ct")).title, "Reallocated Sector Count");
    // The table holds no text for this key, so the title is made from the name with underscores
    // turned into spaces and the description stays empty.
    d = describeAttribute(QStringLiteral("SSD_Life_Left"));
    EXPECT_EQ(d.title, "SSD Life Left");
    EXPECT_EQ(d.info, "");
    d = describeAttribute(QStringLiteral("Unused_Reserve_NAND_Blk"));
    EXPECT_EQ(d.title, "Unused Reserve NAND Blk");
    EXPECT_EQ(d.info, "");
    EXPECT_EQ(describeAttribute(QStringLiteral("Head_Health_Score")).title, "Head Health Score");
    d = describeAttribute(QStringLiteral("Unknown Attribute"));
    EXPECT_EQ(d.title, "Unknown Attribute");
    EXPECT_EQ(d.info, "");
    // The lookup is case-sensitive; a miss falls back to the name itself instead of the
    // Temperature title.
    EXPECT_EQ(describeAttribute(QStringLiteral("temperature_celsius")).title, "temperature celsius");
    EXPECT_EQ(describeAttribute(QStringLiteral("Perc_Rated_Life_Used")).title, " Rated Life Used");
    EXPECT_EQ(describeAttribute(QStringLiteral("Percent_Lifetime_Used")).title, "Percent Lifetime Used");
    // Ct becomes Count, while Blk is left as it is.
    EXPECT_EQ(prettifiedAttributeName(QStringLiteral("Total_Later_Bad_Blk_Ct")), "Total Later Bad Blk Count");
    EXPECT_EQ(describeAttribute(QStringLiteral("Power-Off_Retract_Count")).title, "Unsafe Shutdowns");
    EXPECT_EQ(describeAttribute(QStringLiteral("Wear_Leveling_Count")).info, "Indicates the woorst case erase count");
}

TEST(AttributeDescriptions, TableShapeAndReservedTitles)
{
    EXPECT_EQ(attributeDescriptionCount(), 278u);
    const auto keys = attributeDescriptionKeys();
    EXPECT_EQ(keys.size(), 278u); // every key once
    // Each row falls in one of three classes, as 96 + 113 + 69 = 278. A row with a description but
    // no title is not allowed and is refused in the loop.
    int both = 0, titleOnly = 0, neither = 0;
    for (const auto& k : keys) {
        const auto* d = attributeDescription(k);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->name.isEmpty() && !d->info.isEmpty()) << k.toStdString();
        both += !d->name.isEmpty() && !d->info.isEmpty();
        titleOnly += !d->name.isEmpty() && d->info.isEmpty();
        neither += d->name.isEmpty() && d->info.isEmpty();
    }
    EXPECT_EQ(both, 96);
    EXPECT_EQ(titleOnly, 113);
    EXPECT_EQ(neither, 69);

    // Titles that other parts match must not appear by accident on rows that do not carry that meaning.
    const QStringList reservedFor = {QStringLiteral("Raw_Read_Error_Rate"), QStringLiteral("Unused_Rsvd_Blk_Cnt_Tot"),
                                     QStringLiteral("Current_Pending_Sector"), QStringLiteral("Unexpect_Power_Loss_Ct"),
                                     QStringLiteral("Unknown_Attribute"), QStringLiteral("Temperature_Celsius"),
                                     QStringLiteral("Temperature_Celsius_x10"), QStringLiteral("Unused_Reserve_NAND_Blk")};
    // attributeStatus picks its rule by these titles, so another key that got one of them would
    // silently change how its drive is judged.
    const QStringList stateTitles = {QStringLiteral("Raw Read Error Rate"), QStringLiteral("Unused Reserved Block Count (Total)"),
                                     QStringLiteral("Unused Reserve NAND Blk"), QStringLiteral("Current Pending Sector Count"),
                                     QStringLiteral("Unknown Attribute"), QStringLiteral("Unexpected Power Loss Count"),
                                     QStringLiteral("Temperature")};
    // The only keys whose title may contain "life" or "wearout".
    const QStringList healthKeys = {QStringLiteral("Media_Wearout_Indicator"), QStringLiteral("SSD_Life_Left"), QStringLiteral("Remaining_Lifetime_Perc"),
                                    QStringLiteral("Lifetime_Writes_GiB"), QStringLiteral("Lifetime_Writes"), QStringLiteral("Lifetime_Reads_GiB"),
                                    QStringLiteral("Life_Curve_Status"), QStringLiteral("Percent_Lifetime_Used"), QStringLiteral("Perc_Rated_Life_Used"),
                                    QStringLiteral("Percent_Lifetime_Remain")};
    const QStringList reportTitles = {QStringLiteral("Wear Leveling Count"), QStringLiteral("Media Wearout Indicator"),
                                      QStringLiteral("Available Reserved Space"), QStringLiteral("Program Fail Count"),
                                      QStringLiteral("Erase Fail Count")};
    // The only keys whose title may contain one of the report titles above.
    const QStringList reportKeys = {QStringLiteral("Wear_Leveling_Count"), QStringLiteral("Media_Wearout_Indicator"), QStringLiteral("Available_Reservd_Space"),
                                    QStringLiteral("Program_Fail_Count"), QStringLiteral("Erase_Fail_Count"), QStringLiteral("Program_Fail_Count_Chip"),
                                    QStringLiteral("Program_Fail_Cnt_Total"), QStringLiteral("Erase_Fail_Count_Chip"), QStringLiteral("Erase_Fail_Count_Total"),
                                    QStringLiteral("Program_Failure_Blk_Ct")};
    for (const auto& k : keys) {
        // Takes the title from describeAttribute, not from the table, so titles built from the
        // name of an empty row are checked as well.
        const QString title = describeAttribute(k).title;
        if (!reservedFor.contains(k)) {
            EXPECT_FALSE(stateTitles.contains(title)) << k.toStdString();
        }
        if (!healthKeys.contains(k)) {
            EXPECT_FALSE(title.toLower().contains(QLatin1String("life"))) << k.toStdString();
            EXPECT_FALSE(title.toLower().contains(QLatin1String("wearout"))) << k.toStdString();
        }
        if (!reportKeys.contains(k)) {
            // Tests for a part of the title, so a longer title that merely includes a report title
            // is caught too.
            for (const auto& rt : reportTitles)
                EXPECT_FALSE(title.contains(rt)) << k.toStdString();
        }
    }
}

// ---------------- attribute table ----------------

TEST(AttributeTable, RowsFromSlots)
{
    // Each row gives id, flags, current, worst and raw value; the seventh number is the threshold,
    // and an eighth puts it under another id. The slot with id 0 is unused and gives no row, so
    // six slots make five rows.
    auto [data, thr] = ataBlocks({
        {5, 0x0033, 253, 100, 3, 0, 10},
        {0, 0, 0, 0, 0, 0, 0},
        {194, 0x0022, 64, 50, 0x24, 0, 0},
        {5, 0x0002, 100, 100, 0, 0, 10},
        {100, 0x0000, 1, 1, 7, 0, 0},
        {200, 0x0000, 90, 90, 1, 0, 95, 201},
    });
    const auto rows = processATAAttributes(span(data), span(thr), {QStringLiteral("No Such Drive"), QString()}, false);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].id, std::optional<std::uint8_t>(5));
    EXPECT_EQ(rows[0].name, "Reallocated Sector Count");
    EXPECT_EQ(rows[0].current, std::optional<double>(253.0));
    EXPECT_EQ(rows[0].worst, std::optional<double>(100.0));
    EXPECT_EQ(rows[0].threshold, std::optional<double>(10.0));
    // The lowest flag bit tells the type: it is set in 0x0033 and clear in 0x0002.
    EXPECT_EQ(rows[0].attributeType, SmartAttributeType::preFail);
    EXPECT_EQ(rows[0].formattedValue, "3");
    EXPECT_EQ(rows[1].name, "Temperature");
    EXPECT_EQ(rows[1].valueType, SmartValueType::temperature);
    EXPECT_EQ(rows[1].formattedValue, "36");
    EXPECT_EQ(rows[2].id, std::optional<std::uint8_t>(5)); // same id twice: two rows
    EXPECT_EQ(rows[2].attributeType, SmartAttributeType::oldAge);
    // Id 100 has no default definition, so the title is the unknown one and the value is shown as
    // plain raw48.
    EXPECT_EQ(rows[3].name, "Unknown Attribute");
    EXPECT_EQ(rows[3].description, "");
    EXPECT_EQ(rows[3].formattedValue, "7");
    // Threshold slot of another id: the row carries its byte but never fails by it.
    EXPECT_EQ(rows[4].threshold, std::optional<double>(95.0));
    // 90 is below 95, so this row would fail if the ids matched; the threshold slot is for 201.
    EXPECT_EQ(rows[4].state, SmartStatus::ok);

    auto [empty, emptyThr] = ataBlocks({});
    EXPECT_TRUE(processATAAttributes(span(empty), span(emptyThr), {}, true).empty());
}

TEST(AttributeTable, DefinitionResolution)
{
    // The braces empty all slots; without them the test could not tell a missing definition from a
    // set one.
    AttributeDefinitionTable own{};
    own[9] = def(17); // a drive record naming a format only
    const auto a9 = attr(9, {});
    // The drive's own definition is taken whole: its missing name is not filled in from the
    // DEFAULT slot. Ids without one fall back to the DEFAULT slot and then to the unknown
    // definition.
    EXPECT_EQ(attributeDefinition(a9, own), def(17));
    const auto defaults = DriveDatabase::defaultAttributeDefinitions();
    EXPECT_EQ(attributeDefinition(attr(200, {}), own), *defaults[200]);
    EXPECT_EQ(attributeDefinition(attr(100, {}), own), unknownAttributeDefinition());
}

TEST(AttributeTable, ShortOrHostileBlocksNeverReadPastTheEnd)
{
    auto [data, thr] = ataBlocks({{5, 0x33, 100, 100, 0, 0, 10}, {9, 0x32, 99, 99, 5, 0, 0}});
    // The table starts after 2 bytes and each slot takes 12, so slot 0 ends at byte 14 and slot 1
    // would need 26 bytes. A slot that is cut off must be dropped, not read in part.
    const Bytes shortData(data.begin(), data.begin() + 20); // slot 0 complete, slot 1 cut
    const auto rows = processATAAttributes(span(shortData), span(thr), {}, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, std::optional<std::uint8_t>(5));
    // Empty spans are valid input and give no rows.
    EXPECT_TRUE(processATAAttributes({}, {}, {}, false).empty());
    const Bytes noThresholds;
    // Missing thresholds do not cost any rows; the attributes are still listed.
    EXPECT_EQ(processATAAttributes(span(data), span(noThresholds), {}, false).size(), 2u);
}

TEST(DriveDatabase, EveryCarriedPatternCompiles)
{
    // The lookup passes over a pattern that does not compile; with the carried table none should need to be.
    QStringList broken;
    for (const auto& r : DriveDatabase::entries()) {
        for (const char* p : {r.modelregexp, r.firmwareregexp}) {
            // An empty pattern is legitimate, as in the fallback record without a firmware, so
            // there is nothing to compile.
            if (*p == '\0')
                continue;
            QRegularExpression re(QString::fromUtf8(p), QRegularExpression::CaseInsensitiveOption);
            if (!re.isValid())
                broken << QString::fromUtf8(p);
        }
    }
    // All broken patterns are collected first, so one run names every one of them.
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}
