#pragma once
// The cleaner's nine groups and its findings: a file or folder found by a scan, or a named container of such
// findings without a file of its own (an application's caches, several copies of one file).
#include <mavrel/filescan/FileNode.h>

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mavrel::clean {

enum class CleanScanGroup { downloads, userCache, systemLogs, userLogs, developer, packages, diskImages, largeFiles, mailAttachments };

const std::vector<CleanScanGroup>& allCleanScanGroups();
QString rawValue(CleanScanGroup group);
std::optional<CleanScanGroup> cleanScanGroupFromRaw(const QString& raw);
QString localizedName(CleanScanGroup group);
QString localizedDescription(CleanScanGroup group);
// The catalogued image shown for the group.
QString groupIconName(CleanScanGroup group);

class CleanScanItem {
public:
    using Ptr = std::shared_ptr<CleanScanItem>;

    // The size: the file's, else the sum of the children's at this moment, else 0.
    static Ptr make(filescan::FileNode::Ptr file, std::vector<Ptr> children = {}, std::optional<QString> name = {}, QString iconName = {});

    const filescan::FileNode::Ptr& file() const { return file_; }
    // The given name, else the file's name.
    std::optional<QString> name() const;
    // A theme icon name given at creation (an application's) or named from the file's type by the scan
    // (nameFileIcons); empty: the file's own icon, not looked up yet.
    const QString& iconName() const { return iconName_; }
    void setIconName(QString name) { iconName_ = std::move(name); }
    quint64 size() const { return size_; }
    void setSize(quint64 size) { size_ = size; }
    std::vector<Ptr>& children() { return children_; }
    const std::vector<Ptr>& children() const { return children_; }

    // Equal when the file paths, the names and the children (in order) are equal.
    bool equals(const CleanScanItem& other) const;
    size_t hash() const;
    // The paths that deleting this item removes: its own file, else those of its children.
    QStringList deletionPaths() const;

private:
    filescan::FileNode::Ptr file_;
    std::optional<QString> name_;
    QString iconName_;
    quint64 size_ = 0;
    std::vector<Ptr> children_;
};

// A set of items by their equality, in the order of first insertion.
using CleanItemSet = std::vector<CleanScanItem::Ptr>;
void uniteItems(CleanItemSet& into, const CleanItemSet& more);
void subtractItems(CleanItemSet& from, const CleanItemSet& remove);
CleanItemSet itemsFromNodes(const std::vector<filescan::FileNode::Ptr>& nodes);
// Nodes grouped by file name: one item per name; several copies become one named container ("%@ (%d copies)").
CleanItemSet itemsGroupedByName(const std::vector<filescan::FileNode::Ptr>& nodes);

} // namespace mavrel::clean
