/*
 * Turns a fixture folder's name into its path and its parsed netlink recording, and lets tests
 * listen in on logging and netlink traffic. ScopedLogCapture installs a CapturedLog as the
 * application's sink for its own lifetime, then puts the earlier sink back. InterceptingTransport
 * asks the inner transport first and hands the route answer to a hook, whose result the caller
 * gets; nl80211 requests go straight through.
 */
#pragma once
// Shared by the network tests: fixture folders, a log sink that counts lines, and a transport wrapper.
#include "mavrel/platform/network/NetworkPlatform.h"
#include "tolvane/Log.h"

#include <QFile>
#include <QString>

#include <functional>
#include <mutex>

namespace nettest {

inline QString fixture(const QString& name) { return QStringLiteral(MAVREL_FIXTURES_DIR "/network/") + name; }

inline tolvane::Json recordingOf(const QString& name)
{
    QFile f(fixture(name) + QStringLiteral("/netlink.json"));
    // A file that cannot be opened gives a JSON null, not an exception.
    if (!f.open(QIODevice::ReadOnly))
        return tolvane::Json(nullptr);
    return tolvane::Json::parse(f.readAll().toStdString());
}

// Collects the log lines written while it is installed.
class CapturedLog : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord& record) override
    {
        std::lock_guard lock(mutex_);
        lines_ << record.line;
    }
    QStringList lines() const
    {
        // Copies the list under the lock that write() takes, so lines may still arrive meanwhile.
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
};

class ScopedLogCapture {
public:
    // Nested captures must end in reverse order, as each restores the sink it found.
    ScopedLogCapture() : sink_(std::make_shared<CapturedLog>()) { previous_ = tolvane::AppLogger::setSink(sink_); }
    ~ScopedLogCapture() { tolvane::AppLogger::setSink(previous_); }
    QStringList lines() const { return sink_->lines(); }

private:
    std::shared_ptr<CapturedLog> sink_;
    std::shared_ptr<tolvane::LogSink> previous_;
};

// Passes requests to another transport, letting a test change one answer (the n-th link dump, say).
class InterceptingTransport : public mavrel::platform::NetlinkTransport {
public:
    using RouteHook = std::function<std::optional<std::vector<QByteArray>>(mavrel::platform::RouteDump, int call,
                                                                           std::optional<std::vector<QByteArray>> answer)>;
    InterceptingTransport(std::shared_ptr<mavrel::platform::NetlinkTransport> inner, RouteHook hook)
        : inner_(std::move(inner)), hook_(std::move(hook))
    {
    }
    std::optional<std::vector<QByteArray>> routeDump(mavrel::platform::RouteDump what) override
    {
        // Only link dumps are counted, starting at 1; other dumps reach the hook with call 0.
        const int call = what == mavrel::platform::RouteDump::links ? ++linkCalls_ : 0;
        return hook_(what, call, inner_->routeDump(what));
    }
    std::optional<uint16_t> nl80211Family() override { return inner_->nl80211Family(); }
    std::optional<std::vector<QByteArray>> nl80211(const mavrel::platform::Nl80211Query& q) override { return inner_->nl80211(q); }

private:
    std::shared_ptr<mavrel::platform::NetlinkTransport> inner_;
    RouteHook hook_;
    int linkCalls_ = 0;
};

} // namespace nettest
