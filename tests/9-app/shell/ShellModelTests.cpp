// Identifiers, paths, settings keys, theme, router and the launch checks.
#include "mavrel/daemonclient/DaemonManager.h"
#include "mavrel/kit/Analytics.h"
#include "mavrel/monitor/panels/MonitorSettingsStore.h"
#include "mavrel/shell/AppMenu.h"
#include "mavrel/shell/Application.h"
#include "mavrel/shell/Identity.h"
#include "mavrel/shell/Router.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/support/AppearanceManager.h"

#include <QApplication>
#include "tolvane/Dispatch.h"
#include <QFileInfo>
#include <future>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <thread>
#include <zip.h>

using namespace mavrel;
using namespace mavrel::shell;

namespace {

// Each call opens the same s.ini, so a second store on one folder reads what the first has
// flushed. Declare the QTemporaryDir before the store, so that the store is destroyed, and saves,
// while the folder still exists.
std::unique_ptr<shell::AppSettings> tempStore(const QTemporaryDir& dir)
{
    // The monitor's keys go to a store of the same folder, which goes with the settings (and saves before the
    // folder goes), never the user's one.
    return shell::AppSettings::atFile(dir.filePath("s.ini"));
}

// Creates the missing parent folders and truncates an existing file; the data is on disk once f
// closes at the end. A failed ASSERT_TRUE leaves only this helper, so the calling test carries on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(SystemPathTest, TableAndComposition)
{
    EXPECT_EQ(SystemPath::userLaunchAgents("ann").path(), "/Users/ann/Library/LaunchAgents");
    // An empty user name is not rejected: it is put in as it stands and leaves a double slash.
    EXPECT_EQ(SystemPath::userCache("").path(), "/Users//Library/Caches");
    const QString support = SystemPath::of(SystemPathKind::mavrelSupport).path();
    // Compared by prefix, so the daemon and the monitor app have to stay inside the support folder
    // wherever that is.
    EXPECT_TRUE(SystemPath::of(SystemPathKind::mavrelDaemon).path().startsWith(support));
    EXPECT_TRUE(SystemPath::of(SystemPathKind::mavrelMonitorApp).path().startsWith(support));
    EXPECT_EQ(SystemPath::of(SystemPathKind::mavrelHelperTool).path(), "/Library/PrivilegedHelperTools/org.tolvane.MavrelHelper");
    EXPECT_EQ(SystemPath::of(SystemPathKind::mavrelDaemonPlist).path(), "/Library/LaunchDaemons/org.tolvane.MavrelDaemon.plist");
    EXPECT_EQ(SystemPath::of(SystemPathKind::applications).url(), QUrl::fromLocalFile("/Applications"));
    EXPECT_NE(QString(AppIdentifiers::daemonIdentifier), QString(AppIdentifiers::legacyDaemonIdentifier));
}

TEST(SystemPathTest, LinuxPlacesFollowTheRoot)
{
    QTemporaryDir dir;
    // The trailing slash is dropped from the root, otherwise the composed paths would contain a
    // double one.
    SystemPaths::setRoot(dir.path() + "/");
    EXPECT_EQ(SystemPaths::root(), dir.path());
    EXPECT_EQ(SystemPath::of(SystemPathKind::launchDaemons).linuxPath(), dir.path() + "/etc/systemd/system");
    EXPECT_EQ(SystemPath::userLaunchAgents("ann").linuxPath(), dir.path() + "/home/ann/.config/autostart");
    EXPECT_TRUE(SystemPaths::autostartEntry().startsWith(dir.path() + "/home/user/.config/autostart/"));
    EXPECT_TRUE(SystemPaths::autostartEntry().endsWith("/org.tolvane.Mavrel.desktop"));
    // The root is shared by the whole process, so it is put back to empty for the tests that
    // follow.
    SystemPaths::setRoot({});
    // The XDG rules want an absolute path here. A relative one is ignored and the place falls back
    // to .config in the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(SystemPaths::configHome(), QDir::homePath() + "/.config");
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsTest, FreshStoreReadsDefaults)
{
    QTemporaryDir dir;
    auto store = tempStore(dir);
    // These two default to true, so a missing key must not be read as a plain false.
    EXPECT_TRUE(store->value(SettingsKeys::enableMonitor()));
    EXPECT_TRUE(store->value(SettingsKeys::showSidebar()));
    EXPECT_FALSE(store->value(SettingsKeys::fileAccessGranted()));
    EXPECT_EQ(store->value(SettingsKeys::settingsTheme()), "system");
    EXPECT_EQ(store->value(SettingsKeys::temperatureUnitFormat()), TemperatureUnitFormat::system);
    EXPECT_EQ(store->value(SettingsKeys::appsUninstalled()), 0);
    // Never having stored a frame is a state of its own, not an empty rectangle.
    EXPECT_FALSE(store->value(SettingsKeys::lastWindowFrame()).has_value());
}

TEST(SettingsTest, StoredFormsAndRoundTrips)
{
    QTemporaryDir dir;
    auto store = tempStore(dir);
    store->setValue(SettingsKeys::temperatureUnitFormat(), TemperatureUnitFormat::kelvin);
    // The enum is stored as JSON text, so the quotes belong to the value. That is why the bare
    // word below can't be decoded and falls back to the default, system.
    EXPECT_EQ(store->rawValue("temperatureUnitFormat").toString(), "\"kelvin\"");
    EXPECT_EQ(store->value(SettingsKeys::temperatureUnitFormat()), TemperatureUnitFormat::kelvin);
    // The bare word is not the stored form.
    store->setRawValue("temperatureUnitFormat", "celsius");
    EXPECT_EQ(store->value(SettingsKeys::temperatureUnitFormat()), TemperatureUnitFormat::system);

    store->setValue(SettingsKeys::lastWindowFrame(), std::optional<QRectF>(QRectF(1, 2, 300, 400)));
    // Origin first, then size: x 1 and y 2, width 300 and height 400.
    EXPECT_EQ(store->rawValue("lastWindowFrame").toString(), "[[1,2],[300,400]]");
    EXPECT_EQ(store->value(SettingsKeys::lastWindowFrame()), std::optional<QRectF>(QRectF(1, 2, 300, 400)));
    // Storing an empty optional removes the key instead of writing a null.
    store->setValue(SettingsKeys::lastWindowFrame(), std::optional<QRectF>());
    EXPECT_FALSE(store->contains("lastWindowFrame"));

    // The largest 64-bit value, 18446744073709551615, fits neither a signed integer nor exactly a
    // double, so a detour through either would show after rereading.
    store->setValue(SettingsKeys::bytesCleaned(), std::numeric_limits<quint64>::max());
    store->setValue(SettingsKeys::enableMonitor(), false);
    // The second store reads the file, so the values have to be written out before it is opened.
    ASSERT_TRUE(store->flush().ok());
    auto reread = tempStore(dir);
    EXPECT_EQ(reread->value(SettingsKeys::bytesCleaned()), std::numeric_limits<quint64>::max());
    EXPECT_FALSE(reread->value(SettingsKeys::enableMonitor()));

    // Any text is kept; the theme manager decides what it means.
    store->setValue(SettingsKeys::settingsTheme(), QString("Dark"));
    EXPECT_EQ(store->value(SettingsKeys::settingsTheme()), "Dark");
}

TEST(SettingsTest, EncodingFailureKeepsTheOldValueAndCorruptTextReadsDefault)
{
    QTemporaryDir dir;
    auto store = tempStore(dir);
    ASSERT_TRUE(store->setValue(SettingsKeys::lastWindowFrame(), std::optional<QRectF>(QRectF(0, 0, 10, 10))));
    int changes = 0;
    // Connected after the first, successful write, so the counter sees only what the failing one
    // does.
    QObject::connect(store->notifier("lastWindowFrame"), &SettingsKeyNotifier::changed, [&] { ++changes; });
    // JSON has no NaN, so encoding fails: setValue returns false, signals nothing and leaves the
    // earlier frame stored.
    EXPECT_FALSE(store->setValue(SettingsKeys::lastWindowFrame(), std::optional<QRectF>(QRectF(0, 0, qQNaN(), 10))));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(store->value(SettingsKeys::lastWindowFrame()), std::optional<QRectF>(QRectF(0, 0, 10, 10)));
    // The size has one number instead of two. The whole frame is then given up, rather than
    // returned with a part filled in.
    store->setRawValue("lastWindowFrame", "[[0,0],[1]]");
    EXPECT_FALSE(store->value(SettingsKeys::lastWindowFrame()).has_value());
}

TEST(SettingsTest, OneSignalPerKey)
{
    QTemporaryDir dir;
    auto store = tempStore(dir);
    int monitor = 0, theme = 0;
    QObject::connect(store->notifier("enableMonitor"), &SettingsKeyNotifier::changed, [&] { ++monitor; });
    QObject::connect(store->notifier("settingsTheme"), &SettingsKeyNotifier::changed, [&] { ++theme; });
    store->setValue(SettingsKeys::enableMonitor(), false);
    store->setValue(SettingsKeys::enableMonitor(), false);
    // The second write stores the same value and still signals: listeners hear of each write, not
    // only of a change.
    EXPECT_EQ(monitor, 2);
    EXPECT_EQ(theme, 0);
}

TEST(SettingsTest, SortedJsonAtEveryLevel)
{
    // Sorted keys give equal contents the same text, whatever order they were put in; nested
    // objects follow the same rule.
    const QVariantMap inner{{"z", 1}, {"a", 2}};
    EXPECT_EQ(encodeSortedJson(QVariantMap{{"version", 2}, {"b", inner}, {"a", true}}), QString(R"({"a":true,"b":{"a":2,"z":1},"version":2})"));
}

TEST(ThemeTest, ReadsAppliesAndStores)
{
    QTemporaryDir dir;
    auto store = tempStore(dir);
    // The lookup has no answer for any name, so the outcome does not depend on the desktop the
    // test runs on.
    mavrel::AppearanceManager appearance([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    // The match is case-sensitive. "Dark" is as unknown as "nonsense" or empty text, and each
    // reads as system; the stored form is "dark".
    for (const char* stored : {"Dark", "nonsense", ""}) {
        store->setRawValue("settingsTheme", stored);
        EXPECT_EQ(ThemeManager(*store, appearance).theme(), Theme::system) << stored;
    }
    // An invalid QVariant leaves the key absent, which is where the check that reading writes
    // nothing has to start from.
    store->setRawValue("settingsTheme", QVariant());
    ThemeManager manager(*store, appearance);
    EXPECT_EQ(manager.theme(), Theme::system);
    EXPECT_FALSE(store->contains("settingsTheme")); // reading does not write back
    manager.setTheme(Theme::dark);
    EXPECT_EQ(store->rawValue("settingsTheme").toString(), "dark");
    EXPECT_TRUE(manager.isDark());
    // Lightness runs from 0 to 255, so 128 parts dark from light without tying the test to exact
    // colours. The palette belongs to the whole application.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_EQ(ThemeManager(*store, appearance).theme(), Theme::dark);
    manager.setTheme(Theme::light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
}

TEST(RouterTest, RoutesFollowTheBattery)
{
    bool battery = false;
    // The router learns of a battery through this callback. The flag is captured by reference, so
    // updateRoutes can see the change below and the routes go from 11 to 12.
    Router router([&] { return battery; });
    EXPECT_EQ(router.route(), AppRoute::dashboard);
    EXPECT_TRUE(router.path().empty());
    EXPECT_FALSE(router.sheet().has_value());
    EXPECT_EQ(router.routes().size(), 11u);
    EXPECT_EQ(router.routes().count(AppRoute::battery), 0u);
    battery = true;
    router.updateRoutes();
    EXPECT_EQ(router.routes().size(), 12u);
}

TEST(RouterTest, NavigationEmptiesThePathAndRecordsEveryTime)
{
    auto sink = std::make_shared<kit::RecordingAnalyticsSink>();
    // The analytics configuration is global; the reset at the end keeps this sink from receiving
    // events of other tests.
    kit::Analytics::configure(kit::Analytics::buildConfiguration(), sink);
    Router router([] { return false; });
    const SubRoute health = SubRoute::disk(SubRoute::Kind::diskHealth, "sda");
    router.push(health);
    // The same sub-route may lie on the path twice; push does not remove duplicates.
    router.push(health);
    EXPECT_EQ(router.path().size(), 2u);
    // Equality takes in the kind as well as the disk, so two pages of the same disk stay distinct.
    EXPECT_FALSE(health == SubRoute::disk(SubRoute::Kind::diskEntities, "sda"));
    // Dashboard is already the current route, and yet this empties the path and records an event.
    // Two navigations therefore give two events, and the pushes add none.
    router.navigate(AppRoute::dashboard);
    router.navigate(AppRoute::battery); // not offered here, carried out all the same
    EXPECT_TRUE(router.path().empty());
    EXPECT_EQ(router.route(), AppRoute::battery);
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_EQ(sink->events[0].type, "route_changed");
    EXPECT_EQ(sink->events[1].properties->at("route_id").toString(), "battery");
    kit::Analytics::reset();
}

TEST(RouterTest, RawValuesTitlesAndSections)
{
    EXPECT_EQ(appRoute::fromRawValue("dashboard"), AppRoute::dashboard);
    // Raw values are case-sensitive, and unknown text gives an empty optional rather than a
    // default route.
    EXPECT_FALSE(appRoute::fromRawValue("Dashboard").has_value());
    // Goes through all the routes, so a new one whose raw value does not lead back to it fails
    // here.
    for (AppRoute r : appRoute::allCases())
        EXPECT_EQ(appRoute::fromRawValue(appRoute::rawValue(r)), r);
    EXPECT_EQ(appRoute::title(AppRoute::feedback), "Feedback");
    EXPECT_EQ(appRoute::title(AppRoute::optimizer), "Optimize");
    EXPECT_TRUE(appRoute::iconIsSymbol(AppRoute::feedback));
    EXPECT_EQ(appRoute::icon(AppRoute::dashboard), "dashboard-macbook");

    std::set<AppRoute> all(appRoute::allCases().begin(), appRoute::allCases().end());
    all.erase(AppRoute::battery);
    auto sections = Router::visibleSections(all);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[2].routes, (std::vector<AppRoute>{AppRoute::storage, AppRoute::graphics, AppRoute::cooling}));
    EXPECT_FALSE(sections[0].title.has_value());
    EXPECT_EQ(sections[1].title, QString("Utilities"));
    EXPECT_EQ(sections[3].routes, (std::vector<AppRoute>{AppRoute::feedback, AppRoute::settings}));
    // A section without any available route disappears with its header.
    auto few = Router::visibleSections({AppRoute::dashboard, AppRoute::settings});
    // Dropped sections close the gap: settings is now at index 1, where it was at 3. Identify a
    // section by its id, not by its position.
    ASSERT_EQ(few.size(), 2u);
    EXPECT_EQ(few[0].id, "main");
    EXPECT_EQ(few[1].id, "settings");
}

TEST(LaunchTest, LoginFlagAndDiskImages)
{
    EXPECT_FALSE(launch::wasLaunchedAtLogin({"Mavrel"}));
    EXPECT_FALSE(launch::wasLaunchedAtLogin({"--launched-at-login"})); // the program's own name
    EXPECT_TRUE(launch::wasLaunchedAtLogin({"Mavrel", "--launched-at-login"}));
    // A given AppImage path decides by itself, although the program's own path is an ordinary
    // folder.
    EXPECT_TRUE(launch::runsFromDiskImage("/usr/bin/Mavrel", "/home/u/Mavrel.AppImage"));

    QTemporaryDir root;
    // The program's folder is on a loop device backed by a file, an ISO 9660 mount, or a plain disk.
    struct Case { const char* source; const char* fsType; bool backing; bool expected; };
    for (const Case& c : {Case{"/dev/loop3", "ext4", true, true}, Case{"/dev/sr0", "iso9660", false, true},
                          Case{"/opt/tools.sfs", "squashfs", false, true}, Case{"/dev/sda1", "ext4", false, false}}) {
        // The mount is found by device number, so the made-up line has to carry the number of the
        // folder that is really asked about.
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(QDir::currentPath()).constData(), &st), 0);
        // For device 8:1 this gives "36 35 8:1 / /mnt rw - iso9660 /dev/sr0 rw": the file system
        // type and the source follow the lone dash.
        const QString line = QString("36 35 %1:%2 / /mnt rw - %3 %4 rw\n").arg(major(st.st_dev)).arg(minor(st.st_dev)).arg(c.fsType, c.source);
        writeFile(root.filePath("proc/self/mountinfo"), line.toUtf8());
        // The loop3 case leaves its backing file in the shared root, so it is removed before each
        // case and only written where the case wants one.
        QFile::remove(root.filePath("sys/block/loop3/loop/backing_file"));
        if (c.backing)
            writeFile(root.filePath("sys/block/loop3/loop/backing_file"), "/home/u/image.img\n");
        EXPECT_EQ(launch::runsFromDiskImage(QDir::currentPath() + "/Mavrel", QString(), root.path()), c.expected) << c.source << c.fsType;
    }
    const QString entry = launch::autostartEntry("/opt/my $dir/Mavrel");
    // The path is quoted because of its space, and inside the quotes the dollar sign needs a
    // backslash, or it would not be taken literally.
    EXPECT_TRUE(entry.contains(R"(Exec="/opt/my \$dir/Mavrel" --launched-at-login)")) << qPrintable(entry);
}

TEST(OnboardingCoordinatorTest, DebouncedDeduplicatedAndDelayed)
{
    // Drives the coordinator's debounce and delay by hand, so the steps below are exact and take
    // no real time.
    tolvane::ManualScheduler clock;
    auto backend = std::make_shared<daemonclient::FixtureServiceBackend>(daemonclient::ServiceState::notFound);
    auto manager = std::make_shared<daemonclient::DaemonManager>(QString("com.tolvane.MavrelDaemon"), backend, [] { return false; });
    OnboardingCoordinator coordinator(manager, clock);
    coordinator.start();
    manager->updateStatus();
    // The status arrives by way of the real event loop, not the manual clock. The wait gives up
    // after 50 rounds, roughly two seconds at most.
    for (int i = 0; i < 50 && manager->status() == daemonclient::DaemonStatus::loading; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20), QThread::msleep(20);
    clock.advance(0.4);
    EXPECT_EQ(coordinator.requests(), 0);
    // Reaches 0.5 in total. The next 1.4 end at 1.9 without a request, and 0.2 more, at 2.1, bring
    // exactly one.
    clock.advance(0.1); // subscribed now
    clock.advance(1.4);
    EXPECT_EQ(coordinator.requests(), 0);
    clock.advance(0.2);
    EXPECT_EQ(coordinator.requests(), 1);
    // An insecure daemon needs onboarding although one is there. Loading does not, so an undecided
    // status at launch opens nothing.
    EXPECT_TRUE(OnboardingCoordinator::needsOnboarding(daemonclient::DaemonStatus::insecure));
    EXPECT_FALSE(OnboardingCoordinator::needsOnboarding(daemonclient::DaemonStatus::connected));
    EXPECT_FALSE(OnboardingCoordinator::needsOnboarding(daemonclient::DaemonStatus::loading));
}

TEST(LogExportTest, ArchiveHoldsTheLogAndReplacesTheDestination)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("MavrelLogs.zip");
    // The second round writes to the same path, so it also shows that an existing archive is
    // replaced; an empty log still gets its entry, of size 0.
    for (const QStringList& lines : {QStringList{"first", "second ü"}, QStringList{}}) {
        // The returned optional carries the error, so an empty one means success.
        ASSERT_FALSE(LogExport::writeArchive(lines, archive).has_value());
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(z, nullptr);
        EXPECT_GE(zip_name_locate(z, "MavrelLogs/", 0), 0);
        zip_stat_t st;
        ASSERT_EQ(zip_stat(z, "MavrelLogs/MavrelLogs.log", 0, &st), 0);
        // Counts UTF-8 bytes, not characters: "first", a line break and "second ü" make 5 + 1 + 9
        // = 15 bytes, as ü takes two.
        EXPECT_EQ(st.size, zip_uint64_t(lines.join('\n').toUtf8().size()));
        // Closes the archive without writing to it, before the next round replaces the file.
        zip_discard(z);
    }
    const QString destination = dir.filePath("out/MavrelLogs.zip");
    QDir().mkpath(dir.filePath("out"));
    writeFile(destination, "old");
    ASSERT_FALSE(LogExport::saveArchive(archive, destination).has_value());
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A zip file with entries starts with PK, so the "old" text is gone and not merely appended
    // to.
    EXPECT_TRUE(saved.readAll().startsWith("PK"));
    // A missing destination folder is not created; both functions report it as an error.
    EXPECT_TRUE(LogExport::saveArchive(archive, dir.filePath("missing/folder/x.zip")).has_value());
    EXPECT_TRUE(LogExport::writeArchive({"x"}, dir.filePath("missing/folder/x.zip")).has_value());
    // In journalctl matches, the plus means "or" while neighbouring fields must all match. The
    // last two groups therefore take Mavrel's entries at priority 3 or 2 only.
    EXPECT_EQ(LogExport::predicate(),
              "LOG_SUBSYSTEM=org.tolvane.Mavrel + LOG_SUBSYSTEM=com.tolvane.MavrelDaemon + _COMM=MavrelDaemon + "
              "_COMM=Mavrel PRIORITY=3 + _COMM=Mavrel PRIORITY=2");
}

