#include "mavrel/optimizer/DiskBenchmark.h"

#include <QFile>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mavrel {

namespace {

constexpr size_t kBenchAlignment = 4096;

QString benchErrnoText(const char* what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(err)));
}

bool benchStatfsIsMemory(const QString& folder)
{
    struct statfs s {};
    if (::statfs(QFile::encodeName(folder).constData(), &s) != 0)
        return false; // the mkdtemp that follows reports a missing folder
    return isMemoryFileSystemMagic(static_cast<long>(s.f_type));
}

int benchDataSync(int fd)
{
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// Buffers aligned for O_DIRECT; freed on scope exit.
struct BenchBuffer {
    unsigned char* data = nullptr;
    explicit BenchBuffer(size_t size)
    {
        const size_t rounded = (size + kBenchAlignment - 1) / kBenchAlignment * kBenchAlignment;
        data = static_cast<unsigned char*>(std::aligned_alloc(kBenchAlignment, rounded ? rounded : kBenchAlignment));
    }
    ~BenchBuffer() { std::free(data); }
    BenchBuffer(const BenchBuffer&) = delete;
    BenchBuffer& operator=(const BenchBuffer&) = delete;
};

// What one run created, so that the clean-up removes exactly that.
struct BenchScratch {
    QByteArray folder;
    int dirFd = -1;
    int fd = -1;
    bool madeReadme = false;
    bool madeTemp = false;

    QString cleanUp()
    {
        QString failure;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (dirFd >= 0) {
            if (madeTemp && ::unlinkat(dirFd, "temp", 0) != 0 && errno != ENOENT)
                failure = benchErrnoText("Removing the scratch file failed", errno);
            if (madeReadme && ::unlinkat(dirFd, "README.txt", 0) != 0 && errno != ENOENT && failure.isEmpty())
                failure = benchErrnoText("Removing the scratch note failed", errno);
            ::close(dirFd);
            dirFd = -1;
        }
        if (!folder.isEmpty() && ::rmdir(folder.constData()) != 0 && failure.isEmpty())
            failure = benchErrnoText("Removing the scratch folder failed", errno);
        folder.clear();
        return failure;
    }
};

// All of `size` bytes through `step` (read or write), resumed after a signal and after a short transfer.
template <typename Byte, typename Step>
bool benchTransferAll(int fd, Byte* data, size_t size, Step step)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = step(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 1)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint64_t benchNanosSince(std::chrono::steady_clock::time_point start)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return ns > 0 ? static_cast<uint64_t>(ns) : 1;
}

} // namespace

QString diskBenchmarkErrorMessage(DiskBenchmarkError error)
{
    switch (error) {
    case DiskBenchmarkError::invalidFileDescriptor: return QStringLiteral("The temporary file descriptor was invalid.");
    case DiskBenchmarkError::unableToConfigureFileDescriptor:
        return QStringLiteral("The file descriptor cache setting could not be configured.");
    case DiskBenchmarkError::unableToReadData: return QStringLiteral("There was an error while trying to read data.");
    case DiskBenchmarkError::unableToWriteData: return QStringLiteral("There was an error while trying to write data.");
    case DiskBenchmarkError::memoryFileSystem:
        return QStringLiteral("The chosen folder is kept in memory, not on a drive.");
    case DiskBenchmarkError::none:
    case DiskBenchmarkError::fileSystem:
    case DiskBenchmarkError::aborted: break;
    }
    return {};
}

bool isMemoryFileSystemMagic(long fsType)
{
    return fsType == static_cast<long>(TMPFS_MAGIC) || fsType == static_cast<long>(RAMFS_MAGIC);
}

uint64_t bytesPerSecond(uint64_t bytes, uint64_t nanoseconds)
{
    if (nanoseconds == 0)
        return 0;
    const unsigned __int128 v = static_cast<unsigned __int128>(bytes) * 1'000'000'000u / nanoseconds;
    return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v);
}

