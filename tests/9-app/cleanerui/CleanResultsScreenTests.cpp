/*
 * Runs the results page with a real session and scanner over temporary folders, from checking and
 * confirming to deleting, scanning and the lines shown afterwards. A page built on a session
 * without results starts a scan at once, so the deletion tests set results first and the scan
 * tests leave them out. Scans and deletions end later than the click or constructor that starts
 * them; the tests therefore turn the main event loop, with a time limit, until a signal or the
 * session's state says they are over. The deletion tests hand the session their own removal
 * function, which refuses or reports paths outside the test's folder.
 */
#include "mavrel/cleanui/CleanResultsScreen.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/ui/presentation/Overlays.h>
#include <tolvane/Dispatch.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace mavrel;
using filescan::FileNode;
using filescan::NodeType;

namespace {

// A home inside the test's own folder with two downloads; one of them sits in a folder that is replaced by a
// link to another test folder before deletion, so its removal must fail and leave it listed.
struct CleanUiHome {
    // Must be declared before paths, whose initializer reads root.path(); members are initialized
    // in the order of their declaration.
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    clean::CleanPaths paths = clean::CleanPaths::underRoot(root.path());

    // Writes a one-byte file below the downloads folder, creating the folders on the way, and
    // returns its absolute path. The checks are EXPECT and not ASSERT because ASSERT can only be
    // used in a function returning void.
    QString make(const QString& relative)
    {
        const QString p = paths.downloads + "/" + relative;
        EXPECT_TRUE(p.startsWith(root.path() + "/"));
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return p;
    }
};

} // namespace

TEST(CleanResultsScreen, ConfirmationNeedsACheckedItemAndFailuresStayListed)
{
    CleanUiHome home;
    const QString plain = home.make("plain.txt");
    const QString swapped = home.make("swapped/inner.txt");
    auto scanner = std::make_shared<clean::CleanScanner>(home.paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    // Removal is refused outside this test's folder, whatever the rule under test decides.
    const QString inside = home.root.path() + "/";
    cleanui::CleanerSession session(scanner, nullptr, [inside](const QString& p, const platform::RemovalRules& rules) {
        // This compares text only. After the swap below, the path of swapped/inner.txt still
        // begins with the root, so it passes here and its refusal has to come from removeItemWith.
        // The slash at the end of the prefix keeps out a sibling folder whose name merely begins
        // like the root's.
        if (!p.startsWith(inside)) {
            ADD_FAILURE() << "removal outside the test folder: " << p.toStdString();
            return platform::RemovalResult{false, "outside the test folder"};
        }
        return platform::removeItemWith(p, rules);
    });
    clean::CleanGroups groups;
    // The sizes are those given to the nodes, not those on disk. They differ, so the group's size
    // at the end (1) tells which of the two entries stayed.
    groups[clean::CleanScanGroup::downloads] = {clean::CleanScanItem::make(FileNode::make(plain, nullptr, 2, NodeType::file)),
                                                clean::CleanScanItem::make(FileNode::make(swapped, nullptr, 1, NodeType::file))};
    // Has to come before the page is built, or the page would start a scan of its own.
    session.setResults(groups);
    cleanui::CleanResultsScreen screen(session);
    int asked = 0;
    // Answers the confirmation in place of a user, and notes how many items it was asked about.
    screen.confirm = [&](int count, const QString&) {
        asked = count;
        return true;
    };
    EXPECT_FALSE(screen.deleteButton()->isEnabled());
    auto group = session.mutableResults()->allGroups.at(0);
    group->setChecked(true);
    // The check was set on the tree and not through the page, so the page has to be refreshed
    // before its button follows.
    screen.browser()->refresh(false);
    EXPECT_TRUE(screen.deleteButton()->isEnabled());

    // The folder is swapped for a link to a folder outside the home after the scan.
    ASSERT_TRUE(QDir(home.paths.downloads + "/swapped").removeRecursively());
    // The target gets a file of the same name, so that swapped/inner.txt still leads to an
    // existing file through the link. A removal that followed the link would delete this one,
    // which is checked at the end.
    QDir().mkpath(home.elsewhere.path() + "/target");
    QFile keep(home.elsewhere.path() + "/target/inner.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The first argument is what the link points to, the second is the link itself.
    ASSERT_TRUE(QFile::link(home.elsewhere.path() + "/target", home.paths.downloads + "/swapped"));

    bool finished = false;
    clean::DeletionReport report;
    // Starting at -1 keeps a count that was never delivered from passing for a real one.
    qint64 deleted = -1, failed = -1;
    QObject::connect(&session, &cleanui::CleanerSession::deletionFinished, [&](const clean::DeletionReport& r, qint64 d, qint64 f) {
        report = r;
        deleted = d;
        failed = f;
        finished = true;
    });
    screen.deleteButton()->click();
    // ASSERT, since everything below reads what the signal delivered.
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    // The group was checked as a whole, so both of its files are asked about, including the one
    // that will fail.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(report.deleted, QStringList{plain});
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].first, swapped);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(screen.lastFailureText(), QStringLiteral("1 items could not be deleted."));
    EXPECT_EQ(screen.lastSuccessText(), QStringLiteral("Deleted 1 items"));
    EXPECT_FALSE(QFileInfo::exists(plain));
    EXPECT_TRUE(QFileInfo::exists(home.elsewhere.path() + "/target/inner.txt"));
    // What failed stays in the tree, still checked with its group, and the button stays usable for it.
    const auto& state = *session.results();
    ASSERT_EQ(state.allGroups.size(), 1u);
    ASSERT_EQ(state.allGroups[0]->children().size(), 1u);
    EXPECT_EQ(state.allGroups[0]->children()[0]->path, swapped);
    // The group is on and not partly checked: the entry that left no longer counts, and the one
    // that stayed is still checked.
    EXPECT_EQ(state.allGroups[0]->state, uninstall::CheckState::on);
    EXPECT_EQ(state.allGroups[0]->size, 1u);
    EXPECT_TRUE(screen.deleteButton()->isEnabled());
}

