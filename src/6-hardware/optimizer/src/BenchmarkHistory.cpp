/*
 * Keeps finished benchmark results per drive in memory and stores them as one JSON document.
 * load() replaces the map with what it can decode and remembers whether anything was dropped;
 * record() appends a result and writes the whole map back. If something was dropped, the next
 * record() first copies the stored value to the backup key. load() therefore has to run before the
 * first record(), which otherwise replaces the stored history with the new result alone.
 */
#include "mavrel/optimizer/BenchmarkHistory.h"

#include "mavrel/storage/DiskClasses.h"
#include "mavrel/strings/Localized.h"
#include "tolvane/Json.h"
#include "tolvane/Log.h"

#include <QTimeZone>

#include <cmath>

namespace mavrel {

namespace {

// Seconds from 1970-01-01 to 2001-01-01 UTC: 31 years with 8 leap days are 11323 days of 86400
// seconds.
constexpr qint64 kUnixToReferenceSeconds = 978307200;

// On false, `out` may be partly filled and must be discarded, as the caller does.
bool historyDecodeResult(const tolvane::Json& j, DiskBenchmarkResult& out)
{
    if (!j.is_object())
        return false;
    const auto read = j.find("read");
    const auto write = j.find("write");
    const auto date = j.find("date");
    if (read == j.end() || write == j.end() || date == j.end())
        return false;
    // Integers from 0 to 2^64-1 only: negative or fractional speeds are not results.
    auto unsignedValue = [](const tolvane::Json& v, uint64_t& to) {
        if (v.is_number_unsigned()) {
            to = v.get<uint64_t>();
            return true;
        }
        if (v.is_number_integer() && v.get<int64_t>() >= 0) {
            to = static_cast<uint64_t>(v.get<int64_t>());
            return true;
        }
        return false;
    };
    if (!unsignedValue(*read, out.read) || !unsignedValue(*write, out.write) || !date->is_number())
        return false;
    out.date = date->get<double>();
    return std::isfinite(out.date);
}

bool historyDecodeReport(const tolvane::Json& j, DiskBenchmarkReport& out)
{
    if (!j.is_object())
        return false;
    const auto model = j.find("diskModel");
    const auto internal = j.find("isInternal");
    const auto results = j.find("results");
    if (model == j.end() || !model->is_string() || internal == j.end() || !internal->is_boolean() || results == j.end()
        || !results->is_array())
        return false;
    out.diskModel = QString::fromStdString(model->get<std::string>());
    out.isInternal = internal->get<bool>();
    // One bad result rejects the whole drive entry, so a shortened list never passes for a
    // complete one.
    for (const auto& r : *results) {
        DiskBenchmarkResult result;
        if (!historyDecodeResult(r, result))
            return false;
        out.results.push_back(result);
    }
    return true;
}

} // namespace

QDateTime DiskBenchmarkResult::dateTime() const
{
    // Rounding to the nearest millisecond keeps floating-point error from losing one: date 1.5
    // gives 978307201500 ms.
    return QDateTime::fromMSecsSinceEpoch(std::llround((date + kUnixToReferenceSeconds) * 1000.0), Qt::UTC);
}

double DiskBenchmarkResult::referenceSeconds(const QDateTime& t)
{
    return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0 - kUnixToReferenceSeconds;
}

// Only a reference to the storage is kept, so it must outlive this object. An empty clock means
// the current UTC time.
BenchmarkHistory::BenchmarkHistory(BenchmarkHistoryStorage& storage, std::function<QDateTime()> clock)
    : storage_(storage), clock_(clock ? std::move(clock) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

// These keys are stored, so a changed format would no longer find existing entries. Drives without
// name and serial share one entry per isInternal value, such as "unknown_disk true
// unknown_serial".
QString BenchmarkHistory::driveKey(const std::optional<QString>& name, bool isInternal, const std::optional<QString>& serial)
{
    return name.value_or(QStringLiteral("unknown_disk")) + QLatin1Char(' ')
        + (isInternal ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(' ')
        + serial.value_or(QStringLiteral("unknown_serial"));
}

QString BenchmarkHistory::driveKey(const Drive& drive)
{
    return driveKey(drive.name, drive.isInternal, drive.serial);
}

QByteArray BenchmarkHistory::encode(const BenchmarkHistoryMap& map)
{
    tolvane::Json doc = tolvane::Json::object();
    for (const auto& [key, report] : map) {
        tolvane::Json results = tolvane::Json::array();
        for (const auto& r : report.results)
            results.push_back({{"read", r.read}, {"write", r.write}, {"date", r.date}});
        doc[key.toStdString()] = {{"diskModel", report.diskModel.toStdString()}, {"isInternal", report.isInternal},
                                  {"results", std::move(results)}};
    }
    return QByteArray::fromStdString(doc.dump());
}

BenchmarkHistoryMap BenchmarkHistory::decode(const QByteArray& bytes, bool* complete)
{
    BenchmarkHistoryMap map;
    bool all = true;
    // With exceptions off, malformed bytes give a discarded value, which is not an object and so
    // ends as an empty, incomplete map.
    const tolvane::Json doc = tolvane::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object()) {
        all = false;
    } else {
        for (const auto& [key, value] : doc.items()) {
            DiskBenchmarkReport report;
            if (historyDecodeReport(value, report))
                map.emplace(QString::fromStdString(key), std::move(report));
            else
                all = false;
        }
    }
    if (complete)
        *complete = all;
    return map;
}

void BenchmarkHistory::load()
{
    const QVariant stored = storage_.value(settingsKey);
    // This return also leaves storedIncomplete_ as it was.
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray)
        return;
    bool complete = true;
    reports_ = decode(stored.toByteArray(), &complete);
    storedIncomplete_ = !complete;
}

std::optional<QString> BenchmarkHistory::record(const Drive* drive, const BenchResult& result)
{
    if (!drive)
        return std::nullopt;
    const DiskBenchmarkResult entry{result.readBytesPerSecond, result.writeBytesPerSecond,
                                    DiskBenchmarkResult::referenceSeconds(clock_())};
    const QString key = driveKey(*drive);
    auto it = reports_.find(key);
    // A known drive keeps its stored model name and only gains a result; appending keeps the list
    // in recording order.
    if (it == reports_.end())
        reports_.emplace(key, DiskBenchmarkReport{drive->name.value_or(Localized::generalUnknown()), drive->isInternal, {entry}});
    else
        it->second.results.push_back(entry);
    // Must happen before the new document is stored. If one of three entries failed to decode, the
    // map holds two, and storing it would lose the third. Clearing the flag keeps later calls from
    // replacing the backup with the newer document.
    if (storedIncomplete_) {
        // What could not be read is kept, not overwritten.
        const QVariant old = storage_.value(settingsKey);
        if (old.isValid())
            storage_.setValue(backupKey, old);
        logWarn(QStringLiteral("Benchmark history: an undecodable document was kept under ") + backupKey);
        storedIncomplete_ = false;
    }
    storage_.setValue(settingsKey, encode(reports_));
    return key;
}

} // namespace mavrel
