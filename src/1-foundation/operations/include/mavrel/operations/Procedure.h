#pragma once
// Procedures: units of work with the states pending, executing and finished, dependencies that wait for other
// procedures whatever their outcome, block observers, and cancellation that the framework completes: once a
// procedure's cancel handler and its did-cancel observers have run, it is finished with the cancellation error;
// one cancelled before it starts finishes without executing.
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mavrel::ops {

// Why a procedure ended without success.
struct ProcedureError {
    enum class Kind { cancelled, timedOut, failed };
    Kind kind = Kind::failed;
    QString message;
    double delaySeconds = 0; // the delay of a timed-out error

    static ProcedureError cancelled() { return {Kind::cancelled, QStringLiteral("cancelled"), 0}; }
    static ProcedureError timedOut(double seconds) { return {Kind::timedOut, QStringLiteral("timed out"), seconds}; }
    static ProcedureError failed(const QString& why) { return {Kind::failed, why, 0}; }
    bool operator==(const ProcedureError&) const = default;
};
using OptionalError = std::optional<ProcedureError>;

enum class ProcedureState { initialized, pending, executing, finishing, finished };

class ProcedureQueue;

class Procedure : public std::enable_shared_from_this<Procedure> {
public:
    using Ptr = std::shared_ptr<Procedure>;
    using ErrorObserver = std::function<void(Procedure&, const OptionalError&)>;
    using PlainObserver = std::function<void(Procedure&)>;

    Procedure();
    virtual ~Procedure();
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    QString name;

    ProcedureState state() const;
    bool isCancelled() const;
    bool isFinished() const;
    bool isExecuting() const;
    // The error the procedure finished (or is finishing) with.
    OptionalError error() const;

    // Thread-safe; the first call wins, later ones (and finishes after a cancellation) change nothing.
    void finish(OptionalError error = std::nullopt);
    // Thread-safe; without an error the cancellation error is used.
    void cancel(OptionalError error = std::nullopt);

    // Waits for the procedure (whatever its outcome) before this one starts. Add before enqueueing.
    void addDependency(const Ptr& other);
    std::vector<Ptr> dependencies() const;
    bool dependenciesFinished() const;

    void addDidCancelObserver(ErrorObserver observer);
    void addWillExecuteObserver(PlainObserver observer);
    void addWillFinishObserver(ErrorObserver observer);
    void addDidFinishObserver(ErrorObserver observer);
    // Cancels with a timed-out error carrying the delay when not finished that long after it started executing.
    void addTimeout(double seconds);

    // Blocks until finished; for tools and tests, never on a thread the procedure needs.
    bool waitUntilFinished(int timeoutMs = -1) const;

protected:
    // Runs on a thread of the queue that executes the procedure; finish() ends it (now or later).
    virtual void execute() = 0;
    // The cancel handler: stops the procedure's own work. Called once, on the cancelling thread.
    virtual void procedureDidCancel(const OptionalError&) {}
    // Groups finish once their children have ended instead of at once after a cancellation.
    virtual bool finishesWhenCancelled() const { return true; }

private:
    friend class ProcedureQueue;
    friend class GroupProcedure;
    // Called by a queue: marks pending and remembers how to wake it.
    void attach(std::function<void()> wake);
    // Called by a queue when the procedure may run; returns false when it was finished already.
    bool beginExecuting();
    void runExecute();
    void notifyFinishListeners();
    void addFinishListener(std::function<void()> listener);

    mutable std::mutex mutex_;
    mutable std::condition_variable finishedCv_;
    ProcedureState state_ = ProcedureState::initialized;
    bool cancelled_ = false;
    OptionalError error_;
    std::vector<Ptr> dependencies_;
    std::vector<ErrorObserver> didCancel_;
    std::vector<PlainObserver> willExecute_;
    std::vector<ErrorObserver> willFinish_;
    std::vector<ErrorObserver> didFinish_;
    std::vector<std::function<void()>> finishListeners_;
    std::vector<double> timeouts_;
};

// A procedure whose block receives the procedure and must finish it on every path.
class BlockProcedure : public Procedure {
public:
    explicit BlockProcedure(std::function<void(BlockProcedure&)> block) : block_(std::move(block)) {}
    static std::shared_ptr<BlockProcedure> make(std::function<void(BlockProcedure&)> block)
    {
        return std::make_shared<BlockProcedure>(std::move(block));
    }

protected:
    void execute() override;

private:
    std::function<void(BlockProcedure&)> block_;
};

} // namespace mavrel::ops