TEST(CleanResultsScreen, AScanStartsWhenThereAreNoResultsAndCanBeStopped)
{
    QTemporaryDir root;
    auto scanner = std::make_shared<clean::CleanScanner>(clean::CleanPaths::underRoot(root.path()),
                                                         [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    cleanui::CleanerSession session(scanner, nullptr);
    cleanui::CleanResultsScreen screen(session);
    // The constructor alone started the scan; no event has been processed yet.
    EXPECT_TRUE(session.isScanning());
    EXPECT_FALSE(screen.deleteButton()->isEnabled());
    // One button does both: it stops a running scan and starts one when none runs.
    screen.scanButton()->click(); // stops
    EXPECT_FALSE(session.isScanning());
    screen.scanButton()->click(); // starts again
    EXPECT_TRUE(session.isScanning());
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning(); }, std::chrono::milliseconds(20000)));
    // Having results and having found something are different: the folder is empty, so the results
    // are set but hold 0 items. The next page depends on this, as it starts no scan for a set but
    // empty result.
    ASSERT_TRUE(session.results().has_value());
    EXPECT_EQ(uninstall::totalItems(session.results()->allGroups), 0);
    EXPECT_FALSE(screen.deleteButton()->isEnabled());

    // The stored results outlive the page: a new page shows them without scanning again.
    cleanui::CleanResultsScreen again(session);
    EXPECT_FALSE(session.isScanning());
}

