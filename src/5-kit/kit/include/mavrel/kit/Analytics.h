#pragma once
// The one place through which the application records usage events and crash diagnostics. Events and reports go
// to sinks; the default sinks send nothing and store nothing. Keys and endpoints come from build settings, and an
// empty key keeps everything off.
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mavrel::kit {

enum class AnalyticsEvent { appLaunched, screenViewed, pageViewed, routeChanged };
enum class AnalyticsEventProperty { screen, page, route };
QString analyticsName(AnalyticsEvent e);
QString analyticsName(AnalyticsEventProperty p);
std::optional<AnalyticsEvent> analyticsEventFromName(const QString& name);
std::optional<AnalyticsEventProperty> analyticsPropertyFromName(const QString& name);

using AnalyticsProperties = std::map<QString, QVariant>;

struct AnalyticsConfiguration {
    QString apiKey; // empty: nothing is ever sent
};

// Where events go.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void identify(const AnalyticsProperties& userProperties) = 0;
    // Absent properties stay absent (not an empty dictionary).
    virtual void track(const QString& eventType, const std::optional<AnalyticsProperties>& properties) = 0;
};

// Drops everything.
class NullAnalyticsSink : public AnalyticsSink {
public:
    void identify(const AnalyticsProperties&) override {}
    void track(const QString&, const std::optional<AnalyticsProperties>&) override {}
};

// Keeps what it was given, for tests.
class RecordingAnalyticsSink : public AnalyticsSink {
public:
    struct Event {
        QString type;
        std::optional<AnalyticsProperties> properties;
    };
    std::vector<AnalyticsProperties> identified;
    std::vector<Event> events;
    void identify(const AnalyticsProperties& p) override { identified.push_back(p); }
    void track(const QString& t, const std::optional<AnalyticsProperties>& p) override { events.push_back({t, p}); }
};

class Analytics {
public:
    Analytics() = delete;
    // The build's key (empty by default).
    static AnalyticsConfiguration buildConfiguration();
    // Makes the process-wide client from the configuration (replacing an earlier one) and identifies the user
    // with "app_id" = the application's identifier ("unknown" without one). Without a key the client is the null
    // sink; `sink` overrides that choice (tests).
    static void configure(const AnalyticsConfiguration& configuration, std::shared_ptr<AnalyticsSink> sink = nullptr,
                          std::optional<QString> bundleIdentifier = std::nullopt);
    static void track(AnalyticsEvent event, const std::optional<std::map<AnalyticsEventProperty, QVariant>>& properties = std::nullopt);
    // Before configure nothing happens.
    static void track(const QString& eventType, const std::optional<AnalyticsProperties>& properties = std::nullopt);
    static void screenViewed(const QString& screen);
    static void pageViewed(const QString& page);
    // Forgets the client (tests).
    static void reset();
};

// ----- Crash and diagnostics -----

enum class DiagnosticLevel { debug, info, warning, error, fatal };

struct DiagnosticsOptions {
    QString dsn;
    bool enableAppHangTracking = true;
    double tracesSampleRate = 0;
    bool enableCaptureFailedRequests = true;
    bool debug = false;
    std::optional<DiagnosticLevel> diagnosticLevel;
};

struct DiagnosticUser {
    QString id, email, username;
};

class DiagnosticsSink {
public:
    virtual ~DiagnosticsSink() = default;
    virtual void start(const DiagnosticsOptions& options) = 0;
    virtual void captureEvent(DiagnosticLevel level, const QString& message, const std::optional<AnalyticsProperties>& extra) = 0;
    virtual void captureMessage(const QString& message, DiagnosticLevel level) = 0;
    virtual void addBreadcrumb(const QString& message, const QString& category, DiagnosticLevel level) = 0;
    virtual void setUser(const std::optional<DiagnosticUser>& user) = 0;
};

class NullDiagnosticsSink : public DiagnosticsSink {
public:
    void start(const DiagnosticsOptions&) override {}
    void captureEvent(DiagnosticLevel, const QString&, const std::optional<AnalyticsProperties>&) override {}
    void captureMessage(const QString&, DiagnosticLevel) override {}
    void addBreadcrumb(const QString&, const QString&, DiagnosticLevel) override {}
    void setUser(const std::optional<DiagnosticUser>&) override {}
};

class RecordingDiagnosticsSink : public DiagnosticsSink {
public:
    std::optional<DiagnosticsOptions> options;
    struct Captured {
        DiagnosticLevel level;
        QString message;
        std::optional<AnalyticsProperties> extra;
    };
    std::vector<Captured> events;
    std::vector<Captured> messages;
    std::vector<std::pair<QString, QString>> breadcrumbs; // message, category
    std::optional<DiagnosticUser> user;
    void start(const DiagnosticsOptions& o) override { options = o; }
    void captureEvent(DiagnosticLevel l, const QString& m, const std::optional<AnalyticsProperties>& e) override { events.push_back({l, m, e}); }
    void captureMessage(const QString& m, DiagnosticLevel l) override { messages.push_back({l, m, std::nullopt}); }
    void addBreadcrumb(const QString& m, const QString& c, DiagnosticLevel) override { breadcrumbs.push_back({m, c}); }
    void setUser(const std::optional<DiagnosticUser>& u) override { user = u; }
};

class Diagnostics {
public:
    Diagnostics() = delete;
    // The build's data-source name (empty by default: reports off).
    static QString buildDsn();
    // Starts the reporter: hang tracking off, trace sample rate 1.0 with debug else 0.2, failed-request capture
    // off, and with debug the reporter's own output at info level. Without a DSN the null sink is used.
    static void configure(const QString& dsn, bool debug, std::shared_ptr<DiagnosticsSink> sink = nullptr);
    // Extra data and the user are personal data: they go out only when `allowPersonalData` was set.
    static void setAllowPersonalData(bool allow);
    static void captureError(const std::exception& error, const std::optional<AnalyticsProperties>& extraInfo = std::nullopt);
    static void logMessage(const QString& message, DiagnosticLevel level);
    static void addBreadcrumb(const QString& message, const QString& category, DiagnosticLevel level);
    static void setUser(const std::optional<QString>& id, const std::optional<QString>& email, const std::optional<QString>& username);
    static void clearUser();
    static void reset();
};

} // namespace mavrel::kit
