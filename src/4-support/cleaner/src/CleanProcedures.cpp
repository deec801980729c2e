/*
 * Builds the procedures that list the cache folder, the user's logs and the system logs. Each
 * factory pairs a disk walk with a result step: the walk fills a collector that both hold, and the
 * result step turns its nodes into items once the walk has delivered its result. The gaps go in
 * before the output, so whoever takes the items finds them already noted. Only the scans of the
 * user's folders match entries to applications.
 */
#include "mavrel/clean/CleanProcedures.h"

#include "mavrel/clean/CleanPaths.h"

#include <mavrel/strings/Localized.h>

namespace mavrel::clean {

using filescan::FileNode;

// The match goes by the entry's name alone. An entry that no application claims is still listed,
// only without an application's title and icon.
CleanScanItem::Ptr matchedItem(const FileNode::Ptr& node, const std::vector<ApplicationBundle>& applications)
{
    if (auto app = applicationForEntry(node->name(), applications))
        return CleanScanItem::make(node, {}, Localized::cleanGroupBundleCache(app->name), app->iconName);
    return CleanScanItem::make(node);
}

std::shared_ptr<CleanMatchingScanProcedure> CleanMatchingScanProcedure::make(const QString& folder, std::vector<ApplicationBundle> applications,
                                                                             filescan::DiskScanner::ProgressHandler progress)
{
    auto p = std::make_shared<CleanMatchingScanProcedure>();
    p->name = QStringLiteral("CleanMatchingScanProcedure ") + folder;
    auto collector = std::make_shared<filescan::FileCollector>();
    filescan::DiskScanSettings settings;
    settings.depthLimit = 1;
    // The folder is one the tools read from: SourceFolders judges its entries and tells what it left out.
    settings.rootJudgedByCaller = true;
    auto scan = std::make_shared<filescan::FileScanProcedure>(folder, std::vector<std::shared_ptr<filescan::FileCollector>>{collector}, settings,
                                                              std::move(progress));
    // The parent owns the result step as a child, so a strong pointer in the step's lambda would
    // close a cycle. If the parent is gone when the walk ends, the items are dropped.
    std::weak_ptr<CleanMatchingScanProcedure> weak = p;
    auto result = ops::resultProcessingProcedure(scan, [weak, collector, applications = std::move(applications)](const filescan::DiskScanResult& scanned) {
        CleanItemSet items;
        for (const auto& node : collector->files())
            items.push_back(matchedItem(node, applications));
        if (auto self = weak.lock()) {
            self->addGaps(scanned.gaps);
            self->setOutput(std::move(items));
        }
    });
    p->addChildren({scan, result});
    return p;
}

std::shared_ptr<UserLogScanProcedure> UserLogScanProcedure::make(const QString& folder, std::vector<ApplicationBundle> applications,
                                                                 filescan::DiskScanner::ProgressHandler progress)
{
    auto p = std::make_shared<UserLogScanProcedure>();
    p->name = QStringLiteral("UserLogScanProcedure");
    // The 1 skips the slash: with the folder /s, the path /s/app/a.log gives app/a.log. A path not
    // below the folder gives an empty string rather than a wrong cut.
    const auto relativeOf = [folder](const FileNode& n) { return cleanIsBelow(n.path(), folder) ? n.path().mid(folder.size() + 1) : QString(); };
    auto collector = std::make_shared<filescan::SearchFileCollector>(
        std::vector<filescan::SearchFileCollector::Predicate>{[relativeOf](const FileNode& n) { return isOfferedUserLog(relativeOf(n)); }});
    filescan::DiskScanSettings settings;
    // A log deeper than this is not reached, even if isOfferedUserLog would take it, so the two
    // must change together.
    settings.depthLimit = userLogDepth;
    settings.rootJudgedByCaller = true;
    auto scan = std::make_shared<filescan::FileScanProcedure>(folder, std::vector<std::shared_ptr<filescan::FileCollector>>{collector}, settings,
                                                              std::move(progress));
    std::weak_ptr<UserLogScanProcedure> weak = p;
    auto result = ops::resultProcessingProcedure(scan, [weak, collector, relativeOf, applications = std::move(applications)](const filescan::DiskScanResult& scanned) {
        CleanItemSet items;
        for (const auto& node : collector->files()) {
            const QString relative = relativeOf(*node);
            // A nested log is titled by its relative path, such as app/a.log, since a.log alone
            // would not say whose it is. An entry directly in the folder is matched to an
            // application by name.
            items.push_back(relative.contains(QLatin1Char('/')) ? CleanScanItem::make(node, {}, relative) : matchedItem(node, applications));
        }
        if (auto self = weak.lock()) {
            self->addGaps(scanned.gaps);
            self->setOutput(std::move(items));
        }
    });
    p->addChildren({scan, result});
    return p;
}

std::shared_ptr<SystemLogScanProcedure> SystemLogScanProcedure::make(const QString& folder, filescan::DiskScanner::ProgressHandler progress)
{
    auto p = std::make_shared<SystemLogScanProcedure>();
    p->name = QStringLiteral("SystemLogScanProcedure");
    const QString journal = folder + QStringLiteral("/journal");
    // The slash at the end of the prefix limits the exclusion to what lies inside the journal
    // folder: journal/x is left out, while the second predicate lets journal-old/x pass.
    auto collector = std::make_shared<filescan::SearchFileCollector>(std::vector<filescan::SearchFileCollector::Predicate>{
        [](const FileNode& n) { return n.type() == filescan::NodeType::file && isRotatedLogName(n.name()); },
        [journal](const FileNode& n) { return !n.path().startsWith(journal + QLatin1Char('/')); }});
    filescan::DiskScanSettings settings;
    settings.depthLimit = 3;
    // Removed through the daemon as root.
    settings.othersEntriesLeftOut = false;
    auto scan = std::make_shared<filescan::FileScanProcedure>(folder, std::vector<std::shared_ptr<filescan::FileCollector>>{collector}, settings,
                                                              std::move(progress));
    std::weak_ptr<SystemLogScanProcedure> weak = p;
    auto result = ops::resultProcessingProcedure(scan, [weak, collector](const filescan::DiskScanResult& scanned) {
        if (auto self = weak.lock()) {
            self->addGaps(scanned.gaps);
            self->setOutput(itemsFromNodes(collector->files()));
        }
    });
    p->addChildren({scan, result});
    return p;
}

} // namespace mavrel::clean
