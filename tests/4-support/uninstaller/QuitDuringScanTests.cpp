// A quit right after the cleaner's or the uninstaller's scan starts: the scan's threads are reading the installed
// applications' entries while the program returns from main, and nothing they use may be gone before they end. And
// the cleaner's scanner stopped or gone while a step of it is surely under way, held there by what the step reads.
#include "ChildTest.h"
#include "OpenedEntries.h"
#include "ScanTree.h"

#include <mavrel/clean/CleanScanner.h>
#include <mavrel/filescan/MetadataQuery.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include <sys/stat.h>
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

// The walk of the home folder as the cleaner's scanner runs it, held at the first entry it offers until the query is
// stopped (the other walk threads wait for the collector meanwhile): the walk step is surely under way when the scanner goes. What the walk offered, and whether its run
// returned, are told to the test.
struct HeldWalk {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool stopped = false;
    bool returned = false;
    int offered = 0;
};

class HoldingCollector : public mavrel::filescan::FileCollector {
public:
    explicit HoldingCollector(std::shared_ptr<HeldWalk> held) : held_(std::move(held)) {}
    bool evaluate(const mavrel::filescan::FileNode&) override
    {
        std::unique_lock lock(held_->mutex);
        if (++held_->offered > 1)
            return false;
        held_->entered = true;
        held_->changed.notify_all();
        // Bounded, so that a stop that never comes fails the test rather than hang it.
        held_->changed.wait_for(lock, std::chrono::seconds(60), [this] { return held_->stopped; });
        return false;
    }

private:
    std::shared_ptr<HeldWalk> held_;
};

class HeldWalkQuery : public mavrel::filescan::WalkMetadataQuery {
public:
    explicit HeldWalkQuery(std::shared_ptr<HeldWalk> held) : held_(std::move(held)) { addWalkCollector(std::make_shared<HoldingCollector>(held_)); }
    std::vector<std::vector<mavrel::filescan::FileNode::Ptr>> run(const QString& home, const std::vector<mavrel::filescan::MetadataPredicate>& predicates,
                                                                  const mavrel::filescan::DiskScanner::ProgressHandler& progress) override
    {
        auto found = WalkMetadataQuery::run(home, predicates, progress);
        std::lock_guard lock(held_->mutex);
        held_->returned = true;
        return found;
    }
    void stop() override
    {
        WalkMetadataQuery::stop();
        std::lock_guard lock(held_->mutex);
        held_->stopped = true;
        held_->changed.notify_all();
    }

private:
    std::shared_ptr<HeldWalk> held_;
};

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

// The cleaner's scanner goes (the last owner lets it go, as the session does at a quit) while the walk of a home of
// 8,000 files is held at its first entry: its going stops the walk, waits for the step to return, and only then
// goes. The sanitizer run holds that nothing the step uses is gone while it runs.
TEST(ScanQuit, TheCleanersScannerGoingWhileItsWalkRunsEndsTheWalkBeforeItGoes)
{
    ScanTree t;
    constexpr int folders = 16, files = 500;
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = "home/user/Documents/d" + QByteArray::number(f);
        t.folder(folder);
        for (int i = 0; i < files; ++i)
            ASSERT_NO_FATAL_FAILURE(t.file(folder + "/f" + QByteArray::number(i), 1));
    }
    auto held = std::make_shared<HeldWalk>();
    auto scanner = std::make_shared<mavrel::clean::CleanScanner>(mavrel::clean::CleanPaths::underRoot(t.root()),
                                                                 [held] { return std::make_shared<HeldWalkQuery>(held); });
    scanner->start();
    {
        std::unique_lock lock(held->mutex);
        ASSERT_TRUE(held->changed.wait_for(lock, std::chrono::seconds(60), [&] { return held->entered; })) << "the walk never began";
    }
    scanner.reset();
    std::lock_guard lock(held->mutex);
    EXPECT_TRUE(held->stopped) << "the scanner's going did not stop the walk";
    EXPECT_TRUE(held->returned) << "the scanner went while its walk ran";
    EXPECT_LT(held->offered, folders * files / 2) << "the walk went on after the stop";
}

// A quit while the cleaner lists the installed applications' entries ends the listing at the next entry. The
// listing is held at one entry, a link to a named pipe outside the folder, whose reading waits for the test to
// write: the stop is asked there, and of the entries after it none is opened.
TEST(ScanQuit, AQuitDuringTheCleanersApplicationListingEndsItAtTheNextEntry)
{
    ScanTree t;
    t.folder("usr/share/applications");
    t.folder("pipe");
    const auto entry = [&](const QByteArray& name) {
        QFile f(QFile::decodeName(t.inside("usr/share/applications/" + name + ".desktop")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + "\n");
    };
    constexpr int before = 30, after = 200;
    for (int i = 0; i < before; ++i)
        ASSERT_NO_FATAL_FAILURE(entry("a" + QByteArray::number(i)));
    for (int i = 0; i < after; ++i)
        ASSERT_NO_FATAL_FAILURE(entry("z" + QByteArray::number(i)));
    const QByteArray pipe = t.inside("pipe/held");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0) << std::strerror(errno);
    ASSERT_NO_FATAL_FAILURE(t.link(pipe, "usr/share/applications/m.desktop"));
    mavreltest::OpenedEntries opened(".desktop");
    ASSERT_TRUE(opened.watch(t.root() + "/usr/share/applications"));

    auto scanner = std::make_shared<mavrel::clean::CleanScanner>(mavrel::clean::CleanPaths::underRoot(t.root()),
                                                                 [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); });
    // The writer's end opens once the listing opens the pipe to read it.
    auto writer = std::async(std::launch::async, [&pipe] { return ::open(pipe.constData(), O_WRONLY | O_CLOEXEC); });
    scanner->start();
    if (writer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Let the writer's opening end, so that the test fails rather than hang.
        const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::close(writer.get());
        ::close(reader);
        FAIL() << "the listing never reached the held entry";
    }
    const int fd = writer.get();
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The quit, as the session takes the scanner down: the stop, then its going, which waits for the step.
    scanner->stop();
    const QByteArray held = "[Desktop Entry]\nType=Application\nName=m\nExec=m\n";
    EXPECT_EQ(::write(fd, held.constData(), size_t(held.size())), held.size());
    ::close(fd);
    scanner.reset();
    EXPECT_EQ(opened.count(), before) << "the listing went on after the stop, of " << before + after << " entries";
}
