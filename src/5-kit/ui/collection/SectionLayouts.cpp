/*
 * Turns a container size and a snapshot into the description of one section: its group, insets,
 * spacing and header or footer. Most layouts first limit the width with clampWidth, choose columns
 * or estimate row heights from the limited width, and then give the surplus back as side insets
 * through centredInsets. Layouts whose height depends on content ask the snapshot's models for
 * estimated heights and must add the gaps between items themselves. The methods are const and keep
 * no result between calls, so a new width simply means calling layout again.
 */
#include "mavrel/ui/collection/SectionLayouts.h"

#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SupplementaryViews.h"

#include "tolvane/Log.h"

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

namespace {

using D = Dimension;

LayoutItem fractionalItem(double w, double h)
{
    return LayoutItem::item({D::fractionalWidth(w), D::fractionalHeight(h)});
}

// Makes one full-width row per item and puts the sum of their heights in total, without gaps,
// which the callers add. A section index out of range gives no rows and a total of 0. Negative
// estimates count as 0.
std::vector<LayoutItem> estimatedRows(const Snapshot& snapshot, int sectionIndex, double width, double* total)
{
    std::vector<LayoutItem> rows;
    *total = 0;
    // The lookup serves as the range check for the direct indexing below.
    if (const CollectionViewSection* section = snapshot.section(sectionIndex)) {
        for (const CellModelPtr& item : snapshot.sections[static_cast<std::size_t>(sectionIndex)].items) {
            const double h = std::max(0.0, item->estimatedHeight(width));
            rows.push_back(LayoutItem::item({D::fractionalWidth(1.0), D::absolute(h)}));
            *total += h;
        }
        (void)section;
    }
    return rows;
}

double widthOf(const LayoutEnvironment& env)
{
    return std::max(0.0, env.effectiveContentSize.width());
}

} // namespace

// Returns the usable width and the signed surplus. With a maximum of 1000, a container of 1200
// gives {1000, 200} and one of 800 gives {800, -200}; the negative surplus tells centredInsets to
// leave the insets alone.
ClampedWidth clampWidth(double containerWidth, double maxWidth)
{
    const double excess = containerWidth - maxWidth;
    return {excess > 0 ? maxWidth : std::max(0.0, containerWidth), excess};
}

// Splits a surplus evenly so the content sits in the middle: 200 adds 100 to each side.
DirectionalInsets centredInsets(DirectionalInsets insets, double excess)
{
    if (excess > 0) {
        insets.leading += excess / 2;
        insets.trailing += excess / 2;
    }
    return insets;
}

BoundaryItem standardHeader()
{
    return {{D::fractionalWidth(1.0), D::absolute(standardHeaderHeight)}, kindName(ReusableViewKind::header), BoundaryItem::Alignment::top, {}};
}

LayoutSection BadgeCardLayout::layout(const LayoutEnvironment& env, int, const Snapshot&) const
{
    const ClampedWidth w = clampWidth(widthOf(env), maxWidth);
    LayoutSection s;
    // Columns are counted from the limited width, so a very wide window does not add more of them
    // than maxWidth has room for.
    s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), D::absolute(160)}, fractionalItem(0.2, 1.0), columnCountFor(w.width), interItemspacing);
    s.contentInsets = centredInsets(contentInsets, w.excess);
    s.interGroupSpacing = interItemspacing;
    if (hasHeader)
        s.boundaryItems.push_back(standardHeader());
    return s;
}

// Item size is absolute, so the container's width plays no part here.
LayoutSection CardLayout::layout(const LayoutEnvironment&, int, const Snapshot&) const
{
    LayoutSection s;
    s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), D::absolute(minItemHeight)},
                                      std::vector<LayoutItem>{LayoutItem::item({D::absolute(minItemWidth), D::absolute(minItemHeight)})},
                                      interItemspacing);
    s.contentInsets = contentInsets;
    s.interGroupSpacing = 20;
    s.boundaryItems.push_back(standardHeader());
    return s;
}

