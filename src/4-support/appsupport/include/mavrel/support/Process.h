#pragma once
// Runs an executable (no shell, no search path) as a child process without blocking the caller.
#include <QString>
#include <QStringList>

#include <functional>

namespace mavrel {

struct TaskResult {
    int result = 0;  // the termination status (exit code, or 128 + signal number); -1 when it could not be learnt
    QString output;  // standard output, trimmed
    QString error;   // standard error, trimmed (or why the status could not be learnt)
    bool truncated = false; // a stream went past maximumTaskOutputBytes; only its beginning is kept
};

// Each stream keeps at most this much; the rest is read and dropped so the child can finish.
inline constexpr qsizetype maximumTaskOutputBytes = 16 * 1024 * 1024;

// Starts `command` with `arguments` and returns at once. The child reads from /dev/null. Both pipes are drained to
// their end before the child is reaped; the completion (if any) then runs once, on a worker thread, with the
// output decoded as UTF-8. A child that cannot be started, or a command or argument holding a NUL character, is
// reported by the return value (false, with the reason in startError) and the completion is not called.
bool runTask(const QString& command, const QStringList& arguments, std::function<void(const TaskResult&)> completion,
             QString* startError = nullptr);

} // namespace mavrel
