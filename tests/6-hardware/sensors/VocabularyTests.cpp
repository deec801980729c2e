/*
 * Pins the sensor vocabulary: the raw values of groups and subgroups, the order in which they and
 * the sensors sort, and the JSON form of a sensor. Raw values are what gets stored and looked up,
 * whereas localized names are only for display and must not be accepted as input. Sorting and
 * coding follow different rules, so they are tested apart.
 */
#include "mavrel/sensors/SensorVocabulary.h"
#include "mavrel/sensors/SMC.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mavrel;

TEST(SensorGroups, RawValuesNamesAndConstruction)
{
    // Both the count and the two ends are fixed, so adding or moving a group needs a change here.
    ASSERT_EQ(sensorGroup::allCases().size(), 15u);
    EXPECT_EQ(sensorGroup::allCases().front(), SensorGroup::cpu);
    EXPECT_EQ(sensorGroup::allCases().back(), SensorGroup::opticalDrive);
    EXPECT_EQ(sensorGroup::fromRawValue(QStringLiteral("logicBoard")), SensorGroup::logicBoard);
    // Lookup is exact and case-sensitive: display names, other capitals and the empty string all
    // give nothing.
    for (const char* bad : {"Logic Board", "LogicBoard", "CPU", ""})
        EXPECT_FALSE(sensorGroup::fromRawValue(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(sensorGroup::localizedName(SensorGroup::psu), QStringLiteral("Power Supply"));
    EXPECT_EQ(sensorGroup::localizedName(SensorGroup::airport), QStringLiteral("Airport Wireless"));
    EXPECT_EQ(sensorGroup::localizedName(SensorGroup::soc), QStringLiteral("SoC"));
    for (auto g : sensorGroup::allCases())
        EXPECT_EQ(sensorGroup::fromRawValue(sensorGroup::rawValue(g)), g);
}

TEST(SensorGroups, SortByRawValueText)
{
    auto all = std::vector<SensorGroup>(sensorGroup::allCases().begin(), sensorGroup::allCases().end());
    std::sort(all.begin(), all.end(), SensorGroupLess());
    QStringList names;
    for (auto g : all)
        names << sensorGroup::rawValue(g);
    // Ordered by the text of the raw value, not by declaration: cpu is declared first but comes
    // fourth here.
    EXPECT_EQ(names.join(u','), QStringLiteral("airport,ambient,battery,cpu,enclosure,gpu,logicBoard,memory,opticalDrive,"
                                               "palmRest,psu,screen,soc,storage,thunderbolt"));
}

TEST(SensorSubgroups, ConstructionAndOrder)
{
    // unknown has the highest raw value, 4, yet sorts before the other subgroups below, so the
    // order cannot be a plain comparison of raw values.
    EXPECT_EQ(sensorSubgroup::fromRawValue(4), SensorSubgroup::unknown);
    EXPECT_FALSE(sensorSubgroup::fromRawValue(5).has_value());
    EXPECT_FALSE(sensorSubgroup::fromRawValue(-1).has_value());
    using S = SensorSubgroup;
    EXPECT_TRUE(sensorSubgroup::lessThan(S::unknown, S::cpuCores));
    EXPECT_FALSE(sensorSubgroup::lessThan(S::cpuCores, S::unknown));
    // An element must not be less than itself, or std::sort would have undefined behaviour.
    EXPECT_FALSE(sensorSubgroup::lessThan(S::unknown, S::unknown));
    EXPECT_TRUE(sensorSubgroup::lessThan(S::gpuOne, S::finStack));
    std::vector<S> all{S::finStack, S::cpuCores, S::unknown, S::gpuOne, S::integratedGpu};
    std::sort(all.begin(), all.end(), SensorSubgroupLess());
    EXPECT_EQ(all, (std::vector<S>{S::unknown, S::cpuCores, S::integratedGpu, S::gpuOne, S::finStack}));
}

TEST(TemperatureSensors, OrderByNameThenKeyWithoutNumericAwareness)
{
    TemperatureSensor a(QStringLiteral("CPU Core #2"), SensorGroup::cpu, SensorSubgroup::cpuCores, std::nullopt, QStringLiteral("TC2C"));
    TemperatureSensor b(QStringLiteral("CPU Core #2"), SensorGroup::cpu, SensorSubgroup::cpuCores, std::nullopt, QStringLiteral("TC1c"));
    // The names are equal, so the keys decide: TC1c comes before TC2C because '1' is less than
    // '2'.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(a < a);
    TemperatureSensor ten(QStringLiteral("Core 10"), SensorGroup::cpu, SensorSubgroup::unknown, std::nullopt, QStringLiteral("TZZZ"));
    TemperatureSensor two(QStringLiteral("Core 2"), SensorGroup::cpu, SensorSubgroup::unknown, std::nullopt, QStringLiteral("TAAA"));
    // Compared character by character, "Core 10" precedes "Core 2". The keys point the other way,
    // TZZZ against TAAA, which proves the name is compared first.
    EXPECT_TRUE(ten < two);
    EXPECT_EQ(a.code(), fourCharCode(QStringLiteral("TC2C")));
    EXPECT_EQ(a.rawValue(), QStringLiteral("TC2C"));
}

TEST(TemperatureSensors, CodingWritesDescriptionOnlyWhenPresent)
{
    TemperatureSensor s(QStringLiteral("CPU #1 Proximity"), SensorGroup::cpu, SensorSubgroup::unknown, std::nullopt, QStringLiteral("TC0P"));
    tolvane::Json j = s;
    // An absent description leaves the field out altogether instead of writing null.
    EXPECT_FALSE(j.contains("description"));
    EXPECT_EQ(j["group"], "cpu");
    // The subgroup is stored as its number, the group as its text.
    EXPECT_EQ(j["subgroup"], 4);
    EXPECT_EQ(j["id"], "TC0P");
    EXPECT_EQ(j.get<TemperatureSensor>(), s);

    TemperatureSensor d(QStringLiteral("x"), SensorGroup::gpu, SensorSubgroup::gpuOne, QStringLiteral("note"), QStringLiteral("TG0D"));
    tolvane::Json jd = d;
    EXPECT_EQ(jd["description"], "note");
    EXPECT_EQ(jd.get<TemperatureSensor>(), d);

    // Each bad document is a copy of the good one with a single change, so the error can only come
    // from that field: a display name as group, a lost id, and a subgroup number out of range.
    tolvane::Json bad = j;
    bad["group"] = "Logic Board";
    EXPECT_THROW(bad.get<TemperatureSensor>(), tolvane::CodingError);
    tolvane::Json missing = j;
    missing.erase("id");
    EXPECT_THROW(missing.get<TemperatureSensor>(), tolvane::CodingError);
    tolvane::Json badSub = j;
    badSub["subgroup"] = 9;
    EXPECT_THROW(badSub.get<TemperatureSensor>(), tolvane::CodingError);
}
