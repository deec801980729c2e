#pragma once
// The one logging facade of both programs. Each line carries a prefix symbol (per level, or registered by
// the calling source file) and, for debug, warning, error and critical, the caller's file, line and
// function. Lines go to a sink: the journal where it runs, else a file under the XDG state folder.
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>

namespace tolvane {

// The caller's file, function and line, taken where a default argument is evaluated (the call site).
// Built on the compiler builtins so that every supported compiler fills it in.
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE()) noexcept
    {
        return SourceLocation(file, function, line);
    }
    constexpr SourceLocation(const char* file, const char* function, unsigned line) noexcept
        : file_(file), function_(function), line_(line)
    {
    }
    constexpr SourceLocation(const std::source_location& l) noexcept
        : file_(l.file_name()), function_(l.function_name()), line_(l.line())
    {
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_;
    const char* function_;
    unsigned line_;
};

enum class LogLevel { debug, info, notice, warning, error, critical };

// The entry type the system log is given; warning and error share one.
enum class LogType { debug, info, notice, error, fault };

// An error that knows its own case text (for example "failedToRead") and a text for people.
class DescribedError {
public:
    virtual ~DescribedError() = default;
    virtual QString caseDescription() const = 0;
    virtual QString localizedDescription() const = 0;
};

struct LogRecord {
    LogLevel level = LogLevel::info;
    LogType type = LogType::info;
    QString line; // the composed line: prefix, location and message
    QString subsystem;
    QString category;
    QString file;
    QString function;
    int sourceLine = 0;
};

// Where composed lines go. Implementations must be safe to call from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual bool accepts(LogType) const { return true; }
    virtual void write(const LogRecord& record) = 0;
};

// Thrown by fetchLogs when the journal tool fails or a match is not well formed.
class LogFetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AppLogger {
public:
    AppLogger() = delete;
    using LogLevel = tolvane::LogLevel;

    static QString levelSymbol(LogLevel level); // empty for info
    static LogType logType(LogLevel level);
    static int journalPriority(LogType type); // syslog priority 7/6/5/3/2

    static void registerEmoji(const QString& symbol, const QString& file);
    static std::optional<QString> emojiForFile(const QString& file);

    // The finished line as it is written (prefix rules and line forms).
    static QString composeLine(LogLevel level, const QString& message, const QString& file, const QString& function, int line);
    // "Type: description – localized description", or the error-object form when the description is the type name.
    static QString describe(const std::exception& error);

    // Bundle identifier of the program, else "com.tolvane.app"; fixed at first use.
    static QString subsystem();
    static QString category() { return QStringLiteral("main"); }

    // Replaces the sink (nullptr restores the default choice); returns the one that was active.
    static std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);
    static std::shared_ptr<LogSink> sink();

    // Lines logged in the last `lastHours` hours that match `predicate` (journal matches such as
    // "LOG_SUBSYSTEM=org.tolvane.Mavrel", "+" between alternatives), at most the last `maxEntries`. An empty
    // predicate reads only this program's own entries (LOG_SUBSYSTEM=subsystem()).
    // Blocks while the journal tool runs; throws LogFetchError on a tool failure or a malformed match.
    static QStringList fetchLogs(const QString& predicate, int lastHours, std::optional<int> maxEntries = std::nullopt);
    // The same on a worker thread.
    static std::future<QStringList> fetchLogsAsync(const QString& predicate, int lastHours, std::optional<int> maxEntries = std::nullopt);

    // Splits at every line break kind (LF, VT, FF, CR, CRLF, NEL, LS, PS) and drops empty pieces.
    static QStringList splitLines(const QString& text);
    // The journal matches of a predicate; throws LogFetchError when a term is not FIELD=value or "+".
    static QStringList journalMatches(const QString& predicate);

    // The log tool that fetchLogs runs (journalctl from PATH unless set; tests point it at a fake).
    static void setJournalTool(const QString& program);
    static QString journalTool();
};

// The sinks the facade chooses from.
bool journalAvailable();
QString defaultLogFilePath(); // $XDG_STATE_HOME/mavrel/mavrel.log, else ~/.local/state/mavrel/mavrel.log
std::shared_ptr<LogSink> makeJournalSink();
std::shared_ptr<LogSink> makeFileSink(const QString& path, qint64 maxBytes = 8 * 1024 * 1024);
std::shared_ptr<LogSink> makeStderrSink();

// Reads back what a file sink wrote: records of the last `lastHours` hours matching the predicate's
// LOG_SUBSYSTEM, LOG_CATEGORY and PRIORITY terms (a term on another field matches nothing).
QStringList readLogFile(const QString& path, const QString& predicate, int lastHours, std::optional<int> maxEntries);

void log(LogLevel level, const QString& message, const QString& file, const QString& function, int line);
void log(LogLevel level, const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());

// Runs block; a thrown error is logged at error level with the given location and dropped.
void catchAndLogErrors(const std::function<void()>& block, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());

} // namespace tolvane

void logDebug(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logInfo(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logNotice(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logWarn(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logError(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logError(const std::exception& error, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void logCritical(const QString& message, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());

// Registers a prefix symbol for every later line of the calling source file (or of `file`).
void registerLogEmoji(const QString& symbol, const tolvane::SourceLocation& loc = tolvane::SourceLocation::current());
void registerLogEmoji(const QString& symbol, const QString& file);

// The same entry points under the library's namespace.
namespace tolvane {
using ::logCritical;
using ::logDebug;
using ::logError;
using ::logInfo;
using ::logNotice;
using ::logWarn;
using ::registerLogEmoji;
} // namespace tolvane
