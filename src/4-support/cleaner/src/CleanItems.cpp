/*
 * Names the scan groups and builds the items that stand for scanned files. An item either wraps
 * one file node or, with no node, stands for a group of child items; its size, name, equality,
 * hash and deletion paths all follow from that choice. Node lists become items through
 * itemsFromNodes or itemsGroupedByName, and uniteItems and subtractItems then work on such lists
 * as sets that keep their order. Those two rely on hash() and equals() agreeing, so a change to
 * one has to be matched in the other.
 */
#include "mavrel/clean/CleanItems.h"

#include <mavrel/strings/Localized.h>

#include <QHash>

namespace mavrel::clean {

using filescan::FileNode;

// Built once on the first call, so the returned reference stays valid for later callers. The list
// is kept by hand beside the enum: a group left out of it cannot be found by
// cleanScanGroupFromRaw.
const std::vector<CleanScanGroup>& allCleanScanGroups()
{
    static const std::vector<CleanScanGroup> all{CleanScanGroup::downloads,  CleanScanGroup::userCache,  CleanScanGroup::systemLogs,
                                                 CleanScanGroup::userLogs,   CleanScanGroup::developer,  CleanScanGroup::packages,
                                                 CleanScanGroup::diskImages, CleanScanGroup::largeFiles, CleanScanGroup::mailAttachments};
    return all;
}

// These strings are read back by cleanScanGroupFromRaw, so each must stay distinct and non-empty.
// Changing one makes text written with the old spelling unreadable.
QString rawValue(CleanScanGroup group)
{
    switch (group) {
    case CleanScanGroup::downloads: return QStringLiteral("downloads");
    case CleanScanGroup::userCache: return QStringLiteral("userCache");
    case CleanScanGroup::systemLogs: return QStringLiteral("systemLogs");
    case CleanScanGroup::userLogs: return QStringLiteral("userLogs");
    case CleanScanGroup::developer: return QStringLiteral("developer");
    case CleanScanGroup::packages: return QStringLiteral("packages");
    case CleanScanGroup::diskImages: return QStringLiteral("diskImages");
    case CleanScanGroup::largeFiles: return QStringLiteral("largeFiles");
    case CleanScanGroup::mailAttachments: return QStringLiteral("mailAttachments");
    }
    // Reached only by a value outside the listed groups; the result is then a null string.
    return {};
}

// Compares against rawValue of each listed group, so the two directions cannot drift apart. The
// match is exact and case-sensitive: "userCache" is found, while "usercache" and an empty string
// give nothing.
std::optional<CleanScanGroup> cleanScanGroupFromRaw(const QString& raw)
{
    for (auto g : allCleanScanGroups()) {
        if (rawValue(g) == raw)
            return g;
    }
    return std::nullopt;
}

QString localizedName(CleanScanGroup group)
{
    switch (group) {
    case CleanScanGroup::downloads: return Localized::cleanDownloads();
    case CleanScanGroup::userCache: return Localized::cleanUserCache();
    case CleanScanGroup::systemLogs: return Localized::cleanSystemLogs();
    case CleanScanGroup::userLogs: return Localized::cleanUserLogs();
    case CleanScanGroup::developer: return Localized::cleanDeveloper();
    case CleanScanGroup::packages: return Localized::cleanInstallerPackages();
    case CleanScanGroup::diskImages: return Localized::cleanDiskImages();
    case CleanScanGroup::largeFiles: return Localized::cleanLargeFiles();
    case CleanScanGroup::mailAttachments: return Localized::cleanMailAttachments();
    }
    return {};
}

QString localizedDescription(CleanScanGroup group)
{
    switch (group) {
    case CleanScanGroup::downloads: return Localized::cleanDownloadsDescription();
    case CleanScanGroup::userCache: return Localized::cleanUserCacheDescription();
    case CleanScanGroup::systemLogs: return Localized::cleanSystemLogsDescription();
    case CleanScanGroup::userLogs: return Localized::cleanUserLogsDescription();
    case CleanScanGroup::developer: return Localized::cleanDeveloperDescription();
    case CleanScanGroup::packages: return Localized::cleanInstallerPackagesDescription();
    case CleanScanGroup::diskImages: return Localized::cleanDiskImagesDescription();
    case CleanScanGroup::largeFiles: return Localized::cleanLargeFilesDescription();
    case CleanScanGroup::mailAttachments: return Localized::cleanMailAttachmentsDescription();
    }
    return {};
}

QString groupIconName(CleanScanGroup group)
{
    switch (group) {
    case CleanScanGroup::downloads: return QStringLiteral("downloads-icon");
    case CleanScanGroup::userCache: return QStringLiteral("caches-icon");
    case CleanScanGroup::systemLogs: return QStringLiteral("system-logs-icon");
    case CleanScanGroup::userLogs: return QStringLiteral("user-logs-icon");
    case CleanScanGroup::developer: return QStringLiteral("developer-icon");
    case CleanScanGroup::packages: return QStringLiteral("package-icon");
    case CleanScanGroup::diskImages: return QStringLiteral("disk-image-icon");
    case CleanScanGroup::largeFiles: return QStringLiteral("large-files-icon");
    case CleanScanGroup::mailAttachments: return QStringLiteral("email-attachments-icon");
    }
    return {};
}

// Children are kept even when a file is given, but then they add nothing to the size. They must
// not be null, since they are dereferenced here and in the methods below.
CleanScanItem::Ptr CleanScanItem::make(FileNode::Ptr file, std::vector<Ptr> children, std::optional<QString> name, QString iconName)
{
    auto item = std::make_shared<CleanScanItem>();
    item->file_ = std::move(file);
    item->children_ = std::move(children);
    item->name_ = std::move(name);
    item->iconName_ = std::move(iconName);
    if (item->file_) {
        // A negative size counts as 0; cast straight to unsigned, -1 would become an enormous
        // number.
        item->size_ = static_cast<quint64>(std::max<qint64>(0, item->file_->size()));
    } else {
        // Sizes were fixed when the children were made, so a group of 10 and 20 bytes gets 30 and
        // does not change later.
        for (const auto& c : item->children_)
            item->size_ += c->size();
    }
    return item;
}

// A name given to make() wins over the file's own; a group made without one has no name at all.
std::optional<QString> CleanScanItem::name() const
{
    if (name_)
        return name_;
    if (file_)
        return file_->name();
    return std::nullopt;
}

// Size and icon are left out, so the same file measured again with another size is still the same
// item. Children are compared in order: the same two in reverse make a different item.
bool CleanScanItem::equals(const CleanScanItem& other) const
{
    if (bool(file_) != bool(other.file_))
        return false;
    if (file_ && file_->path() != other.file_->path())
        return false;
    if (name() != other.name() || children_.size() != other.children_.size())
        return false;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->equals(*other.children_[i]))
            return false;
    }
    return true;
}

