#include "mavrel/shell/PreferencesFile.h"
#include "mavrel/shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "ChildTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

using namespace mavrel::shell;

namespace {

// Stands for the program's owner: the settings with a change pending, saved as they go, and before that the rest
// of the teardown, during which the session sends its signal again. A signal raised on the calling thread is
// handled, or ends the process, before raise() returns.
class OwnerSavingOnItsWayOut {
public:
    explicit OwnerSavingOnItsWayOut(const QString& path) : file_(path)
    {
        file_.setSaveDelay(std::chrono::hours(1));
        file_.setDeferred("settingsTheme", "dark");
    }
    bool savedYet() const { return QSettings(file_.path(), QSettings::IniFormat).contains("settingsTheme"); }

private:
    struct SecondSignal {
        ~SecondSignal() { std::raise(SIGTERM); }
    };
    PreferencesFile file_;
    SecondSignal second_; // goes first, before the file saves
};

} // namespace

// A termination signal quits; a second one while the owner's teardown has not yet saved the settings is caught
// too, and the save is made. In a child process, which a signal not caught ends.
TEST(TerminationSignals, ASecondSignalDuringTheTeardownDoesNotEndTheProgramBeforeTheSave)
{
    if (!mavreltest::inChildTest()) {
        MAVREL_EXPECT_CHILD_PASSED(mavreltest::runTestInChild(false));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.conf");
    {
        WithTerminationSignals<OwnerSavingOnItsWayOut> program(path);
        ASSERT_TRUE(program.handlers().installed());
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QTimer watchdog;
        bool timedOut = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
        watchdog.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(program.owner().savedYet());
    }
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("settingsTheme").toString(), QStringLiteral("dark"));
}
