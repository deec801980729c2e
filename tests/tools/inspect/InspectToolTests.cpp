/*
 * Runs the built mavrel-inspect tool as a child process and judges it by its exit code and its two
 * output streams. Each test goes through one helper that waits for the tool and collects all
 * three. A refused command must exit with a code other than 0, print nothing on standard output
 * and start its error with the tool's name. The paths of the tool and of the fixtures are macros
 * the build has to define.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// An exit code of -1 means the tool did not start, did not finish in time or crashed. That also
// counts as "not 0", so the tests of failures check the error text too.
struct InspectRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

InspectRun inspect(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MAVREL_INSPECT_TOOL), args);
    InspectRun r;
    // Also false when the tool could not be started. After a timeout the early return destroys the
    // QProcess, which kills a child still running.
    if (!p.waitForFinished(60000))
        return r;
    // QProcess gives a meaningful exit code only after a normal exit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(InspectTool, BadArgumentsGiveAClearErrorAndAFailingExit)
{
    const QStringList bad[] = {
        {"cpu", "--interval", "abc"}, {"cpu", "--interval", "5"}, {"cpu", "--interval"}, {"cpu", "--intervall", "100"},
        {"system", "--root"},         {"system", "--root", "/nonexistent/tree"},          {"system", "--color"},
    };
    for (const auto& args : bad) {
        const InspectRun r = inspect(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("mavrel-inspect: ")) << r.err.toStdString();
    }
    // The same option with a value it accepts, which shows that the 5 above is refused for its
    // size and not for the option.
    const InspectRun ok = inspect({"cpu", "--interval", "20"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
}

TEST(InspectTool, SystemOverAnotherRootDescribesOnlyThatRoot)
{
    const InspectRun r = inspect({"system", "--root", QStringLiteral(MAVREL_FIXTURES_DIR "/platform/laptop")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray text = r.out;
    EXPECT_TRUE(text.contains("6.1.0-18-amd64")) << text.toStdString();
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    // A machine that has no name, or this very one, would make the search below meaningless. The
    // quotes make it match a whole value, so a short host name inside a longer word does not
    // count.
    if (!here.isEmpty() && here != "aurora-laptop") {
        EXPECT_FALSE(text.contains("\"" + here + "\"")) << text.toStdString();
    }
    const QByteArray kernel = QSysInfo::kernelVersion().toUtf8();
    // On a machine running this same kernel the text rightly holds its version, so there is
    // nothing to tell apart.
    if (kernel != "6.1.0-18-amd64") {
        EXPECT_FALSE(text.contains(kernel)) << text.toStdString();
    }
}

TEST(InspectTool, SmartOfADiskThatIsNotThereSaysSoAndFails)
{
    // Names no machine here has (the kernel lists no such block device) and a disk the fixtures hold no folder for:
    // nothing is sent to any drive.
    const QString fixtures = QStringLiteral(MAVREL_FIXTURES_DIR "/smart");
    // A fatal check: if such a disk exists after all, the test ends before the tool is started.
    for (const char* name : {"sdzzz", "nvme99n99"})
        ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/sys/block/") + QLatin1String(name))) << name;
    const QStringList missing[] = {{"smart", "sdzzz"}, {"smart", "nvme99n99"}, {"smart", "sdz", "--fixtures", fixtures}};
    for (const auto& args : missing) {
        const InspectRun r = inspect(args);
        EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith("mavrel-inspect: no disk named " + args.at(1).toUtf8())) << r.err.toStdString();
    }
    // A disk that is there is read as before.
    const InspectRun present = inspect({"smart", "sda", "--fixtures", fixtures});
    EXPECT_EQ(present.exitCode, 0) << present.err.toStdString();
    EXPECT_TRUE(present.out.contains("\"report\"")) << present.out.toStdString();
}

TEST(InspectTool, ScanOfAMissingFolderOrAFileSaysSoAndFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Why, in the system's words for a missing path (they follow the locale), in the tool's for a file.
    const struct {
        QString folder;
        // Empty where the wording depends on the locale; then only the presence of some reason is
        // checked.
        QByteArray why;
    } cases[] = {{dir.filePath(QStringLiteral("missing")), {}}, {file.fileName(), "not a folder\n"}};
    for (const auto& c : cases) {
        for (const QStringList& args : {QStringList{"scan", c.folder}, QStringList{"scan", "--tree", c.folder}}) {
            const InspectRun r = inspect(args);
            EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            const QByteArray start = "mavrel-inspect: cannot scan " + c.folder.toUtf8() + ": ";
            EXPECT_TRUE(r.err.startsWith(start)) << r.err.toStdString();
            // More than one byte after the prefix: the line end alone would not count as a reason.
            if (c.why.isEmpty())
                EXPECT_GT(r.err.size(), start.size() + 1) << r.err.toStdString();
            else
                EXPECT_EQ(r.err.mid(start.size()), c.why);
        }
    }
}

TEST(InspectTool, ScanWithTreePrintsEveryEntryLargestFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("inner")));
    const auto write = [&](const QString& name, int bytes) {
        // Ends only this lambda, not the test; a file that was not written shows up again in the
        // sizes below.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    write(QStringLiteral("small.txt"), 10);
    // Opening a file does not create its folder, so "inner" has to be made first.
    write(QStringLiteral("inner/big.bin"), 300);
    const InspectRun plain = inspect({"scan", dir.path()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.out.contains("\"tree\"")) << plain.out.toStdString();
    const InspectRun tree = inspect({"scan", "--tree", dir.path()});
    ASSERT_EQ(tree.exitCode, 0) << tree.err.toStdString();
    // The folder holding 300 bytes comes before the 10-byte file, each with its size.
    const QByteArray out = QByteArray(tree.out).replace(' ', "").replace('\n', "");
    // The folder's 310 is the sum of 300 and 10. The expected text stops at the end of its
    // children, so it does not rest on the temporary folder's random name.
    EXPECT_TRUE(out.contains("\"tree\":{\"bytes\":310,\"children\":[{\"bytes\":300,\"children\":[{\"bytes\":300,\"name\":\"big.bin\"}],"
                             "\"name\":\"inner\"},{\"bytes\":10,\"name\":\"small.txt\"}]"))
        << tree.out.toStdString();
    // inner, big.bin and small.txt; the scanned folder itself is not counted.
    EXPECT_TRUE(out.contains("\"nodes\":3")) << tree.out.toStdString();
}
