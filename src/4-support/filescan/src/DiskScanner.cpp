#include "mavrel/filescan/DiskScanner.h"

#include <mavrel/paths/Ownership.h>
#include <mavrel/treewalk/TreeWalk.h>
#include <tolvane/Log.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <utility>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace mavrel::filescan {

namespace {

bool scannerIsBundleName(const QString& name)
{
    return name.size() >= 4 && (name.endsWith(QLatin1String(".app")) || name.endsWith(QLatin1String("kext")));
}

bool scannerNameIsAscii(const char* name, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return false;
    }
    return true;
}

// The text of a name for a node; false (a name left out) when it is not text (entryNameText).
bool scannerNameRoundTrips(const char* name, size_t len, QString& out)
{
    if (scannerNameIsAscii(name, len)) {
        out = QString::fromLatin1(name, static_cast<qsizetype>(len));
        return true;
    }
    auto text = entryNameText(name, len);
    if (!text)
        return false;
    out = std::move(*text);
    return true;
}

// An attribute of the entry `name` of the open folder `folder`, read through its entry in /proc without following
// a link there.
paths::AttributeRead scannerEntryAttribute(int folder, const char* name, const char* attribute)
{
    return paths::readAttribute("/proc/self/fd/" + std::to_string(folder) + '/' + name, attribute, false);
}

} // namespace

// The scanner's rules over the walk: which entries become nodes, which folders are entered, and the counts.
struct DiskScanner::Run final : treewalk::WalkVisitor {
    std::vector<std::shared_ptr<FileCollector>> collectors;
    DiskScanSettings settings;
    bool filesNeedNodes = true; // false when no tree is built and every collector only adds up sizes
    std::unique_ptr<treewalk::TreeWalk> walk;
    std::atomic<qint64> items{0};
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> undecodable{0};
    std::atomic<qint64> tooDeep{0};
    std::atomic<qint64> othersLeftOut{0};
    std::atomic<qint64> nonFolders{0};
    std::mutex mountsMutex;
    QStringList mountPoints; // rare: a lock per mount point met
    // The folder being read is copied out only when someone asked since the last copy, so the walk threads share
    // no lock per folder.
    mutable std::atomic<bool> folderWanted{true};
    mutable std::mutex folderMutex;
    QString folder;
    // The rule of folders others may change, for this process's user.
    const uid_t user = ::geteuid();
    const paths::NameService& names = paths::systemGroups();
    bool aclsApart = false; // the root's file system keeps its ACLs apart from the mode: each folder is read itself
    // Whether a folder of a group with write for it and no ACL gives only the user's own entries, by group (few).
    std::mutex groupsMutex;
    std::vector<std::pair<gid_t, bool>> groupAnswers;

    void rootOpened(const treewalk::FolderToken& token, int fd) override
    {
        const auto facts = paths::factsOf(fd);
        aclsApart = !facts || paths::keepsAclsApart(facts->fileSystem);
        if (!settings.rootJudgedByCaller && settings.othersEntriesLeftOut)
            static_cast<FileNode*>(token.get())->setGivesOnlyOwnEntries(!facts || paths::givesOnlyOwnEntries(*facts, user, names));
    }

