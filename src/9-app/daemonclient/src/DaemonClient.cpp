#include "mavrel/daemonclient/DaemonClient.h"

#include "tolvane/Log.h"

#include <QCoreApplication>
#include <QFile>

#include <mutex>
#include <thread>

namespace mavrel::daemonclient {

namespace Routes = routes::Routes;

DaemonClient::Options DaemonClient::defaultOptions()
{
    Options o;
    const QByteArray env = qgetenv("MAVREL_DAEMON_SOCKET");
    o.socketPath = env.isEmpty() ? QString::fromLatin1(routes::defaultSocketPath) : QFile::decodeName(env);
    o.requirement.uid = 0;
    o.requirement.executable = QStringLiteral(MAVREL_INSTALLED_DAEMON);
    return o;
}

DaemonClient::DaemonClient(const QString& identifier, Options options)
    : identifier_(identifier), client_(std::make_shared<routes::RouteClient>(options.socketPath, options.requirement))
{
    if (QCoreApplication::instance())
        client_->setClientBookmark(QFile::encodeName(QCoreApplication::applicationFilePath()));
    logInfo(QStringLiteral("Daemon initialized with identifier: ") + identifier);
}

QString DaemonClient::ping()
{
    return client_->call(Routes::ping, QStringLiteral("Ping from app"));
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

std::vector<bool> DaemonClient::deleteFiles(const QStringList& paths)
{
    // The daemon takes small requests only: a long list goes in several, answered in the same order.
    std::vector<bool> results;
    results.reserve(static_cast<std::size_t>(paths.size()));
    for (const auto& batch : routes::requestBatches(std::vector<QString>(paths.begin(), paths.end()))) {
        std::vector<bool> part = client_->call(Routes::deleteFiles, batch);
        // One answer per path, in order: a path the answer does not reach was not deleted, and answers beyond
        // the request belong to no path (they would shift the next request's answers onto the wrong paths).
        part.resize(batch.size(), false);
        results.insert(results.end(), part.begin(), part.end());
    }
    return results;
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

void DaemonClient::uninstallLegacyFiles()
{
    client_->call(Routes::uninstallLegacyFiles);
}

routes::SmartReadReply DaemonClient::smartRead(const QString& disk, const QString& command)
{
    return client_->call(Routes::smartRead, routes::SmartReadRequest{disk, command});
}

} // namespace mavrel::daemonclient
