#include "mavrel/uninstallui/ApplicationCells.h"
#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/ui/controls/Controls.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace mavrel;
using namespace mavrel::uninstall;
using mavrel::uninstallui::ApplicationFileCellView;
using mavrel::uninstallui::ApplicationItemCellView;
using mavrel::uninstallui::ApplicationResourceGroupCellView;

namespace {

ApplicationLeftovers cellsApp(const QString& id, const QString& name, std::vector<Leftover> leftovers)
{
    ApplicationLeftovers a;
    a.application.identifier = id;
    a.application.name = name;
    a.application.source = ApplicationSource::user;
    a.leftovers = std::move(leftovers);
    return a;
}

ui::ImageRef cellsImage(QColor colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return ui::makeImage(image);
}

} // namespace

// The results page draws the highlighted application in the three cells: the application's row, one row per group
// of files in list order, one row per file; a click on a file's box checks it in the tree, and the rows above show
// the mixed mark.
TEST(UninstallerCells, TheResultsPageShowsTheThreeCells)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    uninstallui::UninstallerSession session(paths, nullptr, nullptr,
                                            [](const QString&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
    using C = ResourceCategory;
    const QString h = paths.home;
    session.setResults({cellsApp("org.x.Tool", "Tool",
                                 {{h + "/.local/share/applications/org.x.Tool.desktop", C::binaries, false, 10},
                                  {h + "/.cache/org.x.Tool", C::caches, false, 9000},
                                  {h + "/.config/org.x.Tool", C::preferences, false, 20},
                                  {h + "/.config/org.x.Tool.conf", C::preferences, false, 30}})});
    uninstallui::UninstallerPage page(session);
    page.resize(900, 600);

    const auto items = page.findChildren<ApplicationItemCellView*>();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->titleLabel->text(), QStringLiteral("Tool"));
    EXPECT_TRUE(items[0]->icon()); // the generic application icon stands in
    auto groups = page.findChildren<ApplicationResourceGroupCellView*>();
    ASSERT_EQ(groups.size(), 3);
    // In list order, not by size: the cache is the largest.
    std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QStringList titles;
    for (auto* g : groups)
        titles << g->titleLabel->text();
    EXPECT_EQ(titles, QStringList({"Binaries", "Preferences", "Caches"}));
    const auto files = page.findChildren<ApplicationFileCellView*>();
    ASSERT_EQ(files.size(), 4);

    const auto conf = std::find_if(files.begin(), files.end(), [](auto* f) { return f->titleLabel->text() == QLatin1String("org.x.Tool.conf"); });
    ASSERT_NE(conf, files.end());
    (*conf)->checkButton->click();
    const auto& group = session.state().allGroups[0];
    EXPECT_EQ(group->state, CheckState::mixed);
    EXPECT_EQ(items[0]->checkButton->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(groups[1]->checkButton->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ((*conf)->checkButton->checkState(), Qt::Checked);
    // A click on the mixed box of the application checks all of it.
    items[0]->checkButton->click();
    EXPECT_EQ(group->state, CheckState::on);
    for (auto* f : page.findChildren<ApplicationFileCellView*>())
        EXPECT_EQ(f->checkButton->checkState(), Qt::Checked) << qPrintable(f->titleLabel->text());
}

// What the cells show and report: a mixed box, a click's report (true only when the box ends on), the
// disclosure button hidden for a row that cannot open, an absent icon clearing the last row's, hover reports.
TEST(UninstallerCells, CellsShowTheirModelAndReportClicks)
{
    ApplicationResourceGroupCellView group;
    std::vector<bool> reported;
    group.callbacks.selectionChanged = [&](bool on) { reported.push_back(on); };
    struct Case {
        CheckState state;
        Qt::CheckState shown;
        bool reportAfterClick;
    };
    for (const Case& c : {Case{CheckState::mixed, Qt::PartiallyChecked, true}, Case{CheckState::on, Qt::Checked, false},
                          Case{CheckState::off, Qt::Unchecked, true}}) {
        group.setup({QStringLiteral("Caches"), QStringLiteral("9 KB"), true, c.state, false});
        EXPECT_EQ(group.checkButton->checkState(), c.shown);
        reported.clear();
        group.checkButton->click();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0], c.reportAfterClick);
    }
    group.setup({QStringLiteral("Caches"), QStringLiteral("9 KB"), false, CheckState::off, true});
    EXPECT_TRUE(group.disclosureButton->isHidden());
    EXPECT_TRUE(group.disclosureButton->isChecked());
    bool opened = false;
    group.callbacks.expansionChanged = [&](bool open) { opened = open; };
    group.setup({QStringLiteral("Caches"), QStringLiteral("9 KB"), true, CheckState::off, false});
    EXPECT_FALSE(group.disclosureButton->isHidden());
    group.disclosureButton->click();
    EXPECT_TRUE(opened);

    ApplicationItemCellView item;
    ApplicationItemCellView* hovered = nullptr;
    item.callbacks.hoverChanged = [&](bool over, ApplicationItemCellView* cell) {
        hovered = over ? cell : nullptr;
        cell->setHoverHighlighted(over);
    };
    item.setup({QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true});
    EXPECT_TRUE(item.icon());
    item.setup({QStringLiteral("Tool"), QStringLiteral("1 KB"), {}, true});
    EXPECT_FALSE(item.icon());
    ASSERT_TRUE(item.trackingView->callbacks().mouseOverChanged);
    item.trackingView->callbacks().mouseOverChanged(true);
    EXPECT_EQ(hovered, &item);
    EXPECT_TRUE(item.disclosureButton->isHoverHighlighted());

    // A hover report after the cell is gone calls nothing.
    bool called = false;
    auto gone = std::make_unique<ApplicationResourceGroupCellView>();
    gone->callbacks.hoverChanged = [&](bool, ApplicationResourceGroupCellView*) { called = true; };
    const auto report = gone->trackingView->callbacks().mouseOverChanged;
    gone.reset();
    report(true);
    EXPECT_FALSE(called);
}

// Models are equal only when every field is; icons compare by picture.
TEST(UninstallerCells, ModelsCompareEveryField)
{
    using M = ApplicationItemCellView::Model;
    const M base(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::off, false);
    EXPECT_EQ(base, M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::off, false));
    EXPECT_EQ(qHash(base, 0), qHash(M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::off, false), 0));
    const M changed[] = {
        M(QStringLiteral("Tool2"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::off, false),
        M(QStringLiteral("Tool"), QStringLiteral("2 KB"), cellsImage(Qt::red), true, CheckState::off, false),
        M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::blue), true, CheckState::off, false),
        M(QStringLiteral("Tool"), QStringLiteral("1 KB"), {}, true, CheckState::off, false),
        M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), false, CheckState::off, false),
        M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::mixed, false),
        M(QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true, CheckState::off, true),
    };
    for (size_t i = 0; i < std::size(changed); ++i)
        EXPECT_FALSE(base == changed[i]) << i;
    using F = ApplicationFileCellView::Model;
    EXPECT_FALSE(F(QStringLiteral("a"), QStringLiteral("1"), {}, CheckState::on) == F(QStringLiteral("a"), QStringLiteral("1"), {}, CheckState::off));
    EXPECT_EQ(F(QStringLiteral("a"), QStringLiteral("1")), F(QStringLiteral("a"), QStringLiteral("1")));
}
