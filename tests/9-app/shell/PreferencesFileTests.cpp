#include "mavrel/shell/PreferencesFile.h"
#include "mavrel/shell/AppSettings.h"

#include "mavrel/monitor/panels/MonitorSettingsStore.h"

#include <QFile>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    mavrel::MonitorSettingsStore monitor(dir.filePath("monitor"));
    AppSettings store(std::make_unique<QSettings>(path, QSettings::IniFormat), &monitor);
    store.file().setWriterForTesting(diskFull);
    int changed = 0;
    QObject::connect(&store, &AppSettings::valueChanged, [&] { ++changed; });

    EXPECT_FALSE(store.setValue(SettingsKeys::showSidebar(), false));
    EXPECT_FALSE(store.setRawValue("windowFrames/main", QByteArray("geometry")));
    EXPECT_TRUE(store.value(SettingsKeys::showSidebar())); // still what the file holds
    EXPECT_FALSE(store.contains("windowFrames/main"));
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(fileBytes(path), before);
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
