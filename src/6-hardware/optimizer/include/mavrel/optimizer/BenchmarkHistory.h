#pragma once
// Every finished disk benchmark, per drive, across launches: one JSON document (bytes) under the settings key
// "benchmarkResults-v2". A drive entry that does not decode is skipped, not the whole history; the bytes of a
// document that did not decode completely are kept under a backup key before a new result replaces them.
#include "mavrel/optimizer/DiskBenchmark.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>


#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mavrel {

// Where the history document lives (the application's preferences, a map in tests).
class BenchmarkHistoryStorage {
public:
    virtual ~BenchmarkHistoryStorage() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

struct DiskBenchmarkResult {
    uint64_t read = 0;
    uint64_t write = 0;
    double date = 0; // seconds since 2001-01-01 00:00:00 UTC
    bool operator==(const DiskBenchmarkResult&) const = default;
    QDateTime dateTime() const;
    static double referenceSeconds(const QDateTime& t);
};

struct DiskBenchmarkReport {
    QString diskModel;
    bool isInternal = false;
    std::vector<DiskBenchmarkResult> results; // oldest first
    bool operator==(const DiskBenchmarkReport&) const = default;
};

using BenchmarkHistoryMap = std::map<QString, DiskBenchmarkReport>;

class BenchmarkHistory {
public:
    static inline const QString settingsKey = QStringLiteral("benchmarkResults-v2");
    static inline const QString backupKey = QStringLiteral("benchmarkResults-v2-undecodable");

    explicit BenchmarkHistory(BenchmarkHistoryStorage& storage, std::function<QDateTime()> clock = {});

    // "<name|unknown_disk> <true|false> <serial|unknown_serial>"
    static QString driveKey(const std::optional<QString>& name, bool isInternal, const std::optional<QString>& serial);
    static QString driveKey(const Drive& drive);

    // Decodes the stored document; a document of another type leaves the map unchanged.
    void load();
    // Adds a finished run of `drive` (nothing without a drive) and stores the whole map; returns the key used.
    std::optional<QString> record(const Drive* drive, const BenchResult& result);

    const BenchmarkHistoryMap& reports() const { return reports_; }

    // The document coding, exposed for tests and tools. decode() skips entries that do not decode and says so.
    static QByteArray encode(const BenchmarkHistoryMap& map);
    static BenchmarkHistoryMap decode(const QByteArray& bytes, bool* complete = nullptr);

private:
    BenchmarkHistoryStorage& storage_;
    std::function<QDateTime()> clock_;
    BenchmarkHistoryMap reports_;
    bool storedIncomplete_ = false;
};

} // namespace mavrel
