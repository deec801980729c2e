/*
 * Writes log messages to a sink and reads them back. The logging functions lead to log(), which
 * composes the line, fills a LogRecord and hands it to the process-wide sink: journal, file or
 * standard error, chosen on first use unless setSink came earlier. Two function-local statics,
 * each with its mutex, hold the shared state: the symbols per source file, and the sink with the
 * journal tool. fetchLogs runs that tool or, without a journal, parses the default log file, so
 * FileSink's record layout and readLogFile's header pattern must stay in step.
 */
#include "tolvane/Log.h"
#include "tolvane/LogTerminal.h"

#include "tolvane/Bundle.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <systemd/sd-journal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>

namespace tolvane {

namespace {

// Symbols by source file. Lookups take the mutex shared, so threads that log do not hold each
// other up; registering takes it exclusively.
struct FileTable {
    std::shared_mutex mutex;
    std::map<QString, QString> symbols;
};

FileTable& fileTable()
{
    // A local static is created on first use, under the language's own locking, so code that logs
    // during static initialisation finds it ready.
    static FileTable table;
    return table;
}

// A null active means that no sink has been chosen yet, and an empty tool means that the journal
// tool is still to be searched for. Both are guarded by mutex.
struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> active;
    QString tool;
};

SinkSlot& sinkSlot()
{
    static SinkSlot slot;
    return slot;
}

std::shared_ptr<LogSink> chooseDefaultSink()
{
    // An explicit choice comes before the checks below, MAVREL_TEST included. An unset or unknown
    // value falls through to them.
    const QByteArray wanted = qgetenv("MAVREL_LOG_SINK");
    if (wanted == "stderr")
        return makeStderrSink();
    if (wanted == "file")
        return makeFileSink(defaultLogFilePath());
    if (wanted == "journal")
        return makeJournalSink();
    // Test runs never write to the system's journal or the user's state folder.
    if (!qEnvironmentVariableIsEmpty("MAVREL_TEST"))
        return makeStderrSink();
    if (journalAvailable())
        return makeJournalSink();
    return makeFileSink(defaultLogFilePath());
}

QString lastPathComponent(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString demangledTypeName(const std::type_info& info, bool qualified)
{
    int status = 0;
    char* raw = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    QString name = status == 0 && raw ? QString::fromUtf8(raw) : QString::fromUtf8(info.name());
    // __cxa_demangle allocates with malloc, so free is the matching release; on failure raw is
    // null, which free accepts, and the mangled name is used.
    std::free(raw);
    if (qualified)
        return name;
    // The type alone: drop namespaces, but not "::" inside template arguments.
    const int templ = name.indexOf(QLatin1Char('<'));
    // The search for "::" stops at the first "<", but the cut applies to the whole name:
    // "a::Box<b::C>" becomes "Box<b::C>".
    const QString head = templ < 0 ? name : name.left(templ);
    const int cut = head.lastIndexOf(QStringLiteral("::"));
    return cut < 0 ? name : name.mid(cut + 2);
}

QString priorityName(int priority)
{
    // Indexed by syslog priority, 0 being the most severe. readLogFile maps the same names back to
    // numbers, so both tables must agree.
    static const char* names[] = {"emerg", "alert", "crit", "err", "warning", "notice", "info", "debug"};
    return QString::fromLatin1(priority >= 0 && priority <= 7 ? names[priority] : "info");
}

class StderrSink final : public LogSink {
public:
    void write(const LogRecord& r) override
    {
        // Line and newline are joined first and written in one call under the lock, so lines from
        // several threads do not run into each other.
        const QByteArray bytes = r.line.toUtf8() + '\n';
        std::lock_guard lock(mutex_);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    }

private:
    std::mutex mutex_;
};

class JournalSink final : public LogSink {
public:
    void write(const LogRecord& r) override
    {
        // The iovecs below point into these byte arrays, so they have to live until
        // sd_journal_sendv returns. fetchLogs matches on LOG_SUBSYSTEM by default and depends on
        // that name.
        const QByteArray fields[] = {
            "MESSAGE=" + r.line.toUtf8(),
            "PRIORITY=" + QByteArray::number(AppLogger::journalPriority(r.type)),
            "LOG_SUBSYSTEM=" + r.subsystem.toUtf8(),
            "LOG_CATEGORY=" + r.category.toUtf8(),
            "CODE_FILE=" + r.file.toUtf8(),
            "CODE_LINE=" + QByteArray::number(r.sourceLine),
            "CODE_FUNC=" + r.function.toUtf8(),
        };
        iovec vec[std::size(fields)];
        for (size_t i = 0; i < std::size(fields); ++i) {
            vec[i].iov_base = const_cast<char*>(fields[i].constData());
            vec[i].iov_len = static_cast<size_t>(fields[i].size());
        }
        sd_journal_sendv(vec, static_cast<int>(std::size(fields)));
    }
};

// One record per line: "<UTC time> <priority> <subsystem> <category>: <line>". The file is rotated
// once to "<path>.1" when it grows past maxBytes.
class FileSink final : public LogSink {
public:
    FileSink(QString path, qint64 maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}

    void write(const LogRecord& r) override
    {
        // readLogFile splits this head at blanks, so subsystem and category must be non-empty and
        // free of white space for a record to be recognised.
        const QByteArray record = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' '
            + priorityName(AppLogger::journalPriority(r.type)).toUtf8() + ' ' + r.subsystem.toUtf8() + ' '
            + r.category.toUtf8() + ": " + r.line.toUtf8() + '\n';
        std::lock_guard lock(mutex_);
        // Opened by the first write. If that fails the record is dropped, and the next write tries
        // again.
        if (!file_.isOpen() && !open())
            return;
        // The new record is counted in: with maxBytes 1000, a file of 990 bytes and a record of 20
        // are rotated first, and the record starts the new file. A maxBytes of 0 or less turns
        // rotation off.
        if (maxBytes_ > 0 && file_.size() + record.size() > maxBytes_) {
            file_.close();
            // QFile::rename does not overwrite, so the older ".1" has to go first. The file is
            // closed before that, so that open() starts a new one under the old name.
            QFile::remove(path_ + QStringLiteral(".1"));
            QFile::rename(path_, path_ + QStringLiteral(".1"));
            if (!open())
                return;
        }
        file_.write(record);
        // Hands the record to the system at once, so readLogFile sees it and it outlives a crash
        // of the process.
        file_.flush();
    }

private:
    bool open()
    {
        QDir().mkpath(QFileInfo(path_).absolutePath());
        file_.setFileName(path_);
        if (!file_.open(QIODevice::Append | QIODevice::WriteOnly))
            return false;
        // Narrows access to the owner on each open, which also covers a file that existed before
        // with wider permissions.
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }

    QString path_;
    qint64 maxBytes_;
    std::mutex mutex_;
    QFile file_;
};

struct Term {
    QString field;
    QString value;
};

// Groups of terms joined by "+": a record matches when all terms of any group match.
std::vector<std::vector<Term>> parseMatches(const QStringList& matches)
{
    // Begins with one group, so an empty list yields a single empty group, which matches each
    // record. "A=1 + B=2 C=3" gives the groups {A=1} and {B=2, C=3}.
    std::vector<std::vector<Term>> groups(1);
    for (const QString& m : matches) {
        if (m == QLatin1String("+")) {
            groups.emplace_back();
            continue;
        }
        // Splits at the first "=", so a value may contain more of them. The terms must have passed
        // journalMatches, which guarantees that there is one.
        const int eq = m.indexOf(QLatin1Char('='));
        groups.back().push_back(Term{m.left(eq), m.mid(eq + 1)});
    }
    return groups;
}

} // namespace

QString AppLogger::levelSymbol(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("\U0001F41E");
    // The empty symbol makes composeLine return the bare message.
    case LogLevel::info: return QString();
    case LogLevel::notice: return QStringLiteral("\U0001F4E2");
    case LogLevel::warning: return QStringLiteral("\u26A0\uFE0F");
    case LogLevel::error: return QStringLiteral("\u274C");
    case LogLevel::critical: return QStringLiteral("\U0001F525");
    }
    return QString();
}

