/*
 * Carries a procedure from initialized through pending and executing to finishing and finished,
 * and tells observers and listeners on the way. A queue calls attach(), then beginExecuting() to
 * claim the start, then runExecute() on a pool thread; finish() or cancel() may come from other
 * threads. One mutex guards the state and the lists, and callbacks run on copies with it released,
 * so they can call back into the procedure.
 */
#include "mavrel/operations/Procedure.h"

#include <tolvane/Dispatch.h>

#include <chrono>

namespace mavrel::ops {

namespace {

// One timer thread for every procedure's timeout: a delayed check that holds the procedure weakly. Never destroyed,
// so a timeout set late finds it; stopped when the application object goes, its pending checks dropped.
tolvane::SerialQueue& procedureTimeoutQueue()
{
    static auto* queue = tolvane::SerialQueue::makeForTheProcess("org.tolvane.Procedure.timeouts");
    return *queue;
}

} // namespace

Procedure::Procedure() = default;
Procedure::~Procedure() = default;

ProcedureState Procedure::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

bool Procedure::isCancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool Procedure::isFinished() const
{
    std::lock_guard lock(mutex_);
    return state_ == ProcedureState::finished;
}

bool Procedure::isExecuting() const
{
    std::lock_guard lock(mutex_);
    return state_ == ProcedureState::executing;
}

OptionalError Procedure::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void Procedure::finish(OptionalError error)
{
    std::vector<ErrorObserver> willFinish;
    {
        std::lock_guard lock(mutex_);
        // The first finish wins: a block that finishes after a timeout has already finished the
        // procedure changes neither the error nor the state.
        if (state_ == ProcedureState::finishing || state_ == ProcedureState::finished)
            return;
        state_ = ProcedureState::finishing;
        error_ = std::move(error);
        willFinish = willFinish_;
    }
    const OptionalError err = this->error();
    // These observers run while isFinished() is still false, so no dependent can start yet. A
    // serial group relies on this to cancel its remaining children before the next one starts.
    for (auto& o : willFinish)
        o(*this, err);
    std::vector<ErrorObserver> didFinish;
    {
        std::lock_guard lock(mutex_);
        state_ = ProcedureState::finished;
        didFinish.swap(didFinish_);
        willFinish_.clear();
        didCancel_.clear();
        willExecute_.clear();
        dependencies_.clear(); // a finished graph is released
    }
    // Waiters wake here, so waitUntilFinished() can return before the did-finish observers have
    // run.
    finishedCv_.notify_all();
    // Keep the procedure alive while its observers and listeners run, whoever dropped it meanwhile.
    std::shared_ptr<Procedure> keep = weak_from_this().lock();
    for (auto& o : didFinish)
        o(*this, err);
    notifyFinishListeners();
}

void Procedure::cancel(OptionalError error)
{
    const ProcedureError err = error.value_or(ProcedureError::cancelled());
    std::vector<ErrorObserver> didCancel;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_ || state_ == ProcedureState::finishing || state_ == ProcedureState::finished)
            return;
        // Set before any callback, so a second cancel() returns early and beginExecuting() refuses
        // the procedure from here on.
        cancelled_ = true;
        didCancel = didCancel_;
    }
    std::shared_ptr<Procedure> keep = weak_from_this().lock();
    procedureDidCancel(err);
    for (auto& o : didCancel)
        o(*this, err);
    // A started group answers false here and finishes later, once its children have.
    if (finishesWhenCancelled())
        finish(err);
}

void Procedure::addDependency(const Ptr& other)
{
    // A procedure depending on itself would wait for its own finish and never start.
    if (!other || other.get() == this)
        return;
    std::lock_guard lock(mutex_);
    dependencies_.push_back(other);
}

std::vector<Procedure::Ptr> Procedure::dependencies() const
{
    std::lock_guard lock(mutex_);
    return dependencies_;
}

