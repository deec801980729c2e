#pragma once
// Output results of procedures and the one way the program reads them: a result block that runs after its
// source and hands the source's success value to a handler.
#include "mavrel/operations/Procedure.h"

#include <tolvane/Dispatch.h>

#include <exception>
#include <functional>
#include <mutex>
#include <variant>

namespace mavrel::ops {

// Pending, or ready with a success value or a failure.
template <class T>
class Output {
public:
    bool isPending() const { return std::holds_alternative<std::monostate>(value_); }
    const T* success() const { return std::get_if<T>(&value_); }
    const ProcedureError* failure() const { return std::get_if<ProcedureError>(&value_); }
    void setSuccess(T value) { value_ = std::move(value); }
    void setFailure(ProcedureError error) { value_ = std::move(error); }

private:
    std::variant<std::monostate, T, ProcedureError> value_;
};

// A procedure with an output result; the output is guarded so that readers on other threads see it whole.
template <class T>
class OutputProcedure : public Procedure {
public:
    using OutputType = T;
    Output<T> output() const
    {
        std::lock_guard lock(outputMutex_);
        return output_;
    }
    void setOutput(T value)
    {
        std::lock_guard lock(outputMutex_);
        output_.setSuccess(std::move(value));
    }
    void setOutputFailure(ProcedureError error)
    {
        std::lock_guard lock(outputMutex_);
        output_.setFailure(std::move(error));
    }

private:
    mutable std::mutex outputMutex_;
    Output<T> output_;
};

// Groups with an output result.
template <class T, class Group>
class OutputGroup : public Group {
public:
    using OutputType = T;
    Output<T> output() const
    {
        std::lock_guard lock(outputMutex_);
        return output_;
    }
    void setOutput(T value)
    {
        std::lock_guard lock(outputMutex_);
        output_.setSuccess(std::move(value));
    }

private:
    mutable std::mutex outputMutex_;
    Output<T> output_;
};

// A block procedure depending on `source` (held weakly) that calls `handler` with the source's success value;
// a source that is gone, pending or failed skips the handler. A handler that throws fails the result block.
// The caller adds both procedures to a queue or group.
template <class Source, class Handler>
std::shared_ptr<BlockProcedure> resultProcessingProcedure(const std::shared_ptr<Source>& source, Handler handler)
{
    std::weak_ptr<Source> weak = source;
    auto block = BlockProcedure::make([weak, handler = std::move(handler)](BlockProcedure& self) mutable {
        auto s = weak.lock();
        if (!s) {
            self.finish();
            return;
        }
        const auto out = s->output();
        const auto* value = out.success();
        if (!value) {
            self.finish();
            return;
        }
        try {
            handler(*value);
        } catch (const std::exception& e) {
            self.finish(ProcedureError::failed(QString::fromUtf8(e.what())));
            return;
        }
        self.finish();
    });
    block->addDependency(source);
    return block;
}

template <class T>
class ProcedureResultWrapper {
public:
    enum class Case { succeeded, failed, cancelled };

    template <class P>
    explicit ProcedureResultWrapper(const P& procedure)
    {
        if (procedure.isCancelled()) {
            case_ = Case::cancelled;
        } else if (auto e = procedure.error()) {
            case_ = Case::failed;
            error_ = *e;
        } else if (const auto out = procedure.output(); out.success()) {
            case_ = Case::succeeded;
            value_ = *out.success();
        } else {
            case_ = Case::failed;
            error_ = ProcedureError::failed(QStringLiteral("Unknown error"));
        }
    }

    Case kind() const { return case_; }
    bool didSucceed() const { return case_ == Case::succeeded; }
    // Calls the one of the three that matches (a missing one does nothing).
    void handle(const std::function<void(const ProcedureError&)>& failed, const std::function<void()>& cancelled,
                const std::function<void(const T&)>& succeeded) const
    {
        if (case_ == Case::failed && failed)
            failed(error_);
        else if (case_ == Case::cancelled && cancelled)
            cancelled();
        else if (case_ == Case::succeeded && succeeded)
            succeeded(*value_);
    }
    const std::optional<T>& value() const { return value_; }
    const ProcedureError& error() const { return error_; }

private:
    Case case_ = Case::failed;
    std::optional<T> value_;
    ProcedureError error_;
};

// On finish (the procedure held weakly), hands the wrapped result to `handler`: on the main thread, queued,
// when `onMainQueue`, else at once on the finishing thread.
template <class P, class Handler>
void addResultObserver(const std::shared_ptr<P>& procedure, bool onMainQueue, Handler handler)
{
    std::weak_ptr<P> weak = procedure;
    procedure->addDidFinishObserver([weak, onMainQueue, handler](Procedure&, const OptionalError&) {
        auto p = weak.lock();
        if (!p)
            return;
        ProcedureResultWrapper<typename P::OutputType> result(*p);
        if (onMainQueue)
            tolvane::mainAsync([handler, result] { handler(result); });
        else
            handler(result);
    });
}

} // namespace mavrel::ops