uint64_t directIOChunkSize(uint64_t chunkSize)
{
    const uint64_t blocks = (chunkSize + kBenchAlignment / 2) / kBenchAlignment;
    return std::max<uint64_t>(1, blocks) * kBenchAlignment;
}

uint64_t integerMean(const std::vector<uint64_t>& values)
{
    if (values.empty())
        return 0;
    unsigned __int128 total = 0;
    for (uint64_t v : values)
        total += v;
    return static_cast<uint64_t>(total / values.size());
}

QString DiskBenchmarkRunner::readmeText()
{
    return QStringLiteral(
        "This is a directory created by a Tolvane application for benchmarking your drive performance.\n\n"
        "This directory and its contents will automatically be deleted when the app is finished with the benchmarking.\n\n"
        "If this directory is still present after the benchmark is finished and the app is quit, you may delete it by "
        "dragging it to trash.");
}

DiskBenchmarkRunner::DiskBenchmarkRunner(DiskBenchmarkConfig config) : config_(std::move(config))
{
    if (config_.chunkSize == 0)
        config_.chunkSize = 1;
    if (config_.dataSize < config_.chunkSize)
        config_.dataSize = config_.chunkSize;
    if (!config_.isMemoryFileSystem)
        config_.isMemoryFileSystem = benchStatfsIsMemory;
    if (!config_.flush)
        config_.flush = benchDataSync;
}

namespace {

// Turns the page cache off for the descriptor. Some file systems take the flag and refuse the first aligned
// write, so one block is written to find out; the file stays buffered where either step fails.
bool benchTryDirectIO(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0)
        return false;
    BenchBuffer probe(kBenchAlignment);
    std::memset(probe.data, 0, kBenchAlignment);
    ssize_t n;
    do
        n = ::pwrite(fd, probe.data, kBenchAlignment, 0);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(kBenchAlignment))
        return true;
    ::fcntl(fd, F_SETFL, flags);
    return false;
}

