#pragma once
// Walks a folder and everything below it through TreeWalk: each directory is opened beneath the root's descriptor
// (no link followed, no mount point crossed, checked to be the folder that was listed) and listed with getdents64,
// entries are measured with statx, so a scan never leaves its root, nor its root's mount (a bind mount of the same
// file system included). Every file and directory becomes a FileNode offered to the collectors (files only add up
// when every collector just sums sizes). Large trees spread over the walk threads, whose number is capped for the
// whole process however many scans run at once. What could not be read or named is counted in the result's gaps.
// At every depth a folder others may change (paths::givesOnlyOwnEntries) gives only this process's user's own
// entries: another account's entry there is neither a node nor counted in a size, nor entered. Each folder is
// judged by the facts the walk's statx gave of its entry; its ACL is read only where a group may write it.
#include "mavrel/filescan/FileCollector.h"
#include "mavrel/filescan/FileNode.h"

#include <functional>
#include <memory>
#include <optional>

namespace mavrel::filescan {

struct ScanProgress {
    qint64 items = 0; // nodes created so far
    qint64 bytes = 0; // bytes of the files seen so far
    QString folder; // the folder being read
};

struct DiskScanSettings {
    bool buildTree = false; // link nodes into a tree and sum directory sizes
    bool searchBundles = false; // false: folders whose name ends in ".app" or "kext" are not entered
    std::optional<int> depthLimit; // folders this many levels below the root are listed as nodes, not read
    bool oneMount = true; // items on another mount than the root's (a bind mount included) are left out
    bool skipHiddenFolders = false; // folders whose name starts with "." are not entered
    bool onCallingThread = false; // read on the scanning caller's thread alone (a small folder); no progress meanwhile
    // Every entry of the root itself reaches the collectors: the caller judges them by the rule of folders others
    // may change and tells what it leaves out (a folder the tools read from). The folders below are judged here.
    bool rootJudgedByCaller = false;
    // Off for the system's folders the daemon removes from as root (platform::systemRemovalAreas): what the user is
    // offered there is removed as root, by root's rule, so no entry is left out for its owner.
    bool othersEntriesLeftOut = true;
    // The caller's own stop, looked at on the scanning caller's thread as the scan starts (once it is the scan stop()
    // ends, so that a stop asked between two scans of one scanner is not lost) and while the walk runs, with each
    // progress report: true ends the scan as stop() does. Not looked at while a scan runs on the calling thread.
    std::function<bool()> stop;
};

// The one rule of names that are not text: a name whose bytes do not come back from its text (not valid UTF-8)
// cannot be named again to open or delete it, so it becomes no node, and is counted among a scan's gaps. Its
// text, or nothing.
std::optional<QString> entryNameText(const char* name, std::size_t length);

// The names of a folder's direct entries that can be named again, by name; `undecodable` counts the others.
QStringList folderEntryNames(const QString& folder, qint64& undecodable);
// The same of the folder open as `folder` (a descriptor the caller keeps): what it lists is that folder, wherever
// its path now leads.
QStringList folderEntryNames(int folder, qint64& undecodable);

namespace ScannerConstants {
inline constexpr int maxActiveThreads = 16;
// Folders nested deeper than this are not read (their paths would no longer be usable).
inline constexpr int maxFolderDepth = 256;
} // namespace ScannerConstants

class DiskScanner {
public:
    using ProgressHandler = std::function<void(const ScanProgress&)>;
    // The handler, when given, is called about 15 times a second on the scanning caller's thread.
    explicit DiskScanner(ProgressHandler progressHandler = {});
    ~DiskScanner();
    DiskScanner(const DiskScanner&) = delete;
    DiskScanner& operator=(const DiskScanner&) = delete;

    // Scans the folder and returns when every thread of the run has ended (early after stop()).
    DiskScanResult scan(const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors, const DiskScanSettings& settings);
    // The same of the folder open as `descriptor` (the caller keeps it), whatever path led there; its nodes are
    // named below `folder`.
    DiskScanResult scanFrom(int descriptor, const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors,
                            const DiskScanSettings& settings);
    // Stops the running scan from any thread; the scan returns what it found within one buffer of entries. A stop
    // before the scanner's first scan ends that scan at once; a later scan starts afresh.
    void stop();
    bool isCancelled() const;
    ScanProgress progress() const;

    // The process-wide number of scanner threads (shared with every TreeWalk).
    static int threadCap();
    // Bytes in use on the volume holding the path (total minus free, as df counts); absent when unknown.
    static std::optional<qint64> usedSpace(const QString& path);

    struct Run;

private:
    DiskScanResult scanWith(std::optional<int> fromDescriptor, const QString& folder, const std::vector<std::shared_ptr<FileCollector>>& collectors,
                            const DiskScanSettings& settings);

    ProgressHandler progressHandler_;
    std::shared_ptr<Run> run_;
    bool stopBeforeRun_ = false; // guarded by runMutex_
    mutable std::mutex runMutex_;
};

} // namespace mavrel::filescan
