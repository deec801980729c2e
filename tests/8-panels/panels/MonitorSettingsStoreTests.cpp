#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include "../../1-foundation/tolvane/FileSizeLimit.h"
#include "ChildTest.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

namespace {

QByteArray settingsFileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Waits (up to a generous bound, so a slow machine does not fail it) for the condition; true when it held.
template <typename Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        QThread::msleep(20);
    return condition();
}

QStringList settingsBackups(const QString& folder) { return QDir(folder).entryList({"monitorSettings.backup-*"}, QDir::AllEntries | QDir::System); }

} // namespace

// A full disk (the file-size limit stands in for it) fails the save, small texts included, and keeps the old text.
TEST(MonitorSettingsStoreTest, AFullDiskFailsTheWriteAndKeepsTheOldText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MonitorSettingsStore store(dir.path());
    ASSERT_TRUE(store.write("monitorSettings", "{\"old\":true}"));
    ASSERT_TRUE(store.flush());
    kittest::ScopedLog log;
    for (const qsizetype size : {qsizetype(200), qsizetype(100 * 1024)}) {
        bool written = true;
        {
            mavrel::testing::ScopedFileSizeLimit full(8);
            ASSERT_TRUE(full.active());
            ASSERT_TRUE(store.write("monitorSettings", QByteArray(size, ' ')));
            written = store.flush();
        }
        EXPECT_FALSE(written) << size;
        EXPECT_EQ(store.read("monitorSettings"), QByteArray(size, ' ')) << size; // still pending, not lost
        EXPECT_EQ(settingsFileText(dir.filePath("monitorSettings.json")), "{\"old\":true}") << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"monitorSettings.json"}) << size;
    }
    EXPECT_EQ(log.capture->count("Could not store the setting monitorSettings"), 2);
}

// A FIFO (which would block a plain reader) or a huge sparse file (which would exhaust memory) at the settings
// path reads as unset at once; it is kept aside under the backup name with a log line, and the next write works.
TEST(MonitorSettingsStoreTest, AFifoOrAHugeFileIsKeptAsideAndTheDefaultsUsed)
{
    for (const bool fifo : {true, false}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("monitorSettings.json");
        if (fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, off_t(3) << 30), 0); // 3 GiB, sparse
            ::close(fd);
        }
        MonitorSettingsStore store(dir.path());
        kittest::ScopedLog log;
        EXPECT_FALSE(store.read("monitorSettings")) << fifo;
        EXPECT_EQ(log.capture->count("Could not read the setting monitorSettings"), 1) << fifo;
        const QStringList aside = settingsBackups(dir.path());
        ASSERT_EQ(aside.size(), 1) << fifo;
        EXPECT_EQ(QFileInfo(dir.filePath(aside[0])).size() > 0, !fifo);
        EXPECT_FALSE(QFileInfo::exists(path));

        // The coordinator starts on the defaults and saves over the freed path.
        tolvane::ManualScheduler clock;
        store.setHardwareQuery([] { return panelDefaults::MachineHardware{}; });
        MonitorCoordinator coordinator(store, nullptr, clock);
        EXPECT_FALSE(coordinator.model()->panelStore()->panels()->items().empty());
        coordinator.saveChanges();
        EXPECT_TRUE(store.read("monitorSettings").has_value());
    }
}

// A save of the coordinator's model that fails is logged as a failure; the model stays pending in the store (read
// back as edited) and is written by the next save.
TEST(MonitorSettingsStoreTest, AModelSaveThatFailsIsLoggedAndKeptForTheNextSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MonitorSettingsStore store(dir.path());
    store.setHardwareQuery([] { return panelDefaults::MachineHardware{}; });
    ASSERT_TRUE(store.write("monitorSettings", "{\"version\":2}"));
    ASSERT_TRUE(store.flush());
    tolvane::ManualScheduler clock;
    kittest::ScopedLog log;
    MonitorCoordinator coordinator(store, nullptr, clock);
    {
        mavrel::testing::ScopedFileSizeLimit full(4);
        ASSERT_TRUE(full.active());
        coordinator.saveChanges();
        EXPECT_FALSE(store.flush()); // the disk is full
    }
    EXPECT_EQ(log.capture->count("Could not store the setting monitorSettings"), 1);
    EXPECT_EQ(settingsFileText(dir.filePath("monitorSettings.json")), "{\"version\":2}");
    const auto edited = store.read("monitorSettings");
    ASSERT_TRUE(edited.has_value());
    EXPECT_NE(*edited, "{\"version\":2}");

    EXPECT_TRUE(store.flush());
    EXPECT_EQ(settingsFileText(dir.filePath("monitorSettings.json")), *edited);
}

// The switch and the model are written on the store's own queue once a burst of changes is over, never on the
// thread that makes them; what is pending when the store goes (quit) is saved then.
TEST(MonitorSettingsStoreTest, ChangesAreSavedOffTheCallersThreadAfterTheBurstAndAtQuit)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds delay;
        bool waitForTheSave; // else the store goes first (quit)
    };
    const Case cases[] = {
        {"saved after the burst", std::chrono::milliseconds(50), true},
        {"saved at quit", std::chrono::hours(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("enableMonitor.json");
        {
            MonitorSettingsStore store(dir.path());
            store.setSaveDelay(c.delay);
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(store.setBool(monitorKeys::enableMonitor, i % 2 == 1));
            // Nothing written yet by the calling thread, but the change is there to read.
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_FALSE(store.boolValue(monitorKeys::enableMonitor, true));
            if (c.waitForTheSave)
                EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return QFileInfo::exists(path); }, std::chrono::seconds(10)));
            else
                EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_EQ(settingsFileText(path), "false");
    }
}

// A disk that fills up and frees again: the edit that could not be saved is saved on its own once space returns,
// without another edit or a quit, and the coordinator counts it unsaved until then. A real full tmpfs, mounted in
// a private mount namespace inside the test's own folder.
TEST(MonitorSettingsStoreTest, AnEditMadeOnAFullDiskIsSavedOnItsOwnOnceSpaceReturns)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(true));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("settings");
    ASSERT_TRUE(QDir().mkpath(folder));
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs: " << std::strerror(errno);
    MonitorSettingsStore store(folder);
    store.setHardwareQuery([] { return panelDefaults::MachineHardware{}; });
    store.setSaveDelay(std::chrono::milliseconds(10));
    store.setRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(100));
    ASSERT_TRUE(store.write("monitorSettings", "{\"version\":2}"));
    ASSERT_TRUE(store.flush());

    // Fill the disk to its last block.
    const QString filler = folder + "/filler";
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
    tolvane::ManualScheduler clock;
    kittest::ScopedLog log;
    MonitorCoordinator coordinator(store, nullptr, clock);
    coordinator.saveChanges();
    const auto edited = store.read("monitorSettings");
    ASSERT_TRUE(edited.has_value());
    ASSERT_NE(*edited, "{\"version\":2}");
    ASSERT_TRUE(eventually([&] { return log.capture->count("Could not store the setting monitorSettings") >= 2; }));
    EXPECT_TRUE(coordinator.hasUnsavedChanges());
    EXPECT_EQ(settingsFileText(folder + "/monitorSettings.json"), "{\"version\":2}");

    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_TRUE(eventually([&] { return settingsFileText(folder + "/monitorSettings.json") == *edited; }));
    EXPECT_TRUE(eventually([&] { return !coordinator.hasUnsavedChanges(); }));
}
