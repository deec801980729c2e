#include "mavrel/uninstallui/ApplicationCells.h"
#include "mavrel/uninstallui/UninstallerPage.h"
#include "mavrel/uninstallui/UninstallerSession.h"

#include <mavrel/resultsui/GroupedResultsViewController.h>
#include <mavrel/ui/controls/Controls.h>
#include <mavrel/uninstall/UninstallerTree.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace mavrel;
using namespace mavrel::uninstall;
using mavrel::uninstall::GroupedResultNode;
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

// A left click on the outline's viewport, as the window system delivers it.
void cellsClick(QWidget* viewport, QPoint at)
{
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// One row of the outline as drawn: its node, the cell that draws it and where, and what the cell showed for it
// (one cell draws every row of its kind, so it is read at once).
struct CellsRow {
    GroupedResultNode* node;
    QWidget* cell;
    QRect rect;
    QString title;
    Qt::CheckState check = Qt::Unchecked;
};

void cellsReadShown(CellsRow& r)
{
    if (auto* f = qobject_cast<ui::ApplicationFileViewItem*>(r.cell)) {
        r.title = f->titleLabel->text();
        r.check = f->checkButton->checkState();
    } else if (auto* g = qobject_cast<ui::ApplicationResourceGroupViewItem*>(r.cell)) {
        r.title = g->titleLabel->text();
        r.check = g->checkButton->checkState();
    }
}

// The outline's rows from the top, each with the cell the browser set up for it.
std::vector<CellsRow> cellsRows(resultsui::GroupedResultsViewController& browser)
{
    auto* outline = browser.findChild<QTreeView*>();
    auto* model = static_cast<resultsui::GroupedResultsModel*>(outline->model());
    std::vector<CellsRow> rows;
    for (QModelIndex i = model->index(0, 0); i.isValid(); i = outline->indexBelow(i)) {
        GroupedResultNode* node = model->nodeAt(i);
        auto* row = browser.entryRowView(node);
        rows.push_back({node, row ? row->cell() : nullptr, outline->visualRect(i)});
        cellsReadShown(rows.back());
    }
    return rows;
}

// The row of the node titled `title`, from a fresh look at the outline (the cells are set up again for it).
CellsRow cellsRow(resultsui::GroupedResultsViewController& browser, const QString& title)
{
    for (const auto& r : cellsRows(browser))
        if (r.node->title() == title)
            return r;
    ADD_FAILURE() << "no row " << qPrintable(title);
    return {nullptr, nullptr, {}, {}};
}

} // namespace

