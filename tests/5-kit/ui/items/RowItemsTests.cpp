// The disk pages' rows: a child's indentation, size detail and tint; a S.M.A.R.T. row's corners, alternating
// colour in both appearances, and the icons drawn only in their given colours.
#include "mavrel/support/Appearance.h"
#include "mavrel/ui/items/RowItems.h"
#include "mavrel/ui/views/ColoredViews.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace mavrel::ui;
using mavrel::AppearanceName;
namespace colors = mavrel::colors;

TEST(DiskChildRow, IndentSizeDetailAndTint)
{
    EXPECT_EQ(DiskChildViewItem::leadingInset(0), 0);
    // Level 3 gives 96, which is 32 for each level of nesting.
    EXPECT_EQ(DiskChildViewItem::leadingInset(3), 96);

    DiskChildViewItem row;
    row.resize(500, int(DiskChildViewItem::height));
    using M = DiskChildViewItem::Model;
    const ColorRef red = ColorRef::fixedColor(Qt::red);
    // Here an empty detail hides the label just as an absent one does, unlike the group row's
    // subtitle, where an empty text still shows.
    for (auto [detail, hidden] : {std::pair{std::optional<QString>(), true}, {QString(""), true}, {QString("of 2 TB"), false}}) {
        row.setup(M{"Volume", nullptr, std::nullopt, 1, red, std::nullopt, detail});
        EXPECT_EQ(row.sizeDetailLabel->isHidden(), hidden);
        EXPECT_EQ(row.sizeDetailLabel->text(), detail.value_or(QString()));
    }
    // Absent texts empty their labels and leave them where they were.
    row.setup(M{"Volume", nullptr, QString("APFS"), 0, red, QString("1 TB"), std::nullopt});
    // The same row is set up again, as when a list reuses it: the texts of the model before must
    // not stay behind.
    row.setup(M{"Volume", nullptr, std::nullopt, 0, red, std::nullopt, std::nullopt});
    EXPECT_TRUE(row.subtitleLabel->text().isEmpty());
    EXPECT_TRUE(row.sizeLabel->text().isEmpty());
    EXPECT_FALSE(row.subtitleLabel->isHidden());
    EXPECT_FALSE(row.sizeLabel->isHidden());

    // The row derives both colours from the model's one tint: 0.15 opacity for the fill and 0.6
    // for the border.
    QColor bg = Qt::red, border = Qt::red;
    bg.setAlphaF(0.15f);
    border.setAlphaF(0.6f);
    EXPECT_EQ(row.backgroundColor(), bg);
    EXPECT_EQ(row.borderColor(), border);

    const M a{"Volume", nullptr, QString("s"), 2, red, QString("1 TB"), std::nullopt};
    M b = a;
    b.color = ColorRef::fixedColor(Qt::blue);
    EXPECT_NE(a, b);
    // The seed is part of the hash, so equal models are only bound to agree when both are hashed
    // with the same one, here 3.
    EXPECT_EQ(qHash(a, 3), qHash(M(a), 3));
    // Starting again from a undoes the colour change, so the level alone must make the two differ.
    b = a;
    b.level = 3;
    EXPECT_NE(a, b);
}

TEST(SmartValueRow, CornersAndAlternatingColours)
{
    using M = SmartValueViewItem::Model;
    // The corners come as a mask of flags: the top row rounds its two at the smallest y, the
    // bottom row its two at the largest y, and a middle row gives 0 for none.
    EXPECT_EQ(SmartValueViewItem::roundedCorners(M::Style::top), unsigned(minXMinY | maxXMinY));
    EXPECT_EQ(SmartValueViewItem::roundedCorners(M::Style::middle), 0u);
    EXPECT_EQ(SmartValueViewItem::roundedCorners(M::Style::bottom), unsigned(minXMaxY | maxXMaxY));

    for (bool dark : {false, true}) {
        const QColor base = colors::alternatingContentBackgroundColor(1, dark ? AppearanceName::darkAqua : AppearanceName::aqua);
        EXPECT_EQ(SmartValueViewItem::rowColor(false, dark), base);
        // The flag mixes white into the base colour, by 0.5 in the light appearance but only 0.03
        // in the dark one, so the expected colour has to be worked out for each.
        EXPECT_EQ(SmartValueViewItem::rowColor(true, dark), colors::blended(base, Qt::white, dark ? 0.03 : 0.5));
    }
    // The lighter row follows the appearance without a new set-up.
    EXPECT_NE(SmartValueViewItem::rowColor(true, false), SmartValueViewItem::rowColor(true, true));

    const ImageRef icon = makeImage(QImage(4, 4, QImage::Format_ARGB32));
    const M a{"Reallocated Sectors", "Count", "0", icon, icon, ColorRef::fixedColor(Qt::green), true, M::Style::top};
    M b = a;
    b.style = M::Style::bottom;
    EXPECT_NE(a, b);
    b = a;
    b.leftImage = makeImage(QImage(4, 4, QImage::Format_ARGB32));   // same pixels, another image
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a, 1), qHash(M(a), 1));

    SmartValueViewItem row;
    row.setup(a);
    // This has to stop the test when no model is kept, because the next line dereferences the
    // optional.
    ASSERT_TRUE(row.model());
    EXPECT_EQ(*row.model(), a);
    EXPECT_EQ(row.valueLabel->text(), "0");
}

