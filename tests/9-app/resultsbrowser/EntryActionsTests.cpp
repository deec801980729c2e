/*
 * Exercises what a results browser does with one entry: mapping keys to actions, previewing text
 * and pictures, building the entry menu and decoding previews away from the main thread. The first
 * three tests call free functions with plain values and temporary files. The menu test drives a
 * real controller over a shared node tree, with its folder and URL callbacks replaced by
 * recorders; its steps build on each other, so their order matters. The last test holds the
 * decoding worker with a promise, then pumps main events to collect the result.
 */
#include "mavrel/resultsui/EntryActions.h"
#include "mavrel/resultsui/GroupedResultsViewController.h"
#include "mavrel/resultsui/LatestPreview.h"

#include <tolvane/Dispatch.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

using namespace mavrel;
using resultsui::EntryAction;
using uninstall::CheckState;
using uninstall::GroupedResultNode;
using uninstall::NodeRole;

TEST(EntryActions, ShortcutsNeedTheirExactModifiers)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        bool fileEntry;
        std::optional<EntryAction> expected;
    };
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    // Keypad Enter arrives with Qt::KeypadModifier set, so its rows carry that flag and still
    // count as Control alone. Return with an added Shift gives no action.
    const Case cases[] = {
        {Qt::Key_F, cs, true, EntryAction::showInFolder},
        {Qt::Key_O, cs, true, EntryAction::open},
        {Qt::Key_Return, Qt::ControlModifier, true, EntryAction::toggleSelection},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true, EntryAction::toggleSelection},
        {Qt::Key_F, Qt::ControlModifier, true, std::nullopt},                    // Shift missing
        {Qt::Key_F, cs | Qt::AltModifier, true, std::nullopt},                   // one modifier too many
        {Qt::Key_O, Qt::ShiftModifier, true, std::nullopt},
        {Qt::Key_Return, Qt::NoModifier, true, std::nullopt},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, true, std::nullopt},
        {Qt::Key_P, cs, true, std::nullopt},
        // A category has no file: it is only checked or unchecked.
        {Qt::Key_Return, Qt::ControlModifier, false, EntryAction::toggleSelection},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false, EntryAction::toggleSelection},
        {Qt::Key_F, cs, false, std::nullopt},
        {Qt::Key_O, cs, false, std::nullopt},
        {Qt::Key_Return, Qt::NoModifier, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one expectation, so the trace is what tells a failing key combination and
        // entry type apart.
        SCOPED_TRACE(QKeySequence(c.key | int(c.mods)).toString().toStdString() + (c.fileEntry ? " file" : " category"));
        EXPECT_EQ(resultsui::entryActionForKey(c.key, c.mods, c.fileEntry), c.expected);
    }
}

TEST(EntryActions, TextPreviewRefusesBinaryAndKeepsCutCharacters)
{
    struct Case {
        const char* name;
        QByteArray head;
        std::optional<QString> expected;
    };
    // A lone C3 opens a two-byte character and F0 9F 98 are three bytes of a four-byte one; a head
    // cut there loses only the unfinished tail and yields "ab". FF cannot occur in UTF-8 at all,
    // so that row is refused. The explicit length 5 keeps the bytes after the zero, where a plain
    // literal would end. Empty input is valid text, not a refusal.
    const Case cases[] = {
        {"plain", "line one\n\tline two\r\n", QStringLiteral("line one\n\tline two\r\n")},
        {"utf-8", "gr\xC3\xBC\xC3\x9F", QString::fromUtf8("grüß")},
        {"cut in a two-byte character", "ab\xC3", QStringLiteral("ab")},
        {"cut in a four-byte character", "ab\xF0\x9F\x98", QStringLiteral("ab")},
        {"nul byte", QByteArray("ab\0cd", 5), std::nullopt},
        {"invalid sequence", "ab\xFF\xFE" "cd", std::nullopt},
        {"escape", "\x1b[31mred", std::nullopt},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resultsui::previewTextOf(c.head), c.expected);
    }
}

