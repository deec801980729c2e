/*
 * Runs a drive test on a background thread and reports it through signals on the object's own
 * thread. run() hands a copy of the runner to the one-worker pool, the worker posts its events
 * back as queued calls, and finishRun() turns the outcome into the closing signals. Each run has
 * its own abort flag and generation number, so abort() can free the object for a new run while the
 * stopped worker is still cleaning up.
 */
#include "mavrel/optimizer/DiskBenchmark.h"

#include "mavrel/storage/DiskClasses.h"
#include "tolvane/Log.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace mavrel {

DiskBenchmark::DiskBenchmark(DiskBenchmarkConfig config, QObject* parent)
    : QObject(parent), runner_(std::move(config)), pool_(std::make_unique<QThreadPool>())
{
    qRegisterMetaType<mavrel::BenchResult>();
    qRegisterMetaType<std::shared_ptr<const mavrel::Drive>>();
    // One worker: runs never overlap, and a new run waits behind the clean-up of the last.
    pool_->setMaxThreadCount(1);
    pool_->setObjectName(QStringLiteral("DiskBenchmark"));
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (!running_.load())
            return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startDate_).count();
        // Wall time since run(), not clamped: 12 s into a 10 s test gives 1.2, because the runner
        // compares the duration only after a whole pair of passes.
        Q_EMIT benchmarkDidProgress(seconds / runner_.config().testDuration);
    });
}

DiskBenchmark::~DiskBenchmark()
{
    // Set before the wait below, which would otherwise last for the rest of the test.
    if (abortFlag_)
        abortFlag_->store(true);
    pool_->waitForDone();
}

bool DiskBenchmark::run(std::shared_ptr<const Drive> disk, const QString& targetFolder)
{
    if (running_.load())
        return false;
    disk_ = std::move(disk);
    running_.store(true);
    // A fresh flag, not a reset one: an aborted worker may still be reading its own, and clearing
    // that would set it going again.
    abortFlag_ = std::make_shared<std::atomic<bool>>(false);
    const quint64 generation = ++generation_;
    Q_EMIT benchmarkDidStart();
    startDate_ = std::chrono::steady_clock::now();
    progressTimer_->start();
    QPointer<DiskBenchmark> self(this);
    const DiskBenchmarkRunner runner = runner_;
    const std::shared_ptr<std::atomic<bool>> abort = abortFlag_;
    pool_->start([self, runner, abort, targetFolder, generation] {
        DiskBenchmarkRunner::Events events;
        events.mode = [self](bool direct) {
            QMetaObject::invokeMethod(self.data(), [self, direct] { if (self) Q_EMIT self->benchmarkDidChooseMode(direct); }, Qt::QueuedConnection);
        };
        events.didWrite = [self](uint64_t v) {
            QMetaObject::invokeMethod(self.data(), [self, v] { if (self) Q_EMIT self->benchmarkDidWrite(v); }, Qt::QueuedConnection);
        };
        events.didRead = [self](uint64_t v) {
            QMetaObject::invokeMethod(self.data(), [self, v] { if (self) Q_EMIT self->benchmarkDidRead(v); }, Qt::QueuedConnection);
        };
        const DiskBenchmarkOutcome outcome = runner.run(targetFolder, events, *abort);
        QMetaObject::invokeMethod(self.data(), [self, outcome, generation] {
            if (self)
                self->finishRun(outcome, generation);
        }, Qt::QueuedConnection);
    });
    return true;
}

void DiskBenchmark::abort()
{
    if (!running_.load() || !abortFlag_)
        return;
    abortFlag_->store(true);
    // Cleared at once, without waiting for the worker, so run() is accepted right away.
    running_.store(false);
    progressTimer_->stop();
}

void DiskBenchmark::finishRun(const DiskBenchmarkOutcome& outcome, quint64 generation)
{
    if (generation != generation_ && outcome.error == DiskBenchmarkError::aborted)
        return; // an aborted run whose successor is already running
    // A late outcome of an older run must not stop the timer or clear running_ for the newer one.
    if (generation == generation_) {
        running_.store(false);
        progressTimer_->stop();
    }
    if (!outcome.cleanUpError.isEmpty()) {
        logError(QStringLiteral("stop(): ") + outcome.cleanUpError);
        Q_EMIT benchmarkError(outcome.cleanUpError);
    }
    if (outcome.ok()) {
        Q_EMIT benchmarkDidFinish(disk_, outcome.result);
        return;
    }
    if (outcome.error == DiskBenchmarkError::aborted)
        return;
    logError(QStringLiteral("run(disk:targetDir:): ") + outcome.message);
    Q_EMIT benchmarkAborted(outcome.message);
}

} // namespace mavrel
