#include "mavrel/pages/Masonry.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace mavrel::pages {

MasonryLayout::Grid MasonryLayout::grid(double contentWidth) const
{
    Grid g;
    const double quotient = (contentWidth + spacing) / (minItemWidth + spacing);
    // Toward zero, at least one; a quotient that is not a finite number (a zero or negative step) gives one.
    g.columns = std::isfinite(quotient) && quotient >= 1 ? int(std::min(std::floor(quotient), 10000.0)) : 1;
    g.itemWidth = (contentWidth - (g.columns - 1) * spacing) / g.columns;
    g.standardHeight = aspectRatio > 0 && std::isfinite(aspectRatio) ? g.itemWidth / aspectRatio : 0;
    g.tallHeight = g.standardHeight + (g.standardHeight / 2 + spacing / 2);
    return g;
}

std::vector<double> MasonryLayout::itemHeights(int count, const Grid& g) const
{
    std::vector<double> heights(size_t(std::max(0, count)), g.standardHeight);
    for (int column = 0; column < g.columns && column < count; ++column) {
        // Cards of this column: column, column + C, ...; the last is the first index below count in that series.
        const int last = column + (count - 1 - column) / g.columns * g.columns;
        // Even columns begin tall, odd ones end tall; a single card is tall either way.
        heights[size_t(column % 2 == 0 ? column : last)] = g.tallHeight;
    }
    return heights;
}

QSizeF MasonryLayout::sizeThatFits(std::optional<double> proposedWidth, int count) const
{
    const double w = proposedWidth.value_or(0);
    const double available = std::max(0.0, std::min(w, maxContentWidth) - 2 * horizontalInset);
    if (!(available > 0))
        return {0, 0};
    const Grid g = grid(available);
    const auto heights = itemHeights(count, g);
    std::vector<double> columns(size_t(g.columns), 0);
    std::vector<int> cards(size_t(g.columns), 0);
    for (int i = 0; i < count; ++i) {
        const size_t c = size_t(i % g.columns);
        columns[c] += (cards[c]++ ? spacing : 0) + heights[size_t(i)];
    }
    const double tallest = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
    return {available + 2 * horizontalInset, tallest};
}

std::vector<QRectF> MasonryLayout::place(const QRectF& bounds, int count) const
{
    const double contentWidth = std::min(bounds.width(), maxContentWidth);
    const double left = bounds.left() + (bounds.width() - contentWidth) / 2 + horizontalInset;
    const double available = contentWidth - 2 * horizontalInset;
    // Bounds narrower than the two margins leave no width for a column: nothing is placed.
    if (!(available > 0) || count <= 0)
        return {};
    const Grid g = grid(available);
    const auto heights = itemHeights(count, g);
    std::vector<QRectF> frames(static_cast<size_t>(count));
    std::vector<double> tops(static_cast<size_t>(g.columns), bounds.top());
    for (int i = 0; i < count; ++i) {
        const int c = i % g.columns;
        double& y = tops[size_t(c)];
        frames[size_t(i)] = QRectF(left + c * (g.itemWidth + spacing), y, g.itemWidth, heights[size_t(i)]);
        y += heights[size_t(i)] + spacing;
    }
    return frames;
}

MasonryWidgetLayout::~MasonryWidgetLayout()
{
    for (QLayoutItem* item : items_)
        delete item;
}

QLayoutItem* MasonryWidgetLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* MasonryWidgetLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize MasonryWidgetLayout::sizeHint() const
{
    const QSizeF s = values_.sizeThatFits(values_.maxContentWidth, count());
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

int MasonryWidgetLayout::heightForWidth(int width) const { return int(std::ceil(values_.sizeThatFits(double(width), count()).height())); }

void MasonryWidgetLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto frames = values_.place(QRectF(rect), count());
    for (int i = 0; i < count(); ++i) {
        if (size_t(i) < frames.size())
            items_[size_t(i)]->setGeometry(frames[size_t(i)].toRect());
        else
            items_[size_t(i)]->setGeometry(QRect());
    }
}

} // namespace mavrel::pages
