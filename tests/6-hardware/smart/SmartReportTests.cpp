/*
 * Checks SmartReport from three sides: the figures it derives from its rows and health percentage,
 * its JSON form, and the text lookups of its enums. The reports are built in memory by the helpers
 * below, so no drive is read. A constructed report works out its sentence, temperature and thermal
 * status from its input, while a decoded one keeps what was stored; the decoding test depends on
 * that difference. Absent optional values are expected to leave their key out of the JSON instead
 * of writing null.
 */
#include "mavrel/smart/SmartReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mavrel::smart;
using tolvane::Json;

namespace {

// Sets just the fields the derivations below look at; the remaining ones keep SmartValue's
// defaults. Pass std::nullopt as current for a row that exists but holds no reading.
SmartValue row(SmartValueType type, std::optional<double> current, const char* formatted = "")
{
    SmartValue v;
    v.name = QStringLiteral("Row");
    v.formattedValue = QString::fromUtf8(formatted);
    v.current = current;
    v.valueType = type;
    return v;
}

// The empty QStringList is a present but empty error list, which encodes as "errors": []. The two
// std::nullopt arguments stand for absent power states and absent raw thresholds, whose keys are
// then left out.
SmartReport nvmeReport(std::vector<SmartValue> values, std::uint8_t health = 100)
{
    return SmartReport(std::move(values), health, SmartStatus::ok, SmartReport::Kind::nvme, std::nullopt, QStringList{},
                       QByteArray(512, '\0'), std::nullopt);
}

} // namespace

TEST(SmartReport, HealthSentences)
{
    // The rows sit on both edges of each band: 0 to 19, 20 to 59, 60 to 99, and 100 upwards. A
    // percentage above 100, up to the 255 that a byte can hold, still gives the top sentence.
    const std::pair<int, const char*> rows[] = {
        {0, "This drive is in critical condition and failure may be imminent."},
        {19, "This drive is in critical condition and failure may be imminent."},
        {20, "This drive is in poor condition and may not last much longer."},
        {59, "This drive is in poor condition and may not last much longer."},
        {60, "This drive is in good condition but is starting to lose capacity."},
        {99, "This drive is in good condition but is starting to lose capacity."},
        {100, "This drive is in perfect condition."},
        {255, "This drive is in perfect condition."},
    };
    for (const auto& [h, text] : rows)
        EXPECT_EQ(nvmeReport({}, static_cast<std::uint8_t>(h)).healthDescription(), QString::fromUtf8(text)) << h;
}

TEST(SmartReport, TemperatureAndThermalStatus)
{
    struct Case {
        double t;
        double ceiling;
        ThermalStatus status;
    };
    // The reported temperature is rounded up, but the status is judged on the unrounded reading.
    // So 79.5 is shown as 80 and is still cool, while exactly 80.0 is hot; likewise 109.5 shows
    // 110 and is hot, and 110.0 is a warning. Rounding up also moves -273.15 to -273, towards
    // zero.
    const Case cases[] = {{79.5, 80, ThermalStatus::cool}, {80.0, 80, ThermalStatus::hot}, {109.5, 110, ThermalStatus::hot},
                          {110.0, 110, ThermalStatus::warning}, {34.85, 35, ThermalStatus::cool}, {-273.15, -273, ThermalStatus::cool}};
    for (const auto& c : cases) {
        // The number row with 500 comes first, so a lookup that took the first row instead of the
        // first temperature row would fail every case.
        const auto r = nvmeReport({row(SmartValueType::number, 500), row(SmartValueType::temperature, c.t)});
        EXPECT_EQ(r.temperatureCelsius(), std::optional<double>(c.ceiling)) << c.t;
        EXPECT_EQ(r.thermalStatus(), std::optional<ThermalStatus>(c.status)) << c.t;
    }
    // NaN fails both comparisons.
    EXPECT_EQ(SmartReport::thermalStatusFor(std::numeric_limits<double>::quiet_NaN()), ThermalStatus::warning);

    const auto none = nvmeReport({row(SmartValueType::number, 50)});
    EXPECT_FALSE(none.temperatureCelsius());
    EXPECT_FALSE(none.thermalStatus());
    Json j = none;
    EXPECT_FALSE(j.contains("temperatureCelsius"));
    EXPECT_FALSE(j.contains("thermalStatus"));

    // Only the first temperature row counts, even when it has no value.
    const auto first = nvmeReport({row(SmartValueType::temperature, std::nullopt), row(SmartValueType::temperature, 40)});
    EXPECT_FALSE(first.temperatureCelsius());
    EXPECT_FALSE(first.thermalStatus());
}

TEST(SmartReport, AtaTemperatureIsTheRawTemperature)
{
    // The row's current is the normalised value (64); the drive's temperature is in its raw bytes.
    auto make = [](const char* formatted) {
        return SmartReport({row(SmartValueType::temperature, 64, formatted)}, 100, SmartStatus::ok, SmartReport::Kind::ata,
                           std::nullopt, std::nullopt, QByteArray(512, '\0'), QByteArray(512, '\0'));
    };
    EXPECT_EQ(make("36").temperatureCelsius(), std::optional<double>(36));
    EXPECT_EQ(make("35.2").temperatureCelsius(), std::optional<double>(36));
    EXPECT_EQ(make("35.2").thermalStatus(), std::optional<ThermalStatus>(ThermalStatus::cool));
    EXPECT_FALSE(make("Unknown").temperatureCelsius());
    EXPECT_FALSE(make("Unknown").thermalStatus());
}

