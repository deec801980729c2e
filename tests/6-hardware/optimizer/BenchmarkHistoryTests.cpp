/*
 * Exercises the benchmark history against an in-memory settings store: results are recorded under
 * a key made from the drive, written out as one JSON document and read back by a second history
 * object. The tests share no state, as each builds its own storage and drives. Storage is declared
 * before the history that refers to it, and reports come from the store only when load is called.
 * Damaged documents are planted directly in the store to see what survives.
 */
#include "mavrel/optimizer/BenchmarkHistory.h"
#include "mavrel/storage/DiskClasses.h"
#include "tolvane/Json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// The map is public so that a test can plant a stored value or inspect the result without going
// through the history. An unknown key yields an invalid QVariant, just like a setting that was
// never written.
class MapHistoryStorage : public BenchmarkHistoryStorage {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& v) override { values.insert(key, v); }
    QVariantMap values;
};

// Name, internal flag and serial are the three parts of the history key; the device name is disk0
// for every drive, so it cannot be what tells two drives apart.
std::shared_ptr<Drive> historyDrive(std::optional<QString> name, bool internal, std::optional<QString> serial)
{
    auto d = std::make_shared<Drive>(nullptr, "disk0");
    d->name = std::move(name);
    d->isInternal = internal;
    d->serial = std::move(serial);
    return d;
}

tolvane::Json storedJson(const MapHistoryStorage& s)
{
    const QByteArray b = s.values.value(BenchmarkHistory::settingsKey).toByteArray();
    return tolvane::Json::parse(b.toStdString());
}

// One minute and forty seconds after the start of 2001 in UTC. Dates are stored as seconds from
// that midnight, so this one must appear as exactly 100.
const QDateTime kHistoryAt100 = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC);

} // namespace

TEST(BenchmarkHistoryKey, Forms)
{
    // The key is name, internal flag and serial separated by blanks. Missing parts get fixed
    // placeholders, so the key always has a value in each position.
    EXPECT_EQ(BenchmarkHistory::driveKey(QString("Disk A"), true, QString("S1")), "Disk A true S1");
    EXPECT_EQ(BenchmarkHistory::driveKey(std::nullopt, false, std::nullopt), "unknown_disk false unknown_serial");
    EXPECT_EQ(BenchmarkHistory::driveKey(QString("X"), false, std::nullopt), "X false unknown_serial");
}

