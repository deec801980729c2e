// The staggered card wall, by the worked example and its edges: columns from the width, card i in column i mod C,
// even columns tall first, odd columns tall last, content centred within its maximum width.
#include "mavrel/pages/Masonry.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mavrel::pages;

namespace {
const MasonryLayout example{.minItemWidth = 150, .spacing = 10, .horizontalInset = 20, .maxContentWidth = 800, .aspectRatio = 1};
}

TEST(Masonry, WorkedExampleOfSevenCards)
{
    const auto g = example.grid(760);
    EXPECT_EQ(g.columns, 4);
    EXPECT_DOUBLE_EQ(g.itemWidth, 182.5);
    EXPECT_DOUBLE_EQ(g.standardHeight, 182.5);
    EXPECT_DOUBLE_EQ(g.tallHeight, 278.75);

    EXPECT_EQ(example.sizeThatFits(1000, 7), QSizeF(800, 471.25));
    const auto frames = example.place(QRectF(0, 0, 1000, 600), 7);
    ASSERT_EQ(frames.size(), 7u);
    const double tall = 278.75, standard = 182.5;
    // Column, top, height of each card.
    const std::vector<std::tuple<int, double, double>> expected{{0, 0, tall},      {1, 0, standard}, {2, 0, tall},        {3, 0, tall},
                                                                {0, tall + 10, standard}, {1, standard + 10, tall}, {2, tall + 10, standard}};
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto [column, top, height] = expected[i];
        EXPECT_DOUBLE_EQ(frames[i].left(), 120 + column * 192.5) << i;
        EXPECT_DOUBLE_EQ(frames[i].top(), top) << i;
        EXPECT_DOUBLE_EQ(frames[i].height(), height) << i;
        EXPECT_DOUBLE_EQ(frames[i].width(), 182.5) << i;
    }
    // Columns 0 to 2 end level at 471.25; column 3, one card short, one card and one gap higher.
    EXPECT_DOUBLE_EQ(frames[4].bottom(), 471.25);
    EXPECT_DOUBLE_EQ(frames[5].bottom(), 471.25);
    EXPECT_DOUBLE_EQ(frames[6].bottom(), 471.25);
    EXPECT_DOUBLE_EQ(frames[4].bottom() - frames[3].bottom(), standard + 10);
}

TEST(Masonry, EdgesOfWidthAndCount)
{
    // No cards: the content width by nothing; nothing placed.
    EXPECT_EQ(example.sizeThatFits(1000, 0), QSizeF(800, 0));
    EXPECT_TRUE(example.place(QRectF(0, 0, 1000, 500), 0).empty());
    // No width, or no more than the margins: nothing at all.
    for (std::optional<double> w : {std::optional<double>(), std::optional<double>(40), std::optional<double>(0), std::optional<double>(-5)})
        EXPECT_EQ(example.sizeThatFits(w, 3), QSizeF(0, 0));
    EXPECT_TRUE(example.place(QRectF(0, 0, 40, 500), 3).empty());

    // Just below what a second column needs (A = 309.9 < 310): one column as wide as the content.
    const auto one = example.place(QRectF(0, 0, 349.9, 900), 2);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NEAR(one[0].width(), 309.9, 1e-9);
    EXPECT_DOUBLE_EQ(one[0].left(), 20);
    EXPECT_EQ(example.grid(310).columns, 2);

    // Wider bounds: the 800-wide band is centred and the margins lie inside it.
    const auto wide = example.place(QRectF(100, 50, 1600, 900), 1);
    EXPECT_DOUBLE_EQ(wide[0].left(), 100 + 400 + 20);
    EXPECT_DOUBLE_EQ(wide[0].top(), 50);

    // A single card is tall in an odd column as in an even one; an even column one card short ends higher too.
    const auto heights = example.itemHeights(6, example.grid(760));
    EXPECT_DOUBLE_EQ(heights[2], 278.75);
    EXPECT_DOUBLE_EQ(heights[3], 278.75);
    EXPECT_DOUBLE_EQ(heights[4], 182.5);
    EXPECT_DOUBLE_EQ(heights[5], 278.75);

    // Values that give no finite column count fall back to one column instead of dividing by zero.
    const MasonryLayout broken{.minItemWidth = 0, .spacing = 0, .horizontalInset = 0, .maxContentWidth = 500, .aspectRatio = 0};
    const auto g = broken.grid(500);
    EXPECT_EQ(g.columns, 1);
    EXPECT_DOUBLE_EQ(g.standardHeight, 0);
    EXPECT_EQ(broken.grid(std::numeric_limits<double>::infinity()).columns, 1);
}

TEST(Masonry, WidgetLayoutPlacesItsWidgets)
{
    QWidget host;
    auto* layout = new MasonryWidgetLayout(example, &host);
    std::vector<QWidget*> cards;
    for (int i = 0; i < 7; ++i) {
        cards.push_back(new QWidget(&host));
        layout->addWidget(cards.back());
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(1000), 472);
    layout->setGeometry(QRect(0, 0, 1000, 600));
    EXPECT_EQ(cards[3]->geometry().left(), int(QRectF(120 + 3 * 192.5, 0, 182.5, 278.75).toRect().left()));
    EXPECT_EQ(cards[5]->geometry().top(), QRectF(0, 192.5, 1, 1).toRect().top());
}
