// The plan of one cleaner run: library folders matched to applications, Downloads and Desktop, a search of the
// home folder for installers, disk images and large files, tidying, then the sizes of the folder items.
#include "mavrel/clean/CleanPaths.h"
#include "mavrel/clean/CleanProcedures.h"
#include "mavrel/clean/CleanScanner.h"
#include "mavrel/clean/DeveloperScan.h"
#include "mavrel/clean/MailAttachments.h"
#include "mavrel/clean/MountPoints.h"

#include <mavrel/filescan/ScanProcedures.h>
#include <mavrel/strings/Localized.h>
#include <tolvane/Dispatch.h>

#include <mutex>
#include <set>

namespace mavrel::clean {

using filescan::FileCollectorOption;
using filescan::FileNode;

namespace {

// The items whose names end with the suffix (exact case), taken out of `from`.
CleanItemSet cleanTakeSuffix(CleanItemSet& from, const QString& suffix)
{
    CleanItemSet taken;
    std::erase_if(from, [&](const CleanScanItem::Ptr& i) {
        const bool hit = i->name() && i->name()->endsWith(suffix);
        if (hit)
            taken.push_back(i);
        return hit;
    });
    return taken;
}

// One search of the home folder answers the three questions: installers, disk images, large files. An AppImage is
// no installer; the ones the user keeps as applications are never offered (cleanPathRefusal).
std::vector<filescan::MetadataPredicate> homeSearchPredicates(qint64 largeBytes)
{
    return {filescan::MetadataPredicate::nameEndsWith({".pkg", ".deb", ".rpm", ".flatpak", ".flatpakref", ".snap"}),
            filescan::MetadataPredicate::nameEndsWith({".dmg", ".iso", ".img"}), filescan::MetadataPredicate::sizeAbove(largeBytes)};
}

// The home search's finds (in the order of homeSearchPredicates) merged into the groups the scans filled.
void mergeHomeSearchFinds(CleanGroups& g, const std::vector<std::vector<FileNode::Ptr>>& found)
{
    uniteItems(g[CleanScanGroup::packages], itemsFromNodes(found[0]));
    uniteItems(g[CleanScanGroup::diskImages], itemsFromNodes(found[1]));
    // An installer or disk image in Downloads is listed only in its own group.
    subtractItems(g[CleanScanGroup::downloads], g[CleanScanGroup::diskImages]);
    subtractItems(g[CleanScanGroup::downloads], g[CleanScanGroup::packages]);
    CleanItemSet large = itemsFromNodes(found[2]);
    subtractItems(large, g[CleanScanGroup::diskImages]);
    subtractItems(large, g[CleanScanGroup::packages]);
    cleanTakeSuffix(large, QStringLiteral(".app"));
    uniteItems(g[CleanScanGroup::packages], cleanTakeSuffix(large, QStringLiteral(".pkg")));
    uniteItems(g[CleanScanGroup::diskImages], cleanTakeSuffix(large, QStringLiteral(".dmg")));
    g[CleanScanGroup::largeFiles] = large;
}

// The development tools' caches; a tool's cache inside the cache folder is listed once, as the tool's.
void takeDeveloperCaches(CleanGroups& g, const CleanItemSet& items)
{
    std::erase_if(g[CleanScanGroup::userCache], [&](const CleanScanItem::Ptr& cached) {
        return cached->file() && std::any_of(items.begin(), items.end(), [&](const CleanScanItem::Ptr& d) {
                   return d->file() && d->file()->path() == cached->file()->path();
               });
    });
    g[CleanScanGroup::developer] = items;
}

// What lies in the cache folder is listed as the cache's, where that folder is the state folder or lies in it: the
// state folder's logs there are the cache folder's entries, or lie in them.
void listCacheEntriesOnce(CleanGroups& g, const CleanPaths& paths)
{
    if (paths.cache.isEmpty() || (paths.cache != paths.state && !cleanIsBelow(paths.cache, paths.state)))
        return;
    std::erase_if(g[CleanScanGroup::userLogs], [&](const CleanScanItem::Ptr& log) {
        return log->file() && (log->file()->path() == paths.cache || cleanIsBelow(log->file()->path(), paths.cache));
    });
}

} // namespace

void CleanScanner::enqueuePlan(quint64 run, std::vector<ApplicationBundle> applications)
{
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    const auto progress = progressFor(run);
    reportProgress(run, CleanScanGroup::userLogs, 0.05);
    // The folders the rule of a link to them refuses are not read, wherever they lie, and the notice
    // says why.
    const SourceFolders outside(paths_);
    const CleanPaths readable = outside.readable(paths_);
    addGaps(run, outside.gaps());
    // No entry of the folders read is offered that lies on another mount, which no walk enters: the notice names
    // each of those.
    filescan::ScanGaps mounts;
    for (const QString& folder : {readable.cache, readable.state, readable.downloads, readable.desktop})
        for (const QString& m : mountPointsIn(folder))
            mounts.otherMounts << mountPointNotice(m);
    addGaps(run, mounts);
    // A folder setting naming the home or a folder holding it was set aside: the notice says which and why.
    filescan::ScanGaps setAside;
    setAside.setAside = paths_.setAside;
    addGaps(run, setAside);
    std::vector<ops::Procedure::Ptr> steps;
    // A scan whose items fill one group, with the folders it could not read.
    const auto itemsOf = [&](auto scan, CleanScanGroup group, CleanScanGroup next, double fraction) {
        steps.push_back(scan);
        std::weak_ptr<const filescan::KeptScanGaps> scanned = scan;
        steps.push_back(ops::resultProcessingProcedure(scan, [weak, run, group, next, fraction, scanned](const CleanItemSet& items) {
            if (auto self = weak.lock()) {
                self->store(run, [&](CleanGroups& g) { g[group] = items; });
                self->addStepGaps(run, scanned);
                self->reportProgress(run, next, fraction);
            }
        }));
    };
    // The state folder keeps the applications' state beside their logs; only the logs are offered.
    itemsOf(UserLogScanProcedure::make(readable.state, applications, progress), CleanScanGroup::userLogs, CleanScanGroup::userCache, 0.15);
    itemsOf(CleanMatchingScanProcedure::make(readable.cache, applications, progress), CleanScanGroup::userCache, CleanScanGroup::systemLogs, 0.25);
    itemsOf(SystemLogScanProcedure::make(readable.systemLogs, progress), CleanScanGroup::systemLogs, CleanScanGroup::downloads, 0.35);

    // Downloads and the desktop: their files by kind, merged into the groups.
    const auto files = [&](const QString& folder, const std::vector<FileCollectorOption>& collectors, int depth, CleanScanGroup next, double fraction,
                           std::function<void(CleanGroups&, const filescan::FilesByCollector&)> merge) {
        // Folders the tools read from: SourceFolders judges their entries.
        auto scan = filescan::SimpleFileScanProcedure::make(folder, collectors, depth, progress, true);
        steps.push_back(scan);
        std::weak_ptr<const filescan::KeptScanGaps> scanned = scan;
        steps.push_back(ops::resultProcessingProcedure(scan, [weak, run, scanned, next, fraction, merge](const filescan::FilesByCollector& found) {
            if (auto self = weak.lock()) {
                self->addStepGaps(run, scanned, GapPlace::visibleHome);
                self->store(run, [&](CleanGroups& g) { merge(g, found); });
                self->reportProgress(run, next, fraction);
            }
        }));
    };
    using O = FileCollectorOption;
    files(readable.downloads, {O::files, O::diskImages, O::packages}, 1, CleanScanGroup::diskImages, 0.45, [](CleanGroups& g, const filescan::FilesByCollector& found) {
        g[CleanScanGroup::downloads] = itemsFromNodes(found.value(QStringLiteral("files")));
        g[CleanScanGroup::diskImages] = itemsFromNodes(found.value(QStringLiteral("diskImages")));
        g[CleanScanGroup::packages] = itemsFromNodes(found.value(QStringLiteral("packages")));
    });
    files(readable.desktop, {O::diskImages, O::packages}, 2, CleanScanGroup::largeFiles, 0.65, [](CleanGroups& g, const filescan::FilesByCollector& found) {
        uniteItems(g[CleanScanGroup::diskImages], itemsFromNodes(found.value(QStringLiteral("diskImages"))));
        uniteItems(g[CleanScanGroup::packages], itemsFromNodes(found.value(QStringLiteral("packages"))));
    });

    enqueueHomeSearch(run, progress, steps);
    auto developer = DeveloperCleanScanProcedure::make(readable, progress);
    steps.push_back(developer);
    std::weak_ptr<DeveloperCleanScanProcedure> developerScanned = developer;
    steps.push_back(ops::resultProcessingProcedure(developer, [weak, run, developerScanned](const CleanItemSet& items) {
        if (auto self = weak.lock()) {
            if (auto s = developerScanned.lock()) {
                self->addGaps(run, s->gaps());
                self->addGaps(run, s->visibleHomeGaps(), GapPlace::visibleHome);
            }
            self->store(run, [&](CleanGroups& g) { takeDeveloperCaches(g, items); });
            self->reportProgress(run, CleanScanGroup::mailAttachments, 0.8);
        }
    }));
    enqueueMail(run, steps);
    auto sizes = ops::BlockProcedure::make([weak, run](ops::BlockProcedure& self) {
        if (auto s = weak.lock())
            s->enqueueSizes(run);
        self.finish();
    });
    steps.push_back(sizes);
    queue_->add(steps);
}

void CleanScanner::enqueueHomeSearch(quint64 run, const filescan::DiskScanner::ProgressHandler& progress, std::vector<ops::Procedure::Ptr>& steps)
{
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    const std::shared_ptr<filescan::MetadataQuery> search = metadataQuery_();
    // A walk of the home folder reads the folders offered there: what it read decides whether they hold the
    // user's applications.
    auto walked = std::make_shared<WalkedFolders>();
    search->addWalkCollector(walked);
    auto query = std::make_shared<filescan::MetadataQueryProcedure>(search, paths_.home, homeSearchPredicates(largeFileBytes), progress);
    steps.push_back(query);
    steps.push_back(ops::resultProcessingProcedure(query, [weak, run, search, walked](const std::vector<std::vector<FileNode::Ptr>>& found) {
        auto self = weak.lock();
        if (!self || found.size() != 3)
            return;
        {
            std::lock_guard lock(self->mutex_);
            if (self->run_ == run)
                self->walked_ = walked;
        }
        self->addGaps(run, search->gaps(), GapPlace::homeSearch);
        self->store(run, [&](CleanGroups& g) { mergeHomeSearchFinds(g, found); });
        self->reportProgress(run, CleanScanGroup::developer, 0.8);
    }));
}

void CleanScanner::enqueueMail(quint64 run, std::vector<ops::Procedure::Ptr>& steps)
{
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    auto mail = MailAttachmentsProcedure::make(paths_.home, mailAccounts_);
    steps.push_back(mail);
    steps.push_back(ops::resultProcessingProcedure(mail, [weak, run](const MailAttachmentsOutput& out) {
        auto self = weak.lock();
        if (!self)
            return;
        CleanItemSet items;
        for (const auto& account : out.attachments) {
            if (!account.files.empty())
                items.push_back(CleanScanItem::make(nullptr, itemsGroupedByName(account.files), account.name));
        }
        if (!out.downloads.empty())
            items.push_back(CleanScanItem::make(nullptr, itemsGroupedByName(out.downloads), Localized::cleanMailDownloads()));
        self->addGaps(run, out.gaps, GapPlace::visibleHome);
        self->store(run, [&](CleanGroups& g) { g[CleanScanGroup::mailAttachments] = items; });
        self->tell(run, [](CleanScannerListener& l) { l.progressUpdate(1.0, Localized::cleanCalculatingSize()); });
    }));
}

void CleanScanner::enqueueSizes(quint64 run)
{
    // Only what may be offered is measured: nothing of a folder left out is walked.
    // Judged outside the lock, which the main thread takes for every message it passes on: the rule reads the disk
    // and may ask the name service. The steps that fill the groups have all run by now.
    CleanGroups judged;
    std::shared_ptr<const WalkedFolders> walked;
    {
        std::lock_guard lock(mutex_);
        if (run != run_)
            return;
        judged = groups_;
        walked = walked_;
    }
    filescan::ScanGaps leftOut;
    leftOut.onlyOwnEntries = dropRefusedItems(judged, paths_, walked);
    listCacheEntriesOnce(judged, paths_);
    // Every folder the walk read is held until here, and no longer.
    walked.reset();
    store(run, [&](CleanGroups& g) {
        g = std::move(judged);
        walked_.reset();
    });
    addGaps(run, leftOut);
    // The folder items of the three library groups are measured four at a time.
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    auto group = std::make_shared<ops::GroupProcedure>();
    group->setMaxConcurrentChildren(4);
    const CleanGroups now = groups();
    // The user's folders that hold nothing of the user's but folders beside other accounts' entries: a deletion
    // would take nothing and fail, so they are not offered.
    struct OnlyOthers {
        std::mutex mutex;
        std::set<const CleanScanItem*> items;
    };
    auto onlyOthers = std::make_shared<OnlyOthers>();
    for (auto g : {CleanScanGroup::userLogs, CleanScanGroup::systemLogs, CleanScanGroup::userCache}) {
        auto it = now.find(g);
        if (it == now.end())
            continue;
        const bool usersOwn = g != CleanScanGroup::systemLogs;
        for (const auto& item : it->second) {
            if (!item->file() || !item->file()->isDirectory())
                continue;
            const QString path = item->file()->path();
            auto size = filescan::SizeProcedure::make(path);
            std::weak_ptr<const filescan::SizeProcedure> measured = size;
            group->addChildren({size, ops::resultProcessingProcedure(size, [item, weak, run, measured, usersOwn, onlyOthers, path](qint64 bytes) {
                                    item->setSize(static_cast<quint64>(bytes));
                                    auto self = weak.lock();
                                    auto m = measured.lock();
                                    if (!self || !m)
                                        return;
                                    self->addGaps(run, m->gaps());
                                    // Offered whole, it is deleted up to a mount inside: the notice names each.
                                    self->addGaps(run, mountPointsInsideGaps(path, m->mountPoints()));
                                    if (usersOwn && m->holdsOnlyOthersEntries()) {
                                        std::lock_guard lock(onlyOthers->mutex);
                                        onlyOthers->items.insert(item.get());
                                    }
                                })});
        }
    }
    auto end = ops::BlockProcedure::make([weak, run, onlyOthers](ops::BlockProcedure& self) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(onlyOthers->mutex);
            if (!onlyOthers->items.empty())
                s->store(run, [&](CleanGroups& g) {
                    for (auto kind : {CleanScanGroup::userLogs, CleanScanGroup::userCache})
                        std::erase_if(g[kind], [&](const CleanScanItem::Ptr& i) { return onlyOthers->items.count(i.get()) > 0; });
                });
            s->finishRun(run);
        }
        self.finish();
    });
    end->addDependency(group);
    queue_->add({group, end});
}

void CleanScanner::finishRun(quint64 run)
{
    CleanGroups found;
    store(run, [this, &found](CleanGroups& g) {
        for (auto group : allCleanScanGroups())
            g[group];
        found = g;
    });
    // Outside the lock, which the GUI thread takes too: the items are shared, and no one reads them before the
    // run is announced finished.
    nameFileIcons(found);
    std::weak_ptr<CleanScanner> weak = weak_from_this();
    tolvane::mainAsync([weak, run] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(run))
            return;
        self->running_ = false;
        const auto listeners = self->listeners_;
        for (auto* l : listeners) {
            if (std::find(self->listeners_.begin(), self->listeners_.end(), l) != self->listeners_.end())
                l->scanDidFinish();
        }
    });
}

} // namespace mavrel::clean
