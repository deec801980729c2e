/*
 * Pins the contents of two temperature sensor catalogues, one for Apple processors and one for
 * Intel, against expected sizes, order, names and groups. The shape tests walk allCases() from
 * front to back, because order and uniqueness are part of what is checked. The table tests go the
 * other way: they look a key up with fromRawValue() and follow it through to the sensor that
 * makeSensor() builds. The last test covers how raw SMC bytes become degrees for the two processor
 * kinds.
 */
#include "mavrel/sensors/TemperatureCatalogues.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace mavrel;

TEST(AppleCatalogue, ShapeAndOrder)
{
    const auto& all = ARMTemperatureSensor::allCases();
    ASSERT_EQ(all.size(), 93u);
    EXPECT_EQ(all.front().rawValue(), QStringLiteral("TR1b"));
    EXPECT_EQ(all.back().rawValue(), QStringLiteral("TP1l"));
    // A key that is missing leaves its index at -1. The adjacency checks below then fail, because
    // index 0 is already taken by TR1b and so cannot be Tp9i + 1 by accident.
    int tp9i = -1, tp10i = -1, tp01 = -1;
    QSet<QString> seen;
    for (int i = 0; i < int(all.size()); ++i) {
        const QString k = all[i].rawValue();
        EXPECT_FALSE(seen.contains(k)) << k.toStdString();
        seen.insert(k);
        if (k == QLatin1String("Tp9i")) tp9i = i;
        if (k == QLatin1String("Tp10i")) tp10i = i;
        if (k == QLatin1String("Tp01")) tp01 = i;
    }
    // The catalogue keeps its own order, not an alphabetical one: Tp10i follows Tp9i, and Tp01
    // comes after both.
    EXPECT_EQ(tp10i, tp9i + 1);
    EXPECT_EQ(tp01, tp10i + 1);
    // No key of memory, ambient, screen or optical drive.
    for (const auto& k : all)
        for (auto g : {SensorGroup::memory, SensorGroup::ambient, SensorGroup::screen, SensorGroup::opticalDrive})
            EXPECT_NE(k.group(), g) << k.rawValue().toStdString();
}

TEST(AppleCatalogue, NamesAndGroups)
{
    // A group cannot be worked out from the name or from the first letters of the key. TB1T and
    // TG0B are both "Battery Sensor" but sit in enclosure and battery, and Tg0D is named "GPU" yet
    // belongs to enclosure.
    struct Case { const char* key; const char* name; SensorGroup group; } cases[] = {
        {"Tp0i", "P-Core Sensor", SensorGroup::cpu},
        {"TR1b", "Power Manager Die", SensorGroup::psu},
        {"TP1l", "Power Manager Die", SensorGroup::psu},
        {"Tg0D", "GPU", SensorGroup::enclosure},
        {"Tg1i", "GPU Sensor", SensorGroup::gpu},
        {"TB1T", "Battery Sensor", SensorGroup::enclosure},
        {"TG0B", "Battery Sensor", SensorGroup::battery},
        {"Ta1i", "Neural Engine", SensorGroup::soc},
        {"TN2n", "SSD", SensorGroup::storage},
        {"TP3w", "Wireless Proximity", SensorGroup::airport},
        {"TR2l", "Trackpad Sensor", SensorGroup::palmRest},
        {"Tp0T", "Efficiency Core", SensorGroup::cpu},
    };
    for (const auto& c : cases) {
        auto k = ARMTemperatureSensor::fromRawValue(QLatin1String(c.key));
        // ASSERT, not EXPECT, because k is dereferenced on the following lines. A missing key
        // therefore ends the test and the later rows are not tried.
        ASSERT_TRUE(k.has_value()) << c.key;
        EXPECT_EQ(k->localizedName(), QLatin1String(c.name)) << c.key;
        EXPECT_EQ(k->group(), c.group) << c.key;
        // The sensor takes the raw key as its id. For these Apple rows it has the unknown subgroup
        // and no description.
        const auto s = k->makeSensor();
        EXPECT_EQ(s.subgroup(), SensorSubgroup::unknown);
        EXPECT_FALSE(s.description().has_value());
        EXPECT_EQ(s.id(), QLatin1String(c.key));
    }
    // Lookup is exact: a change of case or a trailing space misses, although Tp0i itself is found
    // in the table above.
    EXPECT_FALSE(ARMTemperatureSensor::fromRawValue(QStringLiteral("tp0i")).has_value());
    EXPECT_FALSE(ARMTemperatureSensor::fromRawValue(QStringLiteral("Tp0i ")).has_value());
    // Tp10i has five characters, and the raw value must keep them all instead of being cut to the
    // four of an SMC code.
    EXPECT_EQ(ARMTemperatureSensor::fromRawValue(QStringLiteral("Tp10i"))->rawValue().size(), 5);
}

