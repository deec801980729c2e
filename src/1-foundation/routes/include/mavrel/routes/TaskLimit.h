#pragma once
// How many more tasks (threads and processes) the system lets this process start: the cap on the tasks of its
// control group (a service's TasksMax) and of the groups above it, less the tasks that run in them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mavrel::routes {

// Where the group that counts a process's tasks lies below the cgroup file system (/sys/fs/cgroup), from the text
// of /proc/<pid>/cgroup: "pids/<path>" where the pids controller has a hierarchy of its own (cgroup v1, its line
// "<n>:…pids…:<path>"), else "<path>" of the unified hierarchy ("0::<path>"), without the leading '/'. Nothing when
// neither is listed, or when the path leads out of the file system (a group outside the process's namespace).
std::optional<std::string> taskGroupFolder(std::string_view procCgroup);
// The count in a cgroup file such as pids.max or pids.current: decimal digits alone; nothing for "max" (no cap)
// or any other text.
std::optional<long long> cgroupCount(std::string_view text);
// The "Threads:" count of a /proc/<pid>/status text.
std::optional<long long> statusThreads(std::string_view status);
// Tasks left in words: "no more tasks", "1 more task", "<n> more tasks".
std::string moreTasks(long long left);

// The tasks the process may still start, read again at each left(): a cap set or lowered while it runs (a unit's
// TasksMax changed, a pids.max written) counts from the next reading. The files stay open between readings and
// are read in place; a group's files that are missing are looked for again at each reading, and when
// <procSelf>/cgroup names another group, that group's files are opened instead. One thread at a time.
class TaskRoom {
public:
    // Reads <procSelf>/cgroup and /status, and the groups below <cgroupRoot>.
    explicit TaskRoom(std::string procSelf = "/proc/self", std::string cgroupRoot = "/sys/fs/cgroup");
    ~TaskRoom();
    TaskRoom(const TaskRoom&) = delete;
    TaskRoom& operator=(const TaskRoom&) = delete;

    // Of the task group and each group above it that has a cap (pids.max), the least cap less the tasks in that
    // group (pids.current; where that cannot be read, the process's own threads), never below 0. Nothing when no
    // group has a cap.
    std::optional<long long> left();

private:
    // A file opened once and read from its start each time.
    struct Kept {
        std::string path;
        int fd = -1;
        // Opens the file when it is not open yet; false when it cannot be read (it is closed then).
        bool read(std::string& buffer);
        void close();
    };
    struct Group {
        Kept max, current;
    };

    Kept cgroup_, status_;
    std::string cgroupRoot_;
    std::string groupText_; // the <procSelf>/cgroup text the groups were found from
    std::vector<Group> groups_;
    std::string buffer_;
};

} // namespace mavrel::routes