// The limits belong to the wider side: 699 gives 2 columns, 700 gives 3 and 1000 gives 4.
int GridThreeLayout::columnCountFor(double width) const
{
    if (width < 700)
        return 2;
    return width < 1000 ? 3 : 4;
}

LayoutSection GridThreeLayout::layout(const LayoutEnvironment& env, int, const Snapshot&) const
{
    LayoutSection s;
    // The group's height is a share of the width, so cards grow taller as the window widens.
    // Columns are chosen from the full width, before the side insets of 40 are taken off.
    s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), D::fractionalWidth(0.25)}, fractionalItem(0.2, 1.0), columnCountFor(widthOf(env)), 12);
    s.contentInsets = {10, 40, 20, 40};
    s.interGroupSpacing = 8;
    s.boundaryItems.push_back(standardHeader());
    return s;
}

// Compares the width left between the insets, and exactly 850 still gives 2 columns. With insets
// of 20 on both sides, 890 gives 2 and 891 gives 3.
int SettingCardLayout::columnCountFor(double width) const
{
    return width - (contentInsets.leading + contentInsets.trailing) > 850 ? 3 : 2;
}

Dimension SettingCardLayout::groupHeight(int) const
{
    return D::absolute(72);
}

Dimension ThumbnailLayout::groupHeight(int columns) const
{
    // Dividing by the column count keeps the tiles' proportions roughly constant: 2 columns give
    // 0.3 of the width and 3 give 0.2. The lower bound of 1 prevents a division by zero.
    return D::fractionalWidth(0.6 / std::max(1, columns));
}

LayoutSection SettingCardLayout::layout(const LayoutEnvironment& env, int, const Snapshot&) const
{
    const ClampedWidth w = clampWidth(widthOf(env), maxWidth);
    // The column count must be known first, because groupHeight may depend on it.
    const int columns = columnCountFor(w.width);
    LayoutSection s;
    s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), groupHeight(columns)}, fractionalItem(0.2, 1.0), columns, interItemspacing);
    s.contentInsets = centredInsets(contentInsets, w.excess);
    s.interGroupSpacing = interItemspacing;
    s.boundaryItems.push_back(standardHeader());
    return s;
}

// With a fixed height, the section uses groups of one item at that height. Otherwise it becomes
// one vertical group holding a row for each item, as tall as the estimates and gaps together:
// three rows of 40 with a spacing of 10 give 140.
LayoutSection FullWidthLayout::layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const
{
    const ClampedWidth w = clampWidth(widthOf(env), maxWidth);
    // Rows are estimated at the width they will really have, inside the insets, since wrapped text
    // changes height with width.
    const double content = std::max(0.0, w.width - (contentInsets.leading + contentInsets.trailing));
    LayoutSection s;
    if (height) {
        s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), D::absolute(*height)}, fractionalItem(1.0, 1.0), 1, interItemspacing);
    } else {
        double total = 0;
        std::vector<LayoutItem> rows = estimatedRows(snapshot, sectionIndex, content, &total);
        // An empty section is a group of height 0, never a negative one.
        if (!rows.empty())
            total += static_cast<double>(rows.size() - 1) * std::max(0.0, interItemspacing);
        s.group = LayoutGroup::vertical({D::fractionalWidth(1.0), D::absolute(total)}, std::move(rows), interItemspacing);
    }
    if (groupSpacing)
        s.interGroupSpacing = *groupSpacing;
    s.contentInsets = centredInsets(contentInsets, w.excess);
    if (hasHeader)
        s.boundaryItems.push_back(standardHeader());
    return s;
}

