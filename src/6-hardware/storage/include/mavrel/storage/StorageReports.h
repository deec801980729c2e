#pragma once
// The three reports of the storage measurement services and the bounded per-disk history they fill.
#include "mavrel/CappedCollection.h"
#include "mavrel/storage/DiskVocabulary.h"

#include "tolvane/Json.h"

#include <QString>

#include <map>

namespace mavrel {

struct StorageStatisticsReport {
    // Per drive, the increase per second of each counter; a drive may map to an empty map.
    std::map<QString, std::map<DiskStatisticsType, double>> samples;
    bool operator==(const StorageStatisticsReport&) const = default;
};
void to_json(tolvane::Json& j, const StorageStatisticsReport& r);
void from_json(const tolvane::Json& j, StorageStatisticsReport& r);

struct StorageSmartReport {
    // Per drive, its coded S.M.A.R.T. report, carried unchanged.
    std::map<QString, tolvane::Json> reports;
    bool operator==(const StorageSmartReport&) const = default;
};
void to_json(tolvane::Json& j, const StorageSmartReport& r);
void from_json(const tolvane::Json& j, StorageSmartReport& r);

struct StorageUsageReport {
    std::map<QString, int64_t> driveHealthReadings;
    std::map<QString, DiskSpace> diskSpaceReadings;
    double timestamp = 0; // seconds since 1970-01-01 UTC
    bool operator==(const StorageUsageReport&) const = default;
};
void to_json(tolvane::Json& j, const StorageUsageReport& r);
void from_json(const tolvane::Json& j, StorageUsageReport& r);

class StorageReportCollector {
public:
    static constexpr int64_t historyLength = 200;
    struct StorageReportCollection {
        std::map<DiskStatisticsType, CappedCollection<double>> statistics;
        CappedCollection<DiskSpace> usageReports{historyLength};
        CappedCollection<tolvane::Json> smartReports{historyLength};
    };

    std::map<QString, StorageReportCollection> reports;

    void append(const StorageStatisticsReport& report);
    void append(const StorageSmartReport& report);
    void append(const StorageUsageReport& report);
};

} // namespace mavrel
