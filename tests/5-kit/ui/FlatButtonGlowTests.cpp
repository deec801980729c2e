// The flat button's glow is a blur of what it draws: it spreads past the shape's edge and fades with distance,
// and there is none without a radius or an opacity.
#include "mavrel/kit/Animation.h"
#include "mavrel/ui/controls/Controls.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>

using namespace mavrel::ui;

namespace {

QImage square()
{
    QImage shape(40, 40, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.fillRect(QRect(15, 15, 10, 10), Qt::black);
    return shape;
}

} // namespace

TEST(FlatButtonGlow, BlurFallsOffWithDistanceAndTakesTheColour)
{
    const QImage glow = flatButtonGlow(square(), 6, QColor(255, 0, 0), 1.0);
    ASSERT_FALSE(glow.isNull());
    const int m = int(glowMargin(6));
    EXPECT_EQ(glow.size(), QSize(40 + 2 * m, 40 + 2 * m));
    const int cy = 20 + m;
    auto alphaAt = [&](int x) { return qAlpha(glow.pixel(x + m, cy)); };
    // Inside the shape strongest, then falling step by step outside it: a blur, not a ring of one strength.
    EXPECT_GT(alphaAt(20), alphaAt(26));
    EXPECT_GT(alphaAt(26), alphaAt(29));
    EXPECT_GT(alphaAt(29), 0);
    EXPECT_EQ(alphaAt(-m + 1), 0);
    const QRgb c = glow.pixel(20 + m, cy);
    EXPECT_GT(qRed(c), 0);
    EXPECT_EQ(qGreen(c), 0);
    EXPECT_EQ(qBlue(c), 0);
    // Opacity scales the whole glow.
    const QImage faint = flatButtonGlow(square(), 6, QColor(255, 0, 0), 0.5);
    EXPECT_NEAR(qAlpha(faint.pixel(20 + m, cy)), qAlpha(glow.pixel(20 + m, cy)) / 2.0, 2);
}

TEST(FlatButtonGlow, NoGlowWithoutRadiusOrOpacity)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(flatButtonGlow(square(), 0, Qt::red, 1).isNull());
    EXPECT_TRUE(flatButtonGlow(square(), -3, Qt::red, 1).isNull());
    EXPECT_TRUE(flatButtonGlow(square(), nan, Qt::red, 1).isNull());
    EXPECT_TRUE(flatButtonGlow(square(), 4, Qt::red, 0).isNull());
    EXPECT_TRUE(flatButtonGlow(QImage(), 4, Qt::red, 1).isNull());
    EXPECT_EQ(glowMargin(nan), 0);
    EXPECT_EQ(glowMargin(0), 0);
}

TEST(FlatButtonGlow, ShowsAroundTheIconOnlyWhileOn)
{
    FlatButton b;
    b.resize(60, 30);
    QImage icon(12, 12, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    b.setImage(icon);
    b.setImagePosition(ImagePosition::imageOnly);
    b.isAnimated = false;
    FlatButton::Colors colors;
    colors.button = Qt::transparent;
    colors.activeButton = Qt::transparent;
    colors.border = Qt::transparent;
    colors.activeBorder = Qt::transparent;
    colors.activeIcon = QColor(0, 200, 255);
    b.setColors(colors);
    b.setGlow(5, 1);
    const QRectF icon0 = b.placement().icon;
    auto alphaBeside = [&] {
        QImage shot(b.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        b.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(shot.pixel(int(icon0.right()) + 3, int(icon0.center().y())));
    };
    EXPECT_EQ(alphaBeside(), 0);
    b.setOn(true);
    EXPECT_GT(alphaBeside(), 0);
    b.setOn(false);
    EXPECT_EQ(alphaBeside(), 0);
}

TEST(FlatButtonColours, ADirectChangeOutlastsAnEarlierAnimatedOne)
{
    mavrel::kit::ManualAnimationClock clock;
    FlatButton b;
    b.setGlow(4, 1); // animated: starts colour changes toward the off colours
    FlatButton::Colors colors;
    colors.activeButton = QColor(10, 132, 255);
    b.isAnimated = false;
    b.setColors(colors);
    b.setOn(true);
    clock.finishAll();
    EXPECT_EQ(b.currentButtonColor(), QColor(10, 132, 255));
}
