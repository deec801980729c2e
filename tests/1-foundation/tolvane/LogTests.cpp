/*
 * Exercises the logger from the composing of one line to the reading back of stored ones. Line
 * forms are checked directly on AppLogger, while records are caught by a sink put in place of the
 * current one. Fetching runs against a shell script that plays the journal tool, and the log file
 * is written and read in temporary folders. The sink, the journal tool, the registered symbols and
 * the environment belong to the whole process, so tests put the first two and the changed variable
 * back and register symbols under paths of their own.
 */
#include "tolvane/Log.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

using namespace tolvane;

namespace {

class CapturingSink : public LogSink {
public:
    void write(const LogRecord& r) override
    {
        std::lock_guard lock(m);
        records.push_back(r);
    }
    std::vector<LogRecord> take()
    {
        // The exchange hands the records over and leaves the list empty, so a second take gives
        // only what was written since.
        std::lock_guard lock(m);
        return std::exchange(records, {});
    }
    std::mutex m;
    std::vector<LogRecord> records;
};

// Installs a capturing sink for one test and puts the previous one back.
struct SinkScope {
    SinkScope() : sink(std::make_shared<CapturingSink>()), previous(AppLogger::setSink(sink)) {}
    ~SinkScope() { AppLogger::setSink(previous); }
    // Must stay declared before previous: members are built in this order, and previous is
    // initialised by a call that already passes sink.
    std::shared_ptr<CapturingSink> sink;
    std::shared_ptr<LogSink> previous;
};

const QString kFile = QStringLiteral("/src/app/Model/Loader.cpp");

} // namespace

TEST(LogLineForms, PrefixAndLocationPerLevel)
{
    // Must stay a path without a registration, since a registered symbol would replace the level
    // symbols expected below.
    const QString file = QStringLiteral("/tmp/unregistered/Widget.cpp");
    struct Case {
        LogLevel level;
        QString expected;
    };
    // Debug, warning, error and critical carry the location and function before the message; info
    // and notice do not, and info has no symbol either.
    const Case cases[] = {
        {LogLevel::debug, QStringLiteral("\U0001F41E [Widget.cpp:42] load(from:) Saved.")},
        {LogLevel::info, QStringLiteral("Saved.")},
        {LogLevel::notice, QStringLiteral("\U0001F4E2 Saved.")},
        {LogLevel::warning, QStringLiteral("\u26A0\uFE0F [Widget.cpp:42] load(from:) Saved.")},
        {LogLevel::error, QStringLiteral("\u274C [Widget.cpp:42] load(from:) Saved.")},
        {LogLevel::critical, QStringLiteral("\U0001F525 [Widget.cpp:42] load(from:) Saved.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLogger::composeLine(c.level, QStringLiteral("Saved."), file, QStringLiteral("load(from:)"), 42), c.expected)
            << static_cast<int>(c.level);
}

TEST(LogLineForms, WarningSymbolIsWarningSignWithVariationSelector)
{
    const QString s = AppLogger::levelSymbol(LogLevel::warning);
    // Two UTF-16 units: the sign itself, then the variation selector that asks for its emoji form.
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s.at(0).unicode(), 0x26A0);
    EXPECT_EQ(s.at(1).unicode(), 0xFE0F);
    EXPECT_TRUE(AppLogger::levelSymbol(LogLevel::info).isEmpty());
}

TEST(LogLineForms, RegisteredSymbolWinsAtEveryLevelAndEmptySymbolDropsLocation)
{
    const QString powerFile = QStringLiteral("/src/hardware/power/Power.cpp");
    AppLogger::registerEmoji(QStringLiteral("\u26A1"), powerFile);
    EXPECT_EQ(AppLogger::composeLine(LogLevel::error, QStringLiteral("No battery."), powerFile, QStringLiteral("refresh()"), 7),
              QStringLiteral("\u26A1 [Power.cpp:7] refresh() No battery."));
    EXPECT_EQ(AppLogger::composeLine(LogLevel::info, QStringLiteral("Ready."), powerFile, QStringLiteral("f()"), 1),
              QStringLiteral("\u26A1 Ready."));

    const QString quietFile = QStringLiteral("/src/quiet/Quiet.cpp");
    // An empty symbol is still a registration. It takes the place of the level's symbol and drops
    // the location too, so even an error is the bare message, unlike a file that was never
    // registered.
    AppLogger::registerEmoji(QString(), quietFile);
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::warning, LogLevel::error, LogLevel::critical})
        EXPECT_EQ(AppLogger::composeLine(level, QStringLiteral("bare"), quietFile, QStringLiteral("f()"), 3), QStringLiteral("bare"));
}