bool Procedure::dependenciesFinished() const
{
    // Works on a copy, so this procedure's mutex is not held while a dependency's is taken. Failed
    // and cancelled dependencies count as finished too; with none the answer is true.
    for (const auto& d : dependencies()) {
        if (!d->isFinished())
            return false;
    }
    return true;
}

void Procedure::addDidCancelObserver(ErrorObserver observer)
{
    std::lock_guard lock(mutex_);
    didCancel_.push_back(std::move(observer));
}

void Procedure::addWillExecuteObserver(PlainObserver observer)
{
    std::lock_guard lock(mutex_);
    willExecute_.push_back(std::move(observer));
}

void Procedure::addWillFinishObserver(ErrorObserver observer)
{
    std::lock_guard lock(mutex_);
    willFinish_.push_back(std::move(observer));
}

// Must be added before the procedure finishes: finish() takes this list once, whereas
// addFinishListener() also serves latecomers.
void Procedure::addDidFinishObserver(ErrorObserver observer)
{
    std::lock_guard lock(mutex_);
    didFinish_.push_back(std::move(observer));
}

// The time counts from runExecute(), not from this call, so waiting in a queue does not use it up.
void Procedure::addTimeout(double seconds)
{
    std::lock_guard lock(mutex_);
    timeouts_.push_back(seconds);
}

bool Procedure::waitUntilFinished(int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    const auto done = [this] { return state_ == ProcedureState::finished; };
    // A negative timeout waits without limit; zero only checks the current state.
    if (timeoutMs < 0) {
        finishedCv_.wait(lock, done);
        return true;
    }
    return finishedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// `wake` may run inside this call, when a dependency or the procedure itself has already finished,
// so the caller must not hold a lock that `wake` takes.
void Procedure::attach(std::function<void()> wake)
{
    {
        std::lock_guard lock(mutex_);
        if (state_ == ProcedureState::initialized)
            state_ = ProcedureState::pending;
    }
    // A dependency that finishes may let this one start.
    for (const auto& d : dependencies())
        d->addFinishListener(wake);
    addFinishListener(std::move(wake));
}

bool Procedure::beginExecuting()
{
    std::lock_guard lock(mutex_);
    // Check and change happen under one lock, so of two concurrent callers only one gets true and
    // runs the procedure.
    if (cancelled_ || state_ == ProcedureState::executing || state_ == ProcedureState::finishing || state_ == ProcedureState::finished)
        return false;
    state_ = ProcedureState::executing;
    return true;
}

void Procedure::runExecute()
{
    std::vector<PlainObserver> willExecute;
    std::vector<double> timeouts;
    {
        std::lock_guard lock(mutex_);
        willExecute = willExecute_;
        timeouts = timeouts_;
    }
    for (auto& o : willExecute)
        o(*this);
    for (double seconds : timeouts) {
        std::weak_ptr<Procedure> weak = weak_from_this();
        procedureTimeoutQueue().asyncAfter(seconds, [weak, seconds] {
            if (auto p = weak.lock(); p && !p->isFinished())
                p->cancel(ProcedureError::timedOut(seconds));
        });
    }
    // A will-execute observer or a very short timeout may have cancelled it by now; the body is
    // then skipped.
    if (isCancelled())
        return;
    execute();
}

// Runs the listener once, whether it comes before or after the finish: the state is checked under
// the same mutex that finish() sets it under, so a listener is either stored in time for
// notifyFinishListeners() or called at once.
void Procedure::addFinishListener(std::function<void()> listener)
{
    bool now = false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == ProcedureState::finished)
            now = true;
        else
            finishListeners_.push_back(listener);
    }
    if (now)
        listener();
}

void Procedure::notifyFinishListeners()
{
    std::vector<std::function<void()>> listeners;
    {
        std::lock_guard lock(mutex_);
        listeners.swap(finishListeners_);
    }
    for (auto& l : listeners)
        l();
}

void BlockProcedure::execute()
{
    // Nothing is finished here: the block has to call finish() on its argument.
    block_(*this);
}

} // namespace mavrel::ops