LogType AppLogger::logType(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return LogType::debug;
    case LogLevel::info: return LogType::info;
    case LogLevel::notice: return LogType::notice;
    // Warnings share the type of errors and so get priority 3 in the sinks; the symbol in the line
    // is what tells them apart.
    case LogLevel::warning:
    case LogLevel::error: return LogType::error;
    case LogLevel::critical: return LogType::fault;
    }
    return LogType::info;
}

int AppLogger::journalPriority(LogType type)
{
    // These are syslog priorities, where a smaller number is more severe.
    switch (type) {
    case LogType::debug: return 7;
    case LogType::info: return 6;
    case LogType::notice: return 5;
    case LogType::error: return 3;
    case LogType::fault: return 2;
    }
    return 6;
}

void AppLogger::registerEmoji(const QString& symbol, const QString& file)
{
    auto& t = fileTable();
    std::unique_lock lock(t.mutex);
    // Registering a file again replaces its symbol. The key is compared as text with the file
    // given to log(), so the path must be spelled the same way.
    t.symbols[file] = symbol;
}

std::optional<QString> AppLogger::emojiForFile(const QString& file)
{
    auto& t = fileTable();
    std::shared_lock lock(t.mutex);
    auto it = t.symbols.find(file);
    if (it == t.symbols.end())
        return std::nullopt;
    return it->second;
}