TEST(LogLineForms, RegistrationReplacesAndPathsCompareExactly)
{
    const QString path = QStringLiteral("/src/kit/NavigationRouter.cpp");
    // No value means not registered, which has to stay distinct from a registered empty symbol.
    EXPECT_FALSE(AppLogger::emojiForFile(path).has_value());
    registerLogEmoji(QStringLiteral("\U0001F9ED"), path);
    EXPECT_EQ(AppLogger::emojiForFile(path), QStringLiteral("\U0001F9ED"));
    registerLogEmoji(QStringLiteral("\U0001F4C3"), path);
    EXPECT_EQ(AppLogger::emojiForFile(path), QStringLiteral("\U0001F4C3"));
    // A differently formed path to the same file is another entry.
    EXPECT_FALSE(AppLogger::emojiForFile(QStringLiteral("src/kit/NavigationRouter.cpp")).has_value());
    EXPECT_FALSE(AppLogger::emojiForFile(QStringLiteral("/src/kit/../kit/NavigationRouter.cpp")).has_value());
}

TEST(LogSinkRecords, TypesPrioritiesSubsystemAndLocation)
{
    SinkScope scope;
    // Must stay directly above the logWarn call, whose line number it works out.
    const int line = __LINE__ + 1;
    logWarn(QStringLiteral("w"));
    logError(QStringLiteral("e"));
    logCritical(QStringLiteral("c"));
    logNotice(QStringLiteral("n"));
    logDebug(QStringLiteral("d"));
    const auto r = scope.sink->take();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].type, LogType::error);
    EXPECT_EQ(r[1].type, LogType::error); // warning and error share the type
    EXPECT_EQ(r[2].type, LogType::fault);
    EXPECT_EQ(r[3].type, LogType::notice);
    EXPECT_EQ(r[4].type, LogType::debug);
    // These are the syslog numbers, where a lower one is more severe. As a warning shares the
    // error type, it gets 3 here and not syslog's own 4 for warnings.
    EXPECT_EQ(AppLogger::journalPriority(r[0].type), 3);
    EXPECT_EQ(AppLogger::journalPriority(r[2].type), 2);
    EXPECT_EQ(AppLogger::journalPriority(r[3].type), 5);
    EXPECT_EQ(AppLogger::journalPriority(r[4].type), 7);
    EXPECT_EQ(AppLogger::journalPriority(LogType::info), 6);
    EXPECT_EQ(r[0].sourceLine, line);
    EXPECT_TRUE(r[0].file.endsWith(QStringLiteral("LogTests.cpp")));
    EXPECT_TRUE(r[0].line.contains(QStringLiteral("[LogTests.cpp:%1] ").arg(line))) << r[0].line.toStdString();
    EXPECT_EQ(r[0].category, QStringLiteral("main"));
    EXPECT_FALSE(r[0].subsystem.isEmpty());
}

TEST(LogSinkRecords, SinkThatRefusesATypeGetsNothing)
{
    // The inherited write keeps whatever it is given, so a dropped debug line shows that accepts
    // was consulted before write.
    struct NoDebug : CapturingSink {
        bool accepts(LogType t) const override { return t != LogType::debug; }
    };
    auto sink = std::make_shared<NoDebug>();
    auto previous = AppLogger::setSink(sink);
    logDebug(QStringLiteral("dropped"));
    logInfo(QStringLiteral("kept"));
    AppLogger::setSink(previous);
    ASSERT_EQ(sink->records.size(), 1u);
    EXPECT_EQ(sink->records[0].line, QStringLiteral("kept"));
}

