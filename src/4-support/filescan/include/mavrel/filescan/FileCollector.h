#pragma once
// Collectors decide, node by node, which items of a scan they keep. The scanner holds a collector's own
// (recursive) lock around every process() call, so one collector sees one node at a time; readers take the
// same lock while a scan still runs.
#include "mavrel/filescan/FileNode.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace mavrel::filescan {

class FileCollector {
public:
    using Callback = std::function<void(const std::vector<FileNode::Ptr>&)>;
    FileCollector() = default;
    virtual ~FileCollector() = default;
    FileCollector(const FileCollector&) = delete;
    FileCollector& operator=(const FileCollector&) = delete;

    virtual QString identifier() const { return QStringLiteral("filesAndDirectories"); }
    // The collector's rule.
    virtual bool evaluate(const FileNode&) { return true; }

    // Applies the rule under the collector's lock; an accepted node is appended and the callback told the whole
    // list.
    void process(const FileNode::Ptr& node);
    // A collector that keeps nothing and counts with atomics needs no lock around its rule.
    virtual bool isLockFree() const { return false; }
    // A collector that only adds up file sizes: the scanner then makes no node for a file and calls
    // countFiles() with the sizes of a batch of files instead (folders are still offered as nodes).
    virtual bool countsFilesOnly() const { return false; }
    virtual void countFiles(qint64 bytes) { (void)bytes; }
    // The scan is done with a folder it offered: `whole` when it read every entry of it, not when the folder
    // could not be read or the scan's rules left it unread (one left unread has identity 0, 0). Called on the
    // scan's threads without the collector's lock; a scan that was stopped is told of no more folders.
    virtual void folderDone(const FileNode& folder, quint64 device, quint64 inode, bool whole) { (void)folder, (void)device, (void)inode, (void)whole; }
    std::vector<FileNode::Ptr> files() const;
    void setFiles(std::vector<FileNode::Ptr> files);
    void setDidCollectFileCallback(Callback callback);
    std::recursive_mutex& mutex() const { return mutex_; }

    // Collectors of one kind are equal.
    bool operator==(const FileCollector& other) const { return identifier() == other.identifier(); }

private:
    mutable std::recursive_mutex mutex_;
    std::vector<FileNode::Ptr> files_;
    Callback callback_;
};

class NonDirectoryCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("files"); }
    bool evaluate(const FileNode& n) override { return n.type() != NodeType::directory; }
};

class NonDSStoreFileCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("filesIgnoringDsStore"); }
    bool evaluate(const FileNode& n) override;
};

class DirectoryCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("directories"); }
    bool evaluate(const FileNode& n) override { return n.type() == NodeType::directory; }
};

// Installers: the package kinds of both systems (pkg, deb, rpm, flatpak, flatpakref, snap); never an AppImage,
// which is the program itself.
class PackageCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("packages"); }
    bool evaluate(const FileNode& n) override;
};

// Disk images: dmg, iso, img.
class DiskImageCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("diskImages"); }
    bool evaluate(const FileNode& n) override;
};

class XcodeArchiveCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("xcodeArchives"); }
    bool evaluate(const FileNode& n) override { return n.fileExtension() == QLatin1String("xcarchive"); }
};

class ApplicationCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("applications"); }
    bool evaluate(const FileNode& n) override { return n.fileExtension() == QLatin1String("app"); }
};

// Files below a folder named "Attachments" at any depth.
class MailAttachmentCollector : public FileCollector {
public:
    bool evaluate(const FileNode& n) override;
};

class SearchFileCollector : public FileCollector {
public:
    using Predicate = std::function<bool(const FileNode&)>;
    explicit SearchFileCollector(std::vector<Predicate> evaluators) : evaluators_(std::move(evaluators)) {}
    QString identifier() const override { return QStringLiteral("search"); }
    bool evaluate(const FileNode& n) override;
    qint64 evaluatedCount() const { return evaluated_.load(); }

private:
    std::atomic<qint64> evaluated_{0};
    std::vector<Predicate> evaluators_;
};

// Keeps nothing; adds up the sizes offered.
class SizeCollector : public FileCollector {
public:
    QString identifier() const override { return QStringLiteral("size"); }
    bool isLockFree() const override { return true; }
    bool countsFilesOnly() const override { return true; }
    void countFiles(qint64 bytes) override { total_.fetch_add(bytes, std::memory_order_relaxed); }
    bool evaluate(const FileNode& n) override
    {
        total_.fetch_add(n.size(), std::memory_order_relaxed);
        return false;
    }
    qint64 totalSize() const { return total_.load(); }

private:
    std::atomic<qint64> total_{0};
};

enum class FileCollectorOption { files, filesIgnoringDsStore, directories, filesAndDirectories, packages, diskImages, xcodeArchives };

QString rawValue(FileCollectorOption option);
std::optional<FileCollectorOption> fileCollectorOptionFromRaw(const QString& raw);
std::shared_ptr<FileCollector> makeCollector(FileCollectorOption option);

// Extension sets of the installer and disk-image rules (case-insensitive).
bool isInstallerName(const QString& name);
bool isDiskImageName(const QString& name);

} // namespace mavrel::filescan
