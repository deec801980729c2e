#include "mavrel/shell/PreferencesFile.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/TerminationSignals.h"

#include "mavrel/monitor/panels/MonitorSettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "tolvane/Dispatch.h"
#include "ChildTest.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

#include <csignal>
#include <unistd.h>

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
        file.setDeferred(it.key(), it.value());
    file.setDeferred("gone", 1);
    ASSERT_TRUE(file.flush().ok());
    file.setDeferred("gone", QVariant());
    ASSERT_TRUE(file.flush().ok());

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
        file.setDeferred("showSidebar", true);
        file.setDeferred("settingsTheme", "light");
        ASSERT_TRUE(file.flush().ok());
    }
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());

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

// A save that fails (a full disk) is tried again on its own, later and later, until the disk takes it: nothing
// waits for another change or the quit, which may never come.
TEST(PreferencesFile, AFailedSaveIsTriedAgainOnItsOwnUntilItSucceeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.conf");
    PreferencesFile file(path);
    file.setSaveDelay(std::chrono::milliseconds(10));
    file.setRetryDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(80));
    auto tries = std::make_shared<std::atomic<int>>(0);
    file.setWriterForTesting([tries](const QString& p, const QByteArray& bytes) {
        if (++*tries <= 3)
            return diskFull(p, bytes);
        return tolvane::atomicfile::replace(p, bytes);
    });
    file.setDeferred("settingsTheme", "dark");
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return QSettings(path, QSettings::IniFormat).value("settingsTheme").toString() == "dark"; },
                                                std::chrono::seconds(20)));
    EXPECT_EQ(tries->load(), 4);
    // Once saved, nothing more is planned, and nothing more is written.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return file.isIdle(); }, std::chrono::seconds(20)));
    EXPECT_EQ(tries->load(), 4);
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
    {
        PreferencesFile file(path);
        file.setDeferred("showSidebar", true);
        EXPECT_FALSE(file.flush().ok());
        EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
    } // the save at the end is refused too
    EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
}

// A value that does not read back as it was set (a lone surrogate has no UTF-8 form) is refused on its own,
// logged, and put back to what was saved; the values set with it and after it are saved.
TEST(PreferencesFile, AValueThatDoesNotReadBackIsRefusedAndTheOthersAreSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.conf");
    const QString unwritable = QString(QChar(0xD800)) + QStringLiteral("theme");
    {
        PreferencesFile file(path);
        file.setDeferred("settingsTheme", "light");
        ASSERT_TRUE(file.flush().ok());
    }
    PreferencesFile file(path);
    kittest::ScopedLog log;
    file.setDeferred("settingsTheme", unwritable);
    file.setDeferred("newKey", unwritable);
    ASSERT_TRUE(file.flush().ok());
    file.setDeferred("showSidebar", false);
    file.setDeferred("bytesCleaned", 42);
    ASSERT_TRUE(file.flush().ok());

    EXPECT_EQ(log.capture->count("Could not save the setting \"settingsTheme\""), 1);
    EXPECT_EQ(log.capture->count("Could not save the setting \"newKey\""), 1);
    EXPECT_EQ(file.value("settingsTheme").toString(), QStringLiteral("light"));
    EXPECT_FALSE(file.contains("newKey"));
    const QSettings qt(path, QSettings::IniFormat);
    EXPECT_EQ(qt.value("settingsTheme").toString(), QStringLiteral("light"));
    EXPECT_FALSE(qt.contains("newKey"));
    EXPECT_EQ(qt.value("showSidebar").toString(), QStringLiteral("false"));
    EXPECT_EQ(qt.value("bytesCleaned").toInt(), 42);
}

namespace {

// Stands for the program's owner: the settings with a change pending, saved as they go. With `secondSignal` the
// session sends its signal again during the rest of the teardown, before the save; a signal raised on the calling
// thread is handled, or ends the process, before raise() returns.
class OwnerSavingOnItsWayOut {
public:
    OwnerSavingOnItsWayOut(const QString& path, bool secondSignal) : file_(path), second_{secondSignal}
    {
        file_.setSaveDelay(std::chrono::hours(1));
        file_.setDeferred("settingsTheme", "dark");
    }
    void savePending() { file_.flush(); }

private:
    struct SecondSignal {
        bool send;
        ~SecondSignal()
        {
            if (send)
                std::raise(SIGTERM);
        }
    };
    PreferencesFile file_;
    SecondSignal second_; // goes first, before the file saves
};

// Sends this process SIGTERM from the event loop and runs the loop until it ends (at most 20 s): whether the signal
// ended it as a quit does.
bool aSignalQuitsTheLoop()
{
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    QTimer watchdog;
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(20000);
    return QCoreApplication::exec() == 0 && !timedOut;
}

} // namespace

// A SIGTERM (a logout, `kill`) ends the event loop like Quit, so the change still waiting for its save is saved as
// the store goes; without the handler the process would die with the change unsaved. A second signal while the
// teardown has not yet saved is caught too. In a child process, which a signal not caught ends.
TEST(PreferencesFile, ATerminationSignalQuitsAndWhatIsPendingIsSaved)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    for (const bool secondSignal : {false, true}) {
        SCOPED_TRACE(secondSignal ? "a second signal during the teardown" : "one signal");
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.conf");
        {
            mavrel::shell::WithTerminationSignals<OwnerSavingOnItsWayOut> program(path, secondSignal);
            ASSERT_TRUE(program.handlers().installed());
            EXPECT_TRUE(aSignalQuitsTheLoop());
            EXPECT_FALSE(QFileInfo::exists(path)); // not saved before the store goes
        }
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("settingsTheme").toString(), QStringLiteral("dark"));
    }
}

namespace {
constexpr const char* settingsPathVariable = "MAVREL_SETTINGS_PATH";
}

// Once the event loop has ended, what is pending is saved, and from then on a signal ends the process at once: the
// session asking again during a teardown that is slow is not kept waiting, and the change is in the file. In a child
// process, which that signal ends.
TEST(PreferencesFile, OnceTheLoopHasEndedWhatIsPendingIsSavedAndTheNextSignalEndsTheProcess)
{
    if (!mavreltest::inChildTest()) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.conf");
        ::setenv(settingsPathVariable, QFile::encodeName(path).constData(), 1);
        const auto outcome = mavreltest::runTestInChild(false);
        ::unsetenv(settingsPathVariable);
        EXPECT_EQ(outcome.signal, SIGTERM) << outcome.output;
        EXPECT_EQ(outcome.output.find("the second signal was caught"), std::string::npos) << outcome.output;
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("settingsTheme").toString(), QStringLiteral("dark")) << outcome.output;
        return;
    }
    const QString path = QFile::decodeName(std::getenv(settingsPathVariable));
    {
        mavrel::shell::WithTerminationSignals<OwnerSavingOnItsWayOut> program(path, true);
        ASSERT_TRUE(program.handlers().installed());
        EXPECT_TRUE(aSignalQuitsTheLoop());
        program.loopEnded();
        EXPECT_TRUE(QFileInfo::exists(path)) << "not saved when the loop ended";
    }
    std::printf("the second signal was caught\n");
    std::fflush(stdout);
}
