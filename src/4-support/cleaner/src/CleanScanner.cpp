#include "mavrel/clean/CleanScanner.h"

#include "mavrel/clean/CleanProcedures.h"

#include <mavrel/operations/AsyncProcedure.h>
#include <mavrel/paths/NameService.h>
#include <mavrel/strings/Localized.h>
#include <tolvane/Dispatch.h>
#include <tolvane/Log.h>

#include <QRandomGenerator>

namespace mavrel::clean {

using filescan::FileCollectorOption;
using filescan::FileNode;

const QStringList& ScanningStatusMessages::phrases()
{
    static const QStringList phrases{
        Localized::cleanDiggingThrough(), Localized::cleanBrowsingThrough(), Localized::cleanFlippingThrough(), Localized::cleanInspecting(),
        Localized::cleanSubdividing(),    Localized::cleanPartitioning(),    Localized::cleanAssessing(),       Localized::cleanStudying(),
        Localized::cleanExploring(),      Localized::cleanProbing(),         Localized::cleanScanning(),        Localized::cleanSkimmingThrough(),
        Localized::cleanLookingIn(),      Localized::cleanInvestigating(),   Localized::cleanTraversing(),      Localized::cleanMapping(),
        Localized::cleanCollecting()};
    return phrases;
}

QString ScanningStatusMessages::random()
{
    const auto& all = phrases();
    return all.at(QRandomGenerator::global()->bounded(static_cast<int>(all.size())));
}

QStringList dropRefusedItems(CleanGroups& groups, const CleanPaths& paths, std::shared_ptr<const WalkedFolders> walked)
{
    // The loose folders and the folders the cleaner reads from are judged once for the whole scan.
    const LooseApplicationFolders loose(paths.looseApplicationFolders(), std::move(walked));
    const SourceFolders outside(paths);
    std::function<bool(const CleanScanItem::Ptr&)> refused = [&](const CleanScanItem::Ptr& item) {
        // What the walk listed tells a file from a folder: a file not named as an application needs no look.
        if (const auto& file = item->file())
            return cleanPathRefusal(file->path(), paths, loose, file->isDirectory() ? ListedKind::folder : ListedKind::file, &outside).has_value();
        std::erase_if(item->children(), refused);
        return item->children().empty();
    };
    for (auto& [group, items] : groups)
        std::erase_if(items, refused);
    return outside.entriesLeftOut();
}

void nameFileIcons(CleanGroups& groups)
{
    std::function<void(CleanItemSet&)> name = [&](CleanItemSet& items) {
        for (auto& item : items) {
            if (item->file() && item->iconName().isEmpty())
                item->setIconName(item->file()->iconName());
            name(item->children());
        }
    };
    for (auto& [group, items] : groups)
        name(items);
}

CleanScanner::CleanScanner(CleanPaths paths, QueryFactory metadataQuery, MailAccountsSource mailAccounts)
    : paths_(std::move(paths)), metadataQuery_(std::move(metadataQuery)), mailAccounts_(std::move(mailAccounts)), queue_(ops::ProcedureQueue::serial())
{
}

CleanScanner::~CleanScanner()
{
    // The queue cancels the run and waits for the steps it started, before what they use of the scanner goes.
    queue_.reset();
}

CleanGroups CleanScanner::groups() const
{
    std::lock_guard lock(mutex_);
    return groups_;
}

filescan::ScanGaps CleanScanner::gaps() const
{
    std::lock_guard lock(mutex_);
    // A walk of the home folder covers the scans of its visible part, an index answer none of them: the larger
    // count of each cause is what the visible home left out, counted once.
    filescan::ScanGaps home = filescan::ScanGaps::widerOf(visibleHomeGaps_, homeSearchGaps_);
    return home += gaps_;
}

void CleanScanner::cleanup()
{
    std::lock_guard lock(mutex_);
    groups_.clear();
    gaps_ = visibleHomeGaps_ = homeSearchGaps_ = {};
}

std::vector<ApplicationBundle> CleanScanner::allApplications() const
{
    std::lock_guard lock(mutex_);
    return applications_;
}

void CleanScanner::addListener(CleanScannerListener* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void CleanScanner::removeListener(CleanScannerListener* listener)
{
    std::erase(listeners_, listener);
}

bool CleanScanner::isCurrent(quint64 run) const
{
    std::lock_guard lock(mutex_);
    return run == run_;
}

void CleanScanner::store(quint64 run, const std::function<void(CleanGroups&)>& change)
{
    std::lock_guard lock(mutex_);
    if (run == run_)
        change(groups_);
}

void CleanScanner::addGaps(quint64 run, const filescan::ScanGaps& more, GapPlace place)
{
    std::lock_guard lock(mutex_);
    if (run != run_)
        return;
    switch (place) {
    case GapPlace::elsewhere: gaps_ += more; break;
    case GapPlace::visibleHome: visibleHomeGaps_ += more; break;
    case GapPlace::homeSearch: homeSearchGaps_ += more; break;
    }
}

void CleanScanner::addStepGaps(quint64 run, const std::weak_ptr<const filescan::KeptScanGaps>& step, GapPlace place)
{
    if (auto s = step.lock())
        addGaps(run, s->gaps(), place);
}

// Listener calls happen on the main thread, for the current run only, to the listeners registered then.
void CleanScanner::tell(quint64 run, const std::function<void(CleanScannerListener&)>& call)
{
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    tolvane::mainAsync([weak, run, call] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run))
            return;
        const auto listeners = self->listeners_;
        for (auto* l : listeners) {
            if (std::find(self->listeners_.begin(), self->listeners_.end(), l) != self->listeners_.end())
                call(*l);
        }
    });
}

