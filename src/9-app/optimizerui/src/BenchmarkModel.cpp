/*
 * Finds a folder to benchmark, runs the engine and turns stored reports into history rows. The
 * page lists a drive's volumes, takes the first usable folder or asks the user for one, and hands
 * it to the session. The session listens to the engine's signals, keeps the latest state in live_
 * and passes the news on with its own signals, so a page opened later can catch up. A finished run
 * is put in the history before the session tells its listeners, which then read the reports again.
 */
#include "mavrel/optimizerui/BenchmarkModel.h"

#include <mavrel/storage/DiskClasses.h>
#include <mavrel/strings/Localized.h>
#include <tolvane/Log.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::optimizerui {

// Volumes that are not mounted are listed too, with an empty mount point;
// automaticBenchmarkFolder() skips them later.
std::vector<BenchmarkVolume> benchmarkVolumes(const Drive& drive)
{
    std::vector<BenchmarkVolume> out;
    auto add = [&out](const Disk& v) { out.push_back({v.mountPoint.value_or(QString()), v.freeSpace, v.isWritable, diskRole::isVisible(v.role)}); };
    // A drive formatted whole (no partition table) is its own volume.
    if (drive.mountPoint)
        add(drive);
    for (const auto& v : drive.volumes())
        add(*v);
    return out;
}

// The root maps to /var/tmp, while other mount points are only tidied: "/media/x/" gives
// "/media/x".
QString benchmarkFolderOn(const QString& mountPoint)
{
    return mountPoint == QLatin1String("/") ? QStringLiteral("/var/tmp") : QDir::cleanPath(mountPoint);
}

bool isUsableBenchmarkFolder(const QString& folder, const QString& mountPoint)
{
    // W_OK and X_OK are both needed to create a file inside a directory.
    const QByteArray f = QFile::encodeName(folder);
    const QByteArray m = QFile::encodeName(mountPoint);
    struct stat fs {}, ms {};
    if (::access(f.constData(), W_OK | X_OK) != 0 || ::stat(f.constData(), &fs) != 0 || ::stat(m.constData(), &ms) != 0)
        return false;
    // Equal device numbers prove that the folder lies on the volume itself. If /var/tmp is a mount
    // of its own, a run there would measure that file system and not the root, so it is refused.
    return S_ISDIR(fs.st_mode) && fs.st_dev == ms.st_dev;
}

