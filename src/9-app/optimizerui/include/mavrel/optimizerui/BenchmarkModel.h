#pragma once
// The disk benchmark page's model: where a run writes its scratch folder, the history as rows, and the session
// that owns the engine for the whole application and records every finished run, whether a page shows or not.
#include "mavrel/optimizer/BenchmarkHistory.h"
#include "mavrel/optimizer/DiskBenchmark.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel {
class Drive;
}

namespace mavrel::optimizerui {

// ----- Where a run writes -----

inline constexpr uint64_t benchmarkMinimumFreeSpace = 5'000'000'000; // strictly more is needed

struct BenchmarkVolume {
    QString mountPoint;                // empty when not mounted
    std::optional<uint64_t> freeSpace; // none counts as 0
    bool writable = false;
    bool visible = false;
    bool operator==(const BenchmarkVolume&) const = default;
};

// The drive's volumes, in the drive's order; the drive itself first when it is mounted whole.
std::vector<BenchmarkVolume> benchmarkVolumes(const Drive& drive);
// The folder a run uses on a volume: the shared temporary folder on the root volume, the mount point elsewhere.
QString benchmarkFolderOn(const QString& mountPoint);
// Whether a run may use `folder` on the volume mounted at `mountPoint`: writable by this user, and on that volume
// (not on another file system mounted over part of it).
bool isUsableBenchmarkFolder(const QString& folder, const QString& mountPoint);

using BenchmarkFolderTest = std::function<bool(const QString& folder, const QString& mountPoint)>;
// The first visible, writable volume with more than 5 GB free whose folder passes `usable`.
std::optional<QString> automaticBenchmarkFolder(const std::vector<BenchmarkVolume>& volumes, const BenchmarkFolderTest& usable);

// The dialogs of the manual choice (message boxes and a folder chooser in the application, scripts in tests).
struct BenchmarkFolderPrompts {
    std::function<bool()> askToBrowse;                                         // false: cancelled
    std::function<std::optional<QString>(const QString& title)> chooseFolder;  // none: cancelled
    std::function<bool(const QString&)> isWritable;
};
// The automatic folder, else the alert and chooser loop until a writable folder is chosen or the user cancels.
std::optional<QString> resolveBenchmarkFolder(const std::optional<QString>& automatic, const std::optional<QString>& driveName,
                                              const BenchmarkFolderPrompts& prompts);

// ----- History rows -----

struct BenchmarkHistoryRow {
    QString identifier; // drive key and date: unique across drives
    QString title;
    QString subtitle;   // "yyyy-MM-dd HH:mm" in the given zone
    uint64_t read = 0;
    uint64_t write = 0;
    bool operator==(const BenchmarkHistoryRow&) const = default;
};

struct BenchmarkHistorySection {
    QString identifier; // the drive key
    QString title;      // the drive's model
    bool isInternal = false;
    std::vector<BenchmarkHistoryRow> rows; // newest first
    bool operator==(const BenchmarkHistorySection&) const = default;
};

// One section per drive with results, in key order.
std::vector<BenchmarkHistorySection> benchmarkHistorySections(const BenchmarkHistoryMap& reports, const QTimeZone& zone = QTimeZone::systemTimeZone());

// A gauge's value: whole megabytes a second (1,000,000 bytes; the remainder dropped).
double benchmarkMegabytesPerSecond(uint64_t bytesPerSecond);

// ----- Session -----

class BenchmarkSession : public QObject {
    Q_OBJECT
public:
    struct Live {
        bool running = false;
        double progress = 0;               // 0 to 1
        std::optional<uint64_t> lastWrite; // the latest pass of the current or last run
        std::optional<uint64_t> lastRead;
        std::optional<BenchResult> result; // the last finished run
        std::optional<bool> directIO;      // of the current or last run, once its passes began
        QString driveId;                   // of the current or last run
    };

    BenchmarkSession(std::unique_ptr<BenchmarkHistoryStorage> storage, std::unique_ptr<DiskBenchmark> engine, QObject* parent = nullptr);

    // Starts a run on `drive` in `folder`; false when one is running.
    bool start(std::shared_ptr<const Drive> drive, const QString& folder);
    // Stops the run; nothing is recorded for it.
    void cancel();

    const Live& live() const { return live_; }
    // The history as stored now (read again on each call).
    const BenchmarkHistoryMap& reports();
    DiskBenchmark& engine() { return *engine_; }

Q_SIGNALS:
    void liveChanged();
    void didWrite(quint64 bytesPerSecond);
    void didRead(quint64 bytesPerSecond);
    void finished(mavrel::BenchResult result);
    // A run failed, or its scratch folder stayed behind: the system's message.
    void failed(const QString& title, const QString& message);
    void historyChanged();

private:
    std::unique_ptr<BenchmarkHistoryStorage> storage_;
    BenchmarkHistory history_;
    std::unique_ptr<DiskBenchmark> engine_;
    Live live_;
};

} // namespace mavrel::optimizerui