// The results page draws the highlighted application in the three cells: the application's row, one row per group
// of files in list order, one row per file, each at its cell's height; a click on a file's box checks it in the
// tree and the rows above show the mixed mark; a click on a group's disclosure button closes it.
TEST(UninstallerCells, TheResultsPageShowsTheThreeCells)
{
    QTemporaryDir dir;
    const auto paths = UninstallPaths::underRoot(dir.path());
    uninstallui::UninstallerSession session(paths, nullptr, nullptr,
                                            [](const QString&, const platform::RemovalRules&) { return platform::RemovalResult{false, QStringLiteral("refused by the test")}; });
    using C = ResourceCategory;
    const QString h = paths.home;
    session.setResults({cellsApp("org.x.Tool", "Tool",
                                 {{h + "/.local/share/applications/org.x.Tool.desktop", C::binaries, false, 10},
                                  {h + "/.cache/org.x.Tool", C::caches, false, 9000},
                                  {h + "/.config/org.x.Tool", C::preferences, false, 20},
                                  {h + "/.config/org.x.Tool.conf", C::preferences, false, 30}})});
    uninstallui::UninstallerPage page(session);
    page.resize(900, 600);
    page.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto* browser = page.findChild<resultsui::GroupedResultsViewController*>();
    ASSERT_TRUE(browser);
    auto* outline = browser->findChild<QTreeView*>();
    ASSERT_TRUE(outline);

    // Which cell draws each row, from the top; groups of files largest first (the cache is the largest).
    enum Kind { application, group, file, other };
    const auto kindOf = [](QWidget* cell) {
        if (qobject_cast<ApplicationItemCellView*>(cell))
            return application;
        if (qobject_cast<ApplicationResourceGroupCellView*>(cell))
            return group;
        if (qobject_cast<ApplicationFileCellView*>(cell))
            return file;
        return other;
    };
    std::vector<Kind> kinds;
    QStringList groupTitles;
    for (const auto& r : cellsRows(*browser)) {
        ASSERT_TRUE(r.cell) << qPrintable(r.node->title());
        kinds.push_back(kindOf(r.cell));
        const int height = kinds.back() == application ? int(ApplicationItemCellView::height)
            : kinds.back() == group                    ? int(ApplicationResourceGroupCellView::height)
                                                       : int(ApplicationFileCellView::height);
        EXPECT_EQ(r.rect.height(), height) << qPrintable(r.node->title());
        EXPECT_EQ(r.title, r.node->title());
        if (kinds.back() == group)
            groupTitles << r.title;
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{application, group, file, group, file, file, group, file}));
    EXPECT_EQ(groupTitles, QStringList({"Caches", "Preferences", "Binaries"}));
    const CellsRow app = cellsRow(*browser, QStringLiteral("Tool"));
    ASSERT_TRUE(app.cell);
    EXPECT_TRUE(static_cast<ApplicationItemCellView*>(app.cell)->icon()); // the generic application icon stands in

    const CellsRow conf = cellsRow(*browser, QStringLiteral("org.x.Tool.conf"));
    ASSERT_TRUE(conf.cell);
    cellsClick(outline->viewport(), conf.rect.topLeft() + static_cast<ApplicationFileCellView*>(conf.cell)->checkButton->geometry().center());
    const auto& tool = session.state().allGroups[0];
    EXPECT_EQ(tool->state, CheckState::mixed);
    const auto checkOf = [&](const QString& title) { return cellsRow(*browser, title).check; };
    EXPECT_EQ(checkOf(QStringLiteral("Tool")), Qt::PartiallyChecked);
    EXPECT_EQ(checkOf(QStringLiteral("Preferences")), Qt::PartiallyChecked);
    EXPECT_EQ(checkOf(QStringLiteral("org.x.Tool.conf")), Qt::Checked);
    EXPECT_EQ(checkOf(QStringLiteral("Caches")), Qt::Unchecked);

    // A click on the mixed box of the application checks all of it.
    const CellsRow again = cellsRow(*browser, QStringLiteral("Tool"));
    cellsClick(outline->viewport(), again.rect.topLeft() + static_cast<ApplicationItemCellView*>(again.cell)->checkButton->geometry().center());
    EXPECT_EQ(tool->state, CheckState::on);
    for (const auto& r : cellsRows(*browser))
        EXPECT_EQ(r.check, Qt::Checked) << qPrintable(r.title);

    // The disclosure button of a group of files closes it, in the tree and in the outline.
    const CellsRow caches = cellsRow(*browser, QStringLiteral("Caches"));
    ASSERT_TRUE(caches.node);
    auto* disclosure = static_cast<ApplicationResourceGroupCellView*>(browser->entryRowView(caches.node)->cell())->disclosureButton;
    ASSERT_TRUE(disclosure->isVisibleTo(caches.cell));
    EXPECT_TRUE(disclosure->isChecked());
    cellsClick(outline->viewport(), caches.rect.topLeft() + disclosure->geometry().center());
    EXPECT_FALSE(caches.node->isExpanded);
    EXPECT_EQ(cellsRows(*browser).size(), 7u);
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
    resultsui::HoverHighlightCellView* hovered = nullptr;
    item.callbacks.hoverChanged = [&](bool over, resultsui::HoverHighlightCellView& cell) {
        hovered = over ? &cell : nullptr;
        cell.setHoverHighlighted(over);
    };
    item.setup({QStringLiteral("Tool"), QStringLiteral("1 KB"), cellsImage(Qt::red), true});
    EXPECT_TRUE(item.icon());
    item.setup({QStringLiteral("Tool"), QStringLiteral("1 KB"), {}, true});
    EXPECT_FALSE(item.icon());
    ASSERT_TRUE(item.trackingView->callbacks().mouseOverChanged);
    item.trackingView->callbacks().mouseOverChanged(true);
    EXPECT_EQ(hovered, static_cast<resultsui::HoverHighlightCellView*>(&item));
    EXPECT_TRUE(item.disclosureButton->isHoverHighlighted());
    // The outline draws a row's cell as it is at once: the hover look shows without a fade, and goes the same way.
    EXPECT_EQ(item.disclosureButton->titleOpacity(), 1.0);
    item.trackingView->callbacks().mouseOverChanged(false);
    EXPECT_EQ(item.disclosureButton->titleOpacity(), 0.0);
    group.setHoverHighlighted(true);
    EXPECT_EQ(group.disclosureButton->titleOpacity(), 1.0);

    // A hover report after the cell is gone calls nothing.
    bool called = false;
    auto gone = std::make_unique<ApplicationResourceGroupCellView>();
    gone->callbacks.hoverChanged = [&](bool, resultsui::HoverHighlightCellView&) { called = true; };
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