LayoutSection SettingsTableLayout::layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const
{
    const ClampedWidth w = clampWidth(widthOf(env), maxWidth);
    const double content = std::max(0.0, w.width - (contentInsets.leading + contentInsets.trailing));
    double total = 0;
    std::vector<LayoutItem> rows = estimatedRows(snapshot, sectionIndex, content, &total);
    // The size is unsigned, so subtracting one from an empty list would wrap to a huge number.
    if (!rows.empty())
        total += static_cast<double>(rows.size() - 1);
    LayoutSection s;
    s.group = LayoutGroup::vertical({D::fractionalWidth(1.0), D::absolute(total)}, std::move(rows), itemSpacing);
    s.contentInsets = centredInsets(contentInsets, w.excess);
    // The footer as tall as its text needs at the rows' width, 56 at least.
    double footer = 56;
    // The fitting function is optional; make in CollectionHeaderFooterViewModel sets it for small
    // footers. A fitted height of 70.2 becomes 71, so rounding does not cut the last line.
    if (const CollectionViewSection* section = snapshot.section(sectionIndex); section && section->footer && section->footer->fittedHeight)
        footer = std::max(footer, std::ceil(section->footer->fittedHeight(content)));
    // Room for the footer is reserved in the bottom inset. This must precede the boundary item
    // below, whose offset reads the enlarged value: an inset of 20 and a footer of 56 give 76 and
    // an offset of -76.
    if (hasFooter)
        s.contentInsets.bottom += footer;
    s.boundaryItems.push_back({{D::fractionalWidth(1.0), D::absolute(42)}, kindName(ReusableViewKind::header), BoundaryItem::Alignment::top, {}});
    if (hasFooter)
        s.boundaryItems.push_back({{D::fractionalWidth(1.0), D::absolute(footer)}, kindName(ReusableViewKind::footer), BoundaryItem::Alignment::bottom,
                                   QPointF(0, -s.contentInsets.bottom)});
    return s;
}

LayoutSection MenuSectionLayout::layout(const LayoutEnvironment&, int, const Snapshot&) const
{
    LayoutSection s;
    s.group = LayoutGroup::vertical({D::fractionalWidth(1.0), D::estimated(menuItemHeight)},
                                    LayoutItem::item({D::fractionalWidth(1.0), D::absolute(menuItemHeight)}), 1);
    // menuHeight counts headers with this same constant, so the two must stay in step.
    s.boundaryItems.push_back({{D::fractionalWidth(1.0), D::absolute(SidebarMenuHeaderView::height)}, kindName(ReusableViewKind::header),
                               BoundaryItem::Alignment::top, {}});
    return s;
}

// Adds up the rows and headers of the whole menu, including the bottom section itself. Two
// sections with headers and 3 and 2 rows come to two header heights and five row heights.
double MenuSectionBottomLayout::menuHeight(const Snapshot& snapshot)
{
    double k = 0;
    for (const auto& entry : snapshot.sections) {
        if (entry.section->header)
            k += SidebarMenuHeaderView::height;
        k += static_cast<double>(entry.section->items.size()) * menuItemHeight;
    }
    return k;
}

LayoutSection MenuSectionBottomLayout::layout(const LayoutEnvironment& env, int, const Snapshot& snapshot) const
{
    LayoutSection s;
    s.group = LayoutGroup::vertical({D::fractionalWidth(1.0), D::absolute(menuItemHeight)},
                                    LayoutItem::item({D::fractionalWidth(1.0), D::absolute(menuItemHeight)}), 1);
    // A menu taller than the container keeps its rows directly below the others.
    const double spacing = env.contentSize.height() - (menuHeight(snapshot) + SidebarMenuHeaderView::height + 8);
    s.group.edgeSpacing.top = std::max(0.0, spacing);
    return s;
}

// Centres a single panel of fixed width in the container, with its height taken from the section's
// first item, or 0 if there is none. Free space is halved on each axis separately: a container
// 1000 wide and a panel of 600 without insets get 200 on both sides. An axis with no free space
// keeps its insets.
LayoutSection PanelPreviewLayout::layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const
{
    double h = 0;
    if (const CollectionViewCellModel* first = snapshot.item({sectionIndex, 0}))
        h = std::max(0.0, first->estimatedHeight(0));
    DirectionalInsets in = contentInsets.value_or(DirectionalInsets{});
    const double r = env.effectiveContentSize.width() - width - in.leading - in.trailing;
    const double v = env.effectiveContentSize.height() - h - in.top - in.bottom;
    if (r > 0) {
        in.leading += r / 2;
        in.trailing += r / 2;
    }
    if (v > 0) {
        in.top += v / 2;
        in.bottom += v / 2;
    }
    LayoutSection s;
    s.group = LayoutGroup::vertical({D::absolute(width), D::absolute(h)}, std::vector<LayoutItem>{fractionalItem(1.0, 1.0)});
    s.contentInsets = in;
    return s;
}