namespace {
// Has no DescribedError part, so what() is the only text it offers; describe then shows that text
// on both sides of the dash.
struct PlainError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct CaseError : std::runtime_error, DescribedError {
    // The "x" differs from both descriptions, so the expected text shows that what() is not used
    // when an error describes itself.
    CaseError() : std::runtime_error("x") {}
    QString caseDescription() const override { return QStringLiteral("notFound"); }
    QString localizedDescription() const override { return QStringLiteral("The file could not be found."); }
};
struct BareError : std::runtime_error, DescribedError {
    BareError() : std::runtime_error("BareError") {}
    // Equal to the type name on purpose: such a case description adds nothing, and describe turns
    // to the "Error Domain=" form, which has no en dash (U+2013).
    QString caseDescription() const override { return QStringLiteral("BareError"); }
    QString localizedDescription() const override { return QStringLiteral("Something failed."); }
};
} // namespace

TEST(LogErrors, DescriptionForms)
{
    EXPECT_EQ(AppLogger::describe(PlainError("disk gone")), QStringLiteral("PlainError: disk gone \u2013 disk gone"));
    EXPECT_EQ(AppLogger::describe(CaseError()), QStringLiteral("CaseError: notFound \u2013 The file could not be found."));
    const QString bare = AppLogger::describe(BareError());
    EXPECT_TRUE(bare.startsWith(QStringLiteral("BareError: Error Domain="))) << bare.toStdString();
    EXPECT_FALSE(bare.contains(QChar(0x2013)));
    EXPECT_TRUE(bare.contains(QStringLiteral("Something failed.")));
}

TEST(LogErrors, CatchAndLogErrorsLogsAtErrorLevelAndSwallows)
{
    SinkScope scope;
    bool ran = false;
    catchAndLogErrors([&] {
        ran = true;
        throw CaseError();
    });
    // A body that throws nothing must log nothing, which is why one record is expected after two
    // calls.
    catchAndLogErrors([] {});
    EXPECT_TRUE(ran);
    const auto r = scope.sink->take();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].level, LogLevel::error);
    EXPECT_TRUE(r[0].line.startsWith(QStringLiteral("\u274C [LogTests.cpp:"))) << r[0].line.toStdString();
    EXPECT_TRUE(r[0].line.endsWith(QStringLiteral(" CaseError: notFound \u2013 The file could not be found.")));
}

TEST(LogFetch, SplitsOnEveryLineBreakKindWithoutEmptyEntries)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // CR LF counts as one break, and blank or trailing pieces vanish: "a\n\nb\n" gives a and b.
    // Vertical tab, form feed, U+0085, U+2028 and U+2029 break lines as well.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("\n\n\r\n"), {}},
        {QStringLiteral("a\r\nb\rc\nd"), {"a", "b", "c", "d"}},
        {QStringLiteral("a\n\nb\n"), {"a", "b"}},
        {QStringLiteral("a\vb\fc"), {"a", "b", "c"}},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppLogger::splitLines(c.text), c.expected) << c.text.toStdString();
}

TEST(LogFetch, MatchesAreCheckedSoNoneCanBecomeAnOption)
{
    EXPECT_EQ(AppLogger::journalMatches(QStringLiteral("LOG_SUBSYSTEM=org.tolvane.Mavrel + _PID=12")),
              (QStringList{"LOG_SUBSYSTEM=org.tolvane.Mavrel", "+", "_PID=12"}));
    EXPECT_TRUE(AppLogger::journalMatches(QString()).isEmpty());
    // In turn: two options, text that is not FIELD=value, a lower-case field, a "+" with nothing
    // before it, one with nothing after it, and an empty field name.
    for (const char* bad : {"--output=json", "-f", "subsystem == \"x\"", "lower=1", "+ A=1", "A=1 +", "=x"})
        EXPECT_THROW(AppLogger::journalMatches(QString::fromUtf8(bad)), LogFetchError) << bad;
}

