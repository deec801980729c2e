#include "mavrel/monitor/panels/MonitorCoordinator.h"

#include "../../1-foundation/tolvane/FileSizeLimit.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mavrel;

namespace {

QByteArray settingsFileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList settingsBackups(const QString& folder) { return QDir(folder).entryList({"monitorSettings.backup-*"}, QDir::AllEntries | QDir::System); }

} // namespace

// A full disk (the file-size limit stands in for it) fails the write, small texts included, and keeps the old text.
TEST(MonitorSettingsStoreTest, AFullDiskFailsTheWriteAndKeepsTheOldText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MonitorSettingsStore store(dir.path());
    ASSERT_TRUE(store.write("monitorSettings", "{\"old\":true}"));
    kittest::ScopedLog log;
    for (const qsizetype size : {qsizetype(200), qsizetype(100 * 1024)}) {
        bool written = true;
        {
            mavrel::testing::ScopedFileSizeLimit full(8);
            ASSERT_TRUE(full.active());
            written = store.write("monitorSettings", QByteArray(size, ' '));
        }
        EXPECT_FALSE(written) << size;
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

// A save that fails is logged as a failure, never as saved; the model stays unsaved and is written again later.
TEST(MonitorSettingsStoreTest, TheCoordinatorSaysSoWhenASaveFailsAndTriesAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MonitorSettingsStore store(dir.path());
    store.setHardwareQuery([] { return panelDefaults::MachineHardware{}; });
    ASSERT_TRUE(store.write("monitorSettings", "{\"version\":2}"));
    tolvane::ManualScheduler clock;
    kittest::ScopedLog log;
    MonitorCoordinator coordinator(store, nullptr, clock);
    {
        mavrel::testing::ScopedFileSizeLimit full(4);
        ASSERT_TRUE(full.active());
        coordinator.saveChanges();
        EXPECT_TRUE(coordinator.hasUnsavedChanges());
        clock.advance(MonitorCoordinator::retryDelaySeconds); // the disk is still full
    }
    EXPECT_EQ(log.capture->count("Saved Monitor model"), 0);
    EXPECT_EQ(log.capture->count("Could not save the Monitor model"), 2);
    EXPECT_EQ(settingsFileText(dir.filePath("monitorSettings.json")), "{\"version\":2}");
    EXPECT_TRUE(coordinator.hasUnsavedChanges());

    clock.advance(MonitorCoordinator::retryDelaySeconds);
    EXPECT_FALSE(coordinator.hasUnsavedChanges());
    EXPECT_EQ(log.capture->count("Saved Monitor model after an earlier failure."), 1);
    EXPECT_NE(settingsFileText(dir.filePath("monitorSettings.json")), "{\"version\":2}");
}