QString AppLogger::composeLine(LogLevel level, const QString& message, const QString& file, const QString& function, int line)
{
    // A symbol registered for the file takes the place of the level's, so it also marks info
    // messages. If the registered symbol is empty, messages of each level from that file go out
    // bare.
    const QString symbol = emojiForFile(file).value_or(levelSymbol(level));
    if (symbol.isEmpty())
        return message;
    if (level == LogLevel::info || level == LogLevel::notice)
        return symbol + QLatin1Char(' ') + message;
    return symbol + QStringLiteral(" [") + lastPathComponent(file) + QLatin1Char(':') + QString::number(line)
        + QStringLiteral("] ") + function + QLatin1Char(' ') + message;
}

QString AppLogger::describe(const std::exception& error)
{
    // std::exception is polymorphic, so typeid names the class that was thrown and not the base.
    const QString typeName = demangledTypeName(typeid(error), false);
    QString description;
    QString localized;
    if (const auto* described = dynamic_cast<const DescribedError*>(&error)) {
        description = described->caseDescription();
        localized = described->localizedDescription();
    } else {
        description = QString::fromUtf8(error.what());
        localized = description;
    }
    if (description == typeName) {
        // Nothing beyond the type name: give the error-object form with its domain and text.
        return typeName + QStringLiteral(": Error Domain=") + demangledTypeName(typeid(error), true)
            + QStringLiteral(" Code=0 \"") + localized + QStringLiteral("\"");
    }
    return typeName + QStringLiteral(": ") + description + QStringLiteral(" \u2013 ") + localized;
}

QString AppLogger::subsystem()
{
    // Determined once; a later change of the bundle identifier has no effect on it.
    static const QString value = Bundle::main().identifier().value_or(QStringLiteral("com.tolvane.app"));
    return value;
}

std::shared_ptr<LogSink> AppLogger::setSink(std::shared_ptr<LogSink> sink)
{
    auto& s = sinkSlot();
    std::lock_guard lock(s.mutex);
    // The previous sink goes back to the caller, who can restore it later. It is null if none was
    // chosen yet, and passing null makes the next sink() choose the default again.
    auto previous = std::move(s.active);
    s.active = std::move(sink);
    return previous;
}

