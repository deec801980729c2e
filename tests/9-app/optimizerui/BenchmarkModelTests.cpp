#include "OptimizerTestSupport.h"

#include "mavrel/optimizerui/BenchmarkModel.h"
#include "mavrel/optimizerui/OptimizerPages.h"

#include <mavrel/storage/DiskClasses.h>
#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/views/PanelViews.h>
#include <mavrel/ui/views/Speedometer.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <mavrel/strings/Localized.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mavrel;
using namespace mavrel::optimizerui;
using namespace optimizeruitest;

namespace {

class MapHistoryStorage : public BenchmarkHistoryStorage {
public:
    std::map<QString, QVariant>& values;
    explicit MapHistoryStorage(std::map<QString, QVariant>& v) : values(v) {}
    QVariant value(const QString& key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? QVariant() : it->second;
    }
    void setValue(const QString& key, const QVariant& value) override { values[key] = value; }
};

BenchmarkVolume benchVolume(QString mount, uint64_t free, bool writable = true, bool visible = true)
{
    return {mount, free, writable, visible};
}

} // namespace

// More than 5 GB free, writable, visible and mounted; the root volume writes to its shared temporary folder.
TEST(BenchmarkFolders, AutomaticChoice)
{
    const auto all = [](const QString&, const QString&) { return true; };
    const uint64_t five = benchmarkMinimumFreeSpace;
    EXPECT_EQ(automaticBenchmarkFolder({benchVolume("/", five)}, all), std::nullopt);
    EXPECT_EQ(automaticBenchmarkFolder({benchVolume("/", five + 1)}, all), "/var/tmp");
    EXPECT_EQ(automaticBenchmarkFolder({benchVolume("/media/u/Data/", five + 1)}, all), "/media/u/Data");
    EXPECT_EQ(automaticBenchmarkFolder({benchVolume("", five * 2), benchVolume("/a", five * 2, false), benchVolume("/b", five * 2, true, false),
                                        BenchmarkVolume{"/c", std::nullopt, true, true}, benchVolume("/d", five * 2)},
                                       all),
              "/d");
    // A folder that fails the test passes the turn to the next volume.
    EXPECT_EQ(automaticBenchmarkFolder({benchVolume("/", five * 2), benchVolume("/e", five * 2)},
                                       [](const QString& f, const QString&) { return f != "/var/tmp"; }),
              "/e");
}