    // Whether the folder entry `e` of the open folder `fd`, to be entered, gives only the user's own entries: from
    // the walk's statx where that tells all (paths::statTellsAllOf: its own file system's, no group write), else
    // with its ACL read through the folder, or the folder looked at itself (another file system, or one keeping
    // ACLs apart). One that cannot be looked at gives only the user's own.
    bool givesOnlyOwn(int fd, const treewalk::WalkEntry& e)
    {
        if (paths::ownedByAnother(e.owner, user))
            return true;
        struct stat st {};
        st.st_uid = e.owner;
        st.st_gid = e.group;
        st.st_mode = e.mode;
        if (!settings.oneMount || aclsApart) {
            const int item = ::openat(fd, e.name, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (item < 0)
                return true;
            const auto facts = paths::factsOf(item);
            ::close(item);
            return !facts || paths::givesOnlyOwnEntries(*facts, user, names);
        }
        // Others' write bit is the ACL's too: no ACL is read for it.
        const auto none = [](const char*) { return paths::AttributeRead{std::nullopt, ENODATA}; };
        if (!(st.st_mode & S_IWGRP) || (st.st_mode & S_IWOTH))
            return paths::givesOnlyOwnEntries(paths::factsOf(st, 0, none), user, names);
        const paths::ItemFacts facts = paths::factsOf(st, 0, [&](const char* attribute) { return scannerEntryAttribute(fd, e.name, attribute); });
        if (!facts.acl.empty() || facts.aclUnknown)
            return paths::givesOnlyOwnEntries(facts, user, names);
        // The answer for the group alone (whether it is the user's private group) asks the name service: kept.
        std::lock_guard lock(groupsMutex);
        for (const auto& [group, only] : groupAnswers)
            if (group == st.st_gid)
                return only;
        const bool only = paths::givesOnlyOwnEntries(facts, user, names);
        groupAnswers.emplace_back(st.st_gid, only);
        return only;
    }

    void folderOpened(const treewalk::FolderToken& token) override
    {
        if (!folderWanted.load(std::memory_order_relaxed) || !folderWanted.exchange(false))
            return;
        const QString path = static_cast<const FileNode*>(token.get())->path();
        std::lock_guard lock(folderMutex);
        folder = path;
    }

    ScanProgress progress() const
    {
        ScanProgress p{items.load(), bytes.load(), {}};
        {
            std::lock_guard lock(folderMutex);
            p.folder = folder;
        }
        folderWanted.store(true, std::memory_order_relaxed);
        return p;
    }

    // Each collector's own lock is taken inside process() (none for lock-free collectors).
    void offer(const FileNode::Ptr& child)
    {
        for (const auto& c : collectors)
            c->process(child);
    }

    void addToAncestors(FileNode* dir, qint64 size)
    {
        if (!settings.buildTree || size == 0)
            return;
        dir->addSize(size);
        for (auto p = dir->parent(); p; p = p->parent())
            p->addSize(size);
    }

    void folderDone(const treewalk::FolderToken& token, std::uint64_t device, std::uint64_t inode, bool whole) override
    {
        const auto* folder = static_cast<const FileNode*>(token.get());
        for (const auto& c : collectors)
            c->folderDone(*folder, device, inode, whole);
    }

    void otherMount(const treewalk::FolderToken& token, const char* name) override
    {
        const QString& folder = static_cast<const FileNode*>(token.get())->path();
        const QString path = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + QFile::decodeName(name);
        std::lock_guard lock(mountsMutex);
        mountPoints << path;
    }

    bool keptPrivate(const treewalk::FolderToken& token) const override
    {
        return keptPrivateByDesign(static_cast<const FileNode*>(token.get())->path());
    }

    // A folder the rules would enter but that lies deeper than the scanner reads is counted as left out.
    bool shouldEnter(const QString& name, int childDepth)
    {
        if (settings.depthLimit && childDepth >= std::max(1, *settings.depthLimit))
            return false;
        if (!settings.searchBundles && scannerIsBundleName(name))
            return false;
        if (settings.skipHiddenFolders && name.startsWith(QLatin1Char('.')))
            return false;
        if (childDepth >= ScannerConstants::maxFolderDepth) {
            tooDeep.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return true;
    }

    // One buffer of a folder's entries: counts, sizes and ancestors' sums are added once per buffer.
    void batch(const treewalk::FolderToken& token, int depth, int fd, std::span<const treewalk::WalkEntry> entries, std::vector<treewalk::Descent>& descend) override
    {
        const auto node = std::static_pointer_cast<FileNode>(token);
        const bool onlyOwn = node->givesOnlyOwnEntries();
        QString prefix;
        qint64 batchItems = 0;
        qint64 batchBytes = 0;
        qint64 countedOnly = 0;
        qint64 leftOut = 0;
        qint64 othersEntries = 0;
        qint64 batchNonFolders = 0;
        QString name;
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            if (!paths::walkTakesEntry(onlyOwn, e.owner, user)) {
                ++othersEntries;
                continue; // another account's, put there by it: neither counted nor offered nor entered
            }
            const bool isDir = e.type == DT_DIR;
            if (!isDir) {
                batchBytes += e.size;
                ++batchNonFolders;
            }
            if (!isDir && e.type != DT_REG)
                continue; // links, devices, sockets and pipes become no node and are never followed
            if (!isDir && !filesNeedNodes) {
                // Measuring only: no node, no text for the name (one that could not be addressed again is left
                // out here as well, so that the counts agree with a scan that makes nodes).
                if (!scannerNameIsAscii(e.name, e.length) && !scannerNameRoundTrips(e.name, e.length, name)) {
                    ++leftOut;
                    continue;
                }
                countedOnly += e.size;
                ++batchItems;
                continue;
            }
            if (!scannerNameRoundTrips(e.name, e.length, name)) {
                ++leftOut;
                continue;
            }
            if (prefix.isEmpty())
                prefix = node->path() == QLatin1String("/") ? node->path() : node->path() + QLatin1Char('/');
            auto child = FileNode::make(prefix + name, node, e.size, isDir ? NodeType::directory : NodeType::file);
            const bool enter = isDir && shouldEnter(name, depth + 1);
            if (enter && settings.othersEntriesLeftOut)
                child->setGivesOnlyOwnEntries(givesOnlyOwn(fd, e));
            if (settings.buildTree)
                node->children().push_back(child);
            offer(child);
            ++batchItems;
            if (enter) {
                descend.push_back({i, std::move(child)});
            } else if (isDir) {
                for (const auto& c : collectors)
                    c->folderDone(*child, 0, 0, false);
            }
        }
        if (countedOnly != 0) {
            for (const auto& c : collectors)
                c->countFiles(countedOnly);
        }
        addToAncestors(node.get(), batchBytes);
        items.fetch_add(batchItems, std::memory_order_relaxed);
        bytes.fetch_add(batchBytes, std::memory_order_relaxed);
        if (leftOut != 0)
            undecodable.fetch_add(leftOut, std::memory_order_relaxed);
        if (othersEntries != 0)
            othersLeftOut.fetch_add(othersEntries, std::memory_order_relaxed);
        if (batchNonFolders != 0)
            nonFolders.fetch_add(batchNonFolders, std::memory_order_relaxed);
    }
};

std::optional<QString> entryNameText(const char* name, std::size_t length)
{
    const QByteArray bytes = QByteArray::fromRawData(name, static_cast<qsizetype>(length));
    QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

QStringList folderEntryNames(const QString& folder, qint64& undecodable)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QStringList names = folderEntryNames(fd, undecodable);
    ::close(fd);
    return names;
}

QStringList folderEntryNames(int folder, qint64& undecodable)
{
    QStringList names;
    // A descriptor of its own: the caller's stays open, and reading starts at the first entry.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (auto text = entryNameText(n, std::strlen(n)))
            names << *text;
        else
            ++undecodable;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

DiskScanner::DiskScanner(ProgressHandler progressHandler) : progressHandler_(std::move(progressHandler)) {}

DiskScanner::~DiskScanner()
{
    stop();
}

int DiskScanner::threadCap()
{
    return std::min(treewalk::TreeWalk::threadCap(), ScannerConstants::maxActiveThreads);
}

DiskScanResult DiskScanner::scan(const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors, const DiskScanSettings& settings)
{
    return scanWith(std::nullopt, folder, collectors, settings);
}

DiskScanResult DiskScanner::scanFrom(int descriptor, const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors,
                                     const DiskScanSettings& settings)
{
    return scanWith(descriptor, folder, collectors, settings);
}

DiskScanResult DiskScanner::scanWith(std::optional<int> fromDescriptor, const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors,
                                     const DiskScanSettings& settings)
{
    QElapsedTimer timer;
    timer.start();
    auto run = std::make_shared<Run>();
    run->collectors = collectors;
    run->settings = settings;
    // The caller's stop is looked at here alone, while this call lasts: the run, which the scanner keeps, holds none.
    run->settings.stop = nullptr;
    run->filesNeedNodes = settings.buildTree
        || std::any_of(collectors.begin(), collectors.end(), [](const auto& c) { return !c->countsFilesOnly(); });
    run->walk = std::make_unique<treewalk::TreeWalk>(*run, treewalk::WalkOptions{ScannerConstants::maxActiveThreads, settings.oneMount,
                                                                                settings.onCallingThread});
    QString rootPath = folder;
    while (rootPath.size() > 1 && rootPath.endsWith(QLatin1Char('/')))
        rootPath.chop(1);
    auto root = FileNode::make(rootPath, nullptr, 0, NodeType::directory);
    {
        std::lock_guard lock(runMutex_);
        run_ = run;
        // A stop that came before the first run (between the scanner's making and its scan) ends it at once, and
        // so does the caller's, looked at once this run is the one stop() cancels.
        if (std::exchange(stopBeforeRun_, false) || (settings.stop && settings.stop()))
            run->walk->cancel();
    }
    // The root is reached through the user's own links only (the walk's rule). This thread reports progress
    // while the walk's threads read.
    const QByteArray native = QFile::encodeName(rootPath);
    if (!rootPath.isEmpty()) {
        const auto report = [&] {
            if (settings.stop && !run->walk->isCancelled() && settings.stop())
                run->walk->cancel();
            if (progressHandler_)
                progressHandler_(run->progress());
        };
        if (fromDescriptor)
            run->walk->runFrom(*fromDescriptor, root, report, std::chrono::milliseconds(66));
        else
            run->walk->run(native.toStdString(), root, report, std::chrono::milliseconds(66));
    }
    if (progressHandler_)
        progressHandler_(ScanProgress{run->items.load(), run->bytes.load(), rootPath});
    DiskScanResult result;
    result.root = root;
    result.elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.totalFilesScanned = run->items.load();
    result.totalBytes = run->bytes.load();
    const treewalk::WalkStats walked = run->walk->stats();
    result.gaps.foldersDenied = walked.foldersDenied;
    result.gaps.foldersOutOfDescriptors = walked.foldersOutOfDescriptors;
    result.gaps.foldersMoved = walked.foldersMoved;
    result.gaps.foldersFailed = walked.foldersFailed;
    result.gaps.undecodableNames = run->undecodable.load();
    result.gaps.foldersUnenterable = walked.foldersUnenterable;
    result.gaps.foldersTooDeep = run->tooDeep.load();
    result.gaps.foldersBehindLinks = walked.foldersBehindLinks;
    result.othersEntriesLeftOut = run->othersLeftOut.load();
    result.nonFolderEntries = run->nonFolders.load();
    {
        std::lock_guard lock(run->mountsMutex);
        result.mountPoints = run->mountPoints;
    }
    result.mountPoints.sort();
    if (!walked.rootNotFollowed.empty())
        result.gaps.notFollowed << QFile::decodeName(QByteArray::fromStdString(walked.rootNotFollowed));
    if (!result.complete())
        logWarn(QStringLiteral("Scan of %1 is incomplete: %2").arg(rootPath, result.gaps.description()));
    return result;
}

void DiskScanner::stop()
{
    std::lock_guard lock(runMutex_);
    if (run_)
        run_->walk->cancel();
    else
        stopBeforeRun_ = true;
}

bool DiskScanner::isCancelled() const
{
    std::lock_guard lock(runMutex_);
    return run_ && run_->walk->isCancelled();
}

ScanProgress DiskScanner::progress() const
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(runMutex_);
        run = run_;
    }
    if (!run)
        return {};
    return run->progress();
}

std::optional<qint64> DiskScanner::usedSpace(const QString& path)
{
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(path).constData(), &vfs) != 0)
        return std::nullopt;
    const qint64 used = static_cast<qint64>(vfs.f_blocks - vfs.f_bfree) * static_cast<qint64>(vfs.f_frsize);
    if (used <= 0)
        return std::nullopt;
    return used;
}

} // namespace mavrel::filescan
