// Runs a program where nothing of the machine can be changed: a private mount namespace in which every mount is
// read-only, /tmp is a fresh private tmpfs, and only the folders named with --writable are writable (each is
// carried over at its own path). A folder of /tmp that the program or its arguments live in (a build made under
// /tmp) is carried over too, read-only, so the program can start. The daemon tests run the root daemon through it, so that a broken path rule can
// at worst remove what the test itself made.
//   mavrel-test-sandbox [--writable DIR]... [--as UID | --without-setid] -- PROGRAM [ARG]...
// With --as, the program runs as that account (its group of the same id, no other groups), so that it can send no
// command to a drive either. With --without-setid it runs as root without the rights to take on another uid or gid
// (CAP_SETUID, CAP_SETGID), as a daemon whose setfsuid and setgroups are refused.
//   mavrel-test-sandbox --check        exits 0 when such a sandbox can be made here
// Exit status 126 with a line on stderr when the sandbox cannot be made; the program is then never started.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/mount.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int sandboxFail(const char* step)
{
    std::fprintf(stderr, "sandbox: %s: %s\n", step, std::strerror(errno));
    return 126;
}

int openTreeClone(const char* path)
{
    return static_cast<int>(::syscall(SYS_open_tree, AT_FDCWD, path, OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE));
}

// Every mount read-only, submounts included. Where the kernel has no mount_setattr, each mount listed in
// mountinfo is re-mounted read-only by a bind remount.
bool makeEverythingReadOnly()
{
    mount_attr attr{};
    attr.attr_set = MOUNT_ATTR_RDONLY;
    if (::syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &attr, sizeof(attr)) == 0)
        return true;
    if (errno != ENOSYS)
        return false;
    FILE* info = std::fopen("/proc/self/mountinfo", "r");
    if (!info)
        return false;
    char line[4096];
    bool ok = true;
    while (std::fgets(line, sizeof(line), info)) {
        char point[4096];
        if (std::sscanf(line, "%*s %*s %*s %*s %4095s", point) != 1)
            continue;
        if (::mount(nullptr, point, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0 && errno != EACCES)
            ok = false;
    }
    std::fclose(info);
    return ok;
}

bool makeFolders(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

bool readOnly(const char* path)
{
    struct statvfs vfs {};
    return ::statvfs(path, &vfs) == 0 && (vfs.f_flag & ST_RDONLY);
}

// The top folders of /tmp ("/tmp/build") that hold the program or a path among its arguments.
std::vector<std::string> keptTmpFolders(int from, int argc, char** argv)
{
    std::vector<std::string> kept;
    for (int i = from; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("/tmp/", 0) != 0)
            continue;
        const std::size_t end = arg.find('/', 5);
        const std::string top = arg.substr(0, end);
        if (top.size() > 5 && top.find("/..") == std::string::npos && std::find(kept.begin(), kept.end(), top) == kept.end())
            kept.push_back(top);
    }
    return kept;
}

int enterSandbox(const std::vector<std::string>& writable, const std::vector<std::string>& kept)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return sandboxFail("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return sandboxFail("making mounts private");
    // Detached copies of the writable folders, taken before everything turns read-only.
    std::vector<int> trees;
    for (const std::string& dir : writable) {
        const int fd = openTreeClone(dir.c_str());
        if (fd < 0)
            return sandboxFail(("cloning " + dir).c_str());
        trees.push_back(fd);
    }
    if (!makeEverythingReadOnly())
        return sandboxFail("re-mounting read-only");
    // Read-only copies of the kept folders, taken after everything turned read-only.
    std::vector<std::pair<std::string, int>> keptTrees;
    for (const std::string& dir : kept) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const int fd = openTreeClone(dir.c_str());
        if (fd < 0)
            return sandboxFail(("cloning " + dir).c_str());
        keptTrees.emplace_back(dir, fd);
    }
    if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777,size=64m") != 0)
        return sandboxFail("private /tmp");
    for (const auto& [dir, fd] : keptTrees) {
        if (!makeFolders(dir))
            return sandboxFail(("mount point " + dir).c_str());
        if (::syscall(SYS_move_mount, fd, "", AT_FDCWD, dir.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0)
            return sandboxFail(("mounting " + dir).c_str());
        ::close(fd);
    }
    for (std::size_t i = 0; i < writable.size(); ++i) {
        if (!makeFolders(writable[i]) && errno != EROFS)
            return sandboxFail(("mount point " + writable[i]).c_str());
        if (::syscall(SYS_move_mount, trees[i], "", AT_FDCWD, writable[i].c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0)
            return sandboxFail(("mounting " + writable[i]).c_str());
        ::close(trees[i]);
    }
    // Prove it before anything runs inside.
    for (const char* system : {"/", "/etc", "/usr", "/var", "/home", "/root"}) {
        struct stat st {};
        if (::stat(system, &st) == 0 && !readOnly(system)) {
            errno = EPERM;
            return sandboxFail((std::string(system) + " is still writable").c_str());
        }
    }
    for (const std::string& dir : writable) {
        if (readOnly(dir.c_str())) {
            errno = EROFS;
            return sandboxFail((dir + " is not writable").c_str());
        }
    }
    return 0;
}

// Takes CAP_SETUID and CAP_SETGID away from this process and whatever it executes.
bool dropSetId()
{
    for (int cap : {CAP_SETUID, CAP_SETGID})
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_SETUID, CAP_SETGID}) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
        data[0].inheritable &= ~(1u << cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> writable;
    bool withoutSetId = false;
    long account = -1;
    int i = 1;
    const bool check = argc == 2 && std::strcmp(argv[1], "--check") == 0;
    for (; !check && i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--writable") == 0 && i + 1 < argc && argv[i + 1][0] == '/') {
            writable.emplace_back(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--without-setid") == 0) {
            withoutSetId = true;
            continue;
        }
        if (std::strcmp(argv[i], "--as") == 0 && i + 1 < argc) {
            char* end = nullptr;
            account = std::strtol(argv[++i], &end, 10);
            if (*end == '\0' && account > 0)
                continue;
        }
        std::fprintf(stderr, "usage: mavrel-test-sandbox [--writable DIR]... [--as UID | --without-setid] -- PROGRAM [ARG]...\n");
        return 2;
    }
    if (const int r = enterSandbox(writable, keptTmpFolders(i, argc, argv)); r != 0)
        return r;
    if (check)
        return 0;
    if (i >= argc)
        return 2;
    if (withoutSetId && !dropSetId())
        return sandboxFail("dropping the rights to take on another identity");
    if (account > 0) {
        const auto id = static_cast<uid_t>(account);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0)
            return sandboxFail("taking on the account");
    }
    ::execv(argv[i], argv + i);
    return sandboxFail("exec");
}
