#include "mavrel/operations/ProcedureQueue.h"

#include <tolvane/Dispatch.h>

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>

namespace mavrel::ops {

namespace {

// Once the application object has gone no procedure starts: what runs then would meet the statics exit destroys.
std::atomic<bool> applicationEnded{false};

// Threads that run procedures' execution steps. Procedures may block (a folder scan waits for its scanner),
// so the pool grows as needed; how many run at once is decided by each queue. It lives for the process, so
// no procedure ever waits for the pool it runs on; each queue waits for the executions it started when it goes,
// and what is still executing when the application object goes (a queue gone on its own execution's thread) is
// waited for then.
QThreadPool& procedureThreads()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(512);
        p->setExpiryTimeout(10000);
        tolvane::atApplicationEnd([p] {
            applicationEnded = true;
            p->waitForDone();
        });
        return p;
    }();
    return *pool;
}

// The queue whose procedure this thread is executing: a queue that goes on that thread does not wait for it.
thread_local const void* executingFor = nullptr;

} // namespace

struct ProcedureQueue::State : std::enable_shared_from_this<State> {
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::list<Procedure::Ptr> waiting; // added, not started
    std::vector<Procedure::Ptr> running;
    int maxConcurrent = 0;
    int executing = 0; // execution steps started on the pool that have not returned
    std::condition_variable executed;

    void pump()
    {
        std::vector<Procedure::Ptr> start;
        {
            std::lock_guard lock(mutex);
            for (auto it = waiting.begin(); it != waiting.end() && !applicationEnded;) {
                const Procedure::Ptr& p = *it;
                if (p->isFinished()) {
                    it = waiting.erase(it);
                    continue;
                }
                if (maxConcurrent > 0 && static_cast<int>(running.size()) >= maxConcurrent)
                    break;
                if (!p->dependenciesFinished()) {
                    ++it;
                    continue;
                }
                if (!p->beginExecuting()) {
                    ++it; // being cancelled: its finish removes it
                    continue;
                }
                running.push_back(p);
                start.push_back(p);
                ++executing;
                it = waiting.erase(it);
            }
            if (waiting.empty() && running.empty())
                idle.notify_all();
        }
        for (auto& p : start) {
            procedureThreads().start([state = shared_from_this(), p]() mutable {
                const void* outer = executingFor;
                executingFor = state.get();
                p->runExecute();
                // What the procedure holds goes before the execution counts as ended.
                p.reset();
                executingFor = outer;
                std::lock_guard lock(state->mutex);
                --state->executing;
                // A queue going on one of its own steps' threads waits for all but that one.
                state->executed.notify_all();
            });
        }
    }

    // Waits until no execution step this queue started is still running, but the one on the calling thread.
    void waitForExecutions()
    {
        std::unique_lock lock(mutex);
        const int own = executingFor == this ? 1 : 0;
        executed.wait(lock, [&] { return executing <= own; });
    }

    void finished(const Procedure* p)
    {
        {
            std::lock_guard lock(mutex);
            running.erase(std::remove_if(running.begin(), running.end(), [p](const auto& r) { return r.get() == p; }), running.end());
            waiting.remove_if([p](const auto& w) { return w.get() == p; });
        }
        pump();
    }
};

ProcedureQueue::ProcedureQueue(int maxConcurrent) : state_(std::make_shared<State>())
{
    state_->maxConcurrent = std::max(0, maxConcurrent);
}

ProcedureQueue::~ProcedureQueue()
{
    cancelAll();
    state_->waitForExecutions();
}

void ProcedureQueue::setMaxConcurrent(int maxConcurrent)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->maxConcurrent = std::max(0, maxConcurrent);
    }
    state_->pump();
}

int ProcedureQueue::maxConcurrent() const
{
    std::lock_guard lock(state_->mutex);
    return state_->maxConcurrent;
}

void ProcedureQueue::add(const Procedure::Ptr& procedure)
{
    add(std::vector<Procedure::Ptr>{procedure});
}

void ProcedureQueue::add(const std::vector<Procedure::Ptr>& procedures)
{
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& p : procedures) {
            if (p)
                state_->waiting.push_back(p);
        }
    }
    std::weak_ptr<State> weak = state_;
    for (const auto& p : procedures) {
        if (!p)
            continue;
        const Procedure* raw = p.get();
        p->attach([weak] {
            if (auto s = weak.lock())
                s->pump();
        });
        p->addFinishListener([weak, raw] {
            if (auto s = weak.lock())
                s->finished(raw);
        });
    }
    state_->pump();
}

