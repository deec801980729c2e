#pragma once
// Starts the real daemon program on a temporary socket and runs the test client against it. As root the daemon
// runs in the test sandbox, where only the test's own folders can be written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <optional>

struct ClientResult {
    int status = -1;
    QByteArray out;
};

class DaemonProcess {
public:
    // `extra`: more daemon options ("--authority", "allow", ...). The system root is `root`. `socketPath`: where it
    // listens, by default a path in a folder of its own; started once a socket is there that was not before.
    explicit DaemonProcess(const QString& root, QStringList extra = {}, QString socketPath = {});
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