TEST(LogExportTest, TheExportIsATaskOfItsOwnerAndEndsWithIt)
{
    QTemporaryDir dir;
    // The archive is made in a private folder of the runtime folder: this test's own.
    SystemPaths::setRoot(dir.path());
    const QString runtime = dir.filePath("run/user");
    // The runtime folder under the new root has to exist before an export can make its private
    // folder there.
    ASSERT_TRUE(QDir().mkpath(runtime));
    const auto leftOver = [&] { return QDir(runtime).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };
    const auto mainThread = std::this_thread::get_id();

    // Read and written off the GUI thread, as a task the exporter counts; the result is heard on the GUI thread.
    {
        LogExporter exporter;
        std::promise<void> release;
        // Holds the reader back until running() has been checked; otherwise the task could be over
        // before the count is read.
        std::shared_future<void> released = release.get_future().share();
        std::thread::id reader;
        // The outer optional says whether the result was heard at all, the inner one whether it
        // was an error.
        std::optional<std::optional<QString>> heard;
        std::thread::id heardOn;
        exporter.exportTo(dir.filePath("a.zip"),
                          [&] {
                              reader = std::this_thread::get_id();
                              released.wait();
                              return QStringList{"line"};
                          },
                          [&](std::optional<QString> error) {
                              heard = error;
                              heardOn = std::this_thread::get_id();
                          });
        EXPECT_EQ(exporter.running(), 1);
        release.set_value();
        // The result is delivered through the main event loop, so blocking here without processing
        // events would never see it.
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return heard.has_value(); }, std::chrono::seconds(20)));
        EXPECT_FALSE(heard->has_value()) << qPrintable(heard->value_or(QString()));
        EXPECT_NE(reader, mainThread);
        EXPECT_EQ(heardOn, mainThread);
        EXPECT_EQ(exporter.running(), 0);
        EXPECT_GT(QFileInfo(dir.filePath("a.zip")).size(), 0);
        EXPECT_TRUE(leftOver().isEmpty());
    }

    // The owner goes while the journal is read: its destruction waits for the task, which leaves nothing behind,
    // and nothing is heard afterwards.
    {
        // Held by pointer, so that the test can choose the moment of destruction while the task is
        // still running.
        auto exporter = std::make_unique<LogExporter>();
        std::promise<void> reading, release;
        std::shared_future<void> released = release.get_future().share();
        // Set on the worker thread. Finding it true after the reset proves that the destructor
        // waited for the reader.
        std::atomic<bool> returned{false};
        bool heard = false;
        exporter->exportTo(dir.filePath("b.zip"),
                           [&] {
                               reading.set_value();
                               released.wait();
                               returned = true;
                               return QStringList{"line"};
                           },
                           [&](std::optional<QString>) { heard = true; });
        // Once the reader has started, the private folder is already there, so the count of one is
        // no matter of luck.
        reading.get_future().wait();
        EXPECT_EQ(leftOver().size(), 1); // the private folder, while the task runs
        // Must come before the reset: the destructor waits for the task and the task waits for
        // this, so the other order would hang.
        release.set_value();
        exporter.reset();
        EXPECT_TRUE(returned);
        EXPECT_TRUE(leftOver().isEmpty());
        // Gives a result that was still queued its chance to be delivered; without this, finding
        // nothing heard would prove little.
        tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(0));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(heard);
    }
    SystemPaths::setRoot({});
}

TEST(SingleInstanceTest, SecondLaunchHandsOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.sock");
    SingleInstance first(path);
    EXPECT_EQ(first.claim(), SingleInstance::Start::instance); // nobody runs yet
    // claim only finds out that nobody answers; listening is what makes this instance reachable
    // for the second one.
    ASSERT_TRUE(first.listen());
    int reopened = 0;
    QObject::connect(&first, &SingleInstance::reopenRequested, [&] { ++reopened; });
    bool handed = false;
    // Runs on a thread of its own, so that the first instance can go on serving its event loop
    // meanwhile. The flag is read only after the join.
    std::thread second([&] { handed = SingleInstance(path).claim() == SingleInstance::Start::handedOff; });
    QElapsedTimer waited;
    waited.start();
    // The request reaches the first instance through its events. The limit of 20 seconds turns a
    // lost request into a failure instead of an endless loop.
    while (!reopened && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(reopened, 1);
}
