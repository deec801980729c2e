/*
 * Pins the fixed texts, lookups and arithmetic of the storage value types, from disk roles and
 * file systems to the DiskSpace figures. Two kinds of lookup are kept apart: fromRawValue accepts
 * only the exact key and otherwise returns nothing, while typeWith and vendorForModel interpret
 * free text. The JSON tests check which keys a record needs and that decoding takes stored figures
 * as they are.
 */
#include "mavrel/storage/DiskVocabulary.h"

#include <gtest/gtest.h>

using namespace mavrel;
using tolvane::Json;

TEST(DiskRoleTest, SixRolesAreHiddenAndKeysMatchExactly)
{
    std::vector<DiskRole> hidden;
    for (auto r : diskRole::allCases())
        if (!diskRole::isVisible(r))
            hidden.push_back(r);
    // Comparing whole vectors fixes the order of allCases as well as the hidden set.
    EXPECT_EQ(hidden, (std::vector<DiskRole>{DiskRole::booter, DiskRole::virtualMemory, DiskRole::recovery, DiskRole::installer,
                                             DiskRole::snapshot, DiskRole::unknown}));
    EXPECT_EQ(diskRole::allCases().front(), DiskRole::legacyMacData);
    EXPECT_EQ(diskRole::allCases().back(), DiskRole::noRole);
    EXPECT_EQ(diskRole::fromRawValue("macData"), DiskRole::macData);
    EXPECT_FALSE(diskRole::fromRawValue("MacData"));
    EXPECT_FALSE(diskRole::fromRawValue(" booter"));
    EXPECT_EQ(Json("snapshot").get<DiskRole>(), DiskRole::snapshot);
    EXPECT_THROW(Json("Snapshot").get<DiskRole>(), tolvane::CodingError);
}

TEST(DiskTypeTest, RawValuesTitlesAndColours)
{
    EXPECT_EQ(diskType::fromRawValue("exFat"), DiskType::exFat);
    EXPECT_EQ(diskType::fromRawValue("xSanlv"), DiskType::xSanlv);
    EXPECT_FALSE(diskType::fromRawValue("exfat"));
    EXPECT_FALSE(diskType::fromRawValue("xsanlv"));
    EXPECT_EQ(diskType::rawValue(DiskType::otherRecognizeable), "otherRecognizeable");
    EXPECT_EQ(diskType::localizedName(DiskType::recovery), "Recovery");
    EXPECT_EQ(diskType::localizedName(DiskType::apfsSnapshot), "APFS Snapshot");
    EXPECT_EQ(diskType::localizedName(DiskType::apfsContainer), "APFS container");
    EXPECT_NEAR(diskType::color(DiskType::uninitialized).alphaF(), 0.5, 0.01);
    EXPECT_NEAR(diskType::color(DiskType::apfslv).alphaF(), 0.6, 0.01);
    EXPECT_NEAR(diskType::color(DiskType::apfsps).alphaF(), 0.8, 0.01);
    // A blend lies between its two colours.
    const QColor exfat = diskType::color(DiskType::exFat);
    const QColor blue = diskType::color(DiskType::mbrWholeDisk), green = diskType::color(DiskType::gptWholeDisk);
    EXPECT_NEAR(exfat.greenF(), (blue.greenF() + green.greenF()) / 2, 0.01);
}

TEST(DiskVendorTest, LongestFragmentWinsIgnoringCase)
{
    // A match may lie inside a word, as lsi in xlsix does. When several fragments fit, as SanDisk
    // and WD do in one model, the longer decides. LG alone is not enough, but LG DVD-RW is.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"WDC WD10EZEX", "Western Digital"}, {"APPLE SSD AP0512Q", "Apple"}, {"SK hynix PC401 NVMe", "SK Hynix"},
        {"Samsung SSD 970 EVO", "Samsung"}, {"SanDisk SDSSDH3 WD", "SanDisk"}, {"LG", std::nullopt},
        {"LG DVD-RW", "LG"}, {"Mushkin", "Mushkin"}, {"", std::nullopt}, {"xlsix", "LSI Corporation"},
        {"Micro Center 64GB", "Micro Center"},
    };
    for (const auto& [model, vendor] : cases)
        EXPECT_EQ(diskVendor::vendorForModel(model), vendor) << model.toStdString();
    EXPECT_EQ(diskVendor::vendors().size(), 81u);
}

