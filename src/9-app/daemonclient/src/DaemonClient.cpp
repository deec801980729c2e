#include "mavrel/daemonclient/DaemonClient.h"

#include "tolvane/Log.h"

#include <mavrel/strings/Localized.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace mavrel::daemonclient {

namespace Routes = routes::Routes;

QString DaemonClient::installPrefix() { return QStringLiteral(MAVREL_INSTALL_PREFIX); }

QString DaemonClient::installedDaemonExecutable() { return installPrefix() + QStringLiteral("/libexec/mavrel/MavrelDaemon"); }

std::optional<QString> DaemonClient::untrustedDaemonExecutable(const QString& path, uid_t owner)
{
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("not an absolute path");
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (st.st_uid != owner)
        return owner == 0 ? QStringLiteral("not owned by root") : QStringLiteral("not owned by the daemon's user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("writable by others than its owner");
    return std::nullopt;
}

DaemonClient::Options DaemonClient::optionsFor(const QString& socket, const QString& executable, uid_t daemonUid)
{
    Options o;
    o.socketPath = socket.isEmpty() ? QString::fromLatin1(routes::defaultSocketPath) : socket;
    o.requirement.uid = daemonUid;
    o.requirement.executable = installedDaemonExecutable();
    if (executable.isEmpty())
        return o;
    if (const auto why = untrustedDaemonExecutable(executable, daemonUid)) {
        // Anyone could have put a program there: the installed daemon stays the only one accepted.
        logWarn(QStringLiteral("Not accepting %1 as the daemon: %2").arg(executable, *why));
        return o;
    }
    // The kernel names a process's program by its resolved path.
    o.requirement.executable = QFileInfo(executable).canonicalFilePath();
    return o;
}

QString DaemonClient::describe(const routes::RouteError& error)
{
    using Kind = routes::RouteError::Kind;
    switch (error.kind()) {
    case Kind::connectionFailed: return Localized::daemonErrorNotRunning();
    case Kind::untrustedServer: return Localized::daemonErrorUntrusted();
    case Kind::timedOut: return Localized::daemonErrorNoAnswer();
    case Kind::stopped: return Localized::daemonErrorStopped();
    case Kind::remote: return Localized::daemonErrorReported(QString::fromUtf8(error.what()));
    case Kind::connectionLost:
    case Kind::protocol:
    case Kind::decoding: break;
    }
    return Localized::daemonErrorConnectionLost();
}

DaemonClient::Options DaemonClient::defaultOptions()
{
    return optionsFor(QFile::decodeName(qgetenv("MAVREL_DAEMON_SOCKET")), QFile::decodeName(qgetenv("MAVREL_DAEMON_EXECUTABLE")));
}

DaemonClient::DaemonClient(const QString& identifier, Options options)
    : identifier_(identifier), client_(std::make_shared<routes::RouteClient>(options.socketPath, options.requirement))
{
    client_->setAnswerDeadline(options.answerDeadlineMs);
    if (QCoreApplication::instance())
        client_->setClientBookmark(QFile::encodeName(QCoreApplication::applicationFilePath()));
    logInfo(QStringLiteral("Daemon initialized with identifier: ") + identifier);
}

QString DaemonClient::ping(const std::atomic<bool>* stop)
{
    return client_->call(Routes::ping, QStringLiteral("Ping from app"), stop);
}

std::future<void> DaemonClient::testStream(std::function<void(const QString&)> onValue)
{
    auto client = client_;
    return std::async(std::launch::async, [client, onValue = std::move(onValue)] {
        client->stream(Routes::testStream, routes::NoMessage{}, std::function<void(const QString&)>(onValue));
    });
}

tolvane::CodableDictionary DaemonClient::getIOProperties(const QString& path)
{
    return client_->call(Routes::ioPropertiesForPath, path);
}

tolvane::CodableDictionary DaemonClient::getIOPropertiesMatchingClass(const QString& className)
{
    return client_->call(Routes::ioPropertiesMatchingClass, className);
}

std::vector<tolvane::CodableDictionary> DaemonClient::getAllIOPropertiesMatchingClass(const QString& className)
{
    return client_->call(Routes::ioPropertiesAllMatchingClass, className);
}

DaemonClient::DeleteAnswers DaemonClient::deleteFiles(const QStringList& paths, const std::atomic<bool>* stop)
{
    // The daemon takes small requests only: a long list goes in several, answered in the same order.
    DeleteAnswers out;
    out.deleted.reserve(static_cast<std::size_t>(paths.size()));
    for (const auto& batch : routes::requestBatches(std::vector<QString>(paths.begin(), paths.end()))) {
        if (stop && stop->load()) {
            out.error = routes::RouteError(routes::RouteError::Kind::stopped, "stopped before the daemon was asked");
            break;
        }
        // The daemon answers each path as it goes, and the whole request at its end (only that, where it is older):
        // what it answered before a failure or a stop is kept.
        std::vector<bool> part;
        try {
            const std::function<void(const bool&)> answered = [&part, &batch](bool deleted) {
                if (part.size() < batch.size())
                    part.push_back(deleted);
            };
            part = client_->call(Routes::deleteFiles, batch, answered, stop);
        } catch (const routes::RouteError& e) {
            out.deleted.insert(out.deleted.end(), part.begin(), part.end());
            out.error = e;
            break;
        }
        // One answer per path, in order: a path the answer does not reach was not deleted, and answers beyond
        // the request belong to no path (they would shift the next request's answers onto the wrong paths).
        part.resize(batch.size(), false);
        out.deleted.insert(out.deleted.end(), part.begin(), part.end());
    }
    return out;
}

bool DaemonClient::toggleTrim(bool enabled)
{
    return client_->call(Routes::toggleTrim, enabled);
}

bool DaemonClient::getTrimStatus()
{
    return client_->call(Routes::getTrimStatus);
}

void DaemonClient::enableLaunchItem(const QUrl& url)
{
    client_->call(Routes::enableLaunchItem, url.toString(QUrl::FullyEncoded));
}

void DaemonClient::disableLaunchItem(const QUrl& url)
{
    client_->call(Routes::disableLaunchItem, url.toString(QUrl::FullyEncoded));
}

void DaemonClient::uninstallLegacyFiles(const std::atomic<bool>* stop)
{
    client_->call(Routes::uninstallLegacyFiles, routes::NoMessage{}, stop);
}

routes::SmartReadReply DaemonClient::smartRead(const QString& disk, const QString& command)
{
    return client_->call(Routes::smartRead, routes::SmartReadRequest{disk, command});
}

} // namespace mavrel::daemonclient
