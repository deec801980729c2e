/*
 * Converts the storage reports to and from JSON and folds incoming reports into a per-drive
 * history. Encoding writes drive ids as object keys. Decoding checks the shape of the containers,
 * fills a local report and moves it into the target as its last step, so a thrown error leaves the
 * caller's report untouched. The collector's append overloads share one table keyed by drive or
 * disk id, in which statistics, S.M.A.R.T. records and space readings of the same id meet.
 */
#include "mavrel/storage/StorageReports.h"

using tolvane::CodingError;
using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

void to_json(Json& j, const StorageStatisticsReport& r)
{
    Json samples = Json::object();
    for (const auto& [id, stats] : r.samples) {
        // A map keyed by a statistic is a flat list: key, value, key, value…
        Json flat = Json::array();
        // Two statistics of one drive give a list of four entries, each name directly before its
        // rate; the decoder relies on that order.
        for (const auto& [type, rate] : stats) {
            flat.push_back(diskStatisticsType::rawValue(type).toStdString());
            flat.push_back(rate);
        }
        samples[id.toStdString()] = std::move(flat);
    }
    j = Json{{"samples", std::move(samples)}};
}

void from_json(const Json& j, StorageStatisticsReport& r)
{
    const Json& samples = coding::require(j, "samples");
    if (!samples.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a dictionary for key \"samples\"");
    StorageStatisticsReport out;
    for (auto it = samples.begin(); it != samples.end(); ++it) {
        const Json& flat = it.value();
        // An even length keeps flat[i + 1] in range in the loop below. An empty list passes, and
        // its drive still gets an entry, with no rates.
        if (!flat.is_array() || flat.size() % 2 != 0)
            throw CodingError(CodingError::Kind::dataCorrupted, "Expected a list of statistic and rate pairs");
        auto& stats = out.samples[QString::fromStdString(it.key())];
        for (size_t i = 0; i < flat.size(); i += 2) {
            DiskStatisticsType type;
            from_json(flat[i], type);
            if (!flat[i + 1].is_number())
                throw CodingError(CodingError::Kind::typeMismatch, "Expected a number for a statistic rate");
            // A statistic named twice in the list keeps the later rate.
            stats[type] = flat[i + 1].get<double>();
        }
    }
    r = std::move(out);
}

void to_json(Json& j, const StorageSmartReport& r)
{
    Json reports = Json::object();
    for (const auto& [id, report] : r.reports)
        reports[id.toStdString()] = report;
    j = Json{{"reports", std::move(reports)}};
}

void from_json(const Json& j, StorageSmartReport& r)
{
    const Json& reports = coding::require(j, "reports");
    if (!reports.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a dictionary for key \"reports\"");
    StorageSmartReport out;
    for (auto it = reports.begin(); it != reports.end(); ++it) {
        if (!it.value().is_object())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected a keyed record for a S.M.A.R.T. report");
        // Only the outer shape is checked; the record itself is kept as raw JSON, whatever keys it
        // holds.
        out.reports[QString::fromStdString(it.key())] = it.value();
    }
    r = std::move(out);
}

void to_json(Json& j, const StorageUsageReport& r)
{
    Json health = Json::object();
    for (const auto& [id, v] : r.driveHealthReadings)
        health[id.toStdString()] = v;
    Json space = Json::object();
    for (const auto& [id, s] : r.diskSpaceReadings)
        space[id.toStdString()] = s;
    j = Json{{"driveHealthReadings", std::move(health)}, {"diskSpaceReadings", std::move(space)}, {"timestamp", r.timestamp}};
}

void from_json(const Json& j, StorageUsageReport& r)
{
    StorageUsageReport out;
    const Json& health = coding::require(j, "driveHealthReadings");
    const Json& space = coding::require(j, "diskSpaceReadings");
    if (!health.is_object() || !space.is_object())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected dictionaries of readings");
    for (auto it = health.begin(); it != health.end(); ++it) {
        // A reading written as 97.0 is a floating-point number in JSON terms and is refused here,
        // while 97 passes.
        if (!it.value().is_number_integer())
            throw CodingError(CodingError::Kind::typeMismatch, "Expected an integer health reading");
        out.driveHealthReadings[QString::fromStdString(it.key())] = it.value().get<int64_t>();
    }
    for (auto it = space.begin(); it != space.end(); ++it)
        out.diskSpaceReadings[QString::fromStdString(it.key())] = it.value().get<DiskSpace>();
    const Json& ts = coding::require(j, "timestamp");
    // Unlike the health readings, the time may be whole or fractional; both end up as a double.
    if (!ts.is_number())
        throw CodingError(CodingError::Kind::typeMismatch, "Expected a number for key \"timestamp\"");
    out.timestamp = ts.get<double>();
    r = std::move(out);
}

void StorageReportCollector::append(const StorageStatisticsReport& report)
{
    // A drive whose rate list is empty gets no history entry, because the entry is made only once
    // a rate is at hand.
    for (const auto& [id, stats] : report.samples)
        for (const auto& [type, rate] : stats) {
            auto& collection = reports[id];
            auto it = collection.statistics.find(type);
            // The collection is built with its capacity on the first rate of a statistic; later
            // rates go into that same collection.
            if (it == collection.statistics.end())
                it = collection.statistics.emplace(type, CappedCollection<double>(historyLength)).first;
            it->second.append(rate);
        }
}

void StorageReportCollector::append(const StorageSmartReport& report)
{
    for (const auto& [id, r] : report.reports)
        reports[id].smartReports.append(r);
}

// Only the disk space goes into the history; the health readings and the report's timestamp are
// not carried over.
void StorageReportCollector::append(const StorageUsageReport& report)
{
    for (const auto& [id, space] : report.diskSpaceReadings)
        reports[id].usageReports.append(space);
}

} // namespace mavrel