// A drive with a file system on the whole device (no partitions) is its own, first candidate.
TEST(BenchmarkFolders, WholeDriveIsAVolume)
{
    Drive drive(nullptr, "vda");
    drive.mountPoint = QStringLiteral("/");
    drive.freeSpace = 80'000'000'000;
    drive.isWritable = true;
    drive.role = DiskRole::macSystem;
    auto part = std::make_shared<Disk>(nullptr, "vda1");
    part->mountPoint = QStringLiteral("/data");
    drive.children.push_back(part);
    const auto volumes = benchmarkVolumes(drive);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0], (BenchmarkVolume{"/", 80'000'000'000, true, true}));
    EXPECT_EQ(volumes[1].mountPoint, "/data");
    EXPECT_TRUE(benchmarkVolumes(Drive(nullptr, "sdz")).empty());
}

TEST(BenchmarkFolders, UsableFolderIsWritableAndOnThatVolume)
{
    QTemporaryDir dir;
    EXPECT_TRUE(isUsableBenchmarkFolder(dir.path(), dir.path()));
    EXPECT_FALSE(isUsableBenchmarkFolder(dir.path() + "/missing", dir.path()));
    // /proc is another file system than the temporary folder.
    EXPECT_FALSE(isUsableBenchmarkFolder(dir.path(), QStringLiteral("/proc")));
}

// The alert and chooser loop: cancel anywhere ends it; a folder that is not writable asks again; the root
// falls back to its shared temporary folder.
TEST(BenchmarkFolders, ManualChoiceLoop)
{
    struct Script {
        std::vector<bool> browse;
        std::vector<std::optional<QString>> chosen;
        std::set<QString> writable;
        std::optional<QString> expected;
        int alerts;
    };
    const Script scripts[] = {
        {{false}, {}, {}, std::nullopt, 1},
        {{true}, {std::nullopt}, {}, std::nullopt, 1},
        {{true, true}, {QString("/ro"), QString("/rw")}, {"/rw"}, QString("/rw"), 2},
        {{true}, {QString("/")}, {"/var/tmp"}, QString("/var/tmp"), 1},
        {{true, false}, {QString("/ro")}, {}, std::nullopt, 2},
    };
    for (const Script& s : scripts) {
        size_t alerts = 0, choices = 0;
        QString title;
        BenchmarkFolderPrompts prompts{[&] { return s.browse.at(alerts++); },
                                       [&](const QString& t) {
                                           title = t;
                                           return s.chosen.at(choices++);
                                       },
                                       [&](const QString& f) { return s.writable.count(f) > 0; }};
        EXPECT_EQ(resolveBenchmarkFolder(std::nullopt, QString("Disk A"), prompts), s.expected);
        EXPECT_EQ(int(alerts), s.alerts);
        if (choices) {
            EXPECT_EQ(title, "Choose a directory on Disk A");
        }
    }
    BenchmarkFolderPrompts never{[] {
                                     ADD_FAILURE() << "asked";
                                     return false;
                                 },
                                 {}, {}};
    EXPECT_EQ(resolveBenchmarkFolder(QString("/var/tmp"), std::nullopt, never), "/var/tmp");
}

// Newest first within a drive; drives without results give no section; rows of two drives stamped in the same
// second still have different identifiers.
TEST(BenchmarkHistoryRows, SectionsAndIdentifiers)
{
    BenchmarkHistoryMap map;
    map["A true S1"] = {"Disk A", true, {{1, 2, 100}, {3, 4, 200}}};
    map["B false S2"] = {"Disk B", false, {{5, 6, 200}}};
    map["C false S3"] = {"Disk C", false, {}};
    const auto sections = benchmarkHistorySections(map, QTimeZone::utc());
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Disk A");
    ASSERT_EQ(sections[0].rows.size(), 2u);
    EXPECT_EQ(sections[0].rows[0].read, 3u);
    EXPECT_EQ(sections[0].rows[0].subtitle, "2001-01-01 00:03"); // 200 s after the reference date
    EXPECT_EQ(sections[0].rows[1].subtitle, "2001-01-01 00:01");
    EXPECT_NE(sections[0].rows[0].identifier, sections[1].rows[0].identifier);
}

TEST(BenchmarkHistoryRows, GaugeMegabytes)
{
    EXPECT_EQ(benchmarkMegabytesPerSecond(999'999), 0.0);
    EXPECT_EQ(benchmarkMegabytesPerSecond(1'999'999), 1.0);
    EXPECT_EQ(benchmarkMegabytesPerSecond(2'500'000'000), 2500.0);
}

// A small real run in the test's own folder: the session records the result under the drive's key whether or
// not a page shows, and the scratch folder is gone afterwards.
TEST(BenchmarkSession, RecordsEveryFinishedRun)
{
    QTemporaryDir dir;
    DiskBenchmarkConfig config;
    config.dataSize = 2 * 1024 * 1024;
    config.chunkSize = 512 * 1024;
    config.testDuration = 0;
    config.isMemoryFileSystem = [](const QString&) { return false; };
    std::map<QString, QVariant> values;
    BenchmarkSession session(std::make_unique<MapHistoryStorage>(values), std::make_unique<DiskBenchmark>(config));
    int historyChanges = 0;
    QObject::connect(&session, &BenchmarkSession::historyChanged, [&] { ++historyChanges; });
    auto drive = std::make_shared<Drive>(nullptr, "sda");
    drive->name = QStringLiteral("Disk A");
    drive->serial = QStringLiteral("S1");
    ASSERT_TRUE(session.start(drive, dir.path()));
    EXPECT_TRUE(session.live().running);
    EXPECT_FALSE(session.start(drive, dir.path()));
    ASSERT_TRUE(waitUntil([&] { return historyChanges == 1; }, 30000));
    EXPECT_FALSE(session.live().running);
    ASSERT_TRUE(session.live().result.has_value());
    const auto& reports = session.reports();
    ASSERT_EQ(reports.count("Disk A false S1"), 1u);
    EXPECT_EQ(reports.at("Disk A false S1").results.size(), 1u);
    EXPECT_TRUE(values.count(BenchmarkHistory::settingsKey));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Cancelling stops the run: nothing is recorded and no failure is reported.
TEST(BenchmarkSession, CancelRecordsNothing)
{
    QTemporaryDir dir;
    DiskBenchmarkConfig config;
    config.dataSize = 8 * 1024 * 1024;
    config.chunkSize = 1024 * 1024;
    config.testDuration = 60;
    config.isMemoryFileSystem = [](const QString&) { return false; };
    std::map<QString, QVariant> values;
    BenchmarkSession session(std::make_unique<MapHistoryStorage>(values), std::make_unique<DiskBenchmark>(config));
    int failures = 0;
    QObject::connect(&session, &BenchmarkSession::failed, [&] { ++failures; });
    auto drive = std::make_shared<Drive>(nullptr, "sdb");
    ASSERT_TRUE(session.start(drive, dir.path()));
    ASSERT_TRUE(waitUntil([&] { return session.live().lastRead.has_value(); }, 30000));
    session.cancel();
    EXPECT_FALSE(session.live().running);
    ASSERT_TRUE(waitUntil([&] { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(); }, 30000));
    pumpEvents(100);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(values.empty());
}

// A run whose folder is refused (a memory file system) is reported with the engine's reason.
TEST(BenchmarkSession, FailureCarriesTheReason)
{
    QTemporaryDir dir;
    DiskBenchmarkConfig config;
    config.isMemoryFileSystem = [](const QString&) { return true; };
    std::map<QString, QVariant> values;
    BenchmarkSession session(std::make_unique<MapHistoryStorage>(values), std::make_unique<DiskBenchmark>(config));
    QStringList failures;
    QObject::connect(&session, &BenchmarkSession::failed, [&](const QString&, const QString& m) { failures << m; });
    ASSERT_TRUE(session.start(std::make_shared<Drive>(nullptr, "sdc"), dir.path()));
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_FALSE(failures[0].isEmpty());
    EXPECT_FALSE(session.live().running);
    EXPECT_TRUE(values.empty());
}

// A page opened after a run shows that run's result, the figure its history row holds, not the last pass beside
// it; and it says when the passes could not bypass the file system's cache.
TEST(DiskBenchmarkViewController, ReopenedPageShowsTheRunsResultAndItsMode)
{
    std::map<QString, QVariant> values;
    BenchmarkSession session(std::make_unique<MapHistoryStorage>(values), std::make_unique<DiskBenchmark>());
    auto drive = std::make_shared<Drive>(nullptr, "vda");
    drive->name = QStringLiteral("Disk V");
    DiskBenchmark& engine = session.engine();
    Q_EMIT engine.benchmarkDidStart();
    Q_EMIT engine.benchmarkDidChooseMode(false);
    Q_EMIT engine.benchmarkDidWrite(850'000'000);
    Q_EMIT engine.benchmarkDidRead(3'153'000'000);
    Q_EMIT engine.benchmarkDidFinish(drive, BenchResult{2'917'000'000, 771'000'000});

    const struct {
        QString driveId;
        double read, write;
    } cases[] = {
        {QStringLiteral("vda"), 2917, 771},   // the page of the run's drive
        {QStringLiteral("vdb"), 3153, 850},   // another drive's page keeps showing the passes it saw
    };
    for (const auto& c : cases) {
        DiskBenchmarkViewController::Environment env;
        env.drive = c.driveId == QLatin1String("vda") ? drive : std::make_shared<Drive>(nullptr, c.driveId);
        DiskBenchmarkViewController page(session, env);
        page.speedometerView()->leftSpeedometer->finishAnimations();
        page.speedometerView()->rightSpeedometer->finishAnimations();
        pumpEvents(50);
        page.speedometerView()->leftSpeedometer->finishAnimations();
        page.speedometerView()->rightSpeedometer->finishAnimations();
        EXPECT_EQ(page.speedometerView()->leftSpeedometer->currentSpeed(), c.read) << c.driveId.toStdString();
        EXPECT_EQ(page.speedometerView()->rightSpeedometer->currentSpeed(), c.write) << c.driveId.toStdString();
        EXPECT_TRUE(page.modeNote()->isVisibleTo(&page));
    }

    Q_EMIT engine.benchmarkDidStart();
    DiskBenchmarkViewController::Environment running;
    running.drive = drive;
    DiskBenchmarkViewController page(session, running);
    EXPECT_FALSE(page.modeNote()->isVisibleTo(&page)) << "not known before the passes begin";
    Q_EMIT engine.benchmarkDidChooseMode(true);
    EXPECT_FALSE(page.modeNote()->isVisibleTo(&page));
    Q_EMIT engine.benchmarkDidChooseMode(false);
    EXPECT_TRUE(page.modeNote()->isVisibleTo(&page));
}

// A drive without a writable volume: the alert asking to browse shows its whole title in its own text, wrapped
// when it needs to be, and hands none of it to the title bar, which a window manager cuts to its width.
TEST(DiskBenchmarkViewController, TheAlertOfADriveWithoutAWritableVolumeShowsItsWholeTitle)
{
    std::map<QString, QVariant> values;
    BenchmarkSession session(std::make_unique<MapHistoryStorage>(values), std::make_unique<DiskBenchmark>());
    DiskBenchmarkViewController::Environment env;
    env.drive = std::make_shared<Drive>(nullptr, "vda"); // no volume at all
    int choosers = 0;
    env.chooseFolder = [&choosers](QWidget*, const QString&) -> std::optional<QString> {
        ++choosers;
        return std::nullopt;
    };
    QWidget window; // the application's window at its least size
    auto* layout = new QVBoxLayout(&window);
    auto* page = new DiskBenchmarkViewController(session, env);
    layout->addWidget(page);
    window.resize(980, 612);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QString title = Localized::storageBenchmarkInvalidVolumeTitle();
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watch.stop();
        seen = true;
        EXPECT_TRUE(box->windowTitle().isEmpty()) << box->windowTitle().toStdString();
        QLabel* shown = nullptr;
        for (QLabel* l : box->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == title)
                shown = l;
        EXPECT_TRUE(shown) << "the title in the alert's text";
        if (shown) {
            const int needed = shown->fontMetrics().horizontalAdvance(title);
            EXPECT_TRUE(shown->width() >= needed || (shown->wordWrap() && shown->heightForWidth(shown->width()) <= shown->height()))
                << shown->width() << " of " << needed;
        }
        EXPECT_LE(box->width(), window.width());
        QPushButton* cancel = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::RejectRole)
                cancel = qobject_cast<QPushButton*>(b);
        if (cancel)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            box->reject();
    });
    watch.start(10);
    QTest::mouseClick(page->runButton(), Qt::LeftButton, {}, page->runButton()->rect().center());
    EXPECT_TRUE(seen);
    EXPECT_EQ(choosers, 0) << "Cancel ends the run without a chooser";
    EXPECT_FALSE(session.engine().isRunning());
}
