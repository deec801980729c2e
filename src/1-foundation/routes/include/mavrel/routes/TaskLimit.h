#pragma once
// How many more tasks (threads and processes) the system lets this process start: the cap on the tasks of its
// control group (a service's TasksMax) and of the groups above it, less the tasks that run in them.
#include <optional>
#include <string>
#include <string_view>

namespace mavrel::routes {

// Where the group that counts a process's tasks lies below the cgroup file system (/sys/fs/cgroup), from the text
// of /proc/<pid>/cgroup: "pids/<path>" where the pids controller has a hierarchy of its own (cgroup v1, its line
// "<n>:…pids…:<path>"), else "<path>" of the unified hierarchy ("0::<path>"), without the leading '/'. Nothing when
// neither is listed, or when the path leads out of the file system (a group outside the process's namespace).
std::optional<std::string> taskGroupFolder(std::string_view procCgroup);
// The count in a cgroup file such as pids.max or pids.current; nothing for "max" (no cap) or any other text.
std::optional<long long> cgroupCount(std::string_view text);
// The "Threads:" count of a /proc/<pid>/status text.
std::optional<long long> statusThreads(std::string_view status);

// The tasks the process may still start: of its task group and each group above it that has a cap (pids.max),
// the least cap less the tasks in that group (pids.current; where that cannot be read, the process's own
// threads), never below 0. Nothing when no group has a cap. Reads <procSelf>/cgroup and /status, and the groups
// below <cgroupRoot>.
std::optional<long long> tasksLeft(const std::string& procSelf = "/proc/self", const std::string& cgroupRoot = "/sys/fs/cgroup");

} // namespace mavrel::routes
