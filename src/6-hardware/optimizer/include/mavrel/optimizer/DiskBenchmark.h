#pragma once
// The sequential disk benchmark: writes a scratch file in a folder of one of the drive's volumes, reads it back,
// and repeats the pair of passes until the timed input and output add up to the test duration.
//
// DiskBenchmarkRunner does one run synchronously on the calling thread; DiskBenchmark runs it on its own worker
// and reports on the thread that owns it. The scratch folder is always new (mkdtemp "BenchmarkTest.XXXXXX"),
// its two files are created with O_EXCL|O_NOFOLLOW through the folder's descriptor, and the clean-up removes only
// those files and that folder: nothing that was there before a run is ever touched.
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QThreadPool;
class QTimer;

namespace mavrel {

class Drive;

struct BenchResult {
    uint64_t readBytesPerSecond = 0;
    uint64_t writeBytesPerSecond = 0;
    bool operator==(const BenchResult&) const = default;
};

enum class DiskBenchmarkError {
    none,
    invalidFileDescriptor,
    unableToConfigureFileDescriptor,
    unableToReadData,
    unableToWriteData,
    memoryFileSystem, // the folder lies on tmpfs/ramfs: the figures would be memory speeds
    fileSystem,       // creating or removing the scratch folder or its files failed (the message says why)
    aborted,          // abort() was called; nothing is reported for it
};

// The engine's fixed message of an error case; empty for none, fileSystem and aborted.
QString diskBenchmarkErrorMessage(DiskBenchmarkError error);

struct DiskBenchmarkConfig {
    uint64_t dataSize = 1'000'000'000;  // bytes per pass
    uint64_t chunkSize = 10'000'000;    // bytes per call (with direct I/O: the nearest whole number of 4096-byte blocks)
    double testDuration = 30.0;         // seconds of timed I/O that end a run
    bool allowDirectIO = true;          // O_DIRECT unless the file system refuses it
    // Whether a folder lies on a memory file system; statfs by default (tests inject their own).
    std::function<bool(const QString& folder)> isMemoryFileSystem;
    // Puts what was written through `fd` on the drive: 0, or the errno of the failure. fdatasync by default (tests
    // inject their own). It runs in a small process of the run's own, so that a stop never waits for the drive.
    std::function<int(int fd)> flush;
};

// True for the statfs magic numbers of file systems kept in memory (tmpfs, ramfs).
bool isMemoryFileSystemMagic(long fsType);
// Integer bytes per second of `bytes` moved in `nanoseconds` (truncated; 0 for a zero duration).
uint64_t bytesPerSecond(uint64_t bytes, uint64_t nanoseconds);
// The integer mean of the values (0 for none).
uint64_t integerMean(const std::vector<uint64_t>& values);
// The bytes of one call with direct I/O: the whole number of 4096-byte blocks nearest `chunkSize` (at least one).
uint64_t directIOChunkSize(uint64_t chunkSize);

struct DiskBenchmarkOutcome {
    DiskBenchmarkError error = DiskBenchmarkError::none;
    QString message;                 // readable reason when error != none
    BenchResult result;              // valid when error == none
    std::vector<uint64_t> writeResults;
    std::vector<uint64_t> readResults;
    bool directIO = false;           // whether the passes bypassed the page cache with O_DIRECT
    uint64_t chunkSize = 0;          // bytes per call of the passes
    uint64_t bytesPerPass = 0;       // bytes each pass moved (the speeds count these)
    // The clean-up failed: the scratch folder stays in place (the run itself may still have succeeded).
    QString cleanUpError;
    bool ok() const { return error == DiskBenchmarkError::none; }
};

class DiskBenchmarkRunner {
public:
    struct Events {
        std::function<void(const QString& scratchFolder)> prepared;
        // Before the first pass: whether the passes bypass the page cache (false: the file system refused it).
        std::function<void(bool directIO)> mode;
        std::function<void(uint64_t)> didWrite;
        std::function<void(uint64_t)> didRead;
    };

    explicit DiskBenchmarkRunner(DiskBenchmarkConfig config = {});

    // One whole run in `targetFolder` (which must exist). `abort` is looked at between calls and while
    // the drive flushes: a stop leaves a flush under way to end on its own.
    DiskBenchmarkOutcome run(const QString& targetFolder, const Events& events, const std::atomic<bool>& abort) const;

    const DiskBenchmarkConfig& config() const { return config_; }

    static QString readmeText();

private:
    DiskBenchmarkConfig config_;
};

// The one engine of the application: runs on a private worker thread, reports through signals on the thread
// that owns it, and a progress tick every 0.1 s while running.
class DiskBenchmark : public QObject {
    Q_OBJECT
public:
    explicit DiskBenchmark(DiskBenchmarkConfig config = {}, QObject* parent = nullptr);
    ~DiskBenchmark() override; // aborts a running run and waits for its clean-up

    // Starts a run unless one is running; returns whether it was accepted.
    bool run(std::shared_ptr<const Drive> disk, const QString& targetFolder);
    // Stops a running run without reporting its end.
    void abort();

    bool isRunning() const { return running_.load(); }
    std::shared_ptr<const Drive> benchmarkDisk() const { return disk_; }
    const DiskBenchmarkConfig& config() const { return runner_.config(); }

Q_SIGNALS:
    void benchmarkDidStart();
    // Before the first pass: false when the file system refused direct I/O and the figures include its cache.
    void benchmarkDidChooseMode(bool directIO);
    void benchmarkDidWrite(quint64 bytesPerSecond);
    void benchmarkDidRead(quint64 bytesPerSecond);
    void benchmarkDidProgress(double progress);
    // A run failed; `message` is empty when it was aborted meanwhile.
    void benchmarkAborted(const QString& message);
    // The scratch folder could not be removed.
    void benchmarkError(const QString& message);
    void benchmarkDidFinish(std::shared_ptr<const mavrel::Drive> drive, mavrel::BenchResult result);

private:
    void finishRun(const DiskBenchmarkOutcome& outcome, quint64 generation);

    DiskBenchmarkRunner runner_;
    std::unique_ptr<QThreadPool> pool_;
    QTimer* progressTimer_ = nullptr;
    std::atomic<bool> running_{false};
    std::shared_ptr<std::atomic<bool>> abortFlag_;
    std::shared_ptr<const Drive> disk_;
    std::chrono::steady_clock::time_point startDate_;
    quint64 generation_ = 0;
};

} // namespace mavrel

Q_DECLARE_METATYPE(mavrel::BenchResult)
Q_DECLARE_METATYPE(std::shared_ptr<const mavrel::Drive>)
