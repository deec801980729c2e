#pragma once
// Procedures and observers that hand their work to the main thread: always queued, also when the event happens
// on the main thread itself, so a handler never runs inside the caller's own stack.
#include "mavrel/operations/Procedure.h"

#include <tolvane/Dispatch.h>
#include <tolvane/Log.h>

namespace mavrel::ops {

// On did-finish (and on no other event), queues `handler(procedure, error)` on the main thread; the procedure is
// kept alive until the handler has run.
template <class P>
void addMainQueueFinishObserver(const std::shared_ptr<P>& procedure, std::function<void(P&, const OptionalError&)> handler)
{
    std::weak_ptr<P> weak = procedure;
    procedure->addDidFinishObserver([weak, handler = std::move(handler)](Procedure&, const OptionalError& error) {
        auto p = weak.lock();
        if (!p)
            return;
        tolvane::mainAsync([p, handler, error] { handler(*p, error); });
    });
}

// Logs the error a procedure finished with (at error level, on the main thread); nothing without one.
template <class P>
void addErrorPrinterObserver(const std::shared_ptr<P>& procedure)
{
    addMainQueueFinishObserver<P>(procedure, [](P&, const OptionalError& error) {
        if (error)
            tolvane::log(tolvane::LogLevel::error, error->message, QStringLiteral(__FILE__), QStringLiteral("ErrorPrinterObserver()"), __LINE__);
    });
}

// Runs `block` on the main thread, then finishes.
inline std::shared_ptr<BlockProcedure> mainQueueBlockProcedure(std::function<void()> block)
{
    return BlockProcedure::make([block = std::move(block)](BlockProcedure& self) {
        auto keep = std::static_pointer_cast<BlockProcedure>(self.shared_from_this());
        tolvane::mainAsync([keep, block] {
            if (block)
                block();
            keep->finish();
        });
    });
}

// Finishes on the main thread (at once when it was cancelled). The error is taken and not used: showing it is
// the caller's own.
inline std::shared_ptr<BlockProcedure> displayErrorProcedure(ProcedureError)
{
    return BlockProcedure::make([](BlockProcedure& self) {
        if (self.isCancelled()) {
            self.finish();
            return;
        }
        auto keep = std::static_pointer_cast<BlockProcedure>(self.shared_from_this());
        tolvane::mainAsync([keep] { keep->finish(); });
    });
}

} // namespace mavrel::ops