int DashboardLayout::columnCountFor(double width) const
{
    // Exactly 950 between the insets still gives 2 columns.
    return width - (contentInsets.leading + contentInsets.trailing) > 950 ? 3 : 2;
}

// Spreads cards over columns in order and returns indices into heights. A column takes cards until
// its sum reaches 90% of an even share, so four cards of 100 in two columns have a target of 180
// and split 2 and 2. Reading the columns from left to right gives the original order.
std::vector<std::vector<int>> DashboardLayout::pack(const std::vector<double>& heights, int columns)
{
    const int n = std::max(1, columns);
    double total = 0;
    for (double h : heights)
        total += std::max(0.0, h);
    // Stopping a little below the even share keeps small differences in height from pulling an
    // extra card into the early columns. If the heights are all 0 the target is 0 too, and the
    // loop below places nothing.
    const double target = total / n * 0.9;
    std::vector<std::vector<int>> cols(static_cast<std::size_t>(n));
    std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
    std::size_t next = 0;
    for (std::size_t c = 0; c < cols.size(); ++c)
        while (next < heights.size() && sums[c] < target) {
            cols[c].push_back(static_cast<int>(next));
            sums[c] += std::max(0.0, heights[next]);
            ++next;
        }
    // Cards left over when the last column reached the target early still belong to the section.
    for (; next < heights.size(); ++next)
        cols.back().push_back(static_cast<int>(next));
    // layout computes size() - 1 for each column, which would wrap for an empty one.
    std::erase_if(cols, [](const std::vector<int>& c) { return c.empty(); });
    return cols;
}

LayoutSection DashboardLayout::layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const
{
    const ClampedWidth w = clampWidth(widthOf(env), maxWidth);
    const int n = columnCountFor(w.width);
    // The gaps are taken off before dividing: a width of 1040 with insets of 20 and a spacing of
    // 20 gives three columns of (1040 - 40 - 40) / 3 = 320.
    const double columnWidth = std::max(0.0, (w.width - (contentInsets.leading + contentInsets.trailing) - (n - 1) * interItemspacing) / n);
    LayoutSection s;
    s.contentInsets = centredInsets(contentInsets, w.excess);
    if (hasHeader)
        s.boundaryItems.push_back(standardHeader());
    // Returning here also protects the direct indexing below from an invalid section.
    if (!snapshot.section(sectionIndex)) {
        logWarn(QStringLiteral("Invalid section count for layout"));
        s.group = LayoutSection::empty().group;
        return s;
    }
    std::vector<double> heights;
    for (const CellModelPtr& item : snapshot.sections[static_cast<std::size_t>(sectionIndex)].items)
        heights.push_back(std::max(0.0, item->estimatedHeight(0)));
    std::vector<LayoutItem> columns;
    double tallest = 0;
    for (const std::vector<int>& col : pack(heights, n)) {
        std::vector<LayoutItem> items;
        double h = 0;
        for (int i : col) {
            items.push_back(LayoutItem::item({D::fractionalWidth(1.0), D::absolute(heights[static_cast<std::size_t>(i)])}));
            h += heights[static_cast<std::size_t>(i)];
        }
        // The group's height has to include the gaps: two cards of 100 with a spacing of 20 need
        // 220.
        h += static_cast<double>(col.size() - 1) * interItemspacing;
        // The row of columns is as high as its tallest column; with no cards it stays 0.
        tallest = std::max(tallest, h);
        columns.push_back(LayoutGroup::vertical({D::absolute(columnWidth), D::absolute(h)}, std::move(items), interItemspacing));
    }
    s.group = LayoutGroup::horizontal({D::fractionalWidth(1.0), D::absolute(tallest)}, std::move(columns), interItemspacing);
    return s;
}

} // namespace mavrel::ui
