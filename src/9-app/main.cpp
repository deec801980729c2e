// The program entry of Mavrel.
#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MenuBar.h"
#include "mavrel/shell/TerminationSignals.h"
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/MonitorRuntime.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/support/AppearanceManager.h"

#include "tolvane/Bundle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// MAVREL_SCREENSHOT_DIR=<folder>: saves the main window and the status strip as PNG files there after
// MAVREL_SCREENSHOT_AFTER seconds (default 4) and quits; used by scripts/run.sh on machines without a display.
void scheduleScreenshots(mavrel::shell::AppCoordinator& coordinator)
{
    const QString dir = qEnvironmentVariable("MAVREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    bool ok = false;
    const double after = qEnvironmentVariable("MAVREL_SCREENSHOT_AFTER").toDouble(&ok);
    QTimer::singleShot(int((ok && after > 0 ? after : 4.0) * 1000), qApp, [dir, &coordinator] {
        using namespace mavrel::shell;
        QDir().mkpath(dir);
        if (MainWindow* w = coordinator.main().window()) {
            const QString file = QDir(dir).filePath(QStringLiteral("mavrel-main-window.png"));
            std::printf("%s %s\n", w->grab().save(file) ? "saved" : "could not save", qPrintable(file));
        }
        // A sheet over the window (the first launch's steps, the helper's sheet) is a window of its own.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<QDialog*>(top); sheet && sheet->isVisible()) {
                const QString file = QDir(dir).filePath(QStringLiteral("mavrel-sheet.png"));
                std::printf("%s %s\n", sheet->grab().save(file) ? "saved" : "could not save", qPrintable(file));
                break;
            }
        if (auto* item = coordinator.statusItem(); item && item->strip()) {
            const QString file = QDir(dir).filePath(QStringLiteral("mavrel-status-strip.png"));
            std::printf("%s %s\n", item->strip()->grab().save(file) ? "saved" : "could not save", qPrintable(file));
        }
        if (auto* monitor = coordinator.menuBarMonitor())
        {
            std::printf("status items: %zu\n", monitor->host().items().size());
            // An open panel (opened by a click on its item, from outside) is saved too.
            const std::pair<QWidget*, QString> panels[] = {{monitor->controller().mainWindow(), QStringLiteral("mavrel-panel.png")},
                                                           {monitor->controller().detailWindow(), QStringLiteral("mavrel-panel-detail.png")}};
            for (const auto& [panel, name] : panels)
                if (panel && panel->isVisible()) {
                    const QString file = QDir(dir).filePath(name);
                    std::printf("%s %s\n", panel->grab().save(file) ? "saved" : "could not save", qPrintable(file));
                }
            if (qEnvironmentVariableIsSet("MAVREL_DEBUG_STRIP") && monitor->strip())
                monitor->strip()->grab().scaled(monitor->strip()->size() * 4).save(QDir(dir).filePath("strip-4x.png"));
        }
        else
            std::printf("the menu-bar monitor has not started\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

// MAVREL_OPEN_PAGE=<route>: opens that page of the sidebar at start (benchmarks of one page, screenshots).
void openPageAtStart(mavrel::shell::AppCoordinator& coordinator)
{
    const QString raw = qEnvironmentVariable("MAVREL_OPEN_PAGE");
    if (raw.isEmpty())
        return;
    if (const auto route = mavrel::shell::appRoute::fromRawValue(raw))
        coordinator.router().navigate(*route);
    else
        std::fprintf(stderr, "MAVREL_OPEN_PAGE: no page %s\n", qPrintable(raw));
}

// MAVREL_REPORT_FIRST_PAINT=1: prints the milliseconds from the entry to the main window's first paint.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer clock) : clock_(clock) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::printf("first paint of the main window after %lld ms\n", static_cast<long long>(clock_.elapsed()));
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QElapsedTimer clock_;
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    // The renderer probe: a GL context made and dropped in this short-lived process, never in the application.
    if (argc == 2 && std::strcmp(argv[1], mavrel::AppearanceManager::rendererProbeArgument) == 0) {
        QGuiApplication probe(argc, argv);
        return mavrel::AppearanceManager::printGLRenderer();
    }
    // Before the first log line: the log's subsystem is the bundle identifier.
    tolvane::Bundle::setMainIdentifier(QLatin1String(mavrel::shell::AppIdentifiers::bundleIdentifier));
    // On X11, a window drawn through a shared-memory image waits for a round trip to the server before it
    // repaints any part shown since its last flush: the dashboard and the status strip did so twice a beat, each
    // waking two threads. Their small repaints cost less sent over the connection. A user's own setting stands,
    // and ours is taken back once read, so the programs this one starts keep the usual way.
    const bool imagesOverTheConnection = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (imagesOverTheConnection)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (imagesOverTheConnection)
        qunsetenv("QT_XCB_NO_MITSHM");
    // Every hardware reader reads the machine through the objects installed here.
    mavrel::platform::installDefaults(mavrel::platform::SystemRoot());
    QApplication::setOrganizationName(QStringLiteral("tolvane"));
    QApplication::setApplicationName(QStringLiteral("Mavrel"));
    QApplication::setApplicationVersion(QStringLiteral(MAVREL_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.tolvane.Mavrel"));
    // Closing the window leaves the status items running.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's shared pool serves image scaling and conversion and short background reads: a few threads that end soon
    // after, rather than one per core kept for half a minute.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(4, std::max(1, QThread::idealThreadCount())));
    QThreadPool::globalInstance()->setExpiryTimeout(5000);

    using namespace mavrel::shell;
    // Decided before anything of the user's is read or written: a start that hands itself over writes nothing.
    SingleInstance single(SingleInstance::defaultSocketPath());
    switch (const SingleInstance::Start start = single.claim()) {
    case SingleInstance::Start::handedOff:
        return 0;
    case SingleInstance::Start::unanswered:
    case SingleInstance::Start::refused:
        single.tell(start);
        return 1;
    case SingleInstance::Start::cannotListen:
        single.tell(start);
        break;
    case SingleInstance::Start::instance:
        single.listen();
        break;
    }

    // The start-up assembly: it makes the program's services once and owns them until the event loop ends. A
    // termination signal ends the event loop, and what is pending is saved then.
    WithTerminationSignals<AppDelegate> program;
    AppDelegate& delegate = program.owner();
    delegate.willFinishLaunching();
    if (!delegate.didFinishLaunching(QApplication::arguments()))
        return 1;
    AppCoordinator& coordinator = *delegate.coordinator();
    coordinator.followLaterLaunches(single);

    FirstPaint firstPaint(clock);
    if (qEnvironmentVariableIsSet("MAVREL_REPORT_FIRST_PAINT"))
        coordinator.main().window()->installEventFilter(&firstPaint);
    openPageAtStart(coordinator);
    scheduleScreenshots(coordinator);
    const int code = QApplication::exec();
    // Nothing the user keeps waits for the rest of the teardown: a signal from here on ends the process.
    program.loopEnded();
    return code;
}
