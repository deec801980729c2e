/*
 * Passes usage events and error reports on to replaceable sinks held in process-wide variables.
 * One mutex guards both sinks and the personal data switch. Calls copy the shared pointer under
 * the lock and use it after release, so a sink may call back into these functions without deadlock
 * and stays alive through a concurrent reset. Before a sink is configured, and again after a
 * reset, calls are dropped silently.
 */
#include "mavrel/kit/Analytics.h"

#include "tolvane/Bundle.h"
#include "tolvane/Log.h"

#include <mutex>

namespace mavrel::kit {

// These strings are what the sinks receive, and analyticsEventFromName() compares against them, so
// changing one changes both directions.
QString analyticsName(AnalyticsEvent e)
{
    switch (e) {
    case AnalyticsEvent::appLaunched: return QStringLiteral("app_launched");
    case AnalyticsEvent::screenViewed: return QStringLiteral("screen_viewed");
    case AnalyticsEvent::pageViewed: return QStringLiteral("page_viewed");
    case AnalyticsEvent::routeChanged: return QStringLiteral("route_changed");
    }
    // Reached only for a value outside the enumeration; the result is a null string.
    return {};
}

QString analyticsName(AnalyticsEventProperty p)
{
    switch (p) {
    case AnalyticsEventProperty::screen: return QStringLiteral("screen");
    case AnalyticsEventProperty::page: return QStringLiteral("page");
    case AnalyticsEventProperty::route: return QStringLiteral("route");
    }
    return {};
}

// Inverts analyticsName() by trying each listed event. A new event has to be added to this list as
// well as to the switch, or its name will not be found. The match is exact and case-sensitive.
std::optional<AnalyticsEvent> analyticsEventFromName(const QString& name)
{
    for (auto e : {AnalyticsEvent::appLaunched, AnalyticsEvent::screenViewed, AnalyticsEvent::pageViewed, AnalyticsEvent::routeChanged})
        if (analyticsName(e) == name)
            return e;
    return std::nullopt;
}

std::optional<AnalyticsEventProperty> analyticsPropertyFromName(const QString& name)
{
    for (auto p : {AnalyticsEventProperty::screen, AnalyticsEventProperty::page, AnalyticsEventProperty::route})
        if (analyticsName(p) == name)
            return p;
    return std::nullopt;
}

namespace {
// Guards the three variables below. It is not recursive, so it must not be held while calling
// client(), reporter() or a sink.
std::mutex g_mutex;
std::shared_ptr<AnalyticsSink> g_client;
std::shared_ptr<DiagnosticsSink> g_reporter;
bool g_allowPersonal = false;

// Returns a copy, which keeps the sink alive for the caller even if reset() drops the global one
// meanwhile.
std::shared_ptr<AnalyticsSink> client()
{
    std::lock_guard lock(g_mutex);
    return g_client;
}
std::shared_ptr<DiagnosticsSink> reporter()
{
    std::lock_guard lock(g_mutex);
    return g_reporter;
}
} // namespace

AnalyticsConfiguration Analytics::buildConfiguration()
{
    return {QStringLiteral(MAVREL_ANALYTICS_KEY)};
}

void Analytics::configure(const AnalyticsConfiguration& configuration, std::shared_ptr<AnalyticsSink> sink,
                          std::optional<QString> bundleIdentifier)
{
    // No sending client is built in: with or without a key, events stay in the process unless a sink is given.
    if (!sink)
        sink = std::make_shared<NullAnalyticsSink>();
    {
        std::lock_guard lock(g_mutex);
        g_client = sink;
    }
    // An identifier given by the caller wins over the bundle's own; with neither, the sink is told
    // "unknown".
    const auto id = bundleIdentifier ? bundleIdentifier : tolvane::Bundle::main().identifier();
    sink->identify(AnalyticsProperties{{QStringLiteral("app_id"), id.value_or(QStringLiteral("unknown"))}});
    Q_UNUSED(configuration);
}

// Translates the typed keys to names and goes on to the string overload. Absent properties stay
// absent, while an empty map stays an empty map.
void Analytics::track(AnalyticsEvent event, const std::optional<std::map<AnalyticsEventProperty, QVariant>>& properties)
{
    std::optional<AnalyticsProperties> named;
    if (properties) {
        named.emplace();
        for (const auto& [k, v] : *properties)
            named->emplace(analyticsName(k), v);
    }
    track(analyticsName(event), named);
}

void Analytics::track(const QString& eventType, const std::optional<AnalyticsProperties>& properties)
{
    if (auto c = client())
        c->track(eventType, properties);
}

void Analytics::screenViewed(const QString& screen)
{
    track(AnalyticsEvent::screenViewed, std::map<AnalyticsEventProperty, QVariant>{{AnalyticsEventProperty::screen, screen}});
}

void Analytics::pageViewed(const QString& page)
{
    track(AnalyticsEvent::pageViewed, std::map<AnalyticsEventProperty, QVariant>{{AnalyticsEventProperty::page, page}});
}

// Drops only the analytics sink; the diagnostics reporter and the personal data switch are
// untouched.
void Analytics::reset()
{
    std::lock_guard lock(g_mutex);
    g_client.reset();
}

QString Diagnostics::buildDsn()
{
    return QStringLiteral(MAVREL_CRASH_DSN);
}

void Diagnostics::configure(const QString& dsn, bool debug, std::shared_ptr<DiagnosticsSink> sink)
{
    if (!sink)
        sink = std::make_shared<NullDiagnosticsSink>();
    DiagnosticsOptions o;
    o.dsn = dsn;
    o.enableAppHangTracking = false;
    // Debug runs trace everything; otherwise 0.2 samples about one trace in five.
    o.tracesSampleRate = debug ? 1.0 : 0.2;
    o.enableCaptureFailedRequests = false;
    if (debug) {
        o.debug = true;
        o.diagnosticLevel = DiagnosticLevel::info;
    }
    // The sink is started before it is published, so other threads cannot reach one that has not
    // started. It also runs outside the lock.
    sink->start(o);
    std::lock_guard lock(g_mutex);
    g_reporter = sink;
}

// The switch is read at each captureError() and setUser() call, so a change applies from the next
// call.
void Diagnostics::setAllowPersonalData(bool allow)
{
    std::lock_guard lock(g_mutex);
    g_allowPersonal = allow;
}

// The message is sent whatever the switch says; only extraInfo depends on it.
void Diagnostics::captureError(const std::exception& error, const std::optional<AnalyticsProperties>& extraInfo)
{
    auto r = reporter();
    if (!r)
        return;
    QString message = QString::fromUtf8(error.what());
    // The pointer form of dynamic_cast gives null for other exceptions, which then keep their
    // what() text.
    if (auto* d = dynamic_cast<const tolvane::DescribedError*>(&error))
        message = d->localizedDescription();
    bool personal;
    {
        std::lock_guard lock(g_mutex);
        personal = g_allowPersonal;
    }
    r->captureEvent(DiagnosticLevel::error, message, personal ? extraInfo : std::nullopt);
}

void Diagnostics::logMessage(const QString& message, DiagnosticLevel level)
{
    if (auto r = reporter())
        r->captureMessage(message, level);
}

void Diagnostics::addBreadcrumb(const QString& message, const QString& category, DiagnosticLevel level)
{
    if (auto r = reporter())
        r->addBreadcrumb(message, category, level);
}

void Diagnostics::setUser(const std::optional<QString>& id, const std::optional<QString>& email, const std::optional<QString>& username)
{
    auto r = reporter();
    if (!r)
        return;
    bool personal;
    {
        std::lock_guard lock(g_mutex);
        personal = g_allowPersonal;
    }
    // The id is passed on regardless of the switch, while email and username become empty when
    // personal data is not allowed.
    DiagnosticUser u{id.value_or(QString()), personal ? email.value_or(QString()) : QString(),
                     personal ? username.value_or(QString()) : QString()};
    r->setUser(u);
}

void Diagnostics::clearUser()
{
    // nullopt means no user at all, unlike a user whose fields are empty.
    if (auto r = reporter())
        r->setUser(std::nullopt);
}

// Also turns personal data off again, so permission must be given anew after a reset.
void Diagnostics::reset()
{
    std::lock_guard lock(g_mutex);
    g_reporter.reset();
    g_allowPersonal = false;
}

} // namespace mavrel::kit
