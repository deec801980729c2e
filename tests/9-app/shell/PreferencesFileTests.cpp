#include "mavrel/shell/PreferencesFile.h"
#include "mavrel/shell/AppSettings.h"

#include "mavrel/monitor/panels/MonitorSettingsStore.h"

#include <QFile>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>

#include "tolvane/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace mavrel::shell;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

tolvane::atomicfile::Result diskFull(const QString&, const QByteArray&)
{
    return {tolvane::atomicfile::Error::ioError, QStringLiteral("No space left on device")};
}

} // namespace

TEST(PreferencesFile, SavedValuesReadBackThroughQtsOwnReader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/settings.conf");
    PreferencesFile file(path);
    const QVariantMap values{
        {"showSidebar", false},
        {"bytesCleaned", QVariant::fromValue<quint64>(18446744073709551615ULL)},
        {"settingsTheme", QString::fromUtf8("\"dark\" ümlaut, comma; semicolon = equals")},
        {"windowFrames/main", QByteArray("\x00\x01\xff geometry", 13)},
        {"frame", QRectF(1.5, 2, 300, 200)},
    };
    for (auto it = values.begin(); it != values.end(); ++it)
        ASSERT_TRUE(file.set(it.key(), it.value()).ok()) << it.key().toStdString();
    ASSERT_TRUE(file.set("gone", 1).ok());
    ASSERT_TRUE(file.set("gone", QVariant()).ok());

    const QSettings qt(path, QSettings::IniFormat);
    EXPECT_FALSE(qt.contains("gone"));
    EXPECT_EQ(qt.allKeys().size(), values.size());
    EXPECT_EQ(qt.value("settingsTheme").toString(), values["settingsTheme"].toString());
    EXPECT_EQ(qt.value("windowFrames/main").toByteArray(), values["windowFrames/main"].toByteArray());
    EXPECT_EQ(qt.value("bytesCleaned").toULongLong(), 18446744073709551615ULL);
    EXPECT_EQ(qt.value("frame").toRectF(), QRectF(1.5, 2, 300, 200));
    // A new reader of the same file starts from the saved values.
    const PreferencesFile again(path);
    EXPECT_EQ(again.value("showSidebar").toString(), QStringLiteral("false"));
    EXPECT_EQ(again.value("windowFrames/main").toByteArray(), values["windowFrames/main"].toByteArray());
}

TEST(PreferencesFile, AFailedSaveKeepsTheFileAndTheValueAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.conf");
    {
        PreferencesFile file(path);
        ASSERT_TRUE(file.set("showSidebar", true).ok());
        ASSERT_TRUE(file.set("settingsTheme", "light").ok());
    }
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());

    // A save that waits for the disk: the stored file is kept, and the reason is given.
    {
        PreferencesFile file(path);
        file.setWriterForTesting(diskFull);
        EXPECT_FALSE(file.set("showSidebar", false).ok());
        EXPECT_EQ(file.value("showSidebar").toString(), QStringLiteral("true"));
        EXPECT_EQ(fileBytes(path), before);
    }

    // The store's changes are saved later: the failure is told by the save, the file is kept, and the change
    // stays pending until the disk takes it.
    mavrel::MonitorSettingsStore monitor(dir.filePath("monitor"));
    AppSettings store(std::make_unique<QSettings>(path, QSettings::IniFormat), &monitor);
    store.file().setWriterForTesting(diskFull);
    EXPECT_TRUE(store.setValue(SettingsKeys::showSidebar(), false));
    EXPECT_TRUE(store.setRawValue("windowFrames/main", QByteArray("geometry")));
    EXPECT_FALSE(store.flush().ok());
    EXPECT_EQ(fileBytes(path), before);
    store.file().setWriterForTesting([](const QString& p, const QByteArray& bytes) { return tolvane::atomicfile::replace(p, bytes); });
    EXPECT_TRUE(store.flush().ok());
    const QSettings qt(path, QSettings::IniFormat);
    EXPECT_EQ(qt.value("showSidebar").toString(), QStringLiteral("false"));
    EXPECT_EQ(qt.value("windowFrames/main").toByteArray(), QByteArray("geometry"));
}

// Changes in a burst (a dragged splitter, a theme tried out) are saved in one write, off the calling thread; what
// is pending when the store goes is saved then, and nothing is lost.
TEST(PreferencesFile, ABurstOfChangesIsOneWriteAndQuitSavesWhatIsPending)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds delay;
        bool waitForTheSave; // else the store goes first (quit)
    };
    const Case cases[] = {
        {"saved after the burst", std::chrono::milliseconds(1000), true},
        {"saved at quit", std::chrono::hours(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.conf");
        auto writes = std::make_shared<std::atomic<int>>(0);
        auto onGuiThread = std::make_shared<std::atomic<bool>>(false);
        const auto gui = std::this_thread::get_id();
        {
            mavrel::MonitorSettingsStore monitor(dir.filePath("monitor"));
            AppSettings store(std::make_unique<QSettings>(path, QSettings::IniFormat), &monitor);
            store.file().setSaveDelay(c.delay);
            store.file().setWriterForTesting([=](const QString& p, const QByteArray& bytes) {
                ++*writes;
                if (std::this_thread::get_id() == gui)
                    *onGuiThread = true;
                return tolvane::atomicfile::replace(p, bytes);
            });
            int changed = 0;
            QObject::connect(&store, &AppSettings::valueChanged, [&] { ++changed; });
            for (int i = 0; i < 50; ++i) {
                store.setValue(SettingsKeys::showSidebar(), i % 2 == 0);
                store.setValue(SettingsKeys::settingsTheme(), QStringLiteral("theme %1").arg(i));
            }
            EXPECT_EQ(changed, 100);
            EXPECT_EQ(store.value(SettingsKeys::settingsTheme()), QStringLiteral("theme 49"));
            if (c.waitForTheSave) {
                ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return writes->load() > 0; }, std::chrono::seconds(10)));
                EXPECT_EQ(store.flush().error, tolvane::atomicfile::Error::none); // nothing left to save
            } else {
                EXPECT_EQ(writes->load(), 0);
            }
        }
        EXPECT_EQ(writes->load(), 1);
        EXPECT_FALSE(onGuiThread->load());
        const QSettings qt(path, QSettings::IniFormat);
        EXPECT_EQ(qt.value("showSidebar").toString(), QStringLiteral("false"));
        EXPECT_EQ(qt.value("settingsTheme").toString(), QStringLiteral("theme 49"));
    }
}

TEST(PreferencesFile, ATargetThatIsALinkIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString path = dir.filePath("settings.conf");
    ASSERT_TRUE(QFile::link(victim, path));
    PreferencesFile file(path);
    EXPECT_FALSE(file.set("showSidebar", true).ok());
    EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
    EXPECT_FALSE(file.contains("showSidebar"));
}
