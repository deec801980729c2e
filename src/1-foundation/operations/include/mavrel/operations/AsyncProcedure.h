#pragma once
// A procedure that runs a block: either the block receives the procedure and finishes it (now or later, from
// any thread), or the procedure finishes as soon as the block returns (with the error it throws).
#include "mavrel/operations/Procedure.h"

#include <functional>
#include <variant>

namespace mavrel::ops {

class AsyncProcedure : public Procedure {
public:
    using SelfBlock = std::function<void(AsyncProcedure&)>;
    using VoidBlock = std::function<void()>;

    // With `timeout`, a watchdog cancels the procedure with a timed-out error after defaultTimeoutInterval().
    AsyncProcedure(bool timeout, SelfBlock block);
    explicit AsyncProcedure(VoidBlock block);

    static double defaultTimeoutInterval();
    static void setDefaultTimeoutInterval(double seconds);

    // The watchdog's warning for an interval, as it is logged.
    static QString watchdogWarning(double seconds);

protected:
    void execute() override;
    void procedureDidCancel(const OptionalError& error) override;

private:
    std::variant<SelfBlock, VoidBlock> storage_;
};

} // namespace mavrel::ops
