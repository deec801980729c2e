#pragma once
// Serial queues with labels, the main thread, and delayed work.
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tolvane {

enum class QualityOfService { background, utility, standard, userInitiated, userInteractive };

// One worker thread running blocks in submission order. Destroying the queue drains what was queued.
// A queue with nothing queued lets its thread end after `idleExit` and starts a new one for the next block, so a
// queue that is rarely used costs no thread and no wakeups.
// A queue the whole process shares is stopped when the application object goes (`stopAtApplicationEnd`): what has
// not begun then is dropped and the block under way is waited for, so a quit runs nothing that was only asked for,
// and no block runs while the application and the statics exit destroys are taken apart.
class SerialQueue {
public:
    static constexpr std::chrono::milliseconds defaultIdleExit{5000};
    explicit SerialQueue(std::string label, QualityOfService qos = QualityOfService::standard,
                         std::chrono::milliseconds idleExit = defaultIdleExit);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    QualityOfService qos() const { return qos_; }

    void async(std::function<void()> block);
    // Runs block on the queue after the delay (in seconds).
    void asyncAfter(double seconds, std::function<void()> block);
    // Runs block on the queue and waits for it; runs inline when already on this queue.
    void sync(const std::function<void()>& block);
    bool isCurrent() const;
    // Whether a worker thread is running now (it ends when the queue stayed empty for the idle time).
    bool hasWorker() const;
    // Runs the blocks that are due, drops the delayed ones and waits for the worker (as the destructor does). The
    // queue takes no more work: a later async() is dropped, a later sync() runs on the caller's thread.
    void stop();
    // Drops every block not begun, due or delayed, and waits for the one under way; afterwards as after stop().
    void cancel();
    // Calls cancel() when the application object goes (atApplicationEnd); for a queue that lives as long as the process.
    void stopAtApplicationEnd();
    // A queue the whole process shares: never destroyed, so work handed to it late finds it, and stopped when the
    // application object goes. Kept in the caller's function-local static.
    static SerialQueue* makeForTheProcess(std::string label, QualityOfService qos = QualityOfService::standard);

    // The queue the calling thread is serving, or nullptr.
    static SerialQueue* current();

private:
    struct Item {
        std::chrono::steady_clock::time_point due;
        uint64_t seq;
        std::function<void()> block;
    };
    void run();
    void end(bool dropDue);
    // Queues the block; false when the queue has stopped (the block is dropped).
    bool post(double seconds, std::function<void()> block);
    // Starts the worker when none runs; the caller holds mutex_.
    void ensureWorkerLocked();

    std::string label_;
    QualityOfService qos_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> items_; // sorted by (due, seq)
    uint64_t nextSeq_ = 0;
    bool stopping_ = false;
    bool running_ = false;
    std::chrono::milliseconds idleExit_;
    std::thread worker_;
};

// Background tasks that belong to an object: each runs on a thread of its own and none outlives the group.
// cancel() asks every task to stop at its next check of the flag it is handed; the destructor cancels and joins
// them all, so what a task uses only has to outlive its owner's group. Start, cancel and wait from one thread.
class TaskGroup {
public:
    using Task = std::function<void(const std::atomic<bool>& cancelled)>;
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void start(Task task);
    void cancel() { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }
    // Cancels and waits for every task started so far.
    void cancelAndWait();
    // Tasks started and not yet finished.
    int running() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished();

    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::vector<Worker> workers_;
};

// Runs `stop` once, when the application object goes: a post routine of QCoreApplication, which a widgets'
// application runs first thing in its destructor, so before the application and every static that exit destroys are
// taken apart. This is where a worker that serves the whole process is stopped and waited for. The last added runs
// first. A process that never makes an application object never runs them.
void atApplicationEnd(std::function<void()> stop);

// Runs block on the Qt main thread (queued, even when called from it). Without an application object it runs inline.
void mainAsync(std::function<void()> block);
// Runs block once on the main thread after the delay in seconds.
void mainAfter(double seconds, std::function<void()> block);
bool isMainThread();

// Test and tool support: processes main-thread events until pred() holds or the timeout passes. Returns pred().
bool processMainEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

} // namespace tolvane
