// A quit right after the cleaner's or the uninstaller's scan starts: the scan's threads are reading the installed
// applications' entries while the program returns from main, and nothing they use may be gone before they end.
#include "ChildTest.h"
#include "ScanTree.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// How the helper program ended: its exit code, or the signal that ended it, and what it wrote (a sanitizer's
// report among it).
struct HelperEnd {
    int exitCode = -1;
    int signal = 0;
    bool hung = false; // not ended within its bound, then killed
    std::string output;
};

HelperEnd runQuitHelper(const char* scan, const QString& root, int milliseconds)
{
    const std::string program = MAVREL_SCAN_QUIT_HELPER;
    const std::string rootArg = QFile::encodeName(root).toStdString();
    const std::string after = std::to_string(milliseconds);
    HelperEnd end;
    // Outside the scanned root, in a folder of the test's own.
    QTemporaryDir outputDir;
    const QString output = outputDir.filePath(QStringLiteral("helper-output"));
    const QByteArray outputPath = QFile::encodeName(output);
    const pid_t pid = ::fork();
    if (pid < 0)
        return end;
    if (pid == 0) {
        const int out = ::open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(program.c_str(), program.c_str(), scan, rootArg.c_str(), after.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A quit that waits for ever is a fault too: it fails the row rather than hang the test.
    end.hung = !mavreltest::waitForChildWithin(pid, std::chrono::seconds(30), status);
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    QFile written(output);
    if (written.open(QIODevice::ReadOnly))
        end.output = written.readAll().toStdString();
    return end;
}

// A root holding the desktop entries of `count` applications; half of them run a shared program (an interpreter)
// that names no application.
void writeEntries(const ScanTree& t, int count)
{
    t.folder("usr/share/applications");
    for (int i = 0; i < count; ++i) {
        QFile entry(QFile::decodeName(t.inside("usr/share/applications/org.example.App" + QByteArray::number(i) + ".desktop")));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        const QByteArray exec = i % 2 ? "python3.12 /opt/app" + QByteArray::number(i) + "/main.py" : "app" + QByteArray::number(i) + " %F";
        entry.write("[Desktop Entry]\nType=Application\nName=App " + QByteArray::number(i) + "\nIcon=app\nExec=" + exec + "\n");
    }
}

} // namespace

// A program that starts a scan on a root holding many applications' entries and returns from main 0 to 50 ms later,
// many times: no run ends by a signal. Both scans look at the stop before each entry, so a quit among the entries
// ends either at once.
TEST(ScanQuit, AQuitRightAfterAScanStartsEndsNoRunByASignal)
{
    const struct {
        const char* scan;
        int entries;
        int runs;
    } rows[] = {{"cleaner", 1600, 80}, {"uninstaller", 1600, 80}};
    for (const auto& row : rows) {
        ScanTree t;
        ASSERT_NO_FATAL_FAILURE(writeEntries(t, row.entries));
        int signalled = 0;
        std::string which;
        for (int run = 0; run < row.runs; ++run) {
            const int after = run * 50 / (row.runs - 1);
            const HelperEnd end = runQuitHelper(row.scan, t.root(), after);
            EXPECT_FALSE(end.hung) << row.scan << ", quit after " << after << " ms: the program did not end within its bound\n" << end.output;
            if (end.hung)
                continue;
            if (end.signal != 0) {
                ++signalled;
                which += " " + std::to_string(after) + " ms (" + ::strsignal(end.signal) + ")\n" + end.output;
                continue;
            }
            EXPECT_EQ(end.exitCode, 0) << row.scan << ", quit after " << after << " ms\n" << end.output;
        }
        EXPECT_EQ(signalled, 0) << row.scan << ": " << signalled << " of " << row.runs << " runs ended by a signal, quit after:" << which;
    }
}
