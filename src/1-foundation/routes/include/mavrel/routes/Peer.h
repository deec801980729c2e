#pragma once
// Who is at the other end of a Unix socket, as the kernel tells it (never as the peer says).
#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace mavrel::routes {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    std::vector<gid_t> groups; // supplementary groups at connect time
};

// SO_PEERCRED and SO_PEERGROUPS of a connected socket.
std::optional<PeerCredentials> peerCredentials(int fd);
// The target of /proc/<pid>/exe; nothing when it cannot be read (gone, or not permitted).
// errnoOut receives the reason when reading fails.
std::optional<QString> processExecutable(pid_t pid, int* errnoOut = nullptr);
// The device and inode of a file: what names a program, whatever path it was reached by.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The executable of the process at the other end of a connected Unix socket. The process is held by the
// descriptor the kernel hands out for the peer (SO_PEERPIDFD), so a process id reused in between is never read;
// where the kernel has none, the start time of the process must be the same before and after. Nothing when
// the process is gone or cannot be read; errnoOut receives the reason.
std::optional<FileIdentity> peerExecutableIdentity(int socketFd, pid_t pid, int* errnoOut = nullptr);

// Field 22 of /proc/<pid>/stat (clock ticks since boot), which tells a process apart from a later one with
// the same id.
std::optional<unsigned long long> processStartTime(pid_t pid);

} // namespace mavrel::routes
