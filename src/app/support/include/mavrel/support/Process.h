#pragma once
// Runs an executable (no shell, no search path) as a child process without blocking the caller.
#include <QString>
#include <QStringList>

#include <functional>

namespace mavrel {

struct TaskResult {
    int result = 0;  // the termination status (exit code, or 128 + signal number)
    QString output;  // standard output, trimmed
    QString error;   // standard error, trimmed
};

// Starts `command` with `arguments` and returns at once. Both pipes are drained to their end before the child is
// reaped; the completion (if any) then runs once, on a worker thread, with the whole output decoded as UTF-8.
// A child that cannot be started is reported by the return value (false, with the reason in startError) and
// the completion is not called.
bool runTask(const QString& command, const QStringList& arguments, std::function<void(const TaskResult&)> completion,
             QString* startError = nullptr);

} // namespace mavrel
