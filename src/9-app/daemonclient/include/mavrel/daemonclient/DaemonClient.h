#pragma once
// The application's one way to reach the daemon: one blocking call per route (call them off the GUI thread).
// Each call hands back the reply, or throws routes::RouteError, unchanged: no retry, no conversion, no logging.
#include "mavrel/routes/Channel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel::daemonclient {

class DaemonClient {
public:
    struct Options {
        QString socketPath;                    // where the daemon listens
        routes::ServerRequirement requirement; // who may answer there
        // How long a call waits for the daemon while it sends nothing (a daemon at work sends signs of life).
        int answerDeadlineMs = routes::RouteClient::defaultAnswerDeadlineMs;
    };
    // The installed socket (or $MAVREL_DAEMON_SOCKET for development) and the installed root daemon (or
    // $MAVREL_DAEMON_EXECUTABLE, a daemon started by hand, when that file passes untrustedDaemonExecutable).
    static Options defaultOptions();
    // The same from given texts (empty: not set); `daemonUid` is the user the daemon runs as and owns its file:
    // root, except in tests that run their own daemon.
    static Options optionsFor(const QString& socket, const QString& executable, uid_t daemonUid = 0);
    // The prefix the build installs into ("cmake --install" without --prefix), and the daemon's program there.
    static QString installPrefix();
    static QString installedDaemonExecutable();
    // Why `path` may not stand for the daemon, or nothing when it may: an absolute path of a regular file (not a
    // link) owned by `owner` that neither its group nor others may write.
    static std::optional<QString> untrustedDaemonExecutable(const QString& path, uid_t owner);

    // A failed call in words for the user: what happened, and what they can do about it.
    static QString describe(const routes::RouteError& error);

    explicit DaemonClient(const QString& identifier, Options options = defaultOptions());

    const QString& identifier() const { return identifier_; }

    // Sends "Ping from app"; gives up (RouteError stopped) once `stop` is set.
    QString ping(const std::atomic<bool>* stop = nullptr);
    // Returns at once; values arrive on a worker thread; the future ends with the sequence (or its error).
    std::future<void> testStream(std::function<void(const QString&)> onValue);
    tolvane::CodableDictionary getIOProperties(const QString& path);
    tolvane::CodableDictionary getIOPropertiesMatchingClass(const QString& className);
    std::vector<tolvane::CodableDictionary> getAllIOPropertiesMatchingClass(const QString& className);
    // The paths go in as many requests as they need, one after the other. `deleted` answers the paths in order, as
    // far as they were answered: a request that fails, or `stop` (between requests and while one waits), ends the
    // list there, and `error` says why; the answers that came before it are kept, those of the paths the daemon
    // had answered within the request too.
    struct DeleteAnswers {
        std::vector<bool> deleted;
        std::optional<routes::RouteError> error;
    };
    DeleteAnswers deleteFiles(const QStringList& paths, const std::atomic<bool>* stop = nullptr);
    bool toggleTrim(bool enabled);
    bool getTrimStatus();
    void enableLaunchItem(const QUrl& url);
    void disableLaunchItem(const QUrl& url);
    // Gives up (RouteError stopped) once `stop` is set: the daemon may be waiting for the user to authorise it.
    void uninstallLegacyFiles(const std::atomic<bool>* stop = nullptr);
    routes::SmartReadReply smartRead(const QString& disk, const QString& command);

private:
    QString identifier_;
    std::shared_ptr<routes::RouteClient> client_;
};

} // namespace mavrel::daemonclient