namespace {
// A stand-in for the journal tool: records its arguments, prints `lines` lines (with blank and CR
// lines mixed in) and exits with `status`, writing `err` to its error output.
QString writeFakeTool(const QTemporaryDir& dir, int lines, int status, const QString& err)
{
    const QString path = dir.filePath(QStringLiteral("journal-tool"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The arg calls fill %1 to %4 in order and leave %s alone, as it has no digit. The error text
    // lands inside a single-quoted printf format, so it must hold no single quote or percent sign.
    // Each run overwrites the args file.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                           "i=1; while [ $i -le %2 ]; do printf 'line %s\\r\\n\\n' $i; i=$((i+1)); done\n"
                           "printf '%3' >&2\n"
                           "exit %4\n")
                .arg(dir.filePath(QStringLiteral("args")))
                .arg(lines)
                .arg(err)
                .arg(status)
                .toUtf8());
    // Closed before the script is run: that flushes the text, and Linux refuses to execute a file
    // still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Gives the arguments of the latest run only, one entry each; empty arguments would be lost in the
// split.
QStringList recordedArgs(const QTemporaryDir& dir)
{
    QFile f(dir.filePath(QStringLiteral("args")));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct ToolScope {
    explicit ToolScope(const QString& path) { AppLogger::setJournalTool(path); }
    ~ToolScope() { AppLogger::setJournalTool(QString()); }
};
} // namespace

TEST(LogFetch, RunsTheJournalToolWithAnArgumentListAndKeepsTheLastEntries)
{
    QTemporaryDir dir;
    // Declared after the folder, so the tool setting is reset before the folder with the script is
    // deleted.
    ToolScope tool(writeFakeTool(dir, 5000, 0, QStringLiteral("warning on stderr")));
    const QStringList last = AppLogger::fetchLogs(QStringLiteral("LOG_SUBSYSTEM=org.tolvane.Mavrel"), 1, 1000);
    ASSERT_EQ(last.size(), 1000);
    EXPECT_EQ(last.front(), QStringLiteral("line 4001"));
    EXPECT_EQ(last.back(), QStringLiteral("line 5000"));
    // Error output is not part of the lines.
    EXPECT_FALSE(last.contains(QStringLiteral("warning on stderr")));
    const QStringList args = recordedArgs(dir);
    EXPECT_TRUE(args.contains(QStringLiteral("--since=-1h")));
    EXPECT_TRUE(args.contains(QStringLiteral("--lines=1000")));
    ASSERT_GE(args.size(), 2);
    // The "--" ends the options, so whatever follows it is read as a match.
    EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("--"));
    EXPECT_EQ(args.back(), QStringLiteral("LOG_SUBSYSTEM=org.tolvane.Mavrel"));

    // Without a limit no --lines option is passed and nothing is cut.
    const QStringList all = AppLogger::fetchLogs(QString(), 3, std::nullopt);
    EXPECT_EQ(all.size(), 5000);
    EXPECT_FALSE(recordedArgs(dir).join(' ').contains(QStringLiteral("--lines")));
    // Without a match only this program's own entries are asked for, never the whole journal.
    for (const QString& empty : {QString(), QStringLiteral("  ")}) {
        AppLogger::fetchLogs(empty, 1);
        const QStringList own = recordedArgs(dir);
        ASSERT_GE(own.size(), 2);
        EXPECT_EQ(own.at(own.size() - 2), QStringLiteral("--"));
        EXPECT_EQ(own.back(), QStringLiteral("LOG_SUBSYSTEM=") + AppLogger::subsystem());
    }
}

TEST(LogFetch, AFailingToolThrowsWithItsErrorOutput)
{
    QTemporaryDir dir;
    ToolScope tool(writeFakeTool(dir, 3, 1, QStringLiteral("No journal files were found.")));
    // Caught by hand rather than with EXPECT_THROW, because the message is checked too. The three
    // lines printed before exit status 1 do not make the call succeed.
    try {
        AppLogger::fetchLogs(QString(), 1);
        FAIL() << "expected a failure";
    } catch (const LogFetchError& e) {
        EXPECT_NE(std::string(e.what()).find("No journal files were found."), std::string::npos) << e.what();
    }
}

TEST(LogFetch, AToolThatCannotStartThrows)
{
    ToolScope tool(QStringLiteral("/nonexistent/journal-tool"));
    EXPECT_THROW(AppLogger::fetchLogs(QString(), 1), LogFetchError);
}

TEST(LogFetch, AsyncFormDeliversTheSameLines)
{
    QTemporaryDir dir;
    ToolScope tool(writeFakeTool(dir, 4, 0, QString()));
    auto future = AppLogger::fetchLogsAsync(QString(), 1, 2);
    // The get waits for the fetch to end, so the script and its folder are still there while it
    // runs. Of four lines the limit of 2 keeps the last two.
    EXPECT_EQ(future.get(), (QStringList{"line 3", "line 4"}));
}

TEST(LogFile, WritesRecordsAndReadsBackByTimeAndMatch)
{
    QTemporaryDir dir;
    // The folders state/mavrel do not exist yet; the sink has to create them.
    const QString path = dir.filePath(QStringLiteral("state/mavrel/mavrel.log"));
    auto sink = makeFileSink(path);
    auto previous = AppLogger::setSink(sink);
    logNotice(QStringLiteral("first"));
    // The line break makes this record take two lines when read back, the second without a header
    // of its own.
    logError(QStringLiteral("second\nwith a second line"));
    AppLogger::setSink(previous);
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // An old record that the time window must leave out.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray content = f.readAll();
    f.close();
    // Built by hand in the file's own layout: time, level, subsystem, category, message. Three
    // hours old, it falls outside a window of 1 hour and inside one of 24.
    const QByteArray old = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODateWithMs).toUtf8()
        + " info " + AppLogger::subsystem().toUtf8() + " main: too old\n";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(old + content);
    f.close();