TEST(SmartReport, EncodedKeysAndRoundTrip)
{
    SmartValue v;
    v.id = 194;
    v.name = QStringLiteral("Temperature");
    v.formattedValue = QStringLiteral("36");
    v.current = 64;
    v.worst = 50;
    v.threshold = 0;
    v.valueType = SmartValueType::temperature;
    v.attributeType = SmartAttributeType::oldAge;
    v.state = SmartStatus::ok;
    v.description = QStringLiteral("d");
    const SmartReport ata({v}, 100, SmartStatus::ok, SmartReport::Kind::ata, std::nullopt, std::nullopt, QByteArray("\x01\x02", 2),
                          QByteArray("\x03", 1));
    const Json j = ata;
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_FALSE(j.contains("errors"));
    EXPECT_FALSE(j.contains("powerStates"));
    // The raw blocks travel as padded base64: the bytes 01 02 become "AQI=" and the single byte 03
    // becomes "Aw==".
    EXPECT_EQ(j["rawData"], "AQI=");
    EXPECT_EQ(j["rawThresholds"], "Aw==");
    EXPECT_EQ(j["kind"], "ata");
    EXPECT_EQ(j["values"][0]["id"], 194);
    EXPECT_EQ(j["values"][0]["valueType"], "temperature");
    EXPECT_EQ(j["values"][0]["attributeType"], "oldAge");
    EXPECT_EQ(j["thermalStatus"], "cool");
    EXPECT_EQ(j["temperatureCelsius"], 36.0);
    const auto back = j.get<SmartReport>();
    EXPECT_EQ(back, ata);

    // An NVMe report without errors must still carry an empty array, so a reader can tell "no
    // errors" from the ATA report above, which has no such list at all.
    const auto nvme = nvmeReport({});
    const Json n = nvme;
    ASSERT_TRUE(n.contains("errors"));
    EXPECT_TRUE(n["errors"].is_array() && n["errors"].empty());
    EXPECT_FALSE(n.contains("powerStates"));
    EXPECT_FALSE(n.contains("rawThresholds"));
    EXPECT_FALSE(n["values"].size());
}

TEST(SmartReport, DecodingKeepsStoredDerivationsAndRejectsBadInput)
{
    Json j = nvmeReport({row(SmartValueType::temperature, 30)}, 100);
    // These three values contradict what the report would derive: 30 degrees is cool, and a health
    // of 5 belongs to the critical sentence. Getting them back unchanged proves that decoding does
    // not recompute them.
    j["healthDescription"] = "stored sentence";
    j["thermalStatus"] = "warning";
    j["healthPercentage"] = 5;
    const auto r = j.get<SmartReport>();
    EXPECT_EQ(r.healthDescription(), "stored sentence");
    EXPECT_EQ(r.thermalStatus(), std::optional<ThermalStatus>(ThermalStatus::warning));
    EXPECT_EQ(r.healthPercentage(), 5);

    // The 30 degree row is still there, yet the status stays absent once its key is gone.
    Json noThermal = j;
    noThermal.erase("thermalStatus");
    EXPECT_FALSE(noThermal.get<SmartReport>().thermalStatus());

    // Takes its argument by value and expects a CodingError. j itself decoded above, so each copy
    // below fails because of its one change: an unknown word, a missing key, a number outside 0 to
    // 255, a wrong JSON type or text that is not base64.
    auto fails = [](Json bad) { EXPECT_THROW(bad.get<SmartReport>(), tolvane::CodingError) << bad.dump(); };
    Json b1 = j;
    b1["status"] = "broken";
    fails(b1);
    Json b2 = j;
    b2.erase("healthDescription");
    fails(b2);
    Json b3 = j;
    b3["healthPercentage"] = 256;
    fails(b3);
    Json b4 = j;
    b4["healthPercentage"] = -1;
    fails(b4);
    Json b5 = j;
    b5["values"][0]["id"] = 300;
    fails(b5);
    Json b6 = j;
    b6["thermalStatus"] = 3;
    fails(b6);
    Json b7 = j;
    b7["rawData"] = "not base64!";
    fails(b7);
    Json b8 = j;
    b8["values"][0].erase("state");
    fails(b8);
    Json b9 = j;
    b9["values"][0]["current"] = "12";
    fails(b9);
}

TEST(SmartReport, EnumTexts)
{
    EXPECT_EQ(rawValue(SmartStatus::warning), "warning");
    EXPECT_EQ(smartStatusFromRaw(QStringLiteral("failed")), std::optional<SmartStatus>(SmartStatus::failed));
    // The lookup is case-sensitive, and a miss gives an empty optional, not a default.
    EXPECT_FALSE(smartStatusFromRaw(QStringLiteral("Failed")));
    EXPECT_EQ(smartValueTypeFromRaw(QStringLiteral("percentage")), std::optional<SmartValueType>(SmartValueType::percentage));
    EXPECT_EQ(localizedName(SmartAttributeType::preFail), "Pre-fail indicator");
    EXPECT_EQ(localizedName(SmartAttributeType::oldAge), "Old age indicator");
    EXPECT_EQ(localizedDescription(ThermalStatus::hot), "The temperature is in the higher range of safe thresholds.");
    EXPECT_EQ(localizedDescription(ThermalStatus::warning), "Warning! The temperature is exceeding safe thresholds.");
}
