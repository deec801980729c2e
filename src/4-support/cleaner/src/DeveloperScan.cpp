#include "mavrel/clean/DeveloperScan.h"
#include "mavrel/clean/MountPoints.h"

#include <mavrel/strings/Localized.h>

#include <QFile>
#include <QRegularExpression>

#include <mutex>
#include <set>

#include <sys/stat.h>

namespace mavrel::clean {

using filescan::FileNode;

namespace {

// A real folder: a link in a cache's place is neither scanned nor offered.
bool developerIsRealFolder(const QString& path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::shared_ptr<filescan::FileScanProcedure> developerFolderScan(const QString& folder, std::shared_ptr<filescan::FileCollector> collector,
                                                                 filescan::DiskScanner::ProgressHandler progress)
{
    filescan::DiskScanSettings settings;
    settings.depthLimit = 1;
    // A folder the tools read from: SourceFolders judges its entries.
    settings.rootJudgedByCaller = true;
    return std::make_shared<filescan::FileScanProcedure>(folder, std::vector<std::shared_ptr<filescan::FileCollector>>{std::move(collector)},
                                                         settings, std::move(progress));
}

CleanItemSet developerFinds(const std::vector<FileNode::Ptr>& nodes)
{
    CleanItemSet finds;
    for (const auto& node : nodes)
        finds.push_back(CleanScanItem::make(node));
    return finds;
}

} // namespace

bool isCoreDumpName(const QString& name)
{
    static const QRegularExpression core(QStringLiteral(R"(^core(\.\d+)?$)"));
    return core.match(name).hasMatch();
}

std::shared_ptr<DeveloperCleanScanProcedure> DeveloperCleanScanProcedure::make(const CleanPaths& paths, filescan::DiskScanner::ProgressHandler progress)
{
    auto p = std::make_shared<DeveloperCleanScanProcedure>();
    p->name = QStringLiteral("DeveloperCleanScanProcedure");
    p->setMaxConcurrentChildren(1);
    std::weak_ptr<DeveloperCleanScanProcedure> weak = p;
    std::vector<ops::Procedure::Ptr> children;
    for (const DeveloperCache& cache : paths.developerCaches) {
        if (!developerIsRealFolder(cache.folder))
            continue;
        auto collector = std::make_shared<filescan::FileCollector>();
        auto scan = developerFolderScan(cache.folder, collector, progress);
        children.push_back(scan);
        children.push_back(ops::resultProcessingProcedure(scan, [weak, collector, cache](const filescan::DiskScanResult& scanned) {
            auto self = weak.lock();
            if (!self)
                return;
            self->addGaps(scanned.gaps);
            auto folder = FileNode::make(cache.folder, nullptr, 0, filescan::NodeType::directory);
            self->insert(CleanScanItem::make(folder, developerFinds(collector->files()), Localized::cleanGroupBundleCache(cache.tool)));
        }));
    }
    if (developerIsRealFolder(paths.home)) {
        auto collector = std::make_shared<filescan::SearchFileCollector>(std::vector<filescan::SearchFileCollector::Predicate>{
            [](const FileNode& n) { return n.type() == filescan::NodeType::file && isCoreDumpName(n.name()); }});
        auto scan = developerFolderScan(paths.home, collector, progress);
        children.push_back(scan);
        children.push_back(ops::resultProcessingProcedure(scan, [weak, collector](const filescan::DiskScanResult& scanned) {
            auto self = weak.lock();
            if (self)
                self->addVisibleHomeGaps(scanned.gaps);
            const auto found = collector->files();
            if (self && !found.empty())
                self->insert(CleanScanItem::make(nullptr, developerFinds(found), Localized::cleanCoreDumps()));
        }));
    }
    // Still a child when it runs, so the group is running while the measuring is added behind it.
    auto last = ops::BlockProcedure::make([weak](ops::BlockProcedure& block) {
        if (auto self = weak.lock(); self && !block.isCancelled())
            self->calculateSizes();
        block.finish();
    });
    for (const auto& c : children)
        last->addDependency(c);
    children.push_back(last);
    p->addChildren(children);
    return p;
}

void DeveloperCleanScanProcedure::insert(CleanScanItem::Ptr item)
{
    std::lock_guard lock(itemsMutex_);
    topLevelItems_.push_back(std::move(item));
}

void DeveloperCleanScanProcedure::calculateSizes()
{
    CleanItemSet items;
    {
        std::lock_guard lock(itemsMutex_);
        items = topLevelItems_;
    }
    auto sizes = std::make_shared<ops::GroupProcedure>();
    std::weak_ptr<DeveloperCleanScanProcedure> weak = std::static_pointer_cast<DeveloperCleanScanProcedure>(shared_from_this());
    // The finds that hold nothing of the user's but folders beside other accounts' entries: a deletion would take
    // nothing and fail, so they are not offered.
    struct OnlyOthers {
        std::mutex mutex;
        std::set<const CleanScanItem*> items;
    };
    auto onlyOthers = std::make_shared<OnlyOthers>();
    const auto measure = [&sizes, weak, onlyOthers](const CleanScanItem::Ptr& item) {
        if (!item->file()) {
            return;
        }
        if (!item->file()->isDirectory()) {
            item->setSize(static_cast<quint64>(std::max<qint64>(0, item->file()->size())));
            return;
        }
        auto size = filescan::SizeProcedure::make(item->file()->path());
        std::weak_ptr<filescan::SizeProcedure> measured = size;
        sizes->addChildren({size, ops::resultProcessingProcedure(size, [item, weak, measured, onlyOthers](qint64 bytes) {
                                item->setSize(static_cast<quint64>(bytes));
                                auto self = weak.lock();
                                auto m = measured.lock();
                                if (!self || !m)
                                    return;
                                self->addGaps(m->gaps());
                                // Offered whole, it is deleted up to a mount inside: the notice names each.
                                self->addGaps(mountPointsInsideGaps(item->file()->path(), m->mountPoints()));
                                if (m->holdsOnlyOthersEntries()) {
                                    std::lock_guard lock(onlyOthers->mutex);
                                    onlyOthers->items.insert(item.get());
                                }
                            })});
    };
    for (const auto& item : items) {
        if (item->children().empty())
            measure(item);
        for (const auto& child : item->children())
            measure(child);
    }
    auto completion = ops::BlockProcedure::make([weak, items, onlyOthers](ops::BlockProcedure& block) mutable {
        auto self = weak.lock();
        if (self && !block.isCancelled()) {
            {
                std::lock_guard lock(onlyOthers->mutex);
                const auto left = [&](const CleanScanItem::Ptr& i) { return onlyOthers->items.count(i.get()) > 0; };
                // An item whose every find went goes with them.
                std::erase_if(items, [&](const CleanScanItem::Ptr& i) {
                    if (i->children().empty())
                        return left(i);
                    std::erase_if(i->children(), left);
                    return i->children().empty();
                });
            }
            // Every find was measured once; a folder's item is their sum, not a second walk.
            for (const auto& item : items) {
                if (item->children().empty())
                    continue;
                quint64 total = 0;
                for (const auto& child : item->children())
                    total += child->size();
                item->setSize(total);
            }
            self->setOutput(items);
        }
        block.finish();
    });
    completion->addDependency(sizes);
    addChildren({sizes, completion});
}

} // namespace mavrel::clean