    const QStringList all = readLogFile(path, QString(), 1, std::nullopt);
    ASSERT_EQ(all.size(), 3) << all.join('|').toStdString();
    EXPECT_TRUE(all[0].endsWith(QStringLiteral("\U0001F4E2 first")));
    EXPECT_TRUE(all[1].contains(QStringLiteral("second")));
    EXPECT_EQ(all[2], QStringLiteral("with a second line"));

    const QStringList errorsOnly = readLogFile(path, QStringLiteral("PRIORITY=3"), 1, std::nullopt);
    // The continuation line goes with its record, so one matching error gives two lines.
    EXPECT_EQ(errorsOnly.size(), 2);
    EXPECT_EQ(readLogFile(path, QStringLiteral("LOG_SUBSYSTEM=someone.else"), 24, std::nullopt).size(), 0);
    // The "+" joins alternatives: no record has the other subsystem, but the notice "first" has
    // priority 5, which gives one line.
    EXPECT_EQ(readLogFile(path, QStringLiteral("LOG_SUBSYSTEM=someone.else + PRIORITY=5"), 24, std::nullopt).size(), 1);
    EXPECT_EQ(readLogFile(path, QString(), 24, std::nullopt).size(), 4);
    // The limit counts lines, not records, so the last record comes back without its first line.
    EXPECT_EQ(readLogFile(path, QString(), 24, 1), (QStringList{"with a second line"}));
}

TEST(LogFile, RotatesWhenFull)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mavrel.log"));
    auto sink = makeFileSink(path, 400);
    LogRecord r;
    // With its header each record takes over 100 bytes, so at most three fit in 400 and ten writes
    // rotate more than once. The rotated file must keep to the limit as well.
    r.line = QString(100, QLatin1Char('x'));
    for (int i = 0; i < 10; ++i)
        sink->write(r);
    EXPECT_LE(QFileInfo(path).size(), 400);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".1")));
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), 400);
}

TEST(LogFile, DefaultPathFollowsTheStateFolder)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/var/tmp/state-here");
    EXPECT_EQ(defaultLogFilePath(), QStringLiteral("/var/tmp/state-here/mavrel/mavrel.log"));
    // A relative folder is passed over, and the path falls back to .local/state under the home
    // folder.
    qputenv("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(defaultLogFilePath(), QDir::homePath() + QStringLiteral("/.local/state/mavrel/mavrel.log"));
    // A null value means the variable was unset, which differs from set but empty; each is
    // restored as it was.
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}

// Run through CTest, a test gets MAVREL_TEST=1 (so logging stays on standard error) and XDG folders of its own: the
// user's log file is never written by a test.
TEST(TestRun, LogsNeverReachTheUsersFiles)
{
    // Fails when the test program is started by hand without this variable, so a run outside
    // CTest's environment is noticed.
    EXPECT_EQ(qgetenv("MAVREL_TEST"), QByteArray("1"));
    const QString home = QDir::homePath();
    for (const char* name : {"XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = qEnvironmentVariable(name);
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/mavrel-test-"))) << name << " = " << folder.toStdString();
    }
    EXPECT_FALSE(defaultLogFilePath().startsWith(home + QStringLiteral("/.local/state")));
}