std::shared_ptr<LogSink> AppLogger::sink()
{
    auto& s = sinkSlot();
    std::lock_guard lock(s.mutex);
    // Chosen while the lock is held, so that two first calls on different threads cannot create
    // two sinks. The mutex is not recursive, so chooseDefaultSink must not call sink() or
    // setSink(). The returned shared_ptr keeps the sink alive for the caller if another replaces
    // it.
    if (!s.active)
        s.active = chooseDefaultSink();
    return s.active;
}

QStringList AppLogger::splitLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    // Empty parts are dropped, so blank lines inside a message disappear and do not count towards
    // maxEntries.
    return text.split(breaks, Qt::SkipEmptyParts);
}

QStringList AppLogger::journalMatches(const QString& predicate)
{
    // Accepts FIELD=value with up to two leading underscores. The predicate is split at white
    // space, so a value cannot contain blanks, and a word starting with "-" is refused.
    static const QRegularExpression term(QStringLiteral("^_{0,2}[A-Z0-9][A-Z0-9_]*=.*$"));
    const QStringList parts = predicate.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        if (p != QLatin1String("+") && !term.match(p).hasMatch())
            throw LogFetchError("Invalid journal match: " + p.toStdString());
    }
    if (!parts.isEmpty() && (parts.front() == QLatin1String("+") || parts.back() == QLatin1String("+")))
        throw LogFetchError("A journal match may not start or end with +");
    return parts;
}

void AppLogger::setJournalTool(const QString& program)
{
    auto& s = sinkSlot();
    std::lock_guard lock(s.mutex);
    s.tool = program;
}

QString AppLogger::journalTool()
{
    {
        auto& s = sinkSlot();
        std::lock_guard lock(s.mutex);
        // A tool set by setJournalTool comes first. The lock ends with this block, before the
        // search through PATH.
        if (!s.tool.isEmpty())
            return s.tool;
    }
    const QString found = QStandardPaths::findExecutable(QStringLiteral("journalctl"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/journalctl") : found;
}

QStringList AppLogger::fetchLogs(const QString& givenPredicate, int lastHours, std::optional<int> maxEntries)
{
    // Without a match the journal would give every program's entries (all of them, when run as root).
    const QString predicate = givenPredicate.trimmed().isEmpty() ? QStringLiteral("LOG_SUBSYSTEM=") + subsystem() : givenPredicate;
    const QStringList matches = journalMatches(predicate);
    bool useJournal;
    {
        auto& s = sinkSlot();
        std::lock_guard lock(s.mutex);
        // A tool set explicitly selects the journal route even if no journal socket is found.
        useJournal = !s.tool.isEmpty();
    }
    if (!useJournal)
        useJournal = journalAvailable();
    if (!useJournal)
        return readLogFile(defaultLogFilePath(), predicate, lastHours, maxEntries);

    // The time is relative: 24 hours become "--since=-24h", and a negative number counts as 0.
    QStringList args{QStringLiteral("--no-pager"), QStringLiteral("--quiet"), QStringLiteral("--output=short-iso"),
                     QStringLiteral("--since=-%1h").arg(std::max(0, lastHours))};
    if (maxEntries)
        args << QStringLiteral("--lines=%1").arg(std::max(0, *maxEntries));
    // Ends the options, so a match can never be read as one.
    args << QStringLiteral("--");
    args << matches;

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(journalTool(), args, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000))
        throw LogFetchError("Unable to start the journal tool: " + process.errorString().toStdString());
    process.closeWriteChannel();
    QByteArray out;
    QByteArray err;
    // Drain both pipes while waiting, so a large output cannot stall the tool.
    QDeadlineTimer deadline(120000);
    while (!process.waitForFinished(200)) {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        // waitForFinished also returns false for a process that has already ended. Without this
        // test the loop could then run on until the deadline and report a timeout.
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            process.kill();
            // Gives the killed process a moment to end before the QProcess object is destroyed by
            // the throw.
            process.waitForFinished(1000);
            throw LogFetchError("The journal tool did not finish in time");
        }
    }
    // Picks up what arrived between the last round of the loop and the end of the process.
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    // Tested before the exit code, which has a meaning only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit)
        throw LogFetchError("The journal tool crashed");
    if (process.exitCode() != 0) {
        const QString why = QString::fromUtf8(err).trimmed();
        throw LogFetchError(QStringLiteral("The journal tool failed with status %1%2")
                                .arg(process.exitCode())
                                .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                                .toStdString());
    }
    QStringList lines = splitLines(QString::fromUtf8(out));
    // --lines counts entries, but an entry can span several lines, so the limit is applied again
    // to lines. The cut is made at the front, which keeps the last ones; a limit of 0 gives an
    // empty list.
    if (maxEntries && lines.size() > *maxEntries)
        lines = lines.mid(lines.size() - std::max(0, *maxEntries));
    return lines;
}

