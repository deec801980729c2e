#pragma once
// Starts the real daemon program on a temporary socket and runs the test client against it. As root the daemon
// runs in the test sandbox, where only the test's own folders can be written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

struct ClientResult {
    int status = -1;
    QByteArray out;
};

class DaemonProcess {
public:
    // `extra`: more daemon options ("--authority", "allow", ...). The system root is `root`. `socketPath`: where it
    // listens, by default a path in a folder of its own; started once a socket is there that was not before.
    // `logFlag`: started with --log-stderr, as the tests start it; without, the log goes where the environment says.
    // `sandbox`: more options of the sandbox it runs in as root ("--without-setid").
    explicit DaemonProcess(const QString& root, QStringList extra = {}, QString socketPath = {}, bool logFlag = true, QStringList sandbox = {});
    ~DaemonProcess();

    bool started() const { return pid_ > 0 && ready_; }
    // Whether a root daemon can be sandboxed here (private mount namespaces allowed).
    static bool sandboxAvailable();
    QString socketPath() const { return socket_; }
    pid_t pid() const { return pid_; }
    // What the daemon logged so far.
    QByteArray log() const;
    bool exited() const { return exited_; }
    // Waits for the daemon to exit; its wait status, or nothing on timeout.
    std::optional<int> waitForExit(int timeoutMs);

    // Runs the test client; as another user when uid is given (needs root).
    ClientResult client(const QStringList& args, std::optional<uid_t> uid = std::nullopt) const;
    // Runs a copy of the test client seen at the test client's own path: in a mount namespace of its own, the
    // copy is bind-mounted over the original (needs root).
    ClientResult clientFromBindMountedCopy(const QStringList& args) const;
    // Convenience: "call ROUTE JSON".
    ClientResult call(const QString& route, const QByteArray& json = {}, std::optional<uid_t> uid = std::nullopt) const;

private:
    QTemporaryDir dir_;
    QString socket_;
    QString logPath_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool exited_ = false;
    std::optional<int> status_; // its wait status, once it has exited
};

// The unprivileged user the identity tests act as.
inline constexpr uid_t nobodyUid = 65534;

// A test of daemons it starts by hand in a folder of its own: as root, only inside a private mount namespace.
class StartedDaemonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() == 0 && !DaemonProcess::sandboxAvailable())
            GTEST_SKIP() << "a root daemon runs only in a private mount namespace, which this machine does not allow";
        ASSERT_TRUE(root_.isValid());
    }
    // Signals the daemon and waits (bounded) for it: true when it ended by itself with status 0.
    static bool endsCleanlyOn(DaemonProcess& d, int signal)
    {
        ::kill(d.pid(), signal);
        const auto status = d.waitForExit(20000);
        EXPECT_TRUE(status.has_value()) << "still running after the signal";
        if (!status)
            ::kill(d.pid(), SIGKILL); // so the teardown's wait ends
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "ended with wait status " << status.value_or(-1) << "\n" << d.log().constData();
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    QTemporaryDir root_;
};