TEST(FilesystemTypeTest, PersonalityNamesNormalise)
{
    EXPECT_EQ(filesystemType::typeWith("MS-DOS FAT32"), FilesystemType::msdosFat32);
    EXPECT_EQ(filesystemType::typeWith("Case-sensitive Journaled HFS+"), FilesystemType::caseSensitiveJournaledHFS);
    EXPECT_EQ(filesystemType::typeWith("WebDAV (Secure)"), FilesystemType::webDavSecure);
    // Unlike fromRawValue, typeWith has a fallback: a name it does not know becomes unknown
    // instead of no value.
    EXPECT_EQ(filesystemType::typeWith("No Such FS"), FilesystemType::unknown);
    EXPECT_EQ(filesystemType::typeWith("ext4"), FilesystemType::ufsdExtfs4);
    EXPECT_EQ(filesystemType::typeWith("btrfs"), FilesystemType::linuxNative);
    EXPECT_EQ(filesystemType::allCases().size(), 49u);
    EXPECT_FALSE(filesystemType::fromRawValue("APFS"));
}

TEST(FilesystemTest, RecordsPerPersonality)
{
    FilesystemPersonality hfs{"hfs", "Journaled HFS+", 0, std::nullopt, false, true, false, true};
    auto r = Filesystem::filesystems(hfs);
    // A journaled HFS+ personality yields two records, the plain one and then its encrypted
    // variant with the next sort priority. The checks below index r by this order.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].localizedName, "HFS Generic");
    EXPECT_EQ(r[1].localizedName, "HFS Generic Encrypted");
    EXPECT_EQ(r[0].sortPriority, 2);
    EXPECT_EQ(r[1].sortPriority, 3);
    EXPECT_EQ(r[0].erasable, true);
    EXPECT_EQ(r[1].erasable, false);
    EXPECT_FALSE(r[0].supportsJournaling);

    FilesystemPersonality cs{"hfs", "Case-sensitive Journaled HFS+", 0, std::nullopt, true, false, true, false};
    r = Filesystem::filesystems(cs);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].shouldShow, true);
    EXPECT_EQ(r[1].shouldShow, false);

    r = Filesystem::filesystems({"hfs", "HFS+", 0, std::nullopt, false, true, false, false});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, FilesystemType::hfsPlus);
    EXPECT_EQ(r[0].shouldShow, false);
    EXPECT_EQ(r[0].sortPriority, 8);

    r = Filesystem::filesystems({"apfs", "APFS", 0, std::nullopt, true, true, false, false});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].localizedName, "APFS");
    EXPECT_EQ(r[0].isCaseSensitive, true);
    EXPECT_EQ(r[0].type, FilesystemType::apfs);
    r = Filesystem::filesystems({"apfs", "APFS", 0, std::nullopt, false, false, true, false});
    EXPECT_EQ(r[0].localizedName, "Case-insensitive APFS");
    EXPECT_EQ(r[0].shouldShow, true); // shown whatever the formattability

    // The personality name, not just the type msdos, sets the priority: 7 for plain MS-DOS, 9 for
    // FAT32.
    r = Filesystem::filesystems({"msdos", "MS-DOS", 0, "MS-DOS (FAT)", false, true, false, false});
    EXPECT_EQ(r[0].sortPriority, 7);
    EXPECT_EQ(r[0].shouldShow, true);
    r = Filesystem::filesystems({"msdos", "MS-DOS FAT32", 0, "MS-DOS (FAT32)", false, true, false, false});
    EXPECT_EQ(r[0].sortPriority, 9);
    EXPECT_EQ(r[0].type, FilesystemType::msdosFat32);
    for (const char* t : {"udf", "FREE_SPACE", "Linux Swap", "Linux Native"}) {
        r = Filesystem::filesystems({QString::fromLatin1(t), "X", 0, std::nullopt, false, true, false, false});
        EXPECT_EQ(r[0].sortPriority, 9) << t;
    }
    // Missing required values: no records.
    EXPECT_TRUE(Filesystem::filesystems({std::nullopt, "X", 0, std::nullopt, false, false, false, false}).empty());
    // The hfs type alone is not enough for a record; the HFS+ personality above gets one with the
    // same empty fourth field.
    EXPECT_TRUE(Filesystem::filesystems({"hfs", "Other HFS", 0, std::nullopt, false, false, false, false}).empty());
}