std::future<QStringList> AppLogger::fetchLogsAsync(const QString& predicate, int lastHours, std::optional<int> maxEntries)
{
    // The arguments are captured by value, because the caller's strings may be gone while the
    // thread runs. A LogFetchError comes out of get(), and destroying the future waits for the
    // fetch to end.
    return std::async(std::launch::async, [predicate, lastHours, maxEntries] { return fetchLogs(predicate, lastHours, maxEntries); });
}

bool journalAvailable()
{
    // Write access is what counts, since records are sent through this socket.
    return ::access("/run/systemd/journal/socket", W_OK) == 0;
}

QString defaultLogFilePath()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an empty one, so the log does not depend on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/mavrel/mavrel.log");
}

std::shared_ptr<LogSink> makeJournalSink() { return std::make_shared<JournalSink>(); }
std::shared_ptr<LogSink> makeFileSink(const QString& path, qint64 maxBytes) { return std::make_shared<FileSink>(path, maxBytes); }
std::shared_ptr<LogSink> makeStderrSink() { return std::make_shared<StderrSink>(); }

// Asks sink(), so the first call may itself choose and create the default sink.
bool logGoesToTerminal() { return dynamic_cast<const StderrSink*>(AppLogger::sink().get()) != nullptr; }

QStringList readLogFile(const QString& path, const QString& predicate, int lastHours, std::optional<int> maxEntries)
{
    const auto groups = parseMatches(AppLogger::journalMatches(predicate));
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-3600LL * std::max(0, lastHours));
    static const QRegularExpression header(QStringLiteral("^(\\S+) (\\S+) (\\S+) (\\S+): (.*)$"));
    static const std::map<QString, int> priorities{{"emerg", 0}, {"alert", 1}, {"crit", 2}, {"err", 3},
                                                   {"warning", 4}, {"notice", 5}, {"info", 6}, {"debug", 7}};

    QByteArray bytes;
    // The rotated file is read first, so the records come out oldest first. A file that cannot be
    // opened is skipped.
    for (const QString& p : {path + QStringLiteral(".1"), path}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            bytes += f.readAll();
    }
    const QStringList raw = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    QStringList result;
    bool keep = false; // whether the current record (and its continuation lines) is kept
    for (const QString& rawLine : raw) {
        const auto m = header.match(rawLine);
        // A line counts as a new record only if its first word is a valid time. A continuation
        // line that happens to fit the pattern is thus still treated as a continuation.
        const QDateTime when = m.hasMatch() ? QDateTime::fromString(m.captured(1), Qt::ISODateWithMs) : QDateTime();
        if (when.isValid()) {
            const auto prio = priorities.find(m.captured(2));
            // The fields that the log file can answer for. A term on another field, such as
            // CODE_FILE, matches nothing. Priorities are compared as numbers in text form, and an
            // unknown name counts as 6.
            const QString fields[3][2] = {{QStringLiteral("LOG_SUBSYSTEM"), m.captured(3)},
                                          {QStringLiteral("LOG_CATEGORY"), m.captured(4)},
                                          {QStringLiteral("PRIORITY"), QString::number(prio == priorities.end() ? 6 : prio->second)}};
            auto termMatches = [&](const Term& t) {
                for (const auto& f : fields)
                    if (f[0] == t.field)
                        return f[1] == t.value;
                return false;
            };
            bool matched = false;
            for (const auto& group : groups) {
                // Starts as true, so an empty group matches.
                bool all = true;
                for (const Term& t : group)
                    all = all && termMatches(t);
                matched = matched || all;
            }
            // Stays in force for the lines that follow, up to the next header, so that a message
            // of several lines is kept or dropped as a whole.
            keep = when >= since && matched;
            // The output has time, subsystem and message; priority and category serve for matching
            // and are left out.
            if (keep)
                result << AppLogger::splitLines(m.captured(1) + QLatin1Char(' ') + m.captured(3) + QStringLiteral(": ") + m.captured(5));
        } else if (keep) {
            result << AppLogger::splitLines(rawLine);
        }
    }
    if (maxEntries && result.size() > *maxEntries)
        result = result.mid(result.size() - std::max(0, *maxEntries));
    return result;
}