// Uses only what equals() compares, so equal items hash alike. Each step multiplies by 31, which
// makes child order count: a group whose name hashes to n, with child hashes a and b, gives (n *
// 31 + a) * 31 + b.
size_t CleanScanItem::hash() const
{
    size_t h = file_ ? qHash(file_->path()) : 0;
    h = h * 31 + qHash(name().value_or(QString()));
    for (const auto& c : children_)
        h = h * 31 + c->hash();
    return h;
}

// A file item answers with its own path alone, whatever children it has. A group has no path of
// its own and gives those of its children, depth first.
QStringList CleanScanItem::deletionPaths() const
{
    if (file_)
        return {file_->path()};
    QStringList out;
    for (const auto& c : children_)
        out += c->deletionPaths();
    return out;
}

void uniteItems(CleanItemSet& into, const CleanItemSet& more)
{
    // Plain pointers are enough: the lists own the items, and growing a list moves its shared
    // pointers, not the items.
    QMultiHash<size_t, CleanScanItem*> seen;
    for (const auto& i : into)
        seen.insert(i->hash(), i.get());
    for (const auto& m : more) {
        bool present = false;
        // Different items may share a hash, so each entry under that key is compared in full
        // before the item counts as present.
        for (auto it = seen.find(m->hash()); it != seen.end() && it.key() == m->hash() && !present; ++it)
            present = (*it)->equals(*m);
        if (!present) {
            into.push_back(m);
            // Recorded at once, so a second equal item later in the same list is dropped too.
            seen.insert(m->hash(), m.get());
        }
    }
}

void subtractItems(CleanItemSet& from, const CleanItemSet& remove)
{
    QMultiHash<size_t, CleanScanItem*> gone;
    for (const auto& r : remove)
        gone.insert(r->hash(), r.get());
    std::erase_if(from, [&](const CleanScanItem::Ptr& i) {
        for (auto it = gone.find(i->hash()); it != gone.end() && it.key() == i->hash(); ++it) {
            if ((*it)->equals(*i))
                return true;
        }
        return false;
    });
}

// Goes through uniteItems so that a path met twice yields one item, at the place of its first
// appearance.
CleanItemSet itemsFromNodes(const std::vector<FileNode::Ptr>& nodes)
{
    CleanItemSet out;
    CleanItemSet each;
    for (const auto& n : nodes)
        each.push_back(CleanScanItem::make(n));
    uniteItems(out, each);
    return out;
}

CleanItemSet itemsGroupedByName(const std::vector<FileNode::Ptr>& nodes)
{
    QStringList order;
    QHash<QString, std::vector<FileNode::Ptr>> byName;
    for (const auto& n : nodes) {
        const QString name = n->name();
        // Asked before the lookup below, which would itself create the entry and leave the name
        // out of the order.
        if (!byName.contains(name))
            order << name;
        byName[name].push_back(n);
    }
    CleanItemSet out;
    for (const QString& name : order) {
        const auto& list = byName[name];
        if (list.size() == 1) {
            out.push_back(CleanScanItem::make(list.front()));
            continue;
        }
        std::vector<CleanScanItem::Ptr> children;
        for (const auto& n : list)
            children.push_back(CleanScanItem::make(n));
        // The copies show the first one's picture.
        out.push_back(CleanScanItem::make(nullptr, std::move(children), Localized::cleanGroupCopies(name, static_cast<qint64>(list.size())),
                                          list.front()->iconName()));
    }
    return out;
}

} // namespace mavrel::clean