TEST(EntryActions, FilePreviewReadsImagesAndTextStartsOnly)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("picture.data"); // found by its content, not its name
    QImage image(800, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is named because the suffix "data" would give QImage none to choose.
    ASSERT_TRUE(image.save(png, "PNG"));
    const auto p = resultsui::previewOfFile(png, QSize(400, 200));
    ASSERT_EQ(p.kind, resultsui::EntryPreview::Kind::image);
    // The picture keeps its proportions: the width allows 400/800 = 0.5 and the height 200/100 =
    // 2, so the smaller factor wins and 100 rows become 50.
    EXPECT_EQ(p.image.size(), QSize(400, 50));

    const QString text = dir.filePath("notes.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte per character lets the text length be compared with a limit in bytes. The file must
    // stay longer than previewTextBytes, or the cut would not be tested.
    f.write(QByteArray(5000, 'a'));
    // Closing flushes QFile's buffer, so the preview reads the bytes from disk.
    f.close();
    const auto t = resultsui::previewOfFile(text, QSize(400, 200));
    ASSERT_EQ(t.kind, resultsui::EntryPreview::Kind::text);
    EXPECT_EQ(t.text.size(), resultsui::previewTextBytes);

    EXPECT_EQ(resultsui::previewOfFile(dir.path(), QSize(400, 200)).kind, resultsui::EntryPreview::Kind::none);
    EXPECT_EQ(resultsui::previewOfFile(dir.filePath("missing"), QSize(400, 200)).kind, resultsui::EntryPreview::Kind::none);
}

TEST(GroupedResultsViewController, EntryMenuActsOnTheEntryWithoutLaunchingAnything)
{
    auto group = GroupedResultNode::make(NodeRole::group, "Downloads");
    auto file = GroupedResultNode::make(NodeRole::item, "report.pdf");
    file->path = "/nonexistent/report.pdf";
    file->size = 10;
    auto bundle = GroupedResultNode::make(NodeRole::subGroup, "copies");
    auto inner = GroupedResultNode::make(NodeRole::item, "a");
    inner->path = "/nonexistent/a";
    inner->size = 5;
    bundle->append(inner);
    bundle->updateSize();
    group->append(file);
    group->append(bundle);
    group->updateSize();
    uninstall::GroupedResultsState state({group});
    state.highlightedGroupIndex = 1;
    // The accessor returns the test's own state by reference, so checks made through the browser
    // show up in the nodes below. The state is declared first and therefore outlives the browser.
    resultsui::GroupedResultsViewController browser([&]() -> uninstall::GroupedResultsState& { return state; });
    QStringList shown;
    QList<QUrl> opened;
    browser.showInFolder = [&](const QString& p) {
        shown << p;
        return true;
    };
    browser.openUrl = [&](const QUrl& u) {
        opened << u;
        return true;
    };

    EXPECT_EQ(browser.menuForEntry(bundle.get()), nullptr);
    // The caller owns the returned menu, hence the unique_ptr. A bundle gets no menu, only a null
    // pointer.
    std::unique_ptr<QMenu> menu(browser.menuForEntry(file.get()));
    ASSERT_TRUE(menu);
    const auto actions = menu->actions();
    // The separator counts as an action, so it takes index 1 and the positions used below depend
    // on it.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show in Folder"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Open \"report.pdf\""));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Preview"));
    EXPECT_EQ(actions[4]->text(), QStringLiteral("Select"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    EXPECT_EQ(actions[4]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));

    actions[0]->trigger();
    actions[2]->trigger();
    EXPECT_EQ(shown, QStringList{"/nonexistent/report.pdf"});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/nonexistent/report.pdf")});

    // Select checks the entry and its group follows; the menu then offers to deselect.
    actions[4]->trigger();
    EXPECT_EQ(file->state, CheckState::on);
    // The file is on while "a" inside the bundle is still off, which leaves the group mixed.
    EXPECT_EQ(group->state, CheckState::mixed);
    EXPECT_TRUE(browser.deleteButton()->isEnabled());
    std::unique_ptr<QMenu> again(browser.menuForEntry(file.get()));
    EXPECT_EQ(again->actions()[4]->text(), QStringLiteral("Deselect"));

    // Preview of a file that cannot be read shows its line; asking again closes it.
    actions[3]->trigger();
    // Previewing from the menu also makes the file the current entry; previewItem() and the Space
    // key below take no entry and rely on that.
    EXPECT_EQ(browser.currentEntry(), file.get());
    EXPECT_TRUE(browser.isPreviewShown());
    browser.previewItem();
    EXPECT_FALSE(browser.isPreviewShown());

    // Space in the outline opens the preview of the current entry and closes it again.
    auto* outline = browser.findChild<QTreeView*>();
    ASSERT_TRUE(outline);
    // The event is sent straight to the outline, so the test needs neither a visible window nor
    // keyboard focus. sendEvent() delivers at once and does not take ownership, which allows the
    // same event to be sent twice.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(outline, &space);
    EXPECT_TRUE(browser.isPreviewShown());
    QCoreApplication::sendEvent(outline, &space);
    EXPECT_FALSE(browser.isPreviewShown());
}

TEST(LatestPreview, KeyRepeatDecodesOnOneWorkerAndShowsOnlyTheLastEntry)
{
    std::mutex m;
    std::vector<std::pair<QString, std::thread::id>> decoded;
    // firstStarted tells the test that the worker is inside the first decode; release lets that
    // decode finish.
    std::promise<void> firstStarted, release;
    std::shared_future<void> released = release.get_future().share();
    resultsui::LatestPreview previews([&](const QString& path) {
        bool first = false;
        {
            // The lock ends before the wait below. If it were held, a second worker would block
            // here instead of recording its call.
            std::lock_guard lock(m);
            first = decoded.empty();
            decoded.emplace_back(path, std::this_thread::get_id());
        }
        // The first picture takes long: the cursor moves on meanwhile.
        if (first) {
            firstStarted.set_value();
            released.wait();
        }
        resultsui::EntryPreview p;
        p.kind = resultsui::EntryPreview::Kind::text;
        p.text = path;
        return p;
    });
    QObject context;
    std::vector<QString> shown;
    const auto move = [&](int i) {
        previews.request(QStringLiteral("/entry/%1").arg(i), &context, [&](const resultsui::EntryPreview& p) { shown.push_back(p.text); });
    };
    move(0);
    // Entry 0 must already be decoding before the others are requested; otherwise a later request
    // could replace it and decoded[0] would be another path.
    firstStarted.get_future().wait();
    for (int i = 1; i < 30; ++i)
        move(i);
    // Released only after the last request, so entries 1 to 29 all arrive while the worker is
    // busy.
    release.set_value();
    ASSERT_TRUE(tolvane::processMainEventsUntil([&] { return !shown.empty(); }, std::chrono::seconds(20)));
    // One more pass handles events that are already queued, so a surplus result would land in
    // shown and fail the comparison.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(0));
    // Entries 1 to 28 were overtaken before their turn; entry 0's result came too late to be shown.
    EXPECT_EQ(shown, (std::vector<QString>{"/entry/29"}));
    // The worker fills decoded, so reading it takes the same lock.
    std::lock_guard lock(m);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].first, "/entry/0");
    EXPECT_EQ(decoded[1].first, "/entry/29");
    EXPECT_EQ(decoded[0].second, decoded[1].second) << "one worker";
    EXPECT_NE(decoded[0].second, std::this_thread::get_id());
}
