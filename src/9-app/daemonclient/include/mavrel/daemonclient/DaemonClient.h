#pragma once
// The application's one way to reach the daemon: one blocking call per route (call them off the GUI thread).
// Each call hands back the reply, or throws routes::RouteError, unchanged: no retry, no conversion, no logging.
#include "mavrel/routes/Channel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace mavrel::daemonclient {

class DaemonClient {
public:
    struct Options {
        QString socketPath;                    // where the daemon listens
        routes::ServerRequirement requirement; // who may answer there
    };
    // The installed socket (or $MAVREL_DAEMON_SOCKET for development) and the installed root daemon.
    static Options defaultOptions();

    explicit DaemonClient(const QString& identifier, Options options = defaultOptions());

    const QString& identifier() const { return identifier_; }

    QString ping(); // sends "Ping from app"
    // Returns at once; values arrive on a worker thread; the future ends with the sequence (or its error).
    std::future<void> testStream(std::function<void(const QString&)> onValue);
    tolvane::CodableDictionary getIOProperties(const QString& path);
    tolvane::CodableDictionary getIOPropertiesMatchingClass(const QString& className);
    std::vector<tolvane::CodableDictionary> getAllIOPropertiesMatchingClass(const QString& className);
    std::vector<bool> deleteFiles(const QStringList& paths);
    bool toggleTrim(bool enabled);
    bool getTrimStatus();
    void enableLaunchItem(const QUrl& url);
    void disableLaunchItem(const QUrl& url);
    void uninstallLegacyFiles();
    routes::SmartReadReply smartRead(const QString& disk, const QString& command);

private:
    QString identifier_;
    std::shared_ptr<routes::RouteClient> client_;
};

} // namespace mavrel::daemonclient