void ProcedureQueue::cancelAll()
{
    std::vector<Procedure::Ptr> all;
    {
        std::lock_guard lock(state_->mutex);
        all.assign(state_->waiting.begin(), state_->waiting.end());
        all.insert(all.end(), state_->running.begin(), state_->running.end());
    }
    for (auto& p : all)
        p->cancel();
}

int ProcedureQueue::count() const
{
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->waiting.size() + state_->running.size());
}

bool ProcedureQueue::waitUntilAllFinished(int timeoutMs) const
{
    std::unique_lock lock(state_->mutex);
    const auto done = [this] { return state_->waiting.empty() && state_->running.empty(); };
    if (timeoutMs < 0) {
        state_->idle.wait(lock, done);
        return true;
    }
    return state_->idle.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// ---------------- groups ----------------

GroupProcedure::GroupProcedure(std::vector<Ptr> children) : queue_(std::make_unique<ProcedureQueue>())
{
    for (auto& c : children) {
        if (c) {
            children_.push_back(c);
            ++unfinished_;
        }
    }
}

GroupProcedure::~GroupProcedure() = default;

std::shared_ptr<GroupProcedure> GroupProcedure::serial(const std::vector<Ptr>& procedures)
{
    auto group = std::make_shared<GroupProcedure>();
    group->setMaxConcurrentChildren(1);
    std::weak_ptr<GroupProcedure> weak = group;
    for (const auto& p : procedures) {
        p->addDidCancelObserver([weak](Procedure&, const OptionalError& e) {
            if (auto g = weak.lock())
                g->cancel(e);
        });
        p->addWillFinishObserver([weak](Procedure&, const OptionalError& e) {
            if (e) {
                if (auto g = weak.lock())
                    g->cancel(e);
            }
        });
    }
    group->addChildren(procedures);
    return group;
}

void GroupProcedure::addChild(const Ptr& child)
{
    addChildren({child});
}

void GroupProcedure::addChildren(const std::vector<Ptr>& children)
{
    bool started = false;
    {
        std::lock_guard lock(groupMutex_);
        for (const auto& c : children) {
            if (!c)
                continue;
            children_.push_back(c);
            ++unfinished_;
        }
        started = started_;
    }
    if (!started)
        return;
    std::vector<Ptr> added;
    for (const auto& c : children) {
        if (c)
            added.push_back(c);
    }
    if (isCancelled()) {
        for (auto& c : added)
            c->cancel();
    }
    std::weak_ptr<Procedure> weak = weak_from_this();
    for (auto& c : added) {
        const Procedure* raw = c.get();
        c->addFinishListener([weak, raw] {
            if (auto g = std::static_pointer_cast<GroupProcedure>(weak.lock()))
                g->childFinished(*raw);
        });
    }
    queue_->add(added);
}

void GroupProcedure::setMaxConcurrentChildren(int maxConcurrent)
{
    queue_->setMaxConcurrent(maxConcurrent);
}

std::vector<Procedure::Ptr> GroupProcedure::children() const
{
    std::lock_guard lock(groupMutex_);
    return children_;
}

std::vector<ProcedureError> GroupProcedure::childErrors() const
{
    std::lock_guard lock(groupMutex_);
    return childErrors_;
}

void GroupProcedure::execute()
{
    std::vector<Ptr> children;
    {
        std::lock_guard lock(groupMutex_);
        started_ = true;
        children = children_;
    }
    std::weak_ptr<Procedure> weak = weak_from_this();
    for (auto& c : children) {
        const Procedure* raw = c.get();
        c->addFinishListener([weak, raw] {
            if (auto g = std::static_pointer_cast<GroupProcedure>(weak.lock()))
                g->childFinished(*raw);
        });
    }
    queue_->add(children);
    finishIfDone();
}

void GroupProcedure::childFinished(const Procedure& child)
{
    {
        std::lock_guard lock(groupMutex_);
        --unfinished_;
        if (auto e = child.error(); e && e->kind == ProcedureError::Kind::failed)
            childErrors_.push_back(*e);
    }
    finishIfDone();
}

void GroupProcedure::finishIfDone()
{
    {
        std::lock_guard lock(groupMutex_);
        if (!started_ || unfinished_ > 0)
            return;
    }
    if (isCancelled())
        finish(cancelError_.value_or(ProcedureError::cancelled()));
    else
        finish();
}

void GroupProcedure::procedureDidCancel(const OptionalError& error)
{
    queue_->cancelAll();
    std::vector<Ptr> children;
    {
        std::lock_guard lock(groupMutex_);
        cancelError_ = error;
        children = children_;
    }
    for (auto& c : children)
        c->cancel();
}

bool GroupProcedure::finishesWhenCancelled() const
{
    std::lock_guard lock(groupMutex_);
    return !started_;
}

} // namespace mavrel::ops