void log(LogLevel level, const QString& message, const QString& file, const QString& function, int line)
{
    const auto sink = AppLogger::sink();
    const LogType type = AppLogger::logType(level);
    // Asked before the line is composed, so a refused message costs no formatting or symbol
    // lookup.
    if (!sink || !sink->accepts(type))
        return;
    LogRecord r;
    r.level = level;
    r.type = type;
    r.line = AppLogger::composeLine(level, message, file, function, line);
    r.subsystem = AppLogger::subsystem();
    r.category = AppLogger::category();
    r.file = file;
    r.function = function;
    r.sourceLine = line;
    sink->write(r);
}

void log(LogLevel level, const QString& message, const tolvane::SourceLocation& loc)
{
    log(level, message, QString::fromUtf8(loc.file_name()), QString::fromUtf8(loc.function_name()), static_cast<int>(loc.line()));
}

// Exceptions end here and are not passed on, so the caller cannot tell from the return whether
// block finished. The entry names loc, not the place of the throw.
void catchAndLogErrors(const std::function<void()>& block, const tolvane::SourceLocation& loc)
{
    try {
        block();
    } catch (const std::exception& e) {
        logError(e, loc);
    } catch (...) {
        log(LogLevel::error, QStringLiteral("Unknown error"), loc);
    }
}

} // namespace tolvane

// Short forms outside the namespace, each fixing the level and passing the location on.
void logDebug(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::debug, m, l); }
void logInfo(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::info, m, l); }
void logNotice(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::notice, m, l); }
void logWarn(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::warning, m, l); }
void logError(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::error, m, l); }
// Overload for exceptions: describe() puts the type name in front of the text, which what() alone
// would not show.
void logError(const std::exception& e, const tolvane::SourceLocation& l)
{
    tolvane::log(tolvane::LogLevel::error, tolvane::AppLogger::describe(e), l);
}
void logCritical(const QString& m, const tolvane::SourceLocation& l) { tolvane::log(tolvane::LogLevel::critical, m, l); }

void registerLogEmoji(const QString& symbol, const tolvane::SourceLocation& loc)
{
    // Uses file_name() just as log() does, so the key matches the messages logged from that file.
    tolvane::AppLogger::registerEmoji(symbol, QString::fromUtf8(loc.file_name()));
}

void registerLogEmoji(const QString& symbol, const QString& file)
{
    tolvane::AppLogger::registerEmoji(symbol, file);
}