void CleanScanner::reportProgress(quint64 run, CleanScanGroup group, double fraction)
{
    const QString name = localizedName(group);
    tell(run, [fraction, name](CleanScannerListener& l) { l.progressUpdate(fraction, ScanningStatusMessages::random() + QLatin1Char(' ') + name + QStringLiteral("...")); });
}

filescan::DiskScanner::ProgressHandler CleanScanner::progressFor(quint64 run)
{
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    // The plan's scans run one after another: when a report's counts fall, a new scan began, and the last
    // counts of the one before join the totals.
    auto last = std::make_shared<std::pair<qint64, qint64>>(0, 0);
    return [weak, run, last](const filescan::ScanProgress& p) {
        auto self = weak.lock();
        if (!self)
            return;
        if (p.items < last->first || p.bytes < last->second) {
            self->doneItems_ += last->first;
            self->doneBytes_ += last->second;
        }
        *last = {p.items, p.bytes};
        filescan::ScanProgress total{self->doneItems_.load() + p.items, self->doneBytes_.load() + p.bytes, p.folder};
        self->tell(run, [total](CleanScannerListener& l) { l.scanProgress(total); });
    };
}

void CleanScanner::start()
{
    if (running_) {
        logError(QStringLiteral("Clean Scanner is already running"));
        return;
    }
    running_ = true;
    // Who holds each group is gathered beside the walk: a home made under umask 002 asks it of its first items.
    paths::systemGroups().prepare();
    quint64 run = 0;
    {
        std::lock_guard lock(mutex_);
        run = ++run_;
        gaps_ = visibleHomeGaps_ = homeSearchGaps_ = {};
        walked_.reset();
    }
    doneItems_ = 0;
    doneBytes_ = 0;
    tell(run, [](CleanScannerListener& l) { l.scanDidStart(); });
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    const QStringList folders = paths_.applicationFolders;
    // The step's cancel (a stop, or the scanner going) ends the listing at the next entry.
    auto apps = std::make_shared<ops::AsyncProcedure>(false, [weak, run, folders](ops::AsyncProcedure& step) {
        try {
            auto applications = installedApplications(folders, [&step] { return step.isCancelled(); });
            auto self = weak.lock();
            if (self && self->isCurrent(run)) {
                {
                    std::lock_guard lock(self->mutex_);
                    self->applications_ = applications;
                }
                self->enqueuePlan(run, std::move(applications));
            }
        } catch (const std::exception& e) {
            step.finish(ops::ProcedureError::failed(QString::fromUtf8(e.what())));
            return;
        }
        step.finish();
    });
    apps->name = QStringLiteral("ApplicationBundleScan");
    queue_->add(apps);
}

void CleanScanner::stop()
{
    if (!running_)
        return;
    const auto listeners = listeners_;
    running_ = false;
    {
        std::lock_guard lock(mutex_);
        ++run_;
        groups_.clear();
        gaps_ = visibleHomeGaps_ = homeSearchGaps_ = {};
    }
    queue_->cancelAll();
    for (auto* l : listeners)
        l->scanDidStop();
}

} // namespace mavrel::clean
