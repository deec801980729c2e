// The kit's items where the hardware pages show them: the dashboard's shimmering placeholders before the first
// readings, the battery's capacity bar under its header and the "Health" section, the disk page's picture tiles
// and indented child rows, and the display page's full mode table.
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"
#include "mavrel/pages/Sections.h"

#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/InfoTable.h"
#include "mavrel/ui/views/Shimmer.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::pages;
using namespace mavrel::ui;

namespace {

// Runs the event loop a fixed six times. Handling one event can post another, such as a layout
// request after a rebuild, and the later rounds pick those up; timers still pending are not waited
// for.
void settleItems()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// Takes ownership of the raw page. The size is set before show(), so the first layout already has
// it. Callers declare the result after the source and the pages object, so the page is destroyed
// before what it reads from.
std::unique_ptr<QWidget> shown(QWidget* page, QSize size = QSize(1100, 2400))
{
    std::unique_ptr<QWidget> p(page);
    p->resize(size);
    p->show();
    settleItems();
    return p;
}

// Counts descendants, not the root itself. isVisibleTo(root) looks only at hidden flags between
// the item and the root, so an item kept hidden for reuse is left out.
template <class Item>
int visibleCount(QWidget* root)
{
    int n = 0;
    for (auto* w : root->findChildren<Item*>())
        n += w->isVisibleTo(root) ? 1 : 0;
    return n;
}

// The label must sit directly in a CollectionHeaderView and match exactly. The same word on a tile
// or badge therefore does not pass for a section title.
bool headerTitled(QWidget* root, const QString& title)
{
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && l->text() == title && qobject_cast<CollectionHeaderView*>(l->parentWidget()))
            return true;
    return false;
}

// Flattens the table column by column: all of the first column's entries, then all of the
// second's. A table without a model gives an empty list, so callers must check empty() before
// front().
std::vector<std::pair<QString, QString>> entriesOf(const InfoTableView& table)
{
    std::vector<std::pair<QString, QString>> out;
    if (!table.model())
        return out;
    for (const auto& column : table.model()->columns)
        for (const auto& e : column.entries)
            out.emplace_back(e.title, e.value);
    return out;
}

} // namespace

TEST(KitItemsOnPages, TheDashboardWaitsWithShimmeringPlaceholderCards)
{
    // The sample's histories are swapped for a new, empty object before the source receives the
    // state, so the dashboard's first build finds no readings in them.
    MachineState fresh = samples::notebook(0);
    fresh.histories = std::make_shared<MavrelServiceManager::Histories>();
    FixedHardwareSource source(fresh);
    HardwarePages pages(source, {});
    auto page = shown(pages.dashboard());
    const auto devices = page->findChildren<PlaceholderDeviceOverviewViewItem*>();
    const auto storage = page->findChildren<PlaceholderStorageOverviewViewItem*>();
    ASSERT_EQ(devices.size(), 2);   // processor and memory
    // Must stop the test on failure, because storage.front() is used below.
    ASSERT_EQ(storage.size(), 1);
    EXPECT_EQ(visibleCount<PlaceholderDeviceOverviewViewItem>(page.get()), 2);
    for (auto* card : devices) {
        EXPECT_TRUE(card->separatorShown());   // the large form, with its bottom entries
        ASSERT_NE(card->shimmerView(), nullptr);
        EXPECT_TRUE(card->shimmerView()->isShimmering());
        // The qualified call asks the widget for its laid-out height, whatever a derived class may
        // itself declare under the name height.
        EXPECT_EQ(card->QWidget::height(), 284);
    }
    EXPECT_TRUE(storage.front()->shimmerView()->isShimmering());
    EXPECT_EQ(storage.front()->QWidget::height(), 100);

    // Once readings arrive the real cards take their places.
    source.setState(samples::notebook(5));
    source.announce({DaemonService::cpu, DaemonService::ram, DaemonService::storageUsage}, true);
    settleItems();
    // (A replaced item may wait, hidden, in the collection's reuse pool.)
    EXPECT_EQ(visibleCount<PlaceholderDeviceOverviewViewItem>(page.get()), 0);
    EXPECT_EQ(visibleCount<PlaceholderStorageOverviewViewItem>(page.get()), 0);
    EXPECT_EQ(visibleCount<CPUOverviewViewItem>(page.get()), 1);
}

