// Geometry of the section layouts and the dashboard masonry, by the numbers they are designed around.
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/collection/SupplementaryViews.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace mavrel::ui;

namespace {

// A cell whose data is just the height it asks for, so the tests can feed exact numbers to the
// layouts.
class RowCell : public QLabel {
    Q_OBJECT
public:
    struct Data {
        double height = 0;
        bool operator==(const Data&) const = default;
    };
    void setup(const Data& d) { setText(QString::number(d.height)); }
    // Ignores the width it is offered and returns the given height, which makes the sums below
    // independent of fonts and text wrapping.
    static std::optional<double> estimatedHeight(double, const Data& d) { return d.height; }
};

// One cell per height, in order; an empty list gives a section without items.
std::vector<CellModelPtr> rows(const std::vector<double>& heights)
{
    std::vector<CellModelPtr> out;
    for (double h : heights)
        out.push_back(CollectionViewCellModel::make<RowCell>({h}));
    return out;
}

// Wraps the cells in a snapshot of a single section, so layouts are asked for section 0. The
// header model is null unless requested.
Snapshot snapshotOf(std::shared_ptr<const CollectionViewSectionLayout> layout, const std::vector<double>& heights, bool header = false)
{
    auto s = std::make_shared<CollectionViewSection>(QStringLiteral("s"), rows(heights), std::move(layout),
                                                     header ? CollectionHeaderFooterViewModel::make(CollectionHeaderFooterViewModel::Style::standardHeader, QStringLiteral("T")) : nullptr);
    return Snapshot::build({s});
}

// Uses the same size for both members of the environment, so container and content area do not
// differ in these tests.
LayoutEnvironment env(double w, double h = 800)
{
    return {QSizeF(w, h), QSizeF(w, h)};
}

} // namespace

TEST(SectionLayouts, ClampingCentresContentInWideContainers)
{
    BadgeCardLayout badge;
    const Snapshot snap = snapshotOf(std::make_shared<BadgeCardLayout>(), {1, 1});
    LayoutSection wide = badge.layout(env(1600), 0, snap);
    // Content is at most 1120 points wide and the rest is split evenly: (1600 - 1120) / 2 = 240.
    EXPECT_DOUBLE_EQ(wide.contentInsets.leading, 240);
    EXPECT_DOUBLE_EQ(wide.contentInsets.trailing, 240);
    LayoutSection narrow = badge.layout(env(1000), 0, snap);
    // 1000 points are less than the 1120 limit, so the ordinary margin of 40 applies.
    EXPECT_DOUBLE_EQ(narrow.contentInsets.leading, 40);
    EXPECT_DOUBLE_EQ(narrow.contentInsets.trailing, 40);
    // Two badges share the 1120-point content width of a 1600 container: (1120 - 20) / 2 each.
    SectionGeometry g = layoutSection(wide, 2, QSizeF(1600, 800), 0);
    ASSERT_EQ(g.items.size(), 2u);
    EXPECT_DOUBLE_EQ(g.items[0].width(), 550);
    EXPECT_DOUBLE_EQ(g.items[0].x(), 240);
    EXPECT_DOUBLE_EQ(g.items[1].x(), 240 + 550 + 20);
    EXPECT_DOUBLE_EQ(g.items[0].height(), 160);
}