TEST(FilesystemTest, CodingLeavesOutAbsentOptionals)
{
    Filesystem f;
    f.dmPersonality = "ext4";
    Json j = f;
    // Absent optionals are left out rather than written as null, so only five keys remain,
    // dmPersonality among them.
    EXPECT_EQ(j.size(), 5u);
    EXPECT_EQ(j.get<Filesystem>(), f);
    Json bad = j;
    bad.erase("dmPersonality");
    EXPECT_THROW(bad.get<Filesystem>(), tolvane::CodingError);
}

TEST(DiskSpaceTest, DerivedFigures)
{
    DiskSpace a(128'000'000'000, 256'000'000'000, 0);
    EXPECT_EQ(a.available, 128'000'000'000u);
    EXPECT_EQ(a.used, 128'000'000'000u);
    EXPECT_FLOAT_EQ(a.fraction, 0.5f);
    // Free 10 and purgeable 20 make 30 available; used is 100 - 30 = 70, and the fraction 70 /
    // 100.
    DiskSpace b(10, 100, 20);
    EXPECT_EQ(b.available, 30u);
    EXPECT_EQ(b.used, 70u);
    EXPECT_EQ(b.fraction, 70.0f / 100.0f);
    EXPECT_EQ(DiskSpace(100, 100, 0).fraction, 0.0f);
    // A total of 0 must not be divided by: a NaN fraction would make this comparison fail, as NaN
    // equals nothing.
    EXPECT_EQ(DiskSpace(0, 0, 0), DiskSpace());
    // Inconsistent figures saturate instead of wrapping.
    DiskSpace odd(90, 100, 20);
    EXPECT_EQ(odd.used, 0u);
    // Plain unsigned addition would wrap here: the largest value plus 5 comes out as 4.
    EXPECT_EQ(DiskSpace(UINT64_MAX, UINT64_MAX, 5).available, UINT64_MAX);

    // The inputs are summed first and the rest is derived from the sums. That gives 105 / 150 =
    // 0.7, whereas averaging the fractions 0.9 and 0.3 would give 0.6.
    auto sum = DiskSpace::summarizing({DiskSpace(10, 100, 0), DiskSpace(30, 50, 5)});
    EXPECT_EQ(sum.free, 40u);
    EXPECT_EQ(sum.total, 150u);
    EXPECT_EQ(sum.purgeable, 5u);
    EXPECT_EQ(sum.available, 45u);
    EXPECT_EQ(sum.used, 105u);
    EXPECT_EQ(sum.fraction, 105.0f / 150.0f);
    EXPECT_EQ(DiskSpace::summarizing({}), DiskSpace());

    DiskSpace c = a;
    c.fraction = 0.25f;
    EXPECT_NE(c, a);
}

TEST(DiskSpaceTest, VolumeSpaceAsDfReadsIt)
{
    // The machine's root: 251 GB blocks, 223 GB free of which 210 GB for anyone; df says 28 GB used, 12 %.
    const uint64_t gb = 1'000'000'000;
    // Used is 251 - 223 = 28 and the reserve 223 - 210 = 13. The fraction divides by used plus
    // available, 28 + 210 = 238, and not by the total.
    const auto v = DiskSpace::ofVolume(251 * gb, 223 * gb, 210 * gb);
    EXPECT_EQ(v.used, 28 * gb);
    EXPECT_EQ(v.available, 210 * gb);
    EXPECT_EQ(v.reserved, 13 * gb);
    EXPECT_NEAR(v.fraction, 28.0 / 238.0, 1e-6);
    // Summed volumes keep the rule: the reserves count on neither side.
    const auto sum = DiskSpace::summarizing({v, DiskSpace::ofVolume(100, 50, 40)});
    EXPECT_EQ(sum.used, 28 * gb + 50);
    EXPECT_NEAR(sum.fraction, double(28 * gb + 50) / double(238 * gb + 90), 1e-6);
    // Available above the free blocks (inconsistent) is capped, never a negative reserve.
    EXPECT_EQ(DiskSpace::ofVolume(100, 40, 60).reserved, 0u);
    EXPECT_EQ(DiskSpace::ofVolume(100, 40, 60).available, 40u);
    // A reading stored before the reserve was kept still decodes.
    Json old = DiskSpace(10, 100, 0);
    old.erase("reserved");
    EXPECT_EQ(old.get<DiskSpace>(), DiskSpace(10, 100, 0));
    EXPECT_EQ(Json(v).get<DiskSpace>(), v);
}

TEST(DiskSpaceTest, RecordKeepsStoredFigures)
{
    Json j = DiskSpace(10, 100, 0);
    // Derived from free and total, used would be 90. Decoding must keep the stored 5 and not
    // recompute it.
    j["used"] = 5;
    auto s = j.get<DiskSpace>();
    EXPECT_EQ(s.used, 5u);
    // A missing fraction is an error and is not worked out from the other figures, while a missing
    // reserve is accepted.
    j.erase("fraction");
    EXPECT_THROW(j.get<DiskSpace>(), tolvane::CodingError);
    Json neg = DiskSpace(10, 100, 0);
    // Converted to unsigned, -1 would turn into a huge free space, so decoding rejects it.
    neg["free"] = -1;
    EXPECT_THROW(neg.get<DiskSpace>(), tolvane::CodingError);
}

TEST(DiskStatisticsTypeTest, KeysAndRateTexts)
{
    using T = DiskStatisticsType;
    EXPECT_EQ(diskStatisticsType::fromRawValue("Bytes (Read)"), T::readBytes);
    EXPECT_FALSE(diskStatisticsType::fromRawValue("bytes (read)"));
    const QString pct = QString(QChar(0x2008)) + "%";
    // The latency value is nanoseconds per second: 250,000,000 ns is 250 ms, which is 25 % of 1000
    // ms. Milliseconds are rounded, so 1.5 ms shows as 2 ms, while its 0.15 % shows as 0.
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readLatency, 250'000'000), "250ms (25" + pct + ")");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readLatency, 1'234'567), "1ms (0" + pct + ")");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readLatency, 1'500'000), "2ms (0" + pct + ")");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readLatency, 1'000'000'000), "1000ms (100" + pct + ")");
    // Operation rates are cut towards zero, not rounded: 12.9 gives 12, and -0.5 gives 0 without a
    // sign.
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readOperations, 12.9), "12/s");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readOperations, -0.5), "0/s");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::writeBytes, 1536.7), "2 KB/s");
    EXPECT_EQ(diskStatisticsType::formattedValue(T::writeBytes, 999.9), "999 bytes/s");
    // NaN has no integer value and converting it is undefined, so it has to be caught before the
    // cut to a whole number.
    EXPECT_EQ(diskStatisticsType::formattedValue(T::readOperations, std::nan("")), "–");
    EXPECT_EQ(diskStatisticsType::localizedTitle(T::writeBytes), "Written Bytes");
    EXPECT_EQ(diskStatisticsType::localizedDescription(T::readTotalTime), "The time spend reading data");
}

TEST(DiskKindTest, ExactRawTexts)
{
    EXPECT_EQ(diskKind::allCases().size(), 9u);
    EXPECT_EQ(diskKind::fromRawValue("csPhysicalVolume"), DiskKind::csPhysicalVolume);
    EXPECT_FALSE(diskKind::fromRawValue("Drive"));
}