TEST(IntelCatalogue, ShapeAndOrder)
{
    const auto& all = LegacyTemperatureSensor::allCases();
    ASSERT_EQ(all.size(), 120u);
    EXPECT_EQ(all.front().rawValue(), QStringLiteral("TA0P"));
    EXPECT_EQ(all.back().rawValue(), QStringLiteral("Tg0T"));
    int th0x = -1, tha = -1, thb = -1;
    QSet<QString> seen;
    QMap<SensorSubgroup, int> subgroupCounts;
    QSet<SensorGroup> groups;
    int percentKeys = 0;
    for (int i = 0; i < int(all.size()); ++i) {
        const QString k = all[i].rawValue();
        // Unlike the Apple catalogue, which holds Tp10i, every key here has four characters and so
        // fills a four-character code exactly.
        EXPECT_EQ(k.size(), 4) << k.toStdString();
        EXPECT_FALSE(seen.contains(k)) << k.toStdString();
        seen.insert(k);
        subgroupCounts[all[i].subgroup()]++;
        groups.insert(all[i].group());
        // The case name is the raw key without its percent sign, so TH%A has the case name THA.
        // Keys without the sign use the raw key unchanged.
        if (k.contains(u'%')) {
            ++percentKeys;
            EXPECT_EQ(all[i].caseName(), QString(k).remove(u'%'));
        } else {
            EXPECT_EQ(all[i].caseName(), k);
        }
        if (k == QLatin1String("TH0x")) th0x = i;
        if (k == QLatin1String("TH%A")) tha = i;
        if (k == QLatin1String("TH%B")) thb = i;
    }
    EXPECT_EQ(percentKeys, 9);
    EXPECT_EQ(tha, th0x + 1);
    EXPECT_EQ(thb, tha + 1);
    // operator[] gives 0 for a subgroup that was never counted, so a lost subgroup shows up as a
    // wrong count.
    EXPECT_EQ(subgroupCounts[SensorSubgroup::cpuCores], 9);
    EXPECT_EQ(subgroupCounts[SensorSubgroup::integratedGpu], 2);
    EXPECT_EQ(subgroupCounts[SensorSubgroup::gpuOne], 3);
    EXPECT_EQ(subgroupCounts[SensorSubgroup::finStack], 2);
    EXPECT_EQ(groups.size(), 13);
    EXPECT_FALSE(groups.contains(SensorGroup::soc));
    EXPECT_FALSE(groups.contains(SensorGroup::battery));
}