// While a scan runs the browser is covered by the kit's loading overlay: "Scanning…" over the radar, then the
// scanner's stage and fraction at every report, the radar started once; the overlay goes when the scan ends.
TEST(CleanResultsScreen, AScanShowsTheLoadingOverlayWithItsStage)
{
    QTemporaryDir root;
    auto scanner = std::make_shared<clean::CleanScanner>(clean::CleanPaths::underRoot(root.path()),
                                                         [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    cleanui::CleanerSession session(scanner, nullptr);
    cleanui::CleanResultsScreen screen(session);
    screen.resize(800, 500);
    screen.show();
    ASSERT_TRUE(session.isScanning());
    // Looks the overlay up anew at each call, and gives null both when nothing covers the browser
    // and when what covers it holds no loading view.
    auto overlayView = [&]() -> ui::overlays::LoadingOverlayView* {
        auto* container = ui::overlays::presentedOverlay(screen.browser());
        return container ? container->findChild<ui::overlays::LoadingOverlayView*>() : nullptr;
    };
    ui::overlays::LoadingOverlayView* view = overlayView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel->text(), Localized::cleanScanning());
    // No event has been processed since the scan started, so no report has come in: the message is
    // empty and the progress is 0.
    EXPECT_EQ(view->messageLabel->text(), QString());
    EXPECT_EQ(view->progressValue(), std::optional<double>(0.0));
    EXPECT_EQ(view->animationView->animation(), std::optional(MavrelAnimation::radar));

    QStringList stages;
    bool followed = true;
    // The comparison inside needs the overlay to be up to date when this slot runs. Qt calls the
    // slots of a signal in the order they were connected, so this one comes after those the page
    // connected in its constructor.
    QObject::connect(&session, &cleanui::CleanerSession::progressChanged, &screen, [&] {
        auto* v = overlayView();
        // A report can arrive when the scan is over or the overlay is gone; there is nothing to
        // compare then.
        if (!v || !session.isScanning())
            return;
        // One mismatch keeps followed false for good. The overlay must be the same object
        // throughout, not a new one per report, and it shows percent: a fraction of 0.25 has to
        // appear as 25.
        followed = followed && v == view && v->messageLabel->text() == session.message() && v->progressValue() == 100 * session.fraction();
        if (!session.message().isEmpty() && !stages.contains(session.message()))
            stages << session.message();
    });
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning(); }, std::chrono::milliseconds(20000)));
    EXPECT_TRUE(followed);
    // Without this check a scan that reported no stage would pass, as the loop below would have
    // nothing to look at.
    ASSERT_FALSE(stages.isEmpty());
    // A stage may carry more text after its phrase, so only the beginning is compared; the size
    // calculation has to match as a whole.
    for (const QString& stage : stages)
        EXPECT_TRUE(std::any_of(clean::ScanningStatusMessages::phrases().begin(), clean::ScanningStatusMessages::phrases().end(),
                                [&](const QString& phrase) { return stage.startsWith(phrase); }) ||
                    stage == Localized::cleanCalculatingSize())
            << stage.toStdString();
    EXPECT_EQ(view->animationView->playCount(), 1);
    EXPECT_EQ(ui::overlays::presentedOverlay(screen.browser()), nullptr);
}

namespace {

// A daemon that never answers (its connection is gone).
struct CleanUiSilentHelper : clean::SystemFileRemover {
    // Counts calls, not paths.
    int asked = 0;
    clean::SystemRemovalAnswers deleteFiles(const QStringList&, const std::atomic<bool>*) override
    {
        ++asked;
        // No path is answered for, and the reason comes along as text. The session has to count
        // the unanswered path as failed.
        return {{}, QStringLiteral("The daemon is not connected.")};
    }
};

} // namespace

