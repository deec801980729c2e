/*
 * Tests the disk benchmark at three levels: the arithmetic, the runner that performs write and
 * read passes synchronously in a scratch folder, and the engine that runs it in the background and
 * reports through signals. Runner tests use real files in a temporary folder, with small sizes and
 * an injected file-system check, and look at what is left there afterwards. Engine tests have to
 * keep the event loop turning to receive results. The last test replaces the flush so that it can
 * be held open while the engine is destroyed.
 */
#include "mavrel/optimizer/DiskBenchmark.h"
#include "mavrel/storage/DiskClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <linux/magic.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

namespace {

// A few MiB in the test's own folder; the file-system check is injected so that the run also works where the
// temporary folder is itself tmpfs.
DiskBenchmarkConfig smallBenchConfig(double duration = 0)
{
    // At 1 MiB a chunk, a pass over 4 MiB takes four chunks. A duration of 0 is reached by the
    // first pair of passes, which keeps the default run as short as possible.
    DiskBenchmarkConfig c;
    c.dataSize = 4 * 1024 * 1024;
    c.chunkSize = 1024 * 1024;
    c.testDuration = duration;
    c.isMemoryFileSystem = [](const QString&) { return false; };
    return c;
}

QStringList benchEntries(const QString& folder)
{
    // Hidden and System are included so that dot files, FIFOs and dangling links also count as
    // leftovers; the default filter would hide them and let an unclean folder look empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Runs the event loop until `done` holds or the time is up.
bool benchWaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        // Processing events is what delivers the engine's queued results to this thread; merely
        // sleeping would wait out the whole time for a signal that cannot arrive.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    // The condition is asked once more, so one that became true in the final round still counts.
    // It may thus be called again after it has held, and has to tolerate that.
    return done();
}

} // namespace

