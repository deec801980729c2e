/*
 * Checks a watchdog that reads the resident size of a process from a statm file, logs it and calls
 * back when it lies above a limit. The path of that file is a parameter, so the tests write their
 * own and thereby choose the size to be read. timerUpdate runs one check by hand, while start and
 * suspend control the periodic ones. Callbacks arrive on the main thread, so a test must process
 * main events before it looks at their effect.
 */
#include "mavrel/MemoryWatchdog.h"

#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <atomic>

using mavrel::MemoryWatchdog;

namespace {
// Keeps log records in memory so a test can look at their level and text. The mutex keeps writes
// from different threads from changing the vector at once.
class CapturingSink : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord& r) override
    {
        std::lock_guard lock(m);
        records.push_back(r);
    }
    std::mutex m;
    std::vector<tolvane::LogRecord> records;
};

// A statm file whose resident size is exactly `megabytes`.
QString statmFor(const QTemporaryDir& dir, double megabytes)
{
    // The statm form counts in pages, and the page size differs between machines. The size comes
    // out exact when it is a whole number of pages: with 4096-byte pages, 255.5 MB is 65408 pages.
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto pages = static_cast<qulonglong>(megabytes * 1048576.0 / static_cast<double>(page));
    const QString path = dir.filePath(QStringLiteral("statm"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The resident size is the second field. The 100000 before it is the total size and must not
    // be picked up by mistake. The file is flushed and closed when f goes out of scope on return.
    f.write(QByteArray("100000 ") + QByteArray::number(pages) + " 300 4 0 500 0\n");
    return path;
}
} // namespace

TEST(MemoryWatchdog, Texts)
{
    EXPECT_EQ(MemoryWatchdog::MemoryUsage{499.96}.description(), QStringLiteral("500.0 MB used"));
    EXPECT_EQ(MemoryWatchdog::MemoryUsage{12.34}.description(), QStringLiteral("12.3 MB used"));
    EXPECT_EQ(MemoryWatchdog::MemoryError::failedToRead().localizedDescription(), QStringLiteral("Failed to read system memory"));
    // 501.25 is exact in binary and the tie goes to the even digit, hence 501.2 and not 501.3.
    EXPECT_EQ(MemoryWatchdog::MemoryError::exceededMemoryLimit({501.25}).localizedDescription(),
              QStringLiteral("Exceeded memory limit: 501.2 MB used"));
    EXPECT_EQ(MemoryWatchdog::usageLogLine(501.5, 500), QStringLiteral("MemoryWatchdog: 501.5 MB used, limit 500.0 MB"));
    EXPECT_EQ(tolvane::AppLogger::describe(MemoryWatchdog::MemoryError::failedToRead()),
              QStringLiteral("MemoryError: failedToRead \u2013 Failed to read system memory"));
}

TEST(MemoryWatchdog, CallsBackOnlyWhenStrictlyAbove)
{
    QTemporaryDir dir;
    struct Case {
        double usedMB;
        bool called;
    };
    // The limit is 256, so a reading of exactly 256 stays quiet and 257 calls back.
    for (const Case c : {Case{256, false}, Case{255.5, false}, Case{257, true}}) {
        std::atomic<int> calls{0};
        double seen = 0;
        bool onMain = false;
        // The counter is raised last, so once the wait below sees two calls, the values of the
        // second one are already stored.
        auto w = MemoryWatchdog::make(256, 300, [&](const MemoryWatchdog::MemoryUsage& u) {
            seen = u.usedMB;
            onMain = tolvane::isMainThread();
            ++calls;
        }, statmFor(dir, c.usedMB));
        w->timerUpdate();
        w->timerUpdate();
        // Where no call is expected the condition never holds, so the full 100 ms pass and give a
        // wrong callback time to show up.
        tolvane::processMainEventsUntil([&] { return calls == 2; }, std::chrono::milliseconds(c.called ? 2000 : 100));
        EXPECT_EQ(calls.load(), c.called ? 2 : 0) << c.usedMB; // once per check, no latch
        if (c.called) {
            EXPECT_DOUBLE_EQ(seen, c.usedMB);
            EXPECT_TRUE(onMain);
        }
    }
}

TEST(MemoryWatchdog, LogsEveryReadingAndFailures)
{
    QTemporaryDir dir;
    auto sink = std::make_shared<CapturingSink>();
    // The sink is shared by the whole process. The previous one is kept and put back before the
    // assertions, so a failed ASSERT cannot leave this sink installed for later tests.
    auto previous = tolvane::AppLogger::setSink(sink);
    auto w = MemoryWatchdog::make(500, 300, nullptr, statmFor(dir, 128));
    w->timerUpdate();
    // The file does not exist, so the reading fails. That is logged as an error and does not throw
    // out of timerUpdate.
    auto broken = MemoryWatchdog::make(500, 300, nullptr, dir.filePath(QStringLiteral("missing")));
    broken->timerUpdate();
    tolvane::AppLogger::setSink(previous);
    ASSERT_EQ(sink->records.size(), 2u);
    EXPECT_EQ(sink->records[0].level, tolvane::LogLevel::debug);
    EXPECT_TRUE(sink->records[0].line.endsWith(QStringLiteral(" MemoryWatchdog: 128.0 MB used, limit 500.0 MB")))
        << sink->records[0].line.toStdString();
    EXPECT_EQ(sink->records[1].level, tolvane::LogLevel::error);
    EXPECT_TRUE(sink->records[1].line.endsWith(QStringLiteral("MemoryError: failedToRead \u2013 Failed to read system memory")));
}

TEST(MemoryWatchdog, ReadsThisProcess)
{
    const auto bytes = MemoryWatchdog::residentBytes(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0.0);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad")));
    f.open(QIODevice::WriteOnly);
    f.write("garbage");
    f.close();
    EXPECT_FALSE(MemoryWatchdog::residentBytes(f.fileName()).has_value());
}

TEST(MemoryWatchdog, PeriodicChecksStartSuspendAndDrop)
{
    QTemporaryDir dir;
    std::atomic<int> calls{0};
    // With 64 MB in the file and a limit of 1 each check calls back, so the number of calls shows
    // how many checks ran.
    auto w = MemoryWatchdog::make(1, 0.02, [&](const MemoryWatchdog::MemoryUsage&) { ++calls; }, statmFor(dir, 64));
    w->suspend(); // never started: nothing
    EXPECT_FALSE(w->isRunning());
    w->start();
    // A second start is allowed and leaves the watchdog running.
    w->start();
    EXPECT_TRUE(w->isRunning());
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return calls >= 3; }, std::chrono::seconds(20)));
    w->suspend();
    // A check already under way may still deliver its callback after suspend. The first wait lets
    // those arrive, and the count must then hold still during the second.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    const int settled = calls;
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), settled);
    w->start();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return calls > settled; }, std::chrono::seconds(20)));
    // The callback refers to the local counter, so it must not run once the watchdog is gone and
    // the test has returned.
    w.reset(); // dropping it stops further checks and callbacks
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    const int final = calls;
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(calls.load(), final);
}
