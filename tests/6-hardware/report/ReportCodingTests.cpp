/*
 * Checks how system report records turn into JSON and back. Small records are encoded to see which
 * keys they write, damaged JSON is decoded to see which kind of error it raises, and one filled
 * report makes the whole trip. Both directions meet in the Json value: encode builds it,
 * decodeRecord reads it into the record type it is given and throws CodingError on input that does
 * not fit. The round trip compares encoded forms, so the report types need no equality operator.
 */
#include "mavrel/report/ReportCoding.h"

#include <gtest/gtest.h>

using namespace mavrel::report;
using tolvane::CodingError;

namespace {

// j must be an object, since array elements have no key. A set also keeps the comparisons below
// independent of the order in which encode writes the keys.
std::set<std::string> keysOf(const Json& j)
{
    std::set<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.insert(it.key());
    return keys;
}

SystemReport sampleReport()
{
    SystemReport r;
    // Whole seconds in UTC leave no fraction that a text form could drop before the equality
    // check.
    r.metadata.generatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    r.identification.modelName = QStringLiteral("Desk 9000");
    r.processor.cpu.name = QStringLiteral("Ryzen");
    r.processor.cpu.physicalCores = 8;
    r.processor.cpu.logicalCores = 16;
    r.processor.gpu.push_back({QStringLiteral("Radeon"), QStringLiteral("AMD"), std::nullopt, 4294967296LL, std::nullopt});
    r.storage.devices.push_back({QStringLiteral("disk"), {}, {}, 1000, 250, 750, 75.0, {}, {}, true,
                                 SystemReport::StorageInfo::SMARTStatus{QStringLiteral("ok"), true, 38, 12345, 812, StringMap{{QStringLiteral("Wear Leveling Count"), QStringLiteral("99")}}}});
    r.memory.totalSize = 17179869184LL;
    r.thermal.sensors.push_back({QStringLiteral("F0"), QStringLiteral("Fan"), 1200, QStringLiteral("RPM"), Sensor::SensorType::fan});
    r.usage.uptime = 93784;
    // All three values are exact in binary, so they can be compared later without a tolerance.
    r.usage.loadAverage = std::vector<double>{0.5, 1.25, 2};
    r.network.ethernet.push_back({QStringLiteral("eth0"), {}, {}, true});
    return r;
}

} // namespace