TEST(DiskBenchmarkArithmetic, SpeedsAndMeans)
{
    // The second argument is in nanoseconds: 1e9 bytes in 2e9 ns, two seconds, are 5e8 bytes per
    // second. A time of zero gives 0 instead of a division by zero.
    EXPECT_EQ(bytesPerSecond(1'000'000'000, 2'000'000'000), 500'000'000u);
    EXPECT_EQ(bytesPerSecond(1'000'000'000, 0), 0u);
    // 1e9 bytes in one nanosecond does not overflow 64 bits silently.
    EXPECT_EQ(bytesPerSecond(UINT64_MAX, 1), UINT64_MAX);
    // The mean is cut down to a whole number: 7 / 2 gives 3. An empty list gives 0, and the sum of
    // two maximum values must not wrap around before it is divided.
    EXPECT_EQ(integerMean({3, 4}), 3u);
    EXPECT_EQ(integerMean({}), 0u);
    EXPECT_EQ(integerMean({UINT64_MAX, UINT64_MAX}), UINT64_MAX);
}

TEST(DiskBenchmarkArithmetic, MemoryFileSystemsAreRecognised)
{
    // The casts bring the header's constants to the type that the function takes.
    EXPECT_TRUE(isMemoryFileSystemMagic(static_cast<long>(TMPFS_MAGIC)));
    EXPECT_TRUE(isMemoryFileSystemMagic(static_cast<long>(RAMFS_MAGIC)));
    EXPECT_FALSE(isMemoryFileSystemMagic(static_cast<long>(EXT4_SUPER_MAGIC)));
    EXPECT_FALSE(isMemoryFileSystemMagic(static_cast<long>(BTRFS_SUPER_MAGIC)));
}

TEST(DiskBenchmarkErrors, FixedMessages)
{
    EXPECT_EQ(diskBenchmarkErrorMessage(DiskBenchmarkError::invalidFileDescriptor), "The temporary file descriptor was invalid.");
    EXPECT_EQ(diskBenchmarkErrorMessage(DiskBenchmarkError::unableToConfigureFileDescriptor),
              "The file descriptor cache setting could not be configured.");
    EXPECT_EQ(diskBenchmarkErrorMessage(DiskBenchmarkError::unableToReadData), "There was an error while trying to read data.");
    EXPECT_EQ(diskBenchmarkErrorMessage(DiskBenchmarkError::unableToWriteData), "There was an error while trying to write data.");
}

TEST(DiskBenchmarkRunner, OnePairOfPassesWhenTheDurationIsReachedAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DiskBenchmarkRunner runner(smallBenchConfig(0));
    std::atomic<bool> abort{false};
    QString scratch;
    QByteArray readme;
    bool tempSeen = false;
    DiskBenchmarkRunner::Events events;
    // The folder is gone once run returns, so its contents can only be examined from this event.
    // By then both the readme and the temp file must exist.
    events.prepared = [&](const QString& folder) {
        scratch = folder;
        QFile f(folder + "/README.txt");
        if (f.open(QIODevice::ReadOnly))
            readme = f.readAll();
        tempSeen = QFileInfo(folder + "/temp").isFile();
    };
    int writes = 0, reads = 0;
    events.didWrite = [&](uint64_t) { ++writes; };
    events.didRead = [&](uint64_t) { ++reads; };
    const DiskBenchmarkOutcome out = runner.run(dir.path(), events, abort);
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(out.writeResults.size(), 1u);
    // With a single pass the mean is that pass, so the result equals the only entry.
    EXPECT_EQ(out.result.writeBytesPerSecond, out.writeResults[0]);
    EXPECT_GT(out.result.readBytesPerSecond, 0u);
    // The fixed prefix is followed by a further part, so a folder simply called BenchmarkTest
    // cannot be the one in use.
    EXPECT_TRUE(QFileInfo(scratch).fileName().startsWith("BenchmarkTest."));
    EXPECT_EQ(QString::fromUtf8(readme), DiskBenchmarkRunner::readmeText());
    EXPECT_FALSE(readme.endsWith('\n'));
    EXPECT_TRUE(tempSeen);
    EXPECT_TRUE(out.cleanUpError.isEmpty());
    EXPECT_TRUE(benchEntries(dir.path()).isEmpty()) << "the run's folder is removed";
}

TEST(DiskBenchmarkRunner, RunsUntilTheTimedDurationAddsUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DiskBenchmarkRunner runner(smallBenchConfig(0.05));
    std::atomic<bool> abort{false};
    // The braces pass an Events object with no handlers set; the runner has to cope with each of
    // them being empty.
    const DiskBenchmarkOutcome out = runner.run(dir.path(), {}, abort);
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    // The number of passes depends on the speed of the disk, so only relations are checked: writes
    // and reads come in whole pairs, and the results are their means.
    EXPECT_EQ(out.writeResults.size(), out.readResults.size());
    EXPECT_EQ(out.result.writeBytesPerSecond, integerMean(out.writeResults));
    EXPECT_EQ(out.result.readBytesPerSecond, integerMean(out.readResults));
}

TEST(DiskBenchmarkRunner, NeverTouchesWhatWasThereBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A user's own folder of the old fixed name, and a link planted where an old run put its file.
    ASSERT_TRUE(QDir(dir.path()).mkpath("BenchmarkTest"));
    QFile mine(dir.filePath("BenchmarkTest/temp"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("keep me");
    mine.close();
    // The link leads to the user's file. A run that wrote its readme through this path would
    // overwrite the text checked below.
    ASSERT_TRUE(QFile::link(dir.filePath("BenchmarkTest/temp"), dir.filePath("BenchmarkTest/README.txt")));
    std::atomic<bool> abort{false};
    const DiskBenchmarkOutcome out = DiskBenchmarkRunner(smallBenchConfig()).run(dir.path(), {}, abort);
    ASSERT_TRUE(out.ok()) << out.message.toStdString();
    EXPECT_EQ(benchEntries(dir.path()), QStringList{"BenchmarkTest"});
    QFile check(dir.filePath("BenchmarkTest/temp"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep me");
    EXPECT_TRUE(QFileInfo(dir.filePath("BenchmarkTest/README.txt")).isSymLink());
}

TEST(DiskBenchmarkRunner, RefusalsAndFailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::atomic<bool> abort{false};

    DiskBenchmarkConfig memory = smallBenchConfig();
    memory.isMemoryFileSystem = [](const QString&) { return true; };
    DiskBenchmarkOutcome out = DiskBenchmarkRunner(memory).run(dir.path(), {}, abort);
    EXPECT_EQ(out.error, DiskBenchmarkError::memoryFileSystem);
    EXPECT_FALSE(out.message.isEmpty());

    out = DiskBenchmarkRunner(smallBenchConfig()).run(dir.filePath("missing"), {}, abort);
    EXPECT_EQ(out.error, DiskBenchmarkError::fileSystem);
    // A missing target is an error; the runner must not create the folder it was asked to measure.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // The flag is already set when the run starts, so it ends before any pass has a result, and
    // the scratch folder must still be gone.
    abort = true;
    out = DiskBenchmarkRunner(smallBenchConfig()).run(dir.path(), {}, abort);
    EXPECT_EQ(out.error, DiskBenchmarkError::aborted);
    EXPECT_TRUE(out.writeResults.empty());
    EXPECT_TRUE(benchEntries(dir.path()).isEmpty());
}

TEST(DiskBenchmarkEngine, ReportsOnTheOwnersThreadAndRefusesASecondRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DiskBenchmark engine(smallBenchConfig());
    int started = 0;
    std::vector<quint64> writes, reads;
    std::optional<BenchResult> finished;
    // Starts as true so that the later check proves the handler ran and saw the engine already
    // idle.
    bool runningAtFinish = true;
    QObject::connect(&engine, &DiskBenchmark::benchmarkDidStart, [&] { ++started; });
    QObject::connect(&engine, &DiskBenchmark::benchmarkDidWrite, [&](quint64 v) { writes.push_back(v); });
    QObject::connect(&engine, &DiskBenchmark::benchmarkDidRead, [&](quint64 v) { reads.push_back(v); });
    QObject::connect(&engine, &DiskBenchmark::benchmarkDidFinish, [&](auto, BenchResult r) {
        finished = r;
        runningAtFinish = engine.isRunning();
        // The connection has no receiver object, so the handler runs directly in the thread that
        // emits. The check therefore shows that the engine emits on its owner's thread and not on
        // its worker.
        EXPECT_EQ(QThread::currentThread(), engine.thread());
    });
    auto first = std::make_shared<Drive>(nullptr, "disk1");
    auto second = std::make_shared<Drive>(nullptr, "disk2");
    ASSERT_TRUE(engine.run(first, dir.path()));
    EXPECT_TRUE(engine.isRunning());
    // The first run cannot have been reported as finished yet, because no events have been
    // processed since it began. The refused call must not emit a second start or replace the drive
    // of the first.
    EXPECT_FALSE(engine.run(second, dir.path()));
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(benchWaitFor([&] { return finished.has_value(); }));
    EXPECT_FALSE(runningAtFinish);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(engine.benchmarkDisk(), first);
    EXPECT_EQ(finished->writeBytesPerSecond, writes[0]);
}

TEST(DiskBenchmarkEngine, AFailedRunIsReportedAsAborted)
{
    DiskBenchmark engine(smallBenchConfig());
    std::optional<QString> aborted;
    bool finished = false;
    QObject::connect(&engine, &DiskBenchmark::benchmarkAborted, [&](const QString& m) { aborted = m; });
    QObject::connect(&engine, &DiskBenchmark::benchmarkDidFinish, [&] { finished = true; });
    QTemporaryDir dir;
    // The call still returns true: a missing target is discovered during the run and reported by
    // signal. A null drive is accepted too.
    ASSERT_TRUE(engine.run(nullptr, dir.filePath("missing")));
    ASSERT_TRUE(benchWaitFor([&] { return aborted.has_value(); }));
    EXPECT_FALSE(aborted->isEmpty());
    // A failed run ends with the aborted signal alone; sending both would let a listener record a
    // result that does not exist.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(engine.isRunning());
}

TEST(DiskBenchmarkArithmetic, DirectIOChunkIsTheNearestWholeBlockCount)
{
    // Sizes go to the nearest multiple of 4096. For 10,000,000 the multiple below is 1,664 bytes
    // away and the one above 2,432, so it goes down. 6143 is 2047 above one block and goes down as
    // well, while 6144 is exactly one and a half blocks and goes up.
    const struct {
        uint64_t asked, used;
    } cases[] = {
        {10'000'000, 9'998'336}, // 2441 blocks: nearer than 2442 (10,002,432)
        {8 * 1024 * 1024, 8 * 1024 * 1024},
        {4096, 4096},
        {6143, 4096},
        {6144, 8192}, // half way rounds up
        {1, 4096},    // never less than one block
        {0, 4096},
    };
    for (const auto& c : cases)
        EXPECT_EQ(directIOChunkSize(c.asked), c.used) << c.asked;
}

namespace {
// Whether the folder's file system takes O_DIRECT with an aligned block, found independently of the engine.
bool folderTakesDirectIO(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + "/direct-probe");
    // O_EXCL makes sure the probe creates its own file. A file system without direct I/O may
    // already refuse the open, which counts as no.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // O_DIRECT needs the memory address, the length and the file offset all aligned; an ordinary
    // buffer could fail for that reason alone and give a wrong answer.
    void* block = std::aligned_alloc(4096, 4096);
    std::memset(block, 0, 4096);
    // A real write is tried because a successful open does not prove that direct transfers work.
    const bool ok = ::pwrite(fd, block, 4096, 0) == 4096;
    std::free(block);
    ::close(fd);
    ::unlink(path.constData());
    return ok;
}
} // namespace

// The application's block size is no multiple of 4096; its passes must still bypass the page cache, with the
// nearest aligned block, wherever the file system allows it, and say when it does not.
TEST(DiskBenchmarkRunner, DirectIOWithAnAlignedChunkWhereverTheFileSystemTakesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool takesDirect = folderTakesDirectIO(dir.path());
    // 1,000,000 bytes are nearest to 244 blocks, which is 999,424. Without direct I/O the size
    // asked for is used unchanged. 1 MiB is already 256 whole blocks and stays the same either
    // way.
    const struct {
        bool allow;
        uint64_t chunk;
        bool direct;
        uint64_t usedChunk;
    } cases[] = {
        {true, 1'000'000, takesDirect, takesDirect ? 999'424u : 1'000'000u},
        {true, 1024 * 1024, takesDirect, 1024 * 1024},
        {false, 1'000'000, false, 1'000'000},
    };
    for (const auto& c : cases) {
        DiskBenchmarkConfig config = smallBenchConfig();
        config.allowDirectIO = c.allow;
        config.chunkSize = c.chunk;
        // An optional tells a run that reported buffered mode from one that never reported its
        // mode.
        std::optional<bool> reported;
        DiskBenchmarkRunner::Events events;
        events.mode = [&](bool direct) { reported = direct; };
        std::atomic<bool> abort{false};
        const DiskBenchmarkOutcome out = DiskBenchmarkRunner(config).run(dir.path(), events, abort);
        ASSERT_TRUE(out.ok()) << out.message.toStdString();
        EXPECT_EQ(out.directIO, c.direct) << c.chunk << " allowed " << c.allow;
        EXPECT_EQ(reported, std::optional<bool>(c.direct));
        EXPECT_EQ(out.chunkSize, c.usedChunk);
        // Only whole chunks are transferred. Of 4,194,304 bytes, four chunks of 999,424 make
        // 3,997,696, and four of 1,000,000 make 4,000,000; the remainder is left out, so speeds
        // must be computed from this figure and not from dataSize.
        EXPECT_EQ(out.bytesPerPass, config.dataSize / c.usedChunk * c.usedChunk);
        EXPECT_TRUE(benchEntries(dir.path()).isEmpty());
    }
}

// The drive may take seconds over the flush that ends a write pass. A quit stops the run at once: its folder goes,
// the flush is left to end on its own, and what it runs in holds none of the application's descriptors.
TEST(DiskBenchmarkEngine, AQuitDuringTheFlushWaitsForNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The benchmark gets a subfolder of its own, so the FIFO and the marker beside it are not
    // mistaken for leftovers of the run.
    const QString target = dir.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    const std::string fifo = QFile::encodeName(dir.filePath("flush.fifo")).toStdString();
    const std::string ended = QFile::encodeName(dir.filePath("flush.ended")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The paths are captured by value because the flush can outlive the engine. It reports through
    // files, which work even if it runs in another process.
    DiskBenchmarkConfig config = smallBenchConfig();
    // The first flush holds until a writer of the FIFO has come and gone (20 s at most); it then marks its end.
    config.flush = [fifo, ended](int) {
        // Once the marker exists, later flushes return at once, so only the first one is held.
        if (::access(ended.c_str(), F_OK) == 0)
            return 0;
        // Opened without blocking, the read end does not wait for a writer. The poll that follows
        // does the waiting: nobody writes data, so it wakes when the last writer closes, a hang-up
        // that poll reports unasked.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pollfd hangUp{reader, POLLIN, 0};
        ::poll(&hangUp, 1, 20000);
        ::close(reader);
        ::close(::open(ended.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        return 0;
    };
    // The read end reports end of file only when every copy of the write end is closed. A copy
    // inherited by whatever runs the flush would hold it open, so the pipe has to exist before the
    // run starts.
    int appPipe[2]; // one of the application's own descriptors
    ASSERT_EQ(::pipe2(appPipe, O_CLOEXEC), 0);
    auto engine = std::make_unique<DiskBenchmark>(config);
    ASSERT_TRUE(engine->run(nullptr, target));
    int holder = -1; // a writer can open the FIFO once the flush is waiting on it
    ASSERT_TRUE(benchWaitFor([&] {
        // Opening a FIFO for writing without blocking fails while it has no reader. Success
        // therefore means that the flush has begun, and from then on this descriptor keeps it
        // waiting.
        if (holder < 0)
            holder = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return holder >= 0;
    }));

    engine.reset(); // what a quit does
    // Read before holder is closed, since closing it lets the flush finish and create the marker.
    // The folder is listed at the same point, to show that cleaning up did not wait for the flush
    // either.
    const bool flushingAtTheEnd = ::access(ended.c_str(), F_OK) != 0;
    const QStringList left = benchEntries(target);
    ::close(appPipe[1]);
    pollfd pipeEnd{appPipe[0], POLLIN, 0};
    char byte = 0;
    // A poll that returns 1 and a read of 0 bytes together mean end of file. A copy of the write
    // end held elsewhere would make the poll run into its time limit.
    const bool pipeClosed = ::poll(&pipeEnd, 1, 20000) == 1 && ::read(appPipe[0], &byte, 1) == 0;
    ::close(appPipe[0]);
    ::close(holder);

    EXPECT_TRUE(flushingAtTheEnd) << "the quit waited for the flush";
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    EXPECT_TRUE(pipeClosed) << "the flush holds a descriptor of the application";
    // Closing holder has released the flush. Waiting for its marker also keeps the temporary
    // folder in place until the flush is done with it.
    EXPECT_TRUE(benchWaitFor([&] { return ::access(ended.c_str(), F_OK) == 0; })) << "the flush ends on its own";
}
