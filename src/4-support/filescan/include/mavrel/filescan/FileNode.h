#pragma once
// The one record for a file-system item that every scan, collector and result list passes around. Nodes are
// shared, never copied; a node owns its children and refers to its parent weakly. Identity is the path.
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel::filescan {

enum class NodeType : int { none = 0, file = 1, directory = 2, block = 3, charDevice = 4, link = 5, socket = 6, fifo = 7, bad = 8, string = 9, complex = 10 };

// One to one for the codes 0 to 10; any other code gives none.
NodeType nodeTypeFromCode(int code);
// Only for 0 to 10.
std::optional<NodeType> nodeTypeFromRaw(int raw);

class FileNode {
public:
    using Ptr = std::shared_ptr<FileNode>;

    // The parent's children are not touched: whoever builds a tree appends the node.
    static Ptr make(QString path, const Ptr& parent, qint64 size, NodeType type);
    FileNode(QString path, const Ptr& parent, qint64 size, NodeType type);

    // Absolute path without a trailing slash ("/" for the root folder).
    const QString& path() const { return path_; }
    void setPath(QString path) { path_ = std::move(path); }
    // The path as a location: directories end with a slash.
    QString url() const;
    qint64 size() const { return size_.load(std::memory_order_relaxed); }
    void setSize(qint64 size) { size_.store(size, std::memory_order_relaxed); }
    void addSize(qint64 bytes) { size_.fetch_add(bytes, std::memory_order_relaxed); }
    std::vector<Ptr>& children() { return children_; }
    const std::vector<Ptr>& children() const { return children_; }
    Ptr parent() const { return parent_.lock(); }
    void setParent(const Ptr& parent) { parent_ = parent; }
    NodeType type() const { return type_; }
    bool isDirectory() const { return type_ == NodeType::directory; }
    // A folder a scan read for the user's own entries only, others may change it (paths::givesOnlyOwnEntries):
    // set by the scan before it lists the folder.
    bool givesOnlyOwnEntries() const { return onlyOwnEntries_; }
    void setGivesOnlyOwnEntries(bool only) { onlyOwnEntries_ = only; }

    QString name() const;
    // The last extension without the dot; empty when there is none.
    QString fileExtension() const;
    // Parent first, up to the root; stops at a parent that is gone.
    std::vector<Ptr> allParents() const;
    // The type's description from the MIME database; empty when the item cannot be read.
    QString kind() const;
    // The desktop theme's name of the item's picture: "folder" for a directory, else its type's by the name.
    QString iconName() const;

private:
    QString path_;
    std::atomic<qint64> size_;
    std::vector<Ptr> children_;
    std::weak_ptr<FileNode> parent_;
    NodeType type_;
    bool onlyOwnEntries_ = false;
};

// Nodes hash and compare by path: two node objects for one path are one entry of a set.
struct FileNodeHash {
    size_t operator()(const FileNode::Ptr& n) const;
};
struct FileNodeEqual {
    bool operator()(const FileNode::Ptr& a, const FileNode::Ptr& b) const;
};

// What a scan could not read or could not list, by cause. The sizes and nodes of a scan with gaps are short.
struct ScanGaps {
    qint64 foldersDenied = 0; // no permission to read them
    qint64 foldersOutOfDescriptors = 0; // the process had no descriptor left to open them
    qint64 foldersMoved = 0; // gone or replaced while the scan ran: the scan stopped there
    qint64 foldersFailed = 0; // any other error while reading them
    // Entries whose names are not text in the path encoding (not valid UTF-8): they cannot be named again to
    // open or delete them, so they become no node; a file's size still counts, a folder is not entered.
    qint64 undecodableNames = 0;
    qint64 foldersUnenterable = 0; // listed, but their entries could not be examined (no search permission)
    qint64 foldersTooDeep = 0; // nested deeper than the scanner reads
    qint64 foldersBehindLinks = 0; // reached through a link that is not the user's own, so not read
    // Of those, the ones whose refusal is known, each in words naming the folder or link refused and why
    // (paths::describe, or a loop of links); each once.
    QStringList notFollowed;
    // The user's folder settings the scan set aside, each in words naming the setting and why (once each); no
    // folder left unread, so no part of complete().
    QStringList setAside;
    // The folders read for the user's own entries only, of which the scan left paths out, each in words naming the
    // folder and why (once each); read, so no part of complete().
    QStringList onlyOwnEntries;
    // The entries left out for being mount points (no walk enters one, no removal crosses into one), each in words
    // naming it (once each); no part of complete().
    QStringList otherMounts;

    qint64 foldersUnread() const
    {
        return foldersDenied + foldersOutOfDescriptors + foldersMoved + foldersFailed + foldersUnenterable + foldersTooDeep + foldersBehindLinks;
    }
    bool complete() const { return foldersUnread() == 0 && undecodableNames == 0; }
    ScanGaps& operator+=(const ScanGaps& other);
    // The larger count of each cause: what two scans of the same folders left out, counted once.
    static ScanGaps widerOf(const ScanGaps& a, const ScanGaps& b);
    bool operator==(const ScanGaps&) const = default;
    // One line naming each cause with its count ("2 folders unreadable (permission denied), ..."); empty when
    // complete.
    QString description() const;
};

// Whether a folder is one the system keeps unreadable to all but its service by design (the private folders of
// services that run as a user of their own, the audit log): such a folder is no gap of a scan. By the path's end,
// so that a system tree under a test's root is judged as the machine's.
bool keptPrivateByDesign(const QString& path);

// What a scan step left out, kept for readers on other threads; final once the step's output is ready.
class KeptScanGaps {
public:
    ScanGaps gaps() const;
    void setGaps(const ScanGaps& gaps);
    void addGaps(const ScanGaps& more);

private:
    mutable std::mutex gapsMutex_;
    ScanGaps gaps_;
};

// One run of the directory scanner.
struct DiskScanResult {
    FileNode::Ptr root; // absent in a result that sums several scans
    double elapsed = 0; // seconds
    qint64 totalFilesScanned = 0; // nodes created, the root not counted
    qint64 totalBytes = 0; // sizes of the files seen (links and other entries included)
    ScanGaps gaps; // what the counts and sizes leave out
    // Entries of other accounts left out (DiskScanSettings::othersEntriesLeftOut): a removal on the user's behalf
    // keeps them, and the folders that hold them.
    qint64 othersEntriesLeftOut = 0;
    // The user's entries found that are not folders (files, links, devices, pipes).
    qint64 nonFolderEntries = 0;
    // The entries left out for lying on another mount (DiskScanSettings::oneMount), by path, sorted: a removal of
    // a folder holding one fails there.
    QStringList mountPoints;
    bool complete() const { return gaps.complete(); }
    // Nothing of the user's but folders, beside other accounts' entries: a removal on the user's behalf would take
    // no file and keep the root, so there is nothing to offer.
    bool holdsOnlyOthersEntries() const { return nonFolderEntries == 0 && othersEntriesLeftOut > 0; }
};

} // namespace mavrel::filescan