std::optional<QString> automaticBenchmarkFolder(const std::vector<BenchmarkVolume>& volumes, const BenchmarkFolderTest& usable)
{
    // The first volume that passes wins, in the order benchmarkVolumes() gave. Unknown free space
    // counts as 0, and a volume with exactly the minimum is skipped as well.
    for (const auto& v : volumes) {
        if (!v.writable || !v.visible || v.freeSpace.value_or(0) <= benchmarkMinimumFreeSpace || v.mountPoint.isEmpty())
            continue;
        const QString folder = benchmarkFolderOn(v.mountPoint);
        if (usable(folder, v.mountPoint))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> resolveBenchmarkFolder(const std::optional<QString>& automatic, const std::optional<QString>& driveName,
                                              const BenchmarkFolderPrompts& prompts)
{
    if (automatic)
        return automatic;
    const QString title = Localized::storageBenchmarkChooseDirectoryOn(driveName.value_or(Localized::generalUnknown()));
    // Asks again until a folder works. Declining to browse or closing the folder dialog ends the
    // loop with nullopt.
    for (;;) {
        if (!prompts.askToBrowse())
            return std::nullopt;
        const auto chosen = prompts.chooseFolder(title);
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        if (prompts.isWritable(*chosen))
            return QDir::cleanPath(*chosen);
        // The root itself is not writable; its shared temporary folder is.
        const QString shared = benchmarkFolderOn(*chosen);
        // For "/" the shared folder is "/var/tmp", which differs from the choice and gets its own
        // test. For "/media/x" both paths are equal, so a second test would tell nothing new and
        // the user is asked again.
        if (shared != QDir::cleanPath(*chosen) && prompts.isWritable(shared))
            return shared;
    }
}

std::vector<BenchmarkHistorySection> benchmarkHistorySections(const BenchmarkHistoryMap& reports, const QTimeZone& zone)
{
    std::vector<BenchmarkHistorySection> out;
    for (const auto& [key, report] : reports) {
        if (report.results.empty())
            continue;
        BenchmarkHistorySection s{key, report.diskModel, report.isInternal, {}};
        std::vector<DiskBenchmarkResult> results = report.results;
        // Newest first; runs with equal dates keep their stored order.
        std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
        for (const auto& r : results) {
            const QDateTime t = r.dateTime();
            // The identifier uses the time before the zone conversion, so it does not depend on
            // the zone shown. Its milliseconds keep apart two runs whose subtitles name the same
            // minute.
            s.rows.push_back({key + QLatin1Char('|') + t.toString(Qt::ISODateWithMs), report.diskModel,
                              t.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm")), r.read, r.write});
        }
        out.push_back(std::move(s));
    }
    return out;
}

// The division is done on integers, so the fraction is dropped: 1,999,999 bytes per second gives
// 1.0 and 999,999 gives 0.
double benchmarkMegabytesPerSecond(uint64_t bytesPerSecond) { return static_cast<double>(bytesPerSecond / 1'000'000); }

// ----- Session -----

BenchmarkSession::BenchmarkSession(std::unique_ptr<BenchmarkHistoryStorage> storage, std::unique_ptr<DiskBenchmark> engine, QObject* parent)
    : QObject(parent), storage_(std::move(storage)), history_(*storage_), engine_(std::move(engine))
{
    DiskBenchmark* e = engine_.get();
    connect(e, &DiskBenchmark::benchmarkDidStart, this, [this] {
        live_.running = true;
        live_.progress = 0;
        live_.lastRead.reset();
        live_.lastWrite.reset();
        // Unset means that the mode is not known yet, which differs from false, the buffered mode.
        live_.directIO.reset();
        Q_EMIT liveChanged();
    });
    connect(e, &DiskBenchmark::benchmarkDidChooseMode, this, [this](bool direct) {
        live_.directIO = direct;
        Q_EMIT liveChanged();
    });
    connect(e, &DiskBenchmark::benchmarkDidProgress, this, [this](double p) {
        live_.progress = std::clamp(p, 0.0, 1.0);
        Q_EMIT liveChanged();
    });
    connect(e, &DiskBenchmark::benchmarkDidWrite, this, [this](quint64 v) {
        live_.lastWrite = v;
        Q_EMIT didWrite(v);
    });
    connect(e, &DiskBenchmark::benchmarkDidRead, this, [this](quint64 v) {
        live_.lastRead = v;
        Q_EMIT didRead(v);
    });
    connect(e, &DiskBenchmark::benchmarkAborted, this, [this](const QString& message) {
        live_.running = false;
        Q_EMIT liveChanged();
        // An abort without a message ends quietly; one with a message is reported as a failure.
        if (!message.isEmpty())
            Q_EMIT failed(Localized::generalErrorOccurred(), message);
    });
    connect(e, &DiskBenchmark::benchmarkError, this, [this](const QString& message) {
        // An error need not end the run, so the engine is asked whether it still goes on.
        live_.running = engine_->isRunning();
        Q_EMIT liveChanged();
        Q_EMIT failed(Localized::generalErrorOccurred(), message);
    });
    connect(e, &DiskBenchmark::benchmarkDidFinish, this, [this](std::shared_ptr<const Drive> drive, BenchResult result) {
        live_.running = false;
        live_.progress = 1;
        live_.result = result;
        if (drive)
            live_.driveId = drive->id();
        // Recorded here, where the engine always reports, so a run that ends while no page shows is kept.
        history_.load();
        // Must come before historyChanged, whose listeners read the reports again and would miss
        // this run.
        history_.record(drive.get(), result);
        Q_EMIT liveChanged();
        Q_EMIT finished(result);
        Q_EMIT historyChanged();
    });
}

bool BenchmarkSession::start(std::shared_ptr<const Drive> drive, const QString& folder)
{
    if (engine_->isRunning() || !drive)
        return false;
    // Set before run(), so that a signal sent from inside it already finds the right drive and no
    // old result.
    live_.driveId = drive->id();
    live_.result.reset();
    return engine_->run(std::move(drive), folder);
}

void BenchmarkSession::cancel()
{
    // With no run under way nothing changes, so the progress and result of a finished run stay.
    if (!engine_->isRunning())
        return;
    engine_->abort();
    live_.running = false;
    live_.progress = 0;
    Q_EMIT liveChanged();
}

const BenchmarkHistoryMap& BenchmarkSession::reports()
{
    // Loads on each call. The reference returned points into history_, not to a copy.
    history_.load();
    return history_.reports();
}

} // namespace mavrel::optimizerui
