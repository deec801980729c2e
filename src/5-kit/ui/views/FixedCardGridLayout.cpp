/*
 * Computes a grid of equally sized cards, filled row by row from the top left. The measuring and
 * the placing both get their columns from columnCount, so the reported height matches the
 * positions handed out for the same width.
 */
#include "mavrel/ui/views/FixedCardGridLayout.h"

#include "mavrel/Helpers.h"

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

int FixedCardGridLayout::columnCount(double width) const
{
    // n cards need n widths and n - 1 gaps, so one gap is added to the width before dividing.
    // Cards of 200 with gaps of 10 fit four times into 830: 840 / 210 = 4.
    const double q = (width + spacing) / (itemSize.width() + spacing);
    // An endless width, or cards and gaps of no width, give no column count: one column.
    if (!std::isfinite(q))
        return 1;
    return std::max(1, checkedIntegral<int>(q));
}

double FixedCardGridLayout::height(int count, int columns) const
{
    if (count <= 0 || columns <= 0)
        return 0;
    // Rounds up, so a part-filled last row counts: 7 cards in 3 columns give 9 / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    return rows * itemSize.height() + std::max(0, rows - 1) * spacing;
}

QSizeF FixedCardGridLayout::sizeThatFits(std::optional<double> proposedWidth, int count) const
{
    const double w = std::max(0.0, proposedWidth.value_or(1200));
    // Written as a negated comparison so that a width that is not a number also ends here.
    if (!(w > 0) || count <= 0)
        return {0, 0};
    return {w, height(count, columnCount(w))};
}

std::vector<QPointF> FixedCardGridLayout::placements(const QRectF& bounds, int count) const
{
    std::vector<QPointF> out;
    if (!(bounds.width() > 0) || count <= 0)
        return out;
    const int columns = columnCount(bounds.width());
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int row = i / columns, column = i % columns;
        out.emplace_back(bounds.left() + column * (itemSize.width() + spacing), bounds.top() + row * (itemSize.height() + spacing));
    }
    return out;
}

} // namespace mavrel::ui