// Makes the run's own folder and files; fills `outcome` and returns false on failure.
bool benchPrepare(const QString& targetFolder, const DiskBenchmarkConfig& config, BenchScratch& scratch,
                  DiskBenchmarkOutcome& outcome)
{
    if (config.isMemoryFileSystem(targetFolder)) {
        outcome.error = DiskBenchmarkError::memoryFileSystem;
        outcome.message = diskBenchmarkErrorMessage(outcome.error);
        return false;
    }
    QByteArray pattern = QFile::encodeName(targetFolder);
    while (pattern.size() > 1 && pattern.endsWith('/'))
        pattern.chop(1);
    pattern += "/BenchmarkTest.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        outcome.error = DiskBenchmarkError::fileSystem;
        outcome.message = benchErrnoText("Creating the scratch folder failed", errno);
        return false;
    }
    scratch.folder = pattern;
    scratch.dirFd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (scratch.dirFd < 0) {
        outcome.error = DiskBenchmarkError::fileSystem;
        outcome.message = benchErrnoText("Opening the scratch folder failed", errno);
        return false;
    }
    const int readme = ::openat(scratch.dirFd, "README.txt", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (readme >= 0) {
        scratch.madeReadme = true;
        const QByteArray text = DiskBenchmarkRunner::readmeText().toUtf8();
        const bool written = benchTransferAll(readme, text.constData(), static_cast<size_t>(text.size()), ::write);
        if (::close(readme) != 0 || !written) {
            outcome.error = DiskBenchmarkError::fileSystem;
            outcome.message = benchErrnoText("Writing the scratch note failed", errno);
            return false;
        }
    }
    scratch.fd = ::openat(scratch.dirFd, "temp", O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (scratch.fd < 0) {
        outcome.error = DiskBenchmarkError::invalidFileDescriptor;
        outcome.message = diskBenchmarkErrorMessage(outcome.error);
        return false;
    }
    scratch.madeTemp = true;
    outcome.directIO = config.allowDirectIO && benchTryDirectIO(scratch.fd);
    outcome.chunkSize = outcome.directIO ? directIOChunkSize(config.chunkSize) : config.chunkSize;
    outcome.bytesPerPass = std::max<uint64_t>(1, config.dataSize / outcome.chunkSize) * outcome.chunkSize;
    return true;
}

// Closes every descriptor but the two, in the flusher: an inherited listening socket would go on taking
// connections for an application that has ended, and an inherited pipe would keep its reader waiting.
void benchCloseAllBut(int a, int b)
{
    const unsigned lo = static_cast<unsigned>(std::min(a, b));
    const unsigned hi = static_cast<unsigned>(std::max(a, b));
    if (::close_range(hi + 1, ~0U, 0) != 0) {
        for (unsigned fd = hi + 1; fd < 65536; ++fd)
            ::close(static_cast<int>(fd));
    }
    for (unsigned fd = 0; fd < hi; ++fd) {
        if (fd != lo)
            ::close(static_cast<int>(fd));
    }
}

// The flusher's loop: one flush per byte asked, its result sent back; ends when the run closes its side.
[[noreturn]] void benchServeFlushes(int fd, int socket, const std::function<int(int)>& flush)
{
    benchCloseAllBut(fd, socket);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (;;) {
        char request = 0;
        const ssize_t n = ::recv(socket, &request, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            ::_exit(0);
        const int result = flush(fd);
        if (::send(socket, &result, sizeof result, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof result))
            ::_exit(0);
    }
}

// Flushes the scratch file from a process of the run's own. A drive may hold one flush for seconds, and
// neither the worker nor the application (whose end waits for all of its threads) could end before it returns;
// the flusher can: a stop leaves it to finish on its own and nothing waits for it. It is nobody's child (the
// middle process leaves at once), so nothing needs to reap it. Where it cannot be made, the worker flushes.
class BenchFlusher {
public:
    BenchFlusher(int fd, const std::function<int(int)>& flushFile) : fd_(fd), flush_(flushFile)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        const pid_t middle = ::fork();
        if (middle == 0) {
            const pid_t flusher = ::fork();
            if (flusher == 0)
                benchServeFlushes(fd, ends[1], flushFile);
            ::_exit(flusher > 0 ? 0 : 1);
        }
        ::close(ends[1]);
        int status = 0;
        pid_t waited = -1;
        if (middle > 0) {
            do
                waited = ::waitpid(middle, &status, 0);
            while (waited < 0 && errno == EINTR);
        }
        if (waited == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            socket_ = ends[0];
        else
            ::close(ends[0]);
    }
    ~BenchFlusher()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    BenchFlusher(const BenchFlusher&) = delete;
    BenchFlusher& operator=(const BenchFlusher&) = delete;

    // 0 or the flush's errno once it is done; nothing when the run was stopped first.
    std::optional<int> flush(const std::atomic<bool>& abort)
    {
        constexpr char request = 'f';
        if (socket_ < 0 || ::send(socket_, &request, 1, MSG_NOSIGNAL) != 1)
            return flush_(fd_);
        int result = 0;
        size_t got = 0;
        while (got < sizeof result) {
            if (abort.load(std::memory_order_relaxed))
                return std::nullopt;
            pollfd ready{socket_, POLLIN, 0};
            const int polled = ::poll(&ready, 1, kStopCheckMs);
            if (polled == 0 || (polled < 0 && errno == EINTR))
                continue;
            const ssize_t n = polled < 0 ? -1 : ::recv(socket_, reinterpret_cast<char*>(&result) + got, sizeof result - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 1)
                return EIO; // the flusher went without an answer
            got += static_cast<size_t>(n);
        }
        return result;
    }

private:
    static constexpr int kStopCheckMs = 20;
    int fd_;
    const std::function<int(int)>& flush_;
    int socket_ = -1;
};

// One timed pass over the whole file; returns the duration, or 0 when a call failed or the run was aborted.
uint64_t benchPass(int fd, bool write, const DiskBenchmarkOutcome& plan, const std::vector<unsigned char*>& chunks,
                   unsigned char* readBuffer, BenchFlusher& flusher, const std::atomic<bool>& abort)
{
    const uint64_t calls = plan.bytesPerPass / plan.chunkSize;
    const size_t size = static_cast<size_t>(plan.chunkSize);
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t i = 0; i < calls; ++i) {
        if (abort.load(std::memory_order_relaxed))
            return 0;
        const bool ok = write ? benchTransferAll(fd, chunks[i % chunks.size()], size, ::write) : benchTransferAll(fd, readBuffer, size, ::read);
        if (!ok)
            return 0;
    }
    // The data must be on the drive before the pass counts as done.
    if (write && flusher.flush(abort) != std::optional<int>(0))
        return 0;
    return benchNanosSince(start);
}

} // namespace

