/*
 * Samples the temperature and fan sensors through a shared SensorManager into one SensorReport,
 * converts such reports to and from JSON, and sorts successive reports into histories. getUpdate()
 * hands out what makeReport() builds, and group averages are worked out from the same temperature
 * map that goes into the report, so both describe one sample. SensorReportCollector then takes a
 * finished report and spreads its values over one history per sensor, group and fan value.
 */
#include "mavrel/sensors/SensorMonitor.h"

#include <chrono>

namespace mavrel {

void to_json(tolvane::Json& j, const SensorReport& r)
{
    j = tolvane::Json::object();
    tolvane::Json temps = tolvane::Json::object();
    for (const auto& [key, value] : r.temperatureReadings)
        temps[key.toStdString()] = value;
    j["temperatureReadings"] = std::move(temps);
    // Groups go out as one flat array of alternating group and value, for example ["cpu", 54.5,
    // "gpu", 48.0], not as an object. from_json reads the same pairs back, so the two must change
    // together.
    tolvane::Json groups = tolvane::Json::array();
    for (const auto& [group, value] : r.groupTemperatureReadings) {
        groups.push_back(group);
        groups.push_back(value);
    }
    j["groupTemperatureReadings"] = std::move(groups);
    tolvane::Json fans = tolvane::Json::object();
    for (const auto& [id, reading] : r.fanReadings)
        fans[id.toStdString()] = reading;
    j["fanReadings"] = std::move(fans);
    j["timestamp"] = r.timestamp;
}

void from_json(const tolvane::Json& j, SensorReport& r)
{
    using tolvane::CodingError;
    using namespace tolvane::coding;
    // Decoding fills a local report and moves it over at the end, so an exception halfway leaves
    // the caller's report as it was.
    SensorReport out;
    const auto& temps = require(j, "temperatureReadings");
    if (!temps.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "temperatureReadings: expected a dictionary");
    for (const auto& [key, value] : temps.items()) {
        if (!value.is_number())
            throw CodingError(CodingError::Kind::typeMismatch, "temperatureReadings: expected a number for " + key);
        out.temperatureReadings[QString::fromStdString(key)] = value.get<double>();
    }
    const auto& groups = require(j, "groupTemperatureReadings");
    if (!groups.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, "groupTemperatureReadings: expected an array");
    // An even count is what makes groups[i + 1] below a valid index for the last pair.
    if (groups.size() % 2 != 0)
        throw CodingError(CodingError::Kind::dataCorrupted, "groupTemperatureReadings: expected key-value pairs, found an odd count");
    for (size_t i = 0; i < groups.size(); i += 2) {
        // An unknown group text throws here. A group that occurs twice keeps its last value.
        const SensorGroup group = groups[i].get<SensorGroup>();
        if (!groups[i + 1].is_number())
            throw CodingError(CodingError::Kind::typeMismatch, "groupTemperatureReadings: expected a number");
        out.groupTemperatureReadings[group] = groups[i + 1].get<double>();
    }
    const auto& fans = require(j, "fanReadings");
    if (!fans.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "fanReadings: expected a dictionary");
    for (const auto& [id, value] : fans.items())
        out.fanReadings[QString::fromStdString(id)] = value.get<FanSensorReading>();
    decode(j, "timestamp", out.timestamp);
    r = std::move(out);
}

SensorMonitor::SensorMonitor() : sensorManager_(SensorManager::create()) {}

SensorMonitor::SensorMonitor(std::shared_ptr<SensorManager> manager) : sensorManager_(std::move(manager)) {}

std::optional<SensorReport> SensorMonitor::getUpdate(MonitorServicePropertiesCache&)
{
    return makeReport();
}

SensorReport SensorMonitor::makeReport() const
{
    SensorReport report;
    report.temperatureReadings = sensorManager_->getTemperatureSensorReadings();
    report.fanReadings = sensorManager_->getFanSensorReadings();
    const auto tables = sensorManager_->tables();
    for (const auto& [group, keys] : tables->groupedTemperatureSensors) {
        double sum = 0;
        int count = 0;
        for (const QString& key : keys) {
            // Keys of the group without a reading are left out of the average instead of counting
            // as 0: of three keys with readings 40, 50 and none, the result is 90 / 2 = 45.
            if (auto it = report.temperatureReadings.find(key); it != report.temperatureReadings.end()) {
                sum += it->second;
                ++count;
            }
        }
        // A group without a single reading gets no entry, which also avoids 0 / 0.
        if (count > 0)
            report.groupTemperatureReadings[group] = sum / count;
    }
    // Seconds since the system clock's epoch, with the fraction kept.
    report.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return report;
}

void SensorReportCollector::append(const SensorReport& report)
{
    // try_emplace creates a history with historyLength only for a new key and otherwise returns
    // the existing one, so the append works for both. A sensor absent from this report gets no
    // point, so histories can differ in length.
    for (const auto& [key, value] : report.temperatureReadings)
        temperatureReadings.try_emplace(key, historyLength).first->second.append(value);
    for (const auto& [group, value] : report.groupTemperatureReadings)
        groupTemperatureReadings.try_emplace(group, historyLength).first->second.append(value);
    for (const auto& [id, reading] : report.fanReadings) {
        // operator[] creates the fan's entry even if all three values are missing. Each value is
        // appended on its own, so the same position in two histories need not come from the same
        // report.
        FanHistory& h = fanReadings[id];
        if (reading.currentRpm)
            h.current.append(*reading.currentRpm);
        if (reading.targetRpm)
            h.target.append(*reading.targetRpm);
        if (reading.fraction)
            h.fraction.append(*reading.fraction);
    }
}

} // namespace mavrel