TEST(KitItemsOnPages, TheBatteryHeaderCarriesTheCapacityBarAndTheBadgesSitUnderHealth)
{
    const MachineState machine = samples::notebook(3);
    ASSERT_TRUE(machine.battery);
    const auto& c = machine.battery->capacity;
    // The values are dereferenced below to build the expected model, so an absent one must end the
    // test here.
    ASSERT_TRUE(c.current && c.max && c.design && c.currentPercent);
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    auto page = shown(pages.battery());
    const auto bars = page->findChildren<BatteryBarView*>();
    ASSERT_EQ(bars.size(), 1);
    BatteryBarView* bar = bars.front();
    ASSERT_TRUE(bar->model());
    // Compares the whole model at once, in the order current, max, design, charging, percent. The
    // expected values come from the same machine state the page was given, so the sample's figures
    // can change without breaking this.
    EXPECT_EQ(*bar->model(), (BatteryBarView::Model{*c.current, *c.max, *c.design, machine.battery->charge.isCharging, *c.currentPercent}));
    EXPECT_TRUE(bar->isVisibleTo(page.get()));
    // The whole bar with its labels above and below fits inside the header.
    auto* header = page->findChildren<LargeEntityHeaderViewItem*>().value(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(bar->QWidget::height(), int(BatteryBarView::height));
    EXPECT_LE(bar->geometry().bottom(), header->height());
    EXPECT_TRUE(headerTitled(page.get(), QStringLiteral("Health")));
    EXPECT_FALSE(headerTitled(page.get(), QStringLiteral("Status")));
}

TEST(KitItemsOnPages, ADrivePageShowsPictureTilesAndTheKitsChildRows)
{
    const MachineState machine = samples::desktop(2);
    std::shared_ptr<const Drive> drive;
    // Picks the first drive that has contents. With an empty one the row loop further down would
    // run zero times and check nothing.
    for (const auto& d : machine.drives)
        if (!diskContents(machine, *d).empty()) {
            drive = d;
            break;
        }
    ASSERT_TRUE(drive);
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    auto page = shown(pages.disk(drive->id()));

    const auto tiles = page->findChildren<LargeThumbnailViewItem*>();
    // The tiles are indexed 0 to 2 below, so a wrong count must stop the test.
    ASSERT_EQ(tiles.size(), 3);
    QStringList titles;
    for (auto* t : tiles) {
        titles << t->titleLabel->text();
        ASSERT_TRUE(t->image());
        EXPECT_FALSE(t->image()->isNull());
        EXPECT_FALSE(t->subtitleLabel->text().isEmpty());
    }
    // findChildren returns widgets in object-tree order, which need not be the order on screen, so
    // the titles are compared sorted.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Benchmark"), QStringLiteral("Health"), QStringLiteral("Statistics")}));
    // Each tile has its own picture.
    EXPECT_NE(tiles[0]->image(), tiles[1]->image());
    EXPECT_NE(tiles[1]->image(), tiles[2]->image());

    // Computed from the same machine and drive as the page, so there must be one row for each
    // entry, nested ones included.
    const auto contents = diskContents(machine, *drive);
    const auto rows = page->findChildren<DiskChildViewItem*>();
    ASSERT_EQ(size_t(rows.size()), contents.size());
    for (auto* row : rows) {
        EXPECT_EQ(row->QWidget::height(), int(DiskChildViewItem::fittedHeight()));
        // Tinted with the kind's colour: 0.15 inside, 0.6 on the border.
        EXPECT_NEAR(row->backgroundColor().alphaF(), 0.15, 0.01);
        EXPECT_NEAR(row->borderColor().alphaF(), 0.6, 0.01);
    }
    // Starts at 0, so contents without nesting expect no inset. Each level adds 32: a deepest
    // depth of 2 must give 64.
    int deepest = 0;
    for (const auto& r : contents)
        deepest = std::max(deepest, r.depth);
    EXPECT_EQ(DiskChildViewItem::leadingInset(deepest), 32.0 * deepest);
}

TEST(KitItemsOnPages, TheDisplayPageListsEveryFactOfTheCurrentMode)
{
    MachineState machine = samples::notebook(2);
    auto display = std::make_shared<DisplayDevice>(DisplayFacts{}, tolvane::Json::object(), DisplayEnvironment{});
    // The same number is passed to pages.display() below; it is how the page finds this display.
    display->displayId = 7;
    display->name = QStringLiteral("Studio Screen");
    // Only some fields are set. Those left alone, such as native or stretched, must come out as
    // "No" in the table, while isTVOutput, set to true, must read "Yes".
    DisplayMode mode;
    mode.width = 5120;
    mode.height = 2880;
    mode.refreshRate = 60;
    mode.ppi = 218;
    mode.depthFormat = 8;
    mode.samplesPerPixel = 1;
    mode.pixelEncoding = QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB");
    mode.isTVOutput = true;
    display->currentDisplayMode = mode;
    machine.displays.push_back(display);
    FixedHardwareSource source(machine);
    HardwarePages pages(source, {});
    auto page = shown(pages.display(7));
    const InfoTableView* modeTable = nullptr;
    // The page can hold several info tables, so the mode table is recognised by its first entry.
    // The pointer belongs to the page and is valid only while the page lives.
    for (auto* t : page->findChildren<InfoTableView*>()) {
        const auto entries = entriesOf(*t);
        if (!entries.empty() && entries.front().first == QStringLiteral("Resolution"))
            modeTable = t;
    }
    ASSERT_NE(modeTable, nullptr);
    ASSERT_EQ(modeTable->model()->columns.size(), 2u);
    // entriesOf() loses the column boundary, so the split into six and six is checked separately.
    // "Safe for hardware" is the seventh expected entry and so heads the second column.
    ASSERT_EQ(modeTable->model()->columns[0].entries.size(), 6u);
    ASSERT_EQ(modeTable->model()->columns[1].entries.size(), 6u);
    // The order matters as well as the text. The numbers are formatted on the way: 60 becomes
    // "60.0 Hz", 8 becomes "8-bit" and 1 becomes "1x", while the pixel encoding passes through
    // unchanged.
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("Resolution"), QStringLiteral("5120 x 2880")},
        {QStringLiteral("Refresh rate"), QStringLiteral("60.0 Hz")},
        {QStringLiteral("Pixel density"), QStringLiteral("218 PPI")},
        {QStringLiteral("Built-in"), QStringLiteral("No")},
        {QStringLiteral("Native"), QStringLiteral("No")},
        {QStringLiteral("Default"), QStringLiteral("No")},
        {QStringLiteral("Safe for hardware"), QStringLiteral("No")},
        {QStringLiteral("Pixel encoding"), QStringLiteral("--------RRRRRRRRGGGGGGGGBBBBBBBB")},
        {QStringLiteral("Depth format"), QStringLiteral("8-bit")},
        {QStringLiteral("Sampling"), QStringLiteral("1x")},
        {QStringLiteral("Stretched"), QStringLiteral("No")},
        {QStringLiteral("TV output"), QStringLiteral("Yes")},
    };
    EXPECT_EQ(entriesOf(*modeTable), expected);
}
