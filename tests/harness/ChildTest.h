#pragma once
// Runs one test of this test program again in a child process, so that what the test changes of its process (a
// lowered descriptor limit, mounts) ends with that process. In the parent the test starts the child and checks its
// outcome; in the child it does the work:
//
//   TEST(Suite, Name) {
//       if (!mavreltest::inChildTest()) {
//           MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
//           return;
//       }
//       ... the work, in the child ...
//   }
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mavreltest {

inline constexpr const char* kChildTestVariable = "MAVREL_CHILD_TEST";
// The child could not be given a private mount namespace (not root, or no namespaces here).
inline constexpr int kNoPrivateMounts = 125;

inline bool inChildTest()
{
    return std::getenv(kChildTestVariable) != nullptr;
}

struct ChildOutcome {
    int exitCode = -1; // -1 when it did not exit normally
    int signal = 0; // the signal that ended it, 0 when it exited
    std::string output; // its standard output and error
};

// How long a child may run before it is taken as hung, killed and failed: well beyond what any child test takes,
// and within ctest's own limit, so that a rule broken into a wait that never ends fails its test with the child's
// output rather than hanging it.
inline constexpr std::chrono::seconds kChildBound{90};

// `privateMounts`: the child runs in a mount namespace of its own in which no mount propagates anywhere, so that
// the mounts it makes vanish with it and are never seen outside.
inline ChildOutcome runTestInChild(bool privateMounts, std::chrono::milliseconds bound = kChildBound)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string marker = std::string(kChildTestVariable) + "=1";
    std::vector<std::string> argStore{"/proc/self/exe", filter};
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Not the runner's report settings: the child would write over the parent's report.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            envp.push_back(*e);
    }
    std::string markerStore = marker;
    envp.push_back(markerStore.data());
    envp.push_back(nullptr);

    ChildOutcome outcome;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return outcome;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return outcome;
    }
    if (pid == 0) {
        // Only system calls from here to exec.
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        if (privateMounts && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
            ::_exit(kNoPrivateMounts);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Its output until it closes it (the child has ended) or the bound has passed.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool hung = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            hung = true;
            break;
        }
        pollfd ready{pipeFds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR)
            break;
        if (polled <= 0)
            continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            outcome.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    if (hung) {
        ::kill(pid, SIGKILL);
        outcome.output += "\n[the child test did not end within " + std::to_string(bound.count()) + " ms: killed]\n";
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

// Waits for the child `pid` to end, at most `bound`; past it the child is killed and reaped, and false is returned.
// `status` is waitpid's.
inline bool waitForChildWithin(pid_t pid, std::chrono::milliseconds bound, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    while (!ended) {
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid || (reaped < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // The child's end wakes this at once; without a pidfd it is looked for every few milliseconds.
        if (pidFd >= 0) {
            pollfd ready{pidFd, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        } else {
            ::usleep(2000);
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    if (ended)
        return true;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// The descriptor limit (RLIMIT_NOFILE) at which exactly `free` more descriptors can be opened, the lowest free
// numbers being used first. For a test run through runTestInChild: the limit is the whole process's.
inline rlim_t descriptorLimitLeaving(int free)
{
    std::vector<int> open;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        open.push_back(std::stoi(e.path().filename().string()));
    // Not the listing's own descriptor, closed by now.
    std::erase_if(open, [](int fd) { return ::fcntl(fd, F_GETFD) < 0; });
    for (rlim_t limit = 1;; ++limit) {
        const auto below = std::count_if(open.begin(), open.end(), [&](int fd) { return static_cast<rlim_t>(fd) < limit; });
        if (static_cast<rlim_t>(below) + static_cast<rlim_t>(free) == limit)
            return limit;
    }
}

// A bind mount for a test run through runTestInChild(true): both paths lie in the test's own temporary folder, and
// the mount is taken away again when the test ends (and with the child's namespace in any case).
class ChildBindMount {
public:
    ChildBindMount(const std::string& source, const std::string& target, const std::string& within) : target_(target)
    {
        const std::string prefix = within + "/";
        if (!inChildTest() || source.rfind(prefix, 0) != 0 || target.rfind(prefix, 0) != 0)
            return;
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~ChildBindMount()
    {
        if (mounted_)
            ::umount2(target_.c_str(), MNT_DETACH);
    }
    ChildBindMount(const ChildBindMount&) = delete;
    ChildBindMount& operator=(const ChildBindMount&) = delete;
    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }

private:
    std::string target_;
    bool mounted_ = false;
    int error_ = EINVAL;
};

// The child's test ran to its end and passed; a child that skipped (it could not set up what it needs) skips the
// parent too, with the child's reason.
#define MAVREL_EXPECT_CHILD_PASSED(outcome)                                                                        \
    do {                                                                                                           \
        const auto& childOutcome_ = (outcome);                                                                     \
        if (childOutcome_.exitCode == ::mavreltest::kNoPrivateMounts)                                              \
            GTEST_SKIP() << "no private mount namespace can be made here";                                         \
        if (childOutcome_.output.find("[  SKIPPED ]") != std::string::npos)                                        \
            GTEST_SKIP() << childOutcome_.output;                                                                  \
        EXPECT_EQ(childOutcome_.exitCode, 0) << childOutcome_.output;                                              \
        EXPECT_NE(childOutcome_.output.find("[  PASSED  ] 1 test"), std::string::npos) << childOutcome_.output;    \
    } while (false)

// The opening of a test of other accounts' files: the parent runs the body in a child (`privateMounts` as
// runTestInChild) and returns with its outcome; the child skips where it may not hand a file to another account.
#define MAVREL_IN_CHILD_WITH_CHOWN(privateMounts)                                                                   \
    if (!::mavreltest::inChildTest()) {                                                                            \
        MAVREL_EXPECT_CHILD_PASSED(::mavreltest::runTestInChild(privateMounts));                                   \
        return;                                                                                                    \
    }                                                                                                              \
    if (::geteuid() != 0)                                                                                          \
        GTEST_SKIP() << "another account's files need chown"

} // namespace mavreltest
