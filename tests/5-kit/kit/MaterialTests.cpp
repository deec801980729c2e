/*
 * Checks a material view by reading back its state after each setter, and checks its painting by
 * running the static paint routine into off-screen images and sampling pixels. Most tests build a
 * view, hand it an effect with setEffect and compare what the backdrop, the rim and the tint
 * getters then report. The presets are reached by reference, so a test that changes one works on
 * its own copy. The later tests cover state shared between views through a blending group, and the
 * window palette that a content view changes and must restore.
 */
#include "mavrel/kit/Material.h"
#include "mavrel/kit/Views.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mavrel::kit;
using M = NSMaterialView;

TEST(NSMaterialViewTest, ANewViewShowsClearWithItsOwnFilterAmounts)
{
    M view;
    EXPECT_DOUBLE_EQ(view.blurRadius(), 30);
    EXPECT_DOUBLE_EQ(view.saturationFactor(), 2.5);
    EXPECT_DOUBLE_EQ(view.brightnessFactor(), 0);
    // QColor keeps 16-bit channels, so both sides are built from the same float and round alike.
    EXPECT_EQ(view.backdrop().backgroundColor, QColor::fromRgbF(1, 1, 1, 0.05f));
    EXPECT_EQ(view.tintColor().alpha(), 0);
    EXPECT_FALSE(view.tintCompositingFilter());
    EXPECT_TRUE(view.backdrop().enabled);
    EXPECT_DOUBLE_EQ(view.scale(), 0.25);
}

// Saturation goes from 2.5 to 1.8 with panelLight and stays at 1.8 after clear, so the amounts in
// force depend on the effects applied before. The tint filter does not linger this way: it follows
// the latest effect and returns to none.
TEST(NSMaterialViewTest, AnEffectWithoutFilterAmountsKeepsThePreviousOnes)
{
    M view;
    view.setEffect(M::Effect::panelLight());
    EXPECT_DOUBLE_EQ(view.saturationFactor(), 1.8);
    EXPECT_DOUBLE_EQ(view.blurRadius(), 30);
    EXPECT_EQ(view.tintCompositingFilter(), M::TintFilter::darkenBlendMode);
    view.setEffect(M::Effect::clear());
    EXPECT_DOUBLE_EQ(view.saturationFactor(), 1.8);
    EXPECT_DOUBLE_EQ(view.blurRadius(), 30);
    EXPECT_FALSE(view.tintCompositingFilter());
}

TEST(NSMaterialViewTest, PresetsCarryTheirColoursFiltersAndRims)
{
    const M::Effect& dark = M::Effect::panelDark();
    EXPECT_EQ(dark.tintFilter, M::TintFilter::lightenBlendMode);
    EXPECT_EQ(dark.saturationFactor, 1.6);
    EXPECT_EQ(dark.rimColor.first, QColor::fromRgbF(1, 1, 1, 0.2f));
    EXPECT_EQ(dark.rimColor.second, QColor::fromRgbF(0, 0, 0, 0.8f));
    EXPECT_EQ(dark.rimWidth, (std::pair<double, double>{0, 0}));
    // The opaque presets carry no backdrop colour and no filter: what a disabled backdrop leaves.
    for (M::Effect* e : {&M::Effect::panelDarkReducedTransparency(), &M::Effect::panelLightIncreasedContrast()}) {
        EXPECT_EQ(e->backgroundColor().alpha(), 0);
        EXPECT_EQ(e->tintColor().alpha(), 255);
        EXPECT_FALSE(e->tintFilter);
    }
    EXPECT_EQ(M::Effect::ultraDark().tintColor(), QColor::fromRgbF(0.01f, 0.01f, 0.01f, 1));
    EXPECT_EQ(M::Effect::selection().tintFilter, M::TintFilter::destOver);
}

TEST(NSMaterialViewTest, ColoursOfTheEffectAreResolvedWhenApplied)
{
    QColor current(Qt::red);
    M::Effect effect;
    // An effect carries a function, not a fixed colour. This one captures current by reference, so
    // current has to outlive the view that may call it.
    effect.tintColor = [&current] { return current; };
    M view;
    view.setEffect(effect);
    EXPECT_EQ(view.tintColor(), QColor(Qt::red));
    current = Qt::blue;
    // The function must be asked again here; a colour kept from setEffect would still be red.
    view.refreshColors();
    EXPECT_EQ(view.tintColor(), QColor(Qt::blue));
}