TEST(IntelCatalogue, DisplayNamesGroupsAndSubgroups)
{
    // Digits and letter case in a key do not give the name or subgroup by rule. TC3C is core #3
    // but TC3c is core #4, and TC1c is in cpuCores while TC0c and TC3c are not. Names may repeat
    // (TC0F and TC0D), so a name does not identify a sensor. Tg0D is in gpu here but in enclosure
    // in the Apple catalogue.
    struct Case { const char* key; const char* name; SensorGroup group; SensorSubgroup subgroup; } cases[] = {
        {"TC3C", "CPU Core #3", SensorGroup::cpu, SensorSubgroup::cpuCores},
        {"TC3c", "CPU Core #4", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TC1c", "CPU Core #2", SensorGroup::cpu, SensorSubgroup::cpuCores},
        {"TC0c", "CPU Core #1", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TC0F", "CPU #1 Die", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TC0D", "CPU #1 Die", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TC1D", "CPU #2 Die", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TC1E", "CPU #2 Die PECI", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TM8S", "FBDIMM Riser B Slot 1 AMB IC", SensorGroup::memory, SensorSubgroup::unknown},
        {"TM1S", "FBDIMM Riser A Slot 2 AMB IC", SensorGroup::memory, SensorSubgroup::unknown},
        {"TM3P", "DIMM Proximity #3 (On Riser)", SensorGroup::memory, SensorSubgroup::unknown},
        {"TMAP", "FBDIMM Riser B VR Area", SensorGroup::memory, SensorSubgroup::unknown},
        {"TSMP", "Unknown (TSMP)", SensorGroup::logicBoard, SensorSubgroup::unknown},
        {"TaRF", "Unknown (TaRF)", SensorGroup::enclosure, SensorSubgroup::unknown},
        {"TCaP", "Unknown (TCaP)", SensorGroup::logicBoard, SensorSubgroup::unknown},
        {"TH%B", "Disk % (B)", SensorGroup::storage, SensorSubgroup::unknown},
        {"TZ%C", "Thermal Zone %", SensorGroup::logicBoard, SensorSubgroup::unknown},
        {"TB2T", "Battery Sensor #3", SensorGroup::enclosure, SensorSubgroup::unknown},
        {"Th0H", "Heatpipe #1", SensorGroup::logicBoard, SensorSubgroup::unknown},
        {"Th1H", "Right Fin Stack", SensorGroup::logicBoard, SensorSubgroup::finStack},
        {"Th2H", "Left Fin Stack", SensorGroup::logicBoard, SensorSubgroup::finStack},
        {"TG0P", "GPU #1 Proximity", SensorGroup::gpu, SensorSubgroup::gpuOne},
        {"TCGc", "Integrated GPU", SensorGroup::gpu, SensorSubgroup::integratedGpu},
        {"Tg0D", "GPU", SensorGroup::gpu, SensorSubgroup::unknown},
        {"Tp5P", "Power Supply Proximity #6", SensorGroup::psu, SensorSubgroup::unknown},
        {"TCBD", "CPU B Diode", SensorGroup::cpu, SensorSubgroup::unknown},
        {"TH1b", "SSD Out-of-band B", SensorGroup::storage, SensorSubgroup::unknown},
        {"Ts0S", "LCD Module", SensorGroup::enclosure, SensorSubgroup::unknown},
        {"TA1P", "Ambient Air #2", SensorGroup::ambient, SensorSubgroup::unknown},
    };
    for (const auto& c : cases) {
        auto k = LegacyTemperatureSensor::fromRawValue(QLatin1String(c.key));
        ASSERT_TRUE(k.has_value()) << c.key;
        EXPECT_EQ(k->localizedName(), QString::fromUtf8(c.name)) << c.key;
        EXPECT_EQ(k->group(), c.group) << c.key;
        EXPECT_EQ(k->subgroup(), c.subgroup) << c.key;
        EXPECT_EQ(k->code(), fourCharCode(QLatin1String(c.key))) << c.key;
        // The built sensor must agree with the catalogue entry, with the unmodified key as its id,
        // percent sign included.
        const auto s = k->makeSensor();
        EXPECT_EQ(s.localizedName(), k->localizedName());
        EXPECT_EQ(s.subgroup(), c.subgroup);
        EXPECT_EQ(s.id(), QLatin1String(c.key));
    }
    // Lookup goes by raw key, not by case name, so THA is not accepted in place of TH%A.
    EXPECT_TRUE(LegacyTemperatureSensor::fromRawValue(QStringLiteral("TH%A")).has_value());
    EXPECT_FALSE(LegacyTemperatureSensor::fromRawValue(QStringLiteral("THA")).has_value());
}

TEST(IntelCatalogue, TemperatureReadingDecodesByProcessorKind)
{
    // Absent bytes give 0.0 for both processor kinds, not an empty value.
    EXPECT_EQ(LegacyTemperatureSensorReading(std::nullopt, false).current, 0.0);
    EXPECT_EQ(LegacyTemperatureSensorReading(std::nullopt, true).current, 0.0);
    SMCBytes flt{};
    const float v = 45.9f;
    std::memcpy(flt.data(), &v, 4);
    // With the flag set, the first four bytes are read as a float in native byte order and the
    // fraction is cut off, not rounded: 45.9 becomes 45.0.
    EXPECT_EQ(LegacyTemperatureSensorReading(flt, true).current, 45.0);
    SMCBytes sp{};
    sp[0] = 0x2A;
    sp[1] = 0x80;
    // With the flag clear, the first two bytes are sp78, whole degrees and then 256ths: 0x2A is 42
    // and 0x80 is 128/256, which gives 42.5.
    EXPECT_EQ(LegacyTemperatureSensorReading(sp, false).current, 42.5);
}
