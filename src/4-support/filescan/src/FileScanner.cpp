/*
 * Runs one background search of a folder at a time and reports through callbacks on the main
 * thread. start() queues a scan with a finishing step behind it, while a timer posts the matches
 * found so far. running_ keeps out a second search, and the number in search_ lets late work of an
 * ended search recognise that it is outdated.
 */
#include "mavrel/filescan/FileScanner.h"

#include <mavrel/RepeatingTimer.h>
#include <tolvane/Dispatch.h>
#include <tolvane/Log.h>

namespace mavrel::filescan {

std::shared_ptr<FileScanner> FileScanner::make(QString folder, std::vector<SearchFileCollector::Predicate> evaluators)
{
    std::shared_ptr<FileScanner> s(new FileScanner());
    s->folder_ = std::move(folder);
    s->evaluators_ = std::move(evaluators);
    s->updateTimer_ = RepeatingTimer::make(0.1);
    s->queue_ = std::make_shared<ops::ProcedureQueue>(1);
    return s;
}

FileScanner::~FileScanner()
{
    updateTimer_->setEventHandler({});
    updateTimer_->suspend();
    queue_->cancelAll();
}

void FileScanner::start()
{
    // exchange() tests and sets in one step, so of two simultaneous calls only one goes on.
    if (running_.exchange(true)) {
        tolvane::logError(QStringLiteral("File Scanner is already running"));
        return;
    }
    // Each search has its own number: the end of a stopped one, already under way, leaves a newer one alone.
    const quint64 search = ++search_;
    auto collector = std::make_shared<SearchFileCollector>(evaluators_);
    // The timer and the queue belong to the scanner, so a strong pointer in their closures would
    // keep it alive in a cycle.
    std::weak_ptr<FileScanner> weak = weak_from_this();
    updateTimer_->setEventHandler([weak, collector] {
        tolvane::mainAsync([weak, files = collector->files(), count = collector->evaluatedCount()] {
            if (auto self = weak.lock(); self && self->callbacks_.scanUpdate)
                self->callbacks_.scanUpdate(files, count);
        });
    });
    DiskScanSettings settings;
    settings.searchBundles = true;
    auto scan = std::make_shared<FileScanProcedure>(folder_, std::vector<std::shared_ptr<FileCollector>>{collector}, settings);
    auto finishing = ops::resultProcessingProcedure(scan, [weak, collector, search](const DiskScanResult& result) {
        auto self = weak.lock();
        if (!self || self->search_ != search)
            return;
        // The number is checked again on the main thread, because stop() or a new start() may come
        // between posting and running.
        tolvane::mainAsync([weak, files = collector->files(), scanned = result.totalFilesScanned, search] {
            if (auto s = weak.lock(); s && s->search_ == search && s->callbacks_.didFinishScanningFiles)
                s->callbacks_.didFinishScanningFiles(files, scanned);
        });
        self->running_ = false;
        self->updateTimer_->suspend();
    });
    updateTimer_->resume();
    queue_->add({scan, finishing});
}

void FileScanner::stop()
{
    if (!running_)
        return;
    tolvane::logInfo(QStringLiteral("Stop: Cancel all Filescanner operations"));
    // Raised before cancelling, so a finishing step already running fails its check and does not
    // touch running_.
    ++search_;
    queue_->cancelAll();
    updateTimer_->suspend();
    // The finishing step was cancelled with the search; the scanner is idle again and may start anew.
    running_ = false;
}

} // namespace mavrel::filescan
