/*
 * Runs an external program without blocking the caller and hands its output, error text and exit
 * code to a callback. runTask checks the text and spawns the child, then a detached thread drains
 * both pipes, collects the exit status and calls the completion. Draining must come before
 * waiting, as a child stuck on a full pipe would never exit. A failed start is reported at once
 * through startError and a false return, and the completion is then not called.
 */
#include "mavrel/support/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace mavrel {

namespace {
QString trimmed(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}

// Plain values without cleanup of their own: readTaskPipes closes the two descriptors and
// waitForTask reaps the pid, so both must run for each task.
struct SpawnedTask {
    pid_t pid = 0;
    int outFd = -1;
    int errFd = -1;
};

// Starts the program with stdin from /dev/null and its output on two pipes; nothing with the reason on failure.
std::optional<SpawnedTask> spawnTaskProcess(const QString& command, const QStringList& arguments, QString* startError)
{
    auto fail = [startError](QString reason) -> std::optional<SpawnedTask> {
        if (startError)
            *startError = std::move(reason);
        return std::nullopt;
    };
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of other children started meanwhile. One that
    // inherited a write end would hold the pipe open and delay the end of file.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        close(outPipe[0]);
        close(outPipe[1]);
        return fail(QString::fromLocal8Bit(std::strerror(error)));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicates do not carry the close-on-exec flag, so they stay open in the new program
    // while the original ends vanish.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    const QByteArray path = command.toLocal8Bit();
    std::vector<QByteArray> argStore;
    argStore.push_back(path);
    for (const auto& a : arguments)
        argStore.push_back(a.toLocal8Bit());
    // These pointers lead into argStore, which must be complete by now and stay untouched until
    // posix_spawn returns. The list starts with the program itself and must end with a null
    // pointer.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, and it does not search PATH,
    // so the command has to be a path.
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or reading would never reach the end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return fail(QStringLiteral("%1: %2").arg(command, QString::fromLocal8Bit(std::strerror(rc))));
    }
    return SpawnedTask{pid, outPipe[0], errPipe[0]};
}

struct TaskOutput {
    QByteArray out, err;
    bool truncated = false;
};

// Reads both pipes until the child closes them, each kept to the cap; closes them.
TaskOutput readTaskPipes(int outFd, int errFd)
{
    TaskOutput output;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    // Counts the pipes still open. A finished one gets descriptor -1, which poll ignores.
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (auto& f : fds) {
            // A hang-up may come without POLLIN, and the read that returns 0 is still needed to
            // retire the pipe.
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                QByteArray& into = f.fd == outFd ? output.out : output.err;
                // Past the cap, data is still read but thrown away, so the child never blocks on a
                // full pipe. With room for 10 bytes and 100 read, 10 are kept and truncated is
                // set, which covers both streams.
                const qsizetype room = maximumTaskOutputBytes - into.size();
                into.append(buffer, std::min<qsizetype>(room, n));
                output.truncated = output.truncated || n > room;
            } else if (n == 0 || errno != EINTR) {
                close(f.fd);
                f.fd = -1;
                --open;
            }
        }
    }
    // Finds something left to close only when poll failed and ended the loop early.
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    return output;
}

// Waits for the child and reads how it ended.
TaskResult waitForTask(pid_t pid, const TaskOutput& output)
{
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const int waitErrno = waited < 0 ? errno : 0;
    TaskResult r;
    r.output = trimmed(output.out);
    r.truncated = output.truncated;
    if (waited < 0) {
        // The status is unknown (for instance when SIGCHLD is ignored): never report that as success.
        r.result = -1;
        r.error = QStringLiteral("Unable to learn how the process ended: %1").arg(QString::fromLocal8Bit(std::strerror(waitErrno)));
    } else {
        // A normal exit with 3 gives 3; a death by signal 9 gives 137, as shells report it.
        r.result = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : status);
        r.error = trimmed(output.err);
    }
    return r;
}
} // namespace

bool runTask(const QString& command, const QStringList& arguments, std::function<void(const TaskResult&)> completion,
             QString* startError)
{
    // A NUL would silently cut the text the child sees.
    const auto hasNul = [](const QString& s) { return s.contains(QChar(0)); };
    if (hasNul(command) || std::any_of(arguments.begin(), arguments.end(), hasNul)) {
        if (startError)
            *startError = QStringLiteral("A command or argument holds a NUL character");
        return false;
    }
    const auto task = spawnTaskProcess(command, arguments, startError);
    if (!task)
        return false;
    // The completion runs on this thread, not the caller's. Task and callback are captured by
    // value because runTask returns while the thread still works.
    std::thread([task = *task, completion = std::move(completion)] {
        const TaskOutput output = readTaskPipes(task.outFd, task.errFd);
        const TaskResult result = waitForTask(task.pid, output);
        if (completion)
            completion(result);
    }).detach();
    return true;
}

} // namespace mavrel