DiskBenchmarkOutcome DiskBenchmarkRunner::run(const QString& targetFolder, const Events& events,
                                              const std::atomic<bool>& abort) const
{
    DiskBenchmarkOutcome outcome;
    BenchScratch scratch;
    if (benchPrepare(targetFolder, config_, scratch, outcome)) {
        if (events.prepared)
            events.prepared(QFile::decodeName(scratch.folder));
        if (events.mode)
            events.mode(outcome.directIO);
        // Made before the buffers, which the flusher then has no copy of.
        BenchFlusher flusher(scratch.fd, config_.flush);
        constexpr int kChunkCount = 5;
        const size_t chunkSize = static_cast<size_t>(outcome.chunkSize);
        std::vector<std::unique_ptr<BenchBuffer>> owned;
        std::vector<unsigned char*> chunks;
        for (int i = 0; i < kChunkCount; ++i) {
            owned.push_back(std::make_unique<BenchBuffer>(chunkSize));
            chunks.push_back(owned.back()->data);
        }
        BenchBuffer readBuffer(chunkSize);
        const uint64_t totalBytes = outcome.bytesPerPass;
        double elapsed = 0;
        // One timed pass with its result kept and told; false (the error set) when it did not complete.
        const auto pass = [&](bool write, std::vector<uint64_t>& results, const std::function<void(uint64_t)>& told) {
            const uint64_t ns = benchPass(scratch.fd, write, outcome, chunks, readBuffer.data, flusher, abort);
            if (ns == 0) {
                outcome.error = abort ? DiskBenchmarkError::aborted
                                      : (write ? DiskBenchmarkError::unableToWriteData : DiskBenchmarkError::unableToReadData);
                return false;
            }
            elapsed += static_cast<double>(ns) / 1e9;
            results.push_back(bytesPerSecond(totalBytes, ns));
            if (told)
                told(results.back());
            return true;
        };
        // Tested after each pair: every run makes at least one pair of passes.
        do {
            for (unsigned char* chunk : chunks)
                std::memset(chunk, static_cast<int>((::arc4random() >> 8) & 0xFF), chunkSize);
            if (!pass(true, outcome.writeResults, events.didWrite))
                break;
            // Outside the timing: nothing of the file may be served from memory.
            if (!flusher.flush(abort)) {
                outcome.error = DiskBenchmarkError::aborted;
                break;
            }
            ::posix_fadvise(scratch.fd, 0, 0, POSIX_FADV_DONTNEED);
            if (!pass(false, outcome.readResults, events.didRead))
                break;
        } while (elapsed < config_.testDuration);
        if (outcome.ok())
            outcome.result = {integerMean(outcome.readResults), integerMean(outcome.writeResults)};
        else if (outcome.message.isEmpty())
            outcome.message = diskBenchmarkErrorMessage(outcome.error);
    }
    outcome.cleanUpError = scratch.cleanUp();
    return outcome;
}

} // namespace mavrel