TEST(SectionLayouts, ColumnCounts)
{
    struct Case {
        double width;
        int grid, settingCard, dashboard;
    };
    // The widths come in pairs around each change: the grid goes to 3 columns at 700 and to 4 at
    // 1000, setting cards go to 3 at 931 and the dashboard at 991. The half points show that the
    // limits are compared without rounding.
    const Case cases[] = {{699.5, 2, 2, 2}, {700, 3, 2, 2}, {930, 3, 2, 2}, {931, 3, 3, 2}, {990, 3, 3, 2}, {991, 3, 3, 3}, {999.5, 3, 3, 3}, {1000, 4, 3, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(GridThreeLayout().columnCountFor(c.width), c.grid) << c.width;
        EXPECT_EQ(SettingCardLayout().columnCountFor(c.width), c.settingCard) << c.width;
        EXPECT_EQ(DashboardLayout().columnCountFor(c.width), c.dashboard) << c.width;
    }
}

TEST(SectionLayouts, SettingCardClampsAndThumbnailsKeepProportions)
{
    const Snapshot snap = snapshotOf(std::make_shared<SettingCardLayout>(), {1, 1, 1});
    LayoutSection s = SettingCardLayout().layout(env(1400), 0, snap);
    // The same 1120 limit as for badges: (1400 - 1120) / 2 = 140.
    EXPECT_DOUBLE_EQ(s.contentInsets.leading, 140);
    EXPECT_DOUBLE_EQ(s.contentInsets.trailing, 140);
    SectionGeometry g = layoutSection(s, 3, QSizeF(1400, 800), 0);
    EXPECT_DOUBLE_EQ(g.items[0].height(), 72);
    // Three cards with two gaps of 20 share 1120 points, 360 each. Thirds are not exact in
    // floating point in general, hence the tolerance.
    EXPECT_NEAR(g.items[0].width(), (1120 - 40) / 3.0, 1e-9);

    LayoutSection t = ThumbnailLayout().layout(env(1000), 0, snap);
    SectionGeometry tg = layoutSection(t, 3, QSizeF(1000, 800), 0);
    const double content = 1000 - 80;
    // The height follows the content width and not the container's: 0.2 * 920 = 184.
    EXPECT_NEAR(tg.items[0].height(), 0.2 * content, 1e-9);
    // The third thumbnail starts after the margin of 40 and two steps, each a thumbnail's width
    // plus the gap of 20.
    EXPECT_NEAR(tg.items[2].x(), 40 + 2 * ((content - 40) / 3 + 20), 1e-9);
}

TEST(SectionLayouts, CardsFillTheRowAndWrap)
{
    const Snapshot snap = snapshotOf(std::make_shared<CardLayout>(), {1, 1, 1, 1});
    // 780 less a margin of 40 on both sides leaves 700. Two cards and their gap take 580, and a
    // third would need 880, so it wraps.
    LayoutSection s = CardLayout().layout(env(780), 0, snap);
    SectionGeometry g = layoutSection(s, 4, QSizeF(780, 800), 0);
    // 700 points of content hold two 280-point cards with 20 between them.
    ASSERT_EQ(g.items.size(), 4u);
    EXPECT_DOUBLE_EQ(g.items[0].top(), 49);
    EXPECT_DOUBLE_EQ(g.items[1].x(), 40 + 300);
    // The second row starts one card height of 220 and one gap of 20 below the first, at 289.
    EXPECT_DOUBLE_EQ(g.items[2].top(), 49 + 220 + 20);
    // The layout adds its header by itself; the snapshot was built without a header model.
    ASSERT_EQ(g.supplementaries.size(), 1u);
    EXPECT_EQ(g.supplementaries[0].elementKind, QStringLiteral("header"));
}

TEST(SectionLayouts, FullWidthRows)
{
    {
        // With a fixed height the cells' own estimate of 1 is ignored.
        FullWidthLayout fixed(60.0);
        const Snapshot snap = snapshotOf(std::make_shared<FullWidthLayout>(60.0), {1, 1, 1});
        SectionGeometry g = layoutSection(fixed.layout(env(800), 0, snap), 3, QSizeF(800, 800), 0);
        EXPECT_DOUBLE_EQ(g.items[1].top() - g.items[0].bottom(), 0);   // no group spacing given
        EXPECT_DOUBLE_EQ(g.items[2].height(), 60);
    }
    struct Case {
        std::vector<double> heights;
        double group;
    };
    // The group is the sum of the rows plus 20 for each gap between them: 40 + 50 + 60 + 2 * 20 =
    // 190. One row has no gap, and an empty section gives 0 rather than a negative height.
    const Case cases[] = {{{40, 50, 60}, 190}, {{80}, 80}, {{}, 0}};
    for (const Case& c : cases) {
        const Snapshot snap = snapshotOf(std::make_shared<FullWidthLayout>(), c.heights);
        LayoutSection s = FullWidthLayout().layout(env(800), 0, snap);
        EXPECT_DOUBLE_EQ(s.group.size.height.value, c.group);
        SectionGeometry g = layoutSection(s, static_cast<int>(c.heights.size()), QSizeF(800, 800), 0);
        EXPECT_GE(g.height, 0);
        // The row positions can be read in the case with three rows only; the others have fewer
        // items to index.
        if (c.heights.size() == 3) {
            EXPECT_DOUBLE_EQ(g.items[1].top(), 40 + 20);
            EXPECT_DOUBLE_EQ(g.items[2].top(), 40 + 20 + 50 + 20);
        }
    }
}

TEST(SectionLayouts, SettingsTableCountsOnePointPerGapAndOffsetsItsFooter)
{
    const Snapshot snap = snapshotOf(std::make_shared<SettingsTableLayout>(), {40, 50, 60});
    // Runs with and without spacing to show that the group height does not depend on it: 40 + 50 +
    // 60 plus one point for each of the two gaps is 152 both times.
    for (double spacing : {0.0, 12.0}) {
        LayoutSection s = SettingsTableLayout(false, 960, {0, 120, 20, 120}, spacing).layout(env(800), 0, snap);
        EXPECT_DOUBLE_EQ(s.group.size.height.value, 152);
        ASSERT_EQ(s.boundaryItems.size(), 1u);
        EXPECT_DOUBLE_EQ(s.boundaryItems[0].size.height.value, 42);
    }
    LayoutSection f = SettingsTableLayout(true).layout(env(800), 0, snap);
    EXPECT_DOUBLE_EQ(f.contentInsets.bottom, 76);
    ASSERT_EQ(f.boundaryItems.size(), 2u);
    EXPECT_EQ(f.boundaryItems[1].elementKind, QStringLiteral("footer"));
    // The offset is the bottom inset with its sign turned, so it lifts the footer back over the
    // inset to the end of the rows. Changing one without the other would leave a gap or an
    // overlap.
    EXPECT_DOUBLE_EQ(f.boundaryItems[1].offset.y(), -76);
    SectionGeometry g = layoutSection(f, 3, QSizeF(800, 800), 0);
    // The footer sits right under the rows, inside the bottom inset.
    EXPECT_DOUBLE_EQ(g.supplementaries[1].frame.top(), g.items[0].top() + 152);
    const Snapshot empty = snapshotOf(std::make_shared<SettingsTableLayout>(), {});
    // No rows means no gaps either, so the height is 0 and not -1.
    EXPECT_DOUBLE_EQ(SettingsTableLayout().layout(env(800), 0, empty).group.size.height.value, 0);
}

TEST(SectionLayouts, BottomMenuSpacing)
{
    auto withHeader = std::make_shared<CollectionViewSection>(QStringLiteral("top"), rows({1, 1, 1, 1, 1}), std::make_shared<MenuSectionLayout>(),
                                                              CollectionHeaderFooterViewModel::make<SidebarMenuHeaderView>({QStringLiteral("Menu")}));
    auto bottom = std::make_shared<CollectionViewSection>(QStringLiteral("bottom"), rows({1, 1}), std::make_shared<MenuSectionBottomLayout>());
    // The order matters: the bottom section is number 1, the index passed to the layout below, and
    // the menu height is computed from the whole snapshot.
    const Snapshot snap = Snapshot::build({withHeader, bottom});
    // The rows count with the menu's own row height and not with their estimate of 1, which could
    // not add up to 352 over seven rows.
    EXPECT_DOUBLE_EQ(MenuSectionBottomLayout::menuHeight(snap), 352);
    LayoutSection s = MenuSectionBottomLayout().layout(env(220, 600), 1, snap);
    EXPECT_DOUBLE_EQ(*s.group.edgeSpacing.top, 210);
    // A menu taller than its container never gets a negative spacing.
    EXPECT_DOUBLE_EQ(*MenuSectionBottomLayout().layout(env(220, 300), 1, snap).group.edgeSpacing.top, 0);
    SectionGeometry g = layoutSection(s, 2, QSizeF(220, 600), 0);
    EXPECT_DOUBLE_EQ(g.items[0].top(), 210);
    // The spacing is put above every item and not once above the group: 210, a row of 46, then 210
    // again.
    EXPECT_DOUBLE_EQ(g.items[1].top(), 210 + 46 + 210);
}

TEST(SectionLayouts, PanelPreviewIsCentred)
{
    const Snapshot snap = snapshotOf(std::make_shared<PanelPreviewLayout>(), {300});
    LayoutSection s = PanelPreviewLayout().layout({QSizeF(1000, 800), QSizeF(1000, 800)}, 0, snap);
    // The panel is 360 points wide, so (1000 - 360) / 2 = 320 remains on either side; the top is
    // (800 - 300) / 2 = 250.
    EXPECT_DOUBLE_EQ(s.contentInsets.leading, 320);
    EXPECT_DOUBLE_EQ(s.contentInsets.trailing, 320);
    EXPECT_DOUBLE_EQ(s.contentInsets.top, 250);
    SectionGeometry g = layoutSection(s, 1, QSizeF(1000, 800), 0);
    EXPECT_EQ(g.items[0], QRectF(320, 250, 360, 300));
    LayoutSection narrow = PanelPreviewLayout().layout({QSizeF(300, 800), QSizeF(300, 800)}, 0, snap);
    // A 300-point container is narrower than the 360-point panel. Centring would give -30, so the
    // inset stops at 0.
    EXPECT_DOUBLE_EQ(narrow.contentInsets.leading, 0);
    const Snapshot none = snapshotOf(std::make_shared<PanelPreviewLayout>(), {});
    // Without an item there is no height to centre, and the layout has to cope with the empty
    // section.
    EXPECT_DOUBLE_EQ(PanelPreviewLayout().layout(env(1000), 0, none).group.size.height.value, 0);
}

TEST(DashboardLayout, PacksCardsInOrder)
{
    struct Case {
        std::vector<double> heights;
        int columns;
        // Item indices by column. Cards keep their order, so a column holds consecutive indices.
        std::vector<std::vector<int>> expected;
    };
    // The first heights add up to 1000, so an even share for two columns is 500, which 300 + 200
    // meets exactly. A single card asked for three columns gives one column and no empty ones, and
    // no cards give no columns.
    const Case cases[] = {
        {{300, 200, 200, 300}, 2, {{0, 1}, {2, 3}}},
        {{100, 100, 100, 100, 100, 100}, 3, {{0, 1}, {2, 3}, {4, 5}}},
        {{120}, 3, {{0}}},
        // The last column reaches its target early: the card left over joins it instead of being lost.
        {{460, 100, 100, 100, 100, 100, 40}, 2, {{0}, {1, 2, 3, 4, 5, 6}}},
        {{}, 2, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardLayout::pack(c.heights, c.columns), c.expected);
}

TEST(DashboardLayout, ColumnGeometry)
{
    const Snapshot snap = snapshotOf(std::make_shared<DashboardLayout>(), {300, 200, 200, 300});
    LayoutSection s = DashboardLayout().layout(env(800), 0, snap);
    // The tallest column decides: 300 + 20 + 200 = 520.
    EXPECT_DOUBLE_EQ(s.group.size.height.value, 520);
    SectionGeometry g = layoutSection(s, 4, QSizeF(800, 800), 0);
    // Two columns share what is left of 800 after margins of 20 on both sides and a gap of 20,
    // which is 370 each.
    const double w = (800 - 40 - 20) / 2.0;
    EXPECT_DOUBLE_EQ(g.items[0].width(), w);
    EXPECT_DOUBLE_EQ(g.items[1].top(), 10 + 300 + 20);
    EXPECT_DOUBLE_EQ(g.items[2].x(), 20 + w + 20);
    // The third card opens the second column, so it starts at the top inset again and not below
    // the second card.
    EXPECT_DOUBLE_EQ(g.items[2].top(), 10);

    LayoutSection wide = DashboardLayout().layout(env(1300), 0, snap);
    // The dashboard's content stops growing at 1160 points: (1300 - 1160) / 2 = 70.
    EXPECT_DOUBLE_EQ(wide.contentInsets.leading, 70);
    const Snapshot three = snapshotOf(std::make_shared<DashboardLayout>(), {100, 100, 100, 100, 100, 100});
    SectionGeometry tg = layoutSection(DashboardLayout().layout(env(1000), 0, three), 6, QSizeF(1000, 800), 0);
    EXPECT_NEAR(tg.items[0].width(), (1000 - 40 - 40) / 3.0, 1e-9);
    // Top inset 10, two cards of 100 with a gap of 20 between them, and bottom inset 20 make 250.
    EXPECT_DOUBLE_EQ(tg.height, 10 + 220 + 20);

    // Every card gets a frame, the left-over one too, and none has a negative height.
    const Snapshot leftover = snapshotOf(std::make_shared<DashboardLayout>(), {460, 100, 100, 100, 100, 100, 40});
    SectionGeometry lg = layoutSection(DashboardLayout().layout(env(800), 0, leftover), 7, QSizeF(800, 800), 0);
    ASSERT_EQ(lg.items.size(), 7u);
    EXPECT_DOUBLE_EQ(lg.items[6].height(), 40);
    // Cards 1 and 6 share an x position because the left-over card goes to the end of the second
    // column.
    EXPECT_DOUBLE_EQ(lg.items[6].x(), lg.items[1].x());
    EXPECT_GT(lg.items[6].top(), lg.items[5].bottom());

    const Snapshot single = snapshotOf(std::make_shared<DashboardLayout>(), {120});
    SectionGeometry sg = layoutSection(DashboardLayout().layout(env(800), 0, single), 1, QSizeF(800, 800), 0);
    EXPECT_DOUBLE_EQ(sg.items[0].x(), 20);
    // A lone card keeps the width of one of two columns, 370, and is not stretched across the row.
    EXPECT_DOUBLE_EQ(sg.items[0].width(), w);
}

TEST(DashboardLayout, SectionPastTheSnapshotLaysOutNothing)
{
    const Snapshot snap = snapshotOf(std::make_shared<DashboardLayout>(), {100});
    // The snapshot has section 0 only. Asking for section 3 has to give an empty group instead of
    // reading past the end.
    LayoutSection s = DashboardLayout().layout(env(800), 3, snap);
    EXPECT_EQ(s.group.leafCount(), 0);
}

#include "CollectionLayoutTests.moc"