TEST(SmartValueRow, IconsShowOnlyInTheirGivenColours)
{
    // Coloured pictures: the left icon draws in the accent colour, the status picture in its model's colour.
    QImage red(22, 22, QImage::Format_ARGB32_Premultiplied);
    // The picture is opaque red and neither expected colour is taken from it, so an icon drawn in
    // its own colours would show up as red in the samples below.
    red.fill(Qt::red);
    const ImageRef picture = makeImage(red);
    using M = SmartValueViewItem::Model;
    SmartValueViewItem row;
    row.resize(400, int(SmartValueViewItem::height));
    row.setup(M{"Temperature", "Celsius", "41", picture, picture, ColorRef::fixedColor(Qt::blue), false, M::Style::middle});
    QImage shot(row.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing it first makes sure that the sampled colours
    // come from the row's drawing.
    shot.fill(Qt::transparent);
    row.render(&shot);
    const QColor accent = ColorRef::accent().resolved();
    // Both points lie well inside the icons, away from blended edges. The right one is (376, 26),
    // the middle of the 20 by 20 status picture that starts at (366, 16) in a row 400 wide.
    const QColor left = shot.pixelColor(25, 26), right = shot.pixelColor(400 - 24, 26);
    // rgb() gives an alpha of 255 whatever the colour's own, so only red, green and blue are
    // compared.
    EXPECT_EQ(left.rgb(), accent.rgb());
    EXPECT_EQ(right.rgb(), QColor(Qt::blue).rgb());
}

// The status picture is the kit's stencil view: the model's right image in the model's colour, replaced with the
// next model and gone with an absent image.
TEST(SmartValueRow, StatusPictureIsAColouredImageView)
{
    using M = SmartValueViewItem::Model;
    // The two images have the same size but are separate objects, and images compare by identity,
    // so the checks can tell which of them the view holds.
    const ImageRef first = makeImage(QImage(8, 8, QImage::Format_ARGB32)), second = makeImage(QImage(8, 8, QImage::Format_ARGB32));
    SmartValueViewItem row;
    row.resize(400, int(SmartValueViewItem::height));
    row.show();
    ASSERT_NE(row.statusImageView, nullptr);
    EXPECT_EQ(row.statusImageView->parentWidget(), &row);
    row.setup(M{"Temperature", "", "41", nullptr, first, ColorRef::fixedColor(Qt::green), false, M::Style::top});
    EXPECT_EQ(row.statusImageView->image(), first);
    EXPECT_EQ(row.statusImageView->shownColor(), std::optional(QColor(Qt::green)));
    // The picture is placed from the right edge: its left side is at 400 - 34 = 366 and it is 20
    // wide, which leaves 14 free beside it.
    EXPECT_EQ(row.statusImageView->geometry(), QRect(400 - 34, 16, 20, 20));
    row.setup(M{"Errors", "", "3", nullptr, second, ColorRef::fixedColor(Qt::red), false, M::Style::bottom});
    EXPECT_EQ(row.statusImageView->image(), second);
    EXPECT_EQ(row.statusImageView->shownColor(), std::optional(QColor(Qt::red)));
    // The model still gives red, but with no right image there is nothing to colour, so the view
    // must report no shown colour rather than keep the one before.
    row.setup(M{"Hours", "", "1000", nullptr, nullptr, ColorRef::fixedColor(Qt::red), false, M::Style::middle});
    EXPECT_EQ(row.statusImageView->shownColor(), std::nullopt);
}