TEST(NSMaterialViewTest, TheRimSitsOutsideTheBoundsAndTheInnerRingOnThem)
{
    M view;
    view.resize(100, 50);
    view.setCornerRadius(10);
    // A copy, so the widths set next do not reach the preset, whose zero widths another test
    // relies on.
    M::Effect effect = M::Effect::panelDark();
    effect.rimWidth = {0.5, 0.5};
    view.setEffect(effect);
    const M::RimLayer& rim = view.rim();
    // The outer width is added on each side: 100 + 2 * 0.5 = 101 and 50 + 2 * 0.5 = 51, with the
    // origin at -0.5 and the radius at 10 + 0.5.
    EXPECT_EQ(rim.frame, QRectF(-0.5, -0.5, 101, 51));
    EXPECT_DOUBLE_EQ(rim.cornerRadius, 10.5);
    // The inner frame is given in the rim's own coordinates: 0.5 from an origin of -0.5 is 0 in
    // the view, so this ring lies exactly on the bounds.
    EXPECT_EQ(rim.innerFrame, QRectF(0.5, 0.5, 100, 50));
    EXPECT_DOUBLE_EQ(rim.innerCornerRadius, 10);

    M::RimLayer alone;
    alone.borderWidth = 1;
    // setRadius takes the radius of the inner ring, and the outer one adds the border width: 8 + 1
    // = 9.
    alone.setRadius(8);
    EXPECT_DOUBLE_EQ(alone.innerCornerRadius, 8);
    EXPECT_DOUBLE_EQ(alone.cornerRadius, 9);

    view.setCornerMask(minXMinYCorner | maxXMinYCorner);
    EXPECT_EQ(view.rim().maskedCorners, unsigned(minXMinYCorner | maxXMinYCorner));
}

