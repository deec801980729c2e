/*
 * Checks the arithmetic of a grid of fixed-size cards: the columns a width holds, the height of
 * the rows, the size claimed and the position of the cards. The tests share one constant grid,
 * with cards of 270 by 220 and gaps of 16, from which the expected numbers follow.
 */
#include "mavrel/ui/views/FixedCardGridLayout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using mavrel::ui::FixedCardGridLayout;

namespace {
const FixedCardGridLayout cards{QSizeF(270, 220), 16};
}

TEST(FixedCardGridLayout, ColumnsAndHeightOfFixedCards)
{
    // Two cards and a gap need 2 × 270 + 16 = 556, so 555 holds one. Widths that are too small or
    // not finite still give one column.
    const std::vector<std::pair<double, int>> widths{{1200, 4}, {556, 2}, {555, 1}, {100, 1}, {0, 1}, {-50, 1},
                                                     {std::numeric_limits<double>::infinity(), 1}, {std::nan(""), 1}};
    for (const auto& [w, columns] : widths)
        EXPECT_EQ(cards.columnCount(w), columns) << w;
    EXPECT_EQ((FixedCardGridLayout{QSizeF(0, 0), 0}).columnCount(500), 1);   // no finite quotient
    // Five cards in four columns make two rows: 2 × 220 + 16 = 456.
    EXPECT_EQ(cards.height(5, 4), 456);
    EXPECT_EQ(cards.height(4, 4), 220);
    EXPECT_EQ(cards.height(0, 4), 0);
}

TEST(FixedCardGridLayout, ClaimsTheWholeWidthAndIgnoresTheProposedHeight)
{
    struct Case {
        std::optional<double> width;
        int count;
        QSizeF size;
    };
    const std::vector<Case> cases{
        {std::nullopt, 5, {1200, 456}},   // no width proposed: 1200, four columns, two rows
        {1000, 1, {1000, 220}},
        {100, 2, {100, 456}},             // narrower than a card: one column
        {0, 3, {0, 0}},
        {-20, 3, {0, 0}},
        {800, 0, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cards.sizeThatFits(c.width, c.count), c.size) << c.width.value_or(-1) << " " << c.count;
}

TEST(FixedCardGridLayout, PlacesRowsFromTheTopLeadingCornerWithoutSpreading)
{
    // The next column starts 270 + 16 = 286 further on, and the fifth card wraps to y = 30 + 236 =
    // 266.
    const auto at = cards.placements(QRectF(10, 30, 1200, 0), 5);
    const std::vector<QPointF> expected{{10, 30}, {296, 30}, {582, 30}, {868, 30}, {10, 266}};
    EXPECT_EQ(at, expected);
    // The width four cards leave over stays empty at the trailing side.
    EXPECT_DOUBLE_EQ(1200 - (at[3].x() - 10 + 270), 1200 - 4 * 270 - 3 * 16);
    EXPECT_TRUE(cards.placements(QRectF(0, 0, 0, 500), 3).empty());
    EXPECT_TRUE(cards.placements(QRectF(0, 0, 800, 500), 0).empty());
}
