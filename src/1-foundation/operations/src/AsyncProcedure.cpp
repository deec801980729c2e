/*
 * Runs a stored block as a procedure in one of two ways. A block that takes the procedure ends it
 * by calling finish() on it, at once or later; a plain block is finished on its behalf when it
 * returns or throws a std::exception. The first kind can be given the default timeout, whose
 * expiry cancels the procedure and logs a warning.
 */
#include "mavrel/operations/AsyncProcedure.h"

#include <tolvane/Log.h>

#include <atomic>
#include <exception>

namespace mavrel::ops {

namespace {
std::atomic<double> asyncDefaultTimeout{3.0};

// Shortest decimal form that keeps one fractional digit for whole numbers (3 prints as "3.0").
QString asyncSecondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', 17);
    const QString shortest = QString::number(seconds, 'g', 15);
    // Fifteen digits are enough when they read back as the same double: 0.1 gives "0.1", where
    // seventeen would give "0.10000000000000001".
    if (shortest.toDouble() == seconds)
        text = shortest;
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

AsyncProcedure::AsyncProcedure(bool timeout, SelfBlock block) : storage_(std::move(block))
{
    if (timeout)
        addTimeout(defaultTimeoutInterval());
}

AsyncProcedure::AsyncProcedure(VoidBlock block) : storage_(std::move(block)) {}

double AsyncProcedure::defaultTimeoutInterval()
{
    return asyncDefaultTimeout.load();
}

void AsyncProcedure::setDefaultTimeoutInterval(double seconds)
{
    asyncDefaultTimeout.store(seconds);
}

QString AsyncProcedure::watchdogWarning(double seconds)
{
    return QStringLiteral("Block not finished after ") + asyncSecondsText(seconds)
        + QStringLiteral(" seconds. This is likely a mistake, check that this block calls .finish() on all code paths.");
}

void AsyncProcedure::execute()
{
    if (auto* self = std::get_if<SelfBlock>(&storage_)) {
        (*self)(*this);
        return;
    }
    try {
        std::get<VoidBlock>(storage_)();
    } catch (const std::exception& e) {
        finish(ProcedureError::failed(QString::fromUtf8(e.what())));
        return;
    }
    finish();
}

void AsyncProcedure::procedureDidCancel(const OptionalError& error)
{
    // The comparison is exact: a timeout of 5 seconds while the default is 3.0 cancels without
    // this warning.
    if (error && error->kind == ProcedureError::Kind::timedOut && error->delaySeconds == defaultTimeoutInterval())
        logWarn(watchdogWarning(error->delaySeconds));
}

} // namespace mavrel::ops
