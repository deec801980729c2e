#include "mavrel/filescan/DiskScanner.h"

#include <mavrel/platform/UniqueFd.h>
#include <tolvane/Log.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstring>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace mavrel::filescan {

namespace {

// Shared by every scan of the process: the cap on scanner threads.
QThreadPool& scannerThreadPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(DiskScanner::threadCap());
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

std::atomic<int> scannerTasksActive{0};

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

using SharedFd = std::shared_ptr<platform::UniqueFd>;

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

// Names that do not survive the round trip through the path encoding cannot be addressed again (to delete
// or open them): their sizes count, but they become no node.
bool scannerNameRoundTrips(const char* name, size_t len, QString& out)
{
    bool high = false;
    for (size_t i = 0; i < len && !high; ++i)
        high = static_cast<unsigned char>(name[i]) >= 0x80;
    out = QFile::decodeName(QByteArray::fromRawData(name, static_cast<qsizetype>(len)));
    if (!high)
        return true;
    return QFile::encodeName(out) == QByteArray(name, static_cast<qsizetype>(len));
}

} // namespace

struct DiskScanner::Run : std::enable_shared_from_this<DiskScanner::Run> {
    std::vector<std::shared_ptr<FileCollector>> collectors;
    DiskScanSettings settings;
    bool filesNeedNodes = true; // false when no tree is built and every collector only adds up sizes
    dev_t rootDevice = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> items{0};
    std::atomic<qint64> bytes{0};
    std::atomic<int> ownTasks{0}; // this run's tasks queued or running
    std::mutex mutex;
    std::condition_variable done;
    QString folder;

    void setFolder(const QString& f)
    {
        std::lock_guard lock(mutex);
        folder = f;
    }

    bool canSpawn() const
    {
        return ownTasks.load() < ScannerConstants::maxActiveThreads && scannerTasksActive.load() < DiskScanner::threadCap();
    }

    void spawn(SharedFd parentFd, QByteArray name, FileNode::Ptr node, int depth)
    {
        ownTasks.fetch_add(1);
        scannerTasksActive.fetch_add(1);
        auto self = shared_from_this();
        scannerThreadPool().start([self, parentFd = std::move(parentFd), name = std::move(name), node = std::move(node), depth] {
            if (!self->cancelled.load(std::memory_order_relaxed))
                self->traverse(parentFd.get() ? parentFd->get() : AT_FDCWD, name, node, depth);
            scannerTasksActive.fetch_sub(1);
            if (self->ownTasks.fetch_sub(1) == 1) {
                std::lock_guard lock(self->mutex);
                self->done.notify_all();
            }
        });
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

    // Size (and, when the listing did not say, the type) of one entry, never following a link.
    static bool entryFacts(int dirfd, const char* name, unsigned char& dtype, qint64& size)
    {
        struct statx sx {};
        const unsigned mask = dtype == DT_UNKNOWN ? (STATX_TYPE | STATX_SIZE) : STATX_SIZE;
        if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
            return false;
        if (dtype == DT_UNKNOWN)
            dtype = IFTODT(sx.stx_mode);
        size = static_cast<qint64>(sx.stx_size);
        return true;
    }

    struct Pending {
        QByteArray name;
        FileNode::Ptr node;
    };

    // Reads one folder (opened relative to its parent's descriptor), then its subfolders: new tasks while the
    // caps allow, inline otherwise, depth first.
    void traverse(int parentFd, const QByteArray& name, const FileNode::Ptr& node, int depth)
    {
        auto fd = std::make_shared<platform::UniqueFd>(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd->get() < 0)
            return;
        if (settings.sameDevice) {
            struct stat st {};
            if (::fstat(fd->get(), &st) != 0 || st.st_dev != rootDevice)
                return;
        }
        setFolder(node->path());
        std::vector<Pending> pending;
        if (!list(fd->get(), node, depth, pending))
            return;
        for (auto& p : pending) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            if (canSpawn())
                spawn(fd, std::move(p.name), std::move(p.node), depth + 1);
            else
                traverse(fd->get(), p.name, p.node, depth + 1);
        }
    }

    // Counts of one batch, added to the run's totals once per batch rather than per entry.
    struct BatchCounts {
        qint64 items = 0;
        qint64 bytes = 0;
    };

    bool list(int fd, const FileNode::Ptr& node, int depth, std::vector<Pending>& pending)
    {
        alignas(8) static thread_local char buffer[104704];
        const QString prefix = node->path() == QLatin1String("/") ? node->path() : node->path() + QLatin1Char('/');
        for (;;) {
            // The stop is seen within one batch of entries.
            if (cancelled.load(std::memory_order_relaxed))
                return false;
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            BatchCounts counts;
            for (long off = 0; off < n;) {
                auto* e = reinterpret_cast<LinuxDirent64*>(buffer + off);
                off += e->d_reclen;
                entry(fd, e, node, prefix, depth, pending, counts);
            }
            items.fetch_add(counts.items, std::memory_order_relaxed);
            bytes.fetch_add(counts.bytes, std::memory_order_relaxed);
        }
        return true;
    }

