/*
 * Exercises ReadinessWatch with real pipes: a byte written to one end makes the watch's handler
 * read the other end on the watch's own thread. The handlers report through shared state, a
 * mutex-guarded tally or a pair of atomics, and the test thread waits on that with a 20 second
 * limit before it checks anything. Ending a watch is then tested both while its pipe still has
 * data and while its handler is running.
 */
#include "mavrel/platform/ReadinessWatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace mavrel::platform;

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        // Non-blocking matters: the handlers read until nothing is left, and on a blocking pipe
        // that last read would hang the watch's thread.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        ::close(read);
        ::close(write);
    }
    void send(char c) const { ASSERT_EQ(::write(write, &c, 1), 1); }
};

// Counts the bytes a watch read, and on which threads.
struct Reads {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    std::set<std::thread::id> threads;
    void add(std::thread::id id)
    {
        std::lock_guard lock(m);
        ++count;
        threads.insert(id);
        cv.notify_all();
    }
    bool waitFor(int n)
    {
        std::unique_lock lock(m);
        // Bytes counted before the call satisfy the wait too, since the predicate is checked
        // first.
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return count >= n; });
    }
};

std::function<void()> reader(int fd, Reads& reads)
{
    return [fd, &reads] {
        char c;
        while (::read(fd, &c, 1) == 1)
            reads.add(std::this_thread::get_id());
    };
}

} // namespace

TEST(ReadinessWatch, SeveralDescriptorsShareOneThreadAndNothingRunsAfterTheWatchEnds)
{
    Pipe a, b;
    ASSERT_GE(a.read, 0);
    ASSERT_GE(b.read, 0);
    Reads reads;
    // Declared after the pipes and the tally, so the watches are destroyed before what their
    // handlers use.
    auto first = ReadinessWatch::start(a.read, reader(a.read, reads));
    auto second = ReadinessWatch::start(b.read, reader(b.read, reads));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    a.send('1');
    b.send('2');
    ASSERT_TRUE(reads.waitFor(2));
    {
        // The scope frees the mutex, which add() and the next waitFor() need.
        std::lock_guard lock(reads.m);
        EXPECT_EQ(reads.threads.size(), 1u);
        EXPECT_FALSE(reads.threads.count(std::this_thread::get_id()));
    }

    // Once a watch is gone its descriptor is not read, though it has data.
    first.reset();
    a.send('3');
    b.send('4');
    ASSERT_TRUE(reads.waitFor(3));
    // The third read is '4'; the pause gives a wrongly delivered '3' time to show as a fourth.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char c = 0;
    EXPECT_EQ(::read(a.read, &c, 1), 1);
    EXPECT_EQ(c, '3');
    std::lock_guard lock(reads.m);
    EXPECT_EQ(reads.count, 3);
}

TEST(ReadinessWatch, EndingAWatchWaitsForItsRunningHandler)
{
    Pipe p;
    ASSERT_GE(p.read, 0);
    std::atomic<bool> entered{false}, finished{false};
    auto watch = ReadinessWatch::start(p.read, [&, fd = p.read] {
        char c;
        while (::read(fd, &c, 1) == 1) {
        }
        // Set before the sleep, so the reset below lands while the handler is still running;
        // finished is true then only if the reset waited.
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    ASSERT_TRUE(watch);
    p.send('x');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!entered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered);
    watch.reset();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ReadinessWatch::start(-1, [] {}));
}