TEST(NSMaterialViewTest, ZeroRimWidthsDrawNoRing)
{
    M::RimLayer rim;
    // Qt draws a pen of width 0 as a one-pixel line, so a zero width has to skip the stroke
    // altogether. Opaque red makes such a line show up.
    rim.borderWidth = 0;
    rim.innerBorderWidth = 0;
    rim.innerColor = rim.outerColor = Qt::red;
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Both fills are transparent and there is no tint filter, which leaves the rings as the only
    // thing that could mark the image.
    M::paint(p, QRectF(0, 0, 40, 40), 6, allCorners, Qt::transparent, Qt::transparent, std::nullopt, false, rim);
    p.end();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(NSMaterialViewTest, TheBackdropIsOffWithReducedTransparencyInactiveOrAWindowThatIsNotMain)
{
    using S = M::State;
    struct Case {
        bool reduce;
        S state;
        bool main;
        bool disabled;
    };
    // The main flag matters only when the state follows the window: active stays on without it and
    // inactive stays off with it. Reduced transparency wins over both, as the last row shows.
    const Case cases[] = {
        {false, S::active, false, false},
        {false, S::active, true, false},
        {false, S::inactive, true, true},
        {false, S::followsWindowActiveState, false, true},
        {false, S::followsWindowActiveState, true, false},
        {true, S::active, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::backdropDisabled(c.reduce, c.state, c.main), c.disabled) << int(c.state) << c.reduce << c.main;
}

TEST(NSMaterialViewTest, ReducedTransparencyTakesTheBackdropAndTheTintFilterAway)
{
    M view;
    view.setEffect(M::Effect::panelLight());
    view.setState(M::State::active);
    EXPECT_TRUE(view.backdrop().enabled);
    view.setReduceTransparency(true);
    // Setting the state again must not bring the backdrop back while transparency is reduced.
    view.setState(M::State::active);
    EXPECT_FALSE(view.backdrop().enabled);
    EXPECT_FALSE(view.backdrop().inserted);
    EXPECT_FALSE(view.tintCompositingFilter());
    // The effect's own filter is only held back, not lost: darkenBlendMode returns without another
    // setEffect.
    view.setReduceTransparency(false);
    EXPECT_TRUE(view.backdrop().inserted);
    EXPECT_EQ(view.tintCompositingFilter(), M::TintFilter::darkenBlendMode);
    // Following the window's state without a window reads as not main.
    view.setState(M::State::followsWindowActiveState);
    EXPECT_FALSE(view.backdrop().enabled);
}

TEST(NSMaterialViewTest, WithoutItsBackdropAMaterialLetsNothingBehindItShow)
{
    struct Case {
        const char* name;
        const M::Effect& effect;
    };
    const Case cases[] = {
        {"clear", M::Effect::clear()},           {"mediumLight", M::Effect::mediumLight()}, {"panelLight", M::Effect::panelLight()},
        {"panelDark", M::Effect::panelDark()},   {"light", M::Effect::light()},             {"dark", M::Effect::dark()},
        {"ultraDark", M::Effect::ultraDark()},   {"selection", M::Effect::selection()},
        {"panelLightReducedTransparency", M::Effect::panelLightReducedTransparency()},
    };
    // Drawn over what lies behind: black, then white. Disabled, the material shows the same over both, opaque.
    const auto drawn = [](const M::Effect& e, bool disabled, QColor behind) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(behind);
        QPainter p(&image);
        M::RimLayer rim;
        rim.borderWidth = 0;
        rim.innerBorderWidth = 0;
        M::paint(p, QRectF(0, 0, 40, 40), 8, allCorners, e.backgroundColor(), e.tintColor(), e.tintFilter, disabled, rim);
        p.end();
        // The middle pixel is sampled because the corners of radius 8 leave the ground behind them
        // visible.
        return image.pixelColor(20, 20);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Black and white are the extremes, so any transparency left in the material would give
        // two different colours.
        const QColor overBlack = drawn(c.effect, true, Qt::black), overWhite = drawn(c.effect, true, Qt::white);
        EXPECT_EQ(overBlack, overWhite) << overBlack.name().toStdString() << " " << overWhite.name().toStdString();
        EXPECT_EQ(overBlack.alpha(), 255);
    }
    // The ground is the backdrop colour made opaque, the tint over it as ordinary paint: the panel's light recipe,
    // grey 0.9647 under a tint of grey 0.9333 at half.
    EXPECT_NEAR(drawn(M::Effect::panelLight(), true, Qt::black).redF(), (0.9647 + 0.9333) / 2, 0.01);
    // Enabled, a translucent recipe still lets its backdrop show through (the desktop blurs it where it can).
    EXPECT_NE(drawn(M::Effect::panelLight(), false, Qt::black), drawn(M::Effect::panelLight(), false, Qt::white));
}

TEST(NSMaterialViewTest, ViewsOfOneGroupShareItsNameUntilItIsReleased)
{
    M a, b, c;
    const QString own = c.backdrop().groupName;
    EXPECT_NE(a.backdrop().groupName, b.backdrop().groupName);
    {
        // This pointer is the only owner. The views must not keep the group alive, or
        // blendingGroup() would still return it after the block.
        auto group = std::make_shared<M::BlendGroup>();
        a.setBlendingGroup(group);
        b.setBlendingGroup(group);
        EXPECT_EQ(a.backdrop().groupName, group->value());
        EXPECT_EQ(b.backdrop().groupName, group->value());
        EXPECT_EQ(a.blendingGroup(), group);
    }
    EXPECT_FALSE(a.blendingGroup());
    // Once the group is gone each view needs a distinct, non-empty name again; keeping the old
    // shared name would still tie the two together.
    EXPECT_NE(a.backdrop().groupName, b.backdrop().groupName);
    EXPECT_FALSE(a.backdrop().groupName.isEmpty());
    EXPECT_EQ(c.backdrop().groupName, own);
    a.setBlendingGroup(M::BlendGroup::global());
    EXPECT_EQ(a.backdrop().groupName, M::BlendGroup::global()->value());
}

TEST(NSMaterialViewTest, TheDescriptionNamesOurMaterialOnlyAfterAMaterialComponent)
{
    // The value of the material component is replaced, and so is the same word after the closing
    // bracket; the one after the next semicolon stays.
    EXPECT_EQ(M::rewriteMaterialDescription(QStringLiteral("<V: 0x1; material: hud; state: 1> hud; hud")),
              QStringLiteral("<V: 0x1; material: MavrelMaterial; state: 1> MavrelMaterial; hud"));
    EXPECT_EQ(M::rewriteMaterialDescription(QStringLiteral("<V: 0x1; state: 1>")), QStringLiteral("<V: 0x1; state: 1>"));
    EXPECT_EQ(M::rewriteMaterialDescription(QStringLiteral("<V: 0x1\tmaterial:")), QStringLiteral("<V: 0x1\tmaterial:"));
}

TEST(NSMaterialViewTest, AContentViewMakesItsWindowSeeThroughAndGivesItBackWhenItLeaves)
{
    QWidget window;
    QPalette p = window.palette();
    // A known colour, so that the restored palette can be checked exactly.
    p.setColor(QPalette::Window, Qt::white);
    window.setPalette(p);
    auto* view = new M;
    view->setContentView(true);
    // The content flag is already set at this point, so joining the window is what changes its
    // palette and attribute.
    view->setParent(&window);
    EXPECT_TRUE(view->blendsBehindWindow());
    EXPECT_TRUE(view->backdrop().windowServerAware);
    // An alpha of 0.001 is about 66 of 65535 in QColor, although the 8-bit alpha() would read 0.
    // Comparing whole colours keeps the difference from full transparency.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor::fromRgbF(1, 1, 1, 0.001f));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    view->setParent(nullptr);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    // The view was detached before this, so the window no longer owns it and it has to be deleted
    // by hand.
    delete view;

    // A view that is not the content leaves its window alone.
    QWidget other;
    other.setPalette(p);
    other.resize(200, 100);
    auto* inner = new M;
    inner->setGeometry(0, 0, 50, 50);
    inner->setParent(&other);
    EXPECT_FALSE(inner->blendsBehindWindow());
    EXPECT_EQ(other.palette().color(QPalette::Window), QColor(Qt::white));
}