TEST(ReportCoding, AbsentOptionalsWriteNoKeys)
{
    SystemReport::Metadata m;
    EXPECT_EQ(m.reportVersion, QStringLiteral("1.0"));
    // A new Metadata carries the current time; five seconds leave room for a slow run.
    EXPECT_LE(qAbs(m.generatedAt.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(keysOf(encode(m)), (std::set<std::string>{"generatedAt", "reportVersion"}));

    EXPECT_TRUE(encode(SystemReport::MacIdentification{}).empty());
    EXPECT_EQ(keysOf(encode(SystemReport::BatteryInfo{})), std::set<std::string>{"isPresent"});
    EXPECT_EQ(keysOf(encode(SystemReport::SystemUsage{})), std::set<std::string>{"uptime"});
    EXPECT_EQ(keysOf(encode(SystemReport::NetworkInfo{})), std::set<std::string>{"ethernet"});
    EXPECT_EQ(keysOf(encode(SystemReport::NetworkInfo::WiFiInfo{})), std::set<std::string>{"enabled"});
    EXPECT_EQ(keysOf(encode(SystemReport::MemoryInfo::MemoryPressure{})),
              (std::set<std::string>{"used", "wired", "compressed", "cached", "free"}));
    // Empty lists are written as empty arrays rather than left out. A decoder that insists on the
    // key, as the ones for gpu and modules below do, could not read the record otherwise.
    const Json usb = encode(SystemReport::USBInfo{});
    EXPECT_EQ(usb.at("controllers"), Json::array());
    EXPECT_EQ(usb.at("devices"), Json::array());
}

TEST(ReportCoding, EmptySmcRecordDiffersFromAbsentOne)
{
    SystemReport::MacIdentification withEmpty;
    // The optional is set but its record is blank, so it has to be written as an empty object. If
    // the key were left out, it would decode as absent and the difference would be lost.
    withEmpty.smc = SystemReport::MacIdentification::SMCInfo{};
    const Json j = encode(withEmpty);
    ASSERT_TRUE(j.contains("smc"));
    EXPECT_TRUE(j.at("smc").empty());
    EXPECT_TRUE(decodeRecord<SystemReport::MacIdentification>(j).smc.has_value());
    EXPECT_FALSE(decodeRecord<SystemReport::MacIdentification>(Json::object()).smc.has_value());

    SystemReport::NetworkInfo::BluetoothInfo bt;
    bt.connectedDevices = std::vector<QString>{};
    EXPECT_TRUE(encode(bt).contains("connectedDevices"));
    EXPECT_TRUE(decodeRecord<SystemReport::NetworkInfo::BluetoothInfo>(encode(bt)).connectedDevices.has_value());
}

TEST(ReportCoding, DecodingIsStrict)
{
    // decode runs one read that has to throw a CodingError of the given kind; the name labels a
    // failure in the output.
    struct Case {
        const char* name;
        std::function<void()> decode;
        CodingError::Kind kind;
    };
    // A valid record as the base: a case copies it and damages one key, so the error can only stem
    // from that key.
    const Json cpu = encode(SystemReport::ProcessorInfo::CPUInfo{});
    // An optional of the wrong type is an error too and does not read as absent. In the last case,
    // 2 to the power 63 is one above the largest signed 64-bit integer, so it must be refused
    // rather than wrap to a negative size.
    const std::vector<Case> cases = {
        {"missing required core count", [&] { Json j = cpu; j.erase("physicalCores"); decodeRecord<SystemReport::ProcessorInfo::CPUInfo>(j); }, CodingError::Kind::keyNotFound},
        {"null required field", [&] { Json j = cpu; j["logicalCores"] = nullptr; decodeRecord<SystemReport::ProcessorInfo::CPUInfo>(j); }, CodingError::Kind::typeMismatch},
        {"optional of another kind", [] { decodeRecord<SystemReport::BatteryInfo>(Json{{"isPresent", true}, {"cycleCount", "12"}}); }, CodingError::Kind::typeMismatch},
        {"fraction for an integer", [] { decodeRecord<SystemReport::BatteryInfo>(Json{{"isPresent", true}, {"cycleCount", 1.5}}); }, CodingError::Kind::typeMismatch},
        {"Boolean for an integer", [] { decodeRecord<SystemReport::BatteryInfo>(Json{{"isPresent", true}, {"cycleCount", true}}); }, CodingError::Kind::typeMismatch},
        {"gpu list missing", [] { decodeRecord<SystemReport::ProcessorInfo>(Json{{"cpu", encode(SystemReport::ProcessorInfo::CPUInfo{})}}); }, CodingError::Kind::keyNotFound},
        {"sensor kind in capitals", [] { decodeSensorType(Json("Fan")); }, CodingError::Kind::dataCorrupted},
        {"sensor kind not text", [] { decodeSensorType(Json(3)); }, CodingError::Kind::typeMismatch},
        {"modules missing", [] { decodeRecord<SystemReport::MemoryInfo>(Json{{"totalSize", 1}}); }, CodingError::Kind::keyNotFound},
        {"not a keyed object", [] { decodeRecord<SystemReport::SystemUsage>(Json::array()); }, CodingError::Kind::typeMismatch},
        {"unsigned beyond 64-bit signed", [] { decodeRecord<SystemReport::MemoryInfo>(Json{{"totalSize", std::uint64_t(1) << 63}, {"modules", Json::array()}}); }, CodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.decode();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test by escaping.
            ADD_FAILURE() << "decoded";
        } catch (const CodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
    // A null optional reads as absent; a key that differs in case is not the key.
    Json j = cpu;
    j["frequency"] = nullptr;
    EXPECT_FALSE(decodeRecord<SystemReport::ProcessorInfo::CPUInfo>(j).frequency.has_value());
    Json g{{"Name", "x"}};
    EXPECT_THROW(decodeRecord<SystemReport::ProcessorInfo::GPUInfo>(g), CodingError);
    for (auto t : {Sensor::SensorType::temperature, Sensor::SensorType::voltage, Sensor::SensorType::current,
                   Sensor::SensorType::power, Sensor::SensorType::fan, Sensor::SensorType::frequency})
        EXPECT_EQ(decodeSensorType(encodeSensorType(t)), t);
}

TEST(ReportCoding, WholeReportRoundTripsAndFailsWhole)
{
    const SystemReport r = sampleReport();
    const Json j = encode(r);
    // usb is left untouched in the sample and still counts among the nine keys; further down, a
    // report without that key is refused.
    EXPECT_EQ(j.size(), 9u) << "no battery key";
    const SystemReport back = decodeRecord<SystemReport>(j);
    EXPECT_EQ(encode(back), j);
    EXPECT_EQ(back.metadata.generatedAt, r.metadata.generatedAt);
    // Compared with the literal as well: if both directions cut the number to 32 bits, the two
    // JSON forms would still agree, but 2 to the power 34 would have become 0.
    EXPECT_EQ(back.memory.totalSize, 17179869184LL);
    EXPECT_EQ(*back.usage.loadAverage, (std::vector<double>{0.5, 1.25, 2}));
    EXPECT_FALSE(back.battery.has_value());

    Json nullBattery = j;
    nullBattery["battery"] = nullptr;
    // A key that no record knows is ignored and does not make the decoding fail.
    nullBattery["Extra"] = 1;
    EXPECT_FALSE(decodeRecord<SystemReport>(nullBattery).battery.has_value());

    Json noUsb = j;
    noUsb.erase("usb");
    EXPECT_THROW(decodeRecord<SystemReport>(noUsb), CodingError);
    Json badSensor = j;
    // One bad value deep inside a list makes the whole call throw, so no partly filled report
    // comes back.
    badSensor["thermal"]["sensors"][0]["type"] = "fans";
    EXPECT_THROW(decodeRecord<SystemReport>(badSensor), CodingError);
    Json badGpu = j;
    badGpu["processor"]["gpu"][0].erase("name");
    EXPECT_THROW(decodeRecord<SystemReport>(badGpu), CodingError);

    SystemReport nonFinite = r;
    // JSON has no notation for infinity, so encode has to refuse the value.
    nonFinite.usage.uptime = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encode(nonFinite), CodingError);
}
