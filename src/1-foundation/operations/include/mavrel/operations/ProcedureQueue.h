#pragma once
// Queues that start procedures once their dependencies have finished, at most `maxConcurrent` executing at a
// time (0: no limit), and group procedures that run children on an internal queue of their own.
#include "mavrel/operations/Procedure.h"

#include <memory>
#include <vector>

namespace mavrel::ops {

class ProcedureQueue {
public:
    explicit ProcedureQueue(int maxConcurrent = 0);
    // Cancels what it holds and waits until every execution step it started has returned (but one running on the
    // calling thread), so what those steps use only has to outlive the queue.
    ~ProcedureQueue();
    ProcedureQueue(const ProcedureQueue&) = delete;
    ProcedureQueue& operator=(const ProcedureQueue&) = delete;

    // A queue that runs one procedure at a time.
    static std::unique_ptr<ProcedureQueue> serial() { return std::make_unique<ProcedureQueue>(1); }

    void setMaxConcurrent(int maxConcurrent);
    int maxConcurrent() const;
    void add(const Procedure::Ptr& procedure);
    void add(const std::vector<Procedure::Ptr>& procedures);
    void cancelAll();
    // Procedures added and not yet finished.
    int count() const;
    bool waitUntilAllFinished(int timeoutMs = -1) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class GroupProcedure : public Procedure {
public:
    explicit GroupProcedure(std::vector<Ptr> children = {});
    ~GroupProcedure() override;

    // A group that runs one child at a time and is cancelled, with the same error, when a child is cancelled
    // or finishes with an error.
    static std::shared_ptr<GroupProcedure> serial(const std::vector<Ptr>& procedures);

    void addChild(const Ptr& child);
    void addChildren(const std::vector<Ptr>& children);
    void setMaxConcurrentChildren(int maxConcurrent);
    std::vector<Ptr> children() const;
    // The errors of children that failed (cancellations excluded), in the order they finished.
    std::vector<ProcedureError> childErrors() const;

protected:
    void execute() override;
    void procedureDidCancel(const OptionalError& error) override;
    bool finishesWhenCancelled() const override;

private:
    void childFinished(const Procedure& child);
    void finishIfDone();

    mutable std::mutex groupMutex_;
    std::vector<Ptr> children_;
    std::vector<ProcedureError> childErrors_;
    int unfinished_ = 0;
    bool started_ = false;
    OptionalError cancelError_;
    std::unique_ptr<ProcedureQueue> queue_;
};

} // namespace mavrel::ops