TEST(CleanResultsScreen, AHelperThatGivesNoAnswerIsNamedAndItsFilesStay)
{
    CleanUiHome home;
    const QString rotated = home.paths.systemLogs + "/syslog.1";
    QDir().mkpath(home.paths.systemLogs);
    QFile f(rotated);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("log");
    f.close();
    auto scanner = std::make_shared<clean::CleanScanner>(home.paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
    CleanUiSilentHelper helper;
    const QString inside = home.root.path() + "/";
    // System logs go through the helper and not through this function. Should a path arrive here
    // anyway, it is refused with a text that the expected failure line does not contain.
    cleanui::CleanerSession session(scanner, &helper, [inside](const QString& p, const platform::RemovalRules& rules) {
        EXPECT_TRUE(p.startsWith(inside)) << p.toStdString();
        return platform::RemovalResult{false, "not expected here"};
    });
    clean::CleanGroups groups;
    groups[clean::CleanScanGroup::systemLogs] = {clean::CleanScanItem::make(FileNode::make(rotated, nullptr, 3, NodeType::file))};
    session.setResults(groups);
    cleanui::CleanResultsScreen screen(session);
    screen.confirm = [](int, const QString&) { return true; };
    session.mutableResults()->allGroups.at(0)->setChecked(true);
    screen.browser()->refresh(false);
    bool finished = false;
    // The slot leaves out the signal's arguments, which Qt allows; only the end of the deletion
    // matters here.
    QObject::connect(&session, &cleanui::CleanerSession::deletionFinished, [&] { finished = true; });
    screen.deleteButton()->click();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return finished; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(helper.asked, 1);
    // The helper's reason follows the count on a line of its own.
    EXPECT_EQ(screen.lastFailureText(), QStringLiteral("1 items could not be deleted.\nThe daemon is not connected."));
    // With nothing deleted there is no success text at all, rather than one that counts 0 items.
    EXPECT_TRUE(screen.lastSuccessText().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(rotated));
    ASSERT_EQ(session.results()->allGroups.size(), 1u);
    EXPECT_EQ(session.results()->allGroups[0]->children().size(), 1u);
}

// After a scan the page says, in one line, what the scan could not read; a scan that read everything says nothing.
TEST(CleanResultsScreen, AScanThatCouldNotReadEverythingSaysSo)
{
    struct Case {
        const char* name;
        QByteArray badName; // a download whose name is not UTF-8; empty: none
        QString line;
    };
    // The byte 0xff occurs nowhere in valid UTF-8, so the second name cannot be read as text. The
    // dot after it also ends the hex escape, as it is not a hex digit.
    const Case cases[] = {
        {"everything read", {}, QString()},
        {"a name that is not text", "bad\xff.txt", "Some items could not be read: 1 name that is not valid text. Sizes leave them out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CleanUiHome home;
        home.make("plain.txt");
        if (!c.badName.isEmpty()) {
            // Raw bytes: a QString cannot hold such a name.
            const QByteArray path = QFile::encodeName(home.paths.downloads) + "/" + c.badName;
            // O_EXCL makes the call fail if the name exists already, so a descriptor means that
            // this very file was created.
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "xyz", 3), 3);
            ::close(fd);
        }
        auto scanner = std::make_shared<clean::CleanScanner>(home.paths, [] { return std::make_shared<filescan::FixtureMetadataQuery>(std::vector<FileNode::Ptr>{}); });
        cleanui::CleanerSession session(scanner, nullptr);
        cleanui::CleanResultsScreen screen(session);
        ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !session.isScanning(); }, std::chrono::milliseconds(20000)));
        ASSERT_TRUE(session.results().has_value());
        // The line is found by its text among all labels of the page. isHidden() is used because
        // the page is never shown: isVisible() would be false for every label, while isHidden() is
        // true only for one that is itself hidden.
        QStringList shown;
        for (const auto* label : screen.findChildren<QLabel*>())
            if (label->text().startsWith("Some items could not be read") && !label->isHidden())
                shown << label->text();
        // Compares the whole list, so a line shown twice fails as well as a missing one.
        EXPECT_EQ(shown, c.line.isEmpty() ? QStringList{} : QStringList{c.line});

        // A new scan hides the line while it runs.
        screen.scanButton()->click();
        ASSERT_TRUE(session.isScanning());
        for (const auto* label : screen.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().startsWith("Some items could not be read") && !label->isHidden());
        // Stops the scan just started, so that the case ends without one running.
        screen.scanButton()->click();
    }
}