TEST(BenchmarkHistory, RecordsAppendPerDriveAndStoreTheWholeDocument)
{
    MapHistoryStorage storage;
    // The clock is passed in so that the stored date can be compared exactly; histories built
    // without it below do not check dates.
    BenchmarkHistory history(storage, [] { return kHistoryAt100; });
    auto drive = historyDrive(QString("Disk A"), true, QString("S1"));
    history.record(drive.get(), {10, 20});
    // The largest 64-bit value shows that speeds stay unsigned and exact in JSON. Through a double
    // or a signed integer it would come back changed.
    history.record(drive.get(), {30, UINT64_MAX});
    const tolvane::Json doc = storedJson(storage);
    ASSERT_EQ(doc.size(), 1u);
    const auto& report = doc.at("Disk A true S1");
    EXPECT_EQ(report.at("diskModel"), "Disk A");
    EXPECT_EQ(report.at("isInternal"), true);
    ASSERT_EQ(report.at("results").size(), 2u);
    EXPECT_EQ(report.at("results")[0].at("read").get<uint64_t>(), 10u);
    EXPECT_EQ(report.at("results")[1].at("write").get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(report.at("results")[0].at("date").get<double>(), 100.0);

    // A second history on the same storage knows nothing but the stored document, so equal reports
    // prove that everything was written and can be read.
    BenchmarkHistory reloaded(storage);
    reloaded.load();
    EXPECT_EQ(reloaded.reports(), history.reports());
    EXPECT_EQ(reloaded.reports().at("Disk A true S1").results[0].dateTime(), kHistoryAt100);
}

TEST(BenchmarkHistory, UnnamedDrivesAndAbsentDrives)
{
    MapHistoryStorage storage;
    BenchmarkHistory history(storage);
    // Without a drive there is no key to file the result under: nothing is returned and the store
    // is not touched.
    EXPECT_FALSE(history.record(nullptr, {1, 2}).has_value());
    EXPECT_TRUE(storage.values.isEmpty());
    // Two different drives without name and serial get the same key, so their results pile up in
    // one report. The report's model is Unknown, while the key uses unknown_disk.
    auto a = historyDrive(std::nullopt, false, std::nullopt);
    auto b = historyDrive(std::nullopt, false, std::nullopt);
    history.record(a.get(), {1, 2});
    history.record(b.get(), {3, 4});
    ASSERT_EQ(history.reports().size(), 1u);
    const auto& report = history.reports().at("unknown_disk false unknown_serial");
    EXPECT_EQ(report.diskModel, "Unknown");
    EXPECT_EQ(report.results.size(), 2u);
}

TEST(BenchmarkHistory, DecodingIsStrictPerDriveAndIgnoresExtras)
{
    // A drive is taken whole or not at all: one bad speed drops its entire report, while other
    // drives in the document are kept. The complete flag says whether anything was dropped, and
    // unknown members do not count as damage.
    struct Case {
        const char* name;
        const char* json;
        size_t drives;
        bool complete;
    } cases[] = {
        {"extra members", R"({"k":{"diskModel":"M","isInternal":false,"extra":1,"results":[{"read":1,"write":2,"date":3.5,"x":0}]}})", 1, true},
        {"one report without isInternal", R"({"a":{"diskModel":"M","results":[]},"b":{"diskModel":"N","isInternal":true,"results":[]}})", 1, false},
        {"negative speed", R"({"a":{"diskModel":"M","isInternal":true,"results":[{"read":-1,"write":2,"date":0}]}})", 0, false},
        {"fractional speed", R"({"a":{"diskModel":"M","isInternal":true,"results":[{"read":1.5,"write":2,"date":0}]}})", 0, false},
        {"malformed", R"({"a":)", 0, false},
        {"not an object", R"([1,2])", 0, false},
        {"above 2^63", R"({"a":{"diskModel":"M","isInternal":true,"results":[{"read":18446744073709551615,"write":0,"date":0}]}})", 1, true},
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected answer, so the check fails if decode does not
        // write the flag.
        bool complete = !c.complete;
        const auto map = BenchmarkHistory::decode(QByteArray(c.json), &complete);
        EXPECT_EQ(map.size(), c.drives) << c.name;
        EXPECT_EQ(complete, c.complete) << c.name;
    }
}

TEST(BenchmarkHistory, AnUndecodableDocumentIsKeptBeforeItIsReplaced)
{
    MapHistoryStorage storage;
    // Report a lacks isInternal and cannot be decoded; report b is valid. Loading therefore keeps
    // one drive of two.
    const QByteArray broken = R"({"a":{"diskModel":"M","results":[]},"b":{"diskModel":"N","isInternal":true,"results":[]}})";
    storage.values.insert(BenchmarkHistory::settingsKey, broken);
    BenchmarkHistory history(storage);
    history.load();
    EXPECT_EQ(history.reports().size(), 1u); // the good drive survives
    auto drive = historyDrive(QString("C"), false, QString("9"));
    history.record(drive.get(), {5, 6});
    // The backup must hold the old bytes unchanged, since the new document no longer contains
    // report a. The document then has two drives: b, which was loaded, and the new C.
    EXPECT_EQ(storage.values.value(BenchmarkHistory::backupKey).toByteArray(), broken);
    EXPECT_EQ(storedJson(storage).size(), 2u);
}

TEST(BenchmarkHistory, AValueOfAnotherTypeLeavesTheMapUnchanged)
{
    MapHistoryStorage storage;
    BenchmarkHistory history(storage);
    auto drive = historyDrive(QString("D"), true, QString("1"));
    history.record(drive.get(), {1, 1});
    // The history stores bytes, so a text under its key is not a document. Loading ignores it and
    // keeps the report already in memory instead of emptying the map.
    storage.values.insert(BenchmarkHistory::settingsKey, QString("text"));
    history.load();
    EXPECT_EQ(history.reports().size(), 1u);
}