    void entry(int fd, LinuxDirent64* e, const FileNode::Ptr& node, const QString& prefix, int depth, std::vector<Pending>& pending, BatchCounts& counts)
    {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            return;
        unsigned char dtype = e->d_type;
        qint64 size = 0;
        if (dtype != DT_DIR && !entryFacts(fd, raw, dtype, size))
            return; // vanished meanwhile
        if (dtype != DT_DIR) {
            counts.bytes += size;
            addToAncestors(node.get(), size);
        }
        if (dtype != DT_DIR && dtype != DT_REG)
            return; // links, devices, sockets and pipes become no node and are never followed
        const size_t len = std::strlen(raw);
        QString name;
        if (len == 0) {
            logInfo(QStringLiteral("Encountered an unknown file"));
            return;
        }
        const bool isDir = dtype == DT_DIR;
        if (!isDir && !filesNeedNodes) {
            // Measuring only: no node, no text for the name (one that could not be addressed again is left out
            // here as well, so that the counts agree with a scan that makes nodes).
            if (!scannerNameIsAscii(raw, len) && !scannerNameRoundTrips(raw, len, name))
                return;
            for (const auto& c : collectors)
                c->countFile(size);
            ++counts.items;
            return;
        }
        if (!scannerNameRoundTrips(raw, len, name))
            return;
        auto child = FileNode::make(prefix + name, node, size, isDir ? NodeType::directory : NodeType::file);
        if (settings.buildTree)
            node->children().push_back(child);
        offer(child);
        ++counts.items;
        if (!isDir)
            return;
        const int childDepth = depth + 1;
        if (settings.depthLimit && childDepth >= std::max(1, *settings.depthLimit))
            return;
        if (childDepth >= ScannerConstants::maxFolderDepth)
            return;
        if (!settings.searchBundles && scannerIsBundleName(name))
            return;
        if (settings.skipHiddenFolders && name.startsWith(QLatin1Char('.')))
            return;
        pending.push_back({QByteArray(raw, static_cast<qsizetype>(len)), std::move(child)});
    }
};

DiskScanner::DiskScanner(ProgressHandler progressHandler) : progressHandler_(std::move(progressHandler)) {}

DiskScanner::~DiskScanner()
{
    stop();
}

int DiskScanner::threadCap()
{
    static const int cap = std::clamp(QThread::idealThreadCount(), 2, ScannerConstants::maxActiveThreads);
    return cap;
}

DiskScanResult DiskScanner::scan(const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors, const DiskScanSettings& settings)
{
    QElapsedTimer timer;
    timer.start();
    auto run = std::make_shared<Run>();
    run->collectors = collectors;
    run->settings = settings;
    run->filesNeedNodes = settings.buildTree
        || std::any_of(collectors.begin(), collectors.end(), [](const auto& c) { return !c->countsFilesOnly(); });
    QString rootPath = folder;
    while (rootPath.size() > 1 && rootPath.endsWith(QLatin1Char('/')))
        rootPath.chop(1);
    auto root = FileNode::make(rootPath, nullptr, 0, NodeType::directory);
    {
        std::lock_guard lock(runMutex_);
        run_ = run;
    }
    // The root itself may not be a link either; the folders above it are the user's choice of path.
    const QByteArray native = QFile::encodeName(rootPath);
    struct stat st {};
    if (!rootPath.isEmpty() && ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        run->rootDevice = st.st_dev;
        run->ownTasks.fetch_add(1);
        scannerTasksActive.fetch_add(1);
        // The root is read as a task like any other, so this thread can report progress while it waits.
        scannerThreadPool().start([run, native, root] {
            if (!run->cancelled.load())
                run->traverse(AT_FDCWD, native, root, 0);
            scannerTasksActive.fetch_sub(1);
            if (run->ownTasks.fetch_sub(1) == 1) {
                std::lock_guard lock(run->mutex);
                run->done.notify_all();
            }
        });
        std::unique_lock lock(run->mutex);
        while (!run->done.wait_for(lock, std::chrono::milliseconds(66), [&] { return run->ownTasks.load() == 0; })) {
            if (progressHandler_) {
                ScanProgress p{run->items.load(), run->bytes.load(), run->folder};
                lock.unlock();
                progressHandler_(p);
                lock.lock();
            }
        }
    }
    if (progressHandler_)
        progressHandler_(ScanProgress{run->items.load(), run->bytes.load(), rootPath});
    DiskScanResult result;
    result.root = root;
    result.elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.totalFilesScanned = run->items.load();
    result.totalBytes = run->bytes.load();
    return result;
}

void DiskScanner::stop()
{
    std::lock_guard lock(runMutex_);
    if (run_)
        run_->cancelled = true;
}

bool DiskScanner::isCancelled() const
{
    std::lock_guard lock(runMutex_);
    return run_ && run_->cancelled.load();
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
    std::lock_guard lock(run->mutex);
    return ScanProgress{run->items.load(), run->bytes.load(), run->folder};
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
