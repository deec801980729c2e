#pragma once
// Cards of one fixed size in rows: left to right, then top to bottom, as many columns as fit, from the top-leading
// corner (not centred: width no further column fits into stays empty at the trailing side).
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace mavrel::ui {

struct FixedCardGridLayout {
    QSizeF itemSize;
    double spacing = 0;

    // max(1, ⌊(width + spacing) / (item width + spacing)⌋); 1 where the quotient is not finite.
    int columnCount(double width) const;
    // Height of `count` cards in that many columns.
    double height(int count, int columns) const;
    // The whole width offered (1200 when none is) by the rows' height; 0 × 0 for no cards or no width.
    QSizeF sizeThatFits(std::optional<double> proposedWidth, int count) const;
    // The top-leading corner of each card within `bounds`; none for no cards or bounds of no width.
    std::vector<QPointF> placements(const QRectF& bounds, int count) const;
};

} // namespace mavrel::ui
