#include "tolvane/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <pthread.h>

#include <algorithm>

namespace tolvane {

namespace {
thread_local SerialQueue* currentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label, QualityOfService qos, std::chrono::milliseconds idleExit)
    : label_(std::move(label))
    , qos_(qos)
    , idleExit_(std::max(idleExit, std::chrono::milliseconds(1)))
{
    // The worker starts with the first block.
}

void SerialQueue::ensureWorkerLocked()
{
    if (running_ || stopping_)
        return;
    // A worker that ended idle has released the lock for good; only its return is left to wait for.
    if (worker_.joinable())
        worker_.join();
    running_ = true;
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 characters; keep the tail, which is the distinctive part.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(worker_.native_handle(), name.c_str());
}

bool SerialQueue::hasWorker() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

SerialQueue::~SerialQueue()
{
    stop();
}

void SerialQueue::stop()
{
    end(false);
}

void SerialQueue::cancel()
{
    end(true);
}

void SerialQueue::end(bool dropDue)
{
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (dropDue)
            dropped.swap(items_);
    }
    cv_.notify_all();
    // What the dropped blocks hold goes outside the lock: a destructor there may hand this queue more work.
    dropped.clear();
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }
}

void SerialQueue::stopAtApplicationEnd()
{
    atApplicationEnd([this] { cancel(); });
}

SerialQueue* SerialQueue::makeForTheProcess(std::string label, QualityOfService qos)
{
    auto* queue = new SerialQueue(std::move(label), qos);
    queue->stopAtApplicationEnd();
    return queue;
}

void SerialQueue::async(std::function<void()> block)
{
    asyncAfter(0, std::move(block));
}

void SerialQueue::asyncAfter(double seconds, std::function<void()> block)
{
    post(seconds, std::move(block));
}

bool SerialQueue::post(double seconds, std::function<void()> block)
{
    const auto due = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
    {
        std::lock_guard lock(mutex_);
        // A stopped queue runs nothing more: its worker has been waited for.
        if (stopping_)
            return false;
        Item item{due, nextSeq_++, std::move(block)};
        auto pos = std::upper_bound(items_.begin(), items_.end(), item, [](const Item& a, const Item& b) {
            return a.due < b.due || (a.due == b.due && a.seq < b.seq);
        });
        items_.insert(pos, std::move(item));
        ensureWorkerLocked();
    }
    cv_.notify_all();
    return true;
}

void SerialQueue::sync(const std::function<void()>& block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    const bool queued = post(0, [&] {
        block();
        std::lock_guard lock(m);
        finished = true;
        done.notify_all();
    });
    if (!queued) {
        // Nothing is left to run it on a stopped queue: it runs here.
        block();
        return;
    }
    std::unique_lock lock(m);
    done.wait(lock, [&] { return finished; });
}

bool SerialQueue::isCurrent() const
{
    return currentQueue == this;
}

SerialQueue* SerialQueue::current()
{
    return currentQueue;
}

void SerialQueue::run()
{
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (items_.empty()) {
            if (stopping_)
                break;
            // Nothing came within the idle time: end the thread; the next block starts a new one.
            if (!cv_.wait_for(lock, idleExit_, [this] { return stopping_ || !items_.empty(); }))
                break;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (items_.front().due > now) {
            if (stopping_) {
                // Delayed work that is not yet due is dropped with the queue.
                items_.clear();
                break;
            }
            cv_.wait_until(lock, items_.front().due);
            continue;
        }
        auto block = std::move(items_.front().block);
        items_.pop_front();
        lock.unlock();
        if (block)
            block();
        lock.lock();
    }
    running_ = false;
    currentQueue = nullptr;
}

TaskGroup::TaskGroup() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

TaskGroup::~TaskGroup() { cancelAndWait(); }

void TaskGroup::start(Task task)
{
    reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([task = std::move(task), cancelled = cancelled_, done] {
                            task(*cancelled);
                            done->store(true);
                        }),
                        done});
}

void TaskGroup::cancelAndWait()
{
    cancel();
    for (auto& w : workers_)
        if (w.thread.joinable())
            w.thread.join();
    workers_.clear();
}

int TaskGroup::running() const
{
    int n = 0;
    for (const auto& w : workers_)
        n += w.done->load() ? 0 : 1;
    return n;
}

void TaskGroup::reapFinished()
{
    std::erase_if(workers_, [](Worker& w) {
        if (!w.done->load())
            return false;
        w.thread.join();
        return true;
    });
}

namespace {

std::mutex applicationEndMutex;
bool applicationEndArmed = false;

// Made once and never destroyed: the post routine may run as late as the application object's own end.
std::vector<std::function<void()>>& applicationEndRoutines()
{
    static auto* routines = new std::vector<std::function<void()>>;
    return *routines;
}

void runApplicationEnd()
{
    for (;;) {
        std::function<void()> routine;
        {
            std::lock_guard lock(applicationEndMutex);
            auto& routines = applicationEndRoutines();
            if (routines.empty()) {
                applicationEndArmed = false;
                return;
            }
            routine = std::move(routines.back());
            routines.pop_back();
        }
        routine();
    }
}

} // namespace

void atApplicationEnd(std::function<void()> stop)
{
    std::lock_guard lock(applicationEndMutex);
    applicationEndRoutines().push_back(std::move(stop));
    if (!applicationEndArmed) {
        applicationEndArmed = true;
        qAddPostRoutine(runApplicationEnd);
    }
}

void mainAsync(std::function<void()> block)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void mainAfter(double seconds, std::function<void()> block)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        block();
        return;
    }
    const int ms = static_cast<int>(std::max(0.0, seconds) * 1000.0 + 0.5);
    mainAsync([ms, block = std::move(block)]() mutable {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(block));
    });
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app ? QThread::currentThread() == app->thread() : true;
}

bool processMainEventsUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout.count());
    // Events are processed at least once: a thread that slept past the deadline still delivers what was posted.
    while (!pred()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (deadline.hasExpired())
            return pred();
        QThread::msleep(1);
    }
    return true;
}

} // namespace tolvane
