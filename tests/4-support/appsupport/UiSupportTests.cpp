/*
 * Exercises the UI helper layer against real Qt objects: colour arithmetic, appearance resolution,
 * bundled assets, window placement, control callbacks, image and title rendering, view utilities
 * and animations. Most checks build a small input, call one helper and compare with a value worked
 * out by hand, and rendered images are judged by scanning pixel alpha. Several helpers read state
 * shared by the whole process, namely the appearance override, the application palette and the
 * random colour list, so the tests that change these put them back before they end. Work that
 * finishes later is awaited by running the main event loop until a condition holds or a time limit
 * passes.
 */
#include "mavrel/support/Animations.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/AppearanceManager.h"
#include "mavrel/support/Assets.h"
#include "mavrel/support/Widgets.h"
#include "tolvane/Dispatch.h"

#include "ViewEnvironment.h"

#include <gtest/gtest.h>

#include <QColorSpace>

#include <map>
#include <QColorTransform>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSvgRenderer>

using namespace mavrel;

TEST(Colors, AdjustMirrorsAboveOneAndWrapsBelowZero)
{
    auto hueOf = [](const QColor& c) {
        // Read the hue back in Display P3, where the shift happened.
        const QColor p3 = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(QColorSpace(QColorSpace::DisplayP3)).map(c);
        return p3.hsvHueF();
    };
    const QColor red = QColor::fromHsvF(0, 0.8f, 0.5f);
    // The loose tolerance is needed because the input is defined in sRGB. Its hue of 0 moves a
    // little on conversion: full sRGB red is about (0.9175, 0.2003, 0.1386) in P3, which is a hue
    // near 0.013.
    EXPECT_NEAR(hueOf(colors::adjust(red, 1.2, 0, 0)), 0.8, 0.02);
    EXPECT_NEAR(hueOf(colors::adjust(red, -0.2, 0, 0)), 0.8, 0.02);
    EXPECT_EQ(colors::generateAdjecentColors(red, 0).size(), 0u);
    EXPECT_EQ(colors::generateAdjecentColors(red, 5).size(), 5u);
    // Index amount/2 keeps the hue.
    const auto four = colors::generateAdjecentColors(QColor::fromHsvF(0.5f, 0.8f, 0.4f), 4);
    // Four colours have no true middle, so 4 / 2 = 2 picks the third. It is compared with a zero
    // adjustment rather than with 0.5, because both sides then carry the same shift from the
    // conversion to P3.
    EXPECT_NEAR(hueOf(four[2]), hueOf(colors::adjust(QColor::fromHsvF(0.5f, 0.8f, 0.4f), 0, 0, 0)), 0.02);
}

TEST(Colors, DisplayP3FormsAreExactAndKeepWideGamutColours)
{
    // The QColor here is only a carrier for three P3 numbers, so that Qt's HSV arithmetic runs on
    // the P3 components. It must not be converted again as if it were an sRGB colour.
    auto p3Hsv = [](const QColor& c) {
        const auto p = colors::displayP3Components(c);
        return QColor::fromRgbF(float(p[0]), float(p[1]), float(p[2]));
    };
    // Known pairs: sRGB white and black are P3 white and black; P3 red lies outside sRGB.
    const auto white = colors::displayP3Components(QColor(Qt::white));
    for (double v : white)
        EXPECT_NEAR(v, 1.0, 1e-6);
    const QColor p3Red = colors::fromDisplayP3(1, 0, 0);
    // The extended form can hold channels below 0 and above 1, which is what lets P3 red survive
    // in sRGB coordinates with red above 1.05 and green below -0.2.
    EXPECT_EQ(p3Red.spec(), QColor::ExtendedRgb);
    EXPECT_GT(p3Red.redF(), 1.05);
    EXPECT_LT(p3Red.greenF(), -0.2);
    // sRGB red in P3 (reference values of the standard conversion).
    const auto srgbRed = colors::displayP3Components(QColor(255, 0, 0));
    EXPECT_NEAR(srgbRed[0], 0.9175, 2e-3);
    EXPECT_NEAR(srgbRed[1], 0.2003, 2e-3);
    EXPECT_NEAR(srgbRed[2], 0.1386, 2e-3);

    // Adjusting by nothing keeps a wide-gamut colour instead of clipping it to sRGB.
    const auto kept = colors::displayP3Components(colors::adjust(p3Red, 0, 0, 0));
    EXPECT_NEAR(kept[0], 1.0, 5e-3);
    EXPECT_NEAR(kept[1], 0.0, 5e-3);
    EXPECT_NEAR(kept[2], 0.0, 5e-3);

    // Hue shifts happen on the P3 hue: mirrored above 1, wrapped below 0.
    const QColor base = colors::fromDisplayP3(0.6, 0.3, 0.3); // P3 hue 0
    struct Case {
        double by, hue;
    };
    // Shifts beyond a full turn follow the same rule: 2.3 leaves 0.3 and mirrors to 0.7, while
    // -1.3 wraps up to 0.7. The base is given in P3, so no conversion offset arises and the
    // tolerance can be tight.
    for (const Case c : {Case{1.2, 0.8}, Case{-0.2, 0.8}, Case{2.3, 0.7}, Case{-1.3, 0.7}, Case{0.25, 0.25}}) {
        SCOPED_TRACE(c.by);
        EXPECT_NEAR(p3Hsv(colors::adjust(base, c.by, 0, 0)).hsvHueF(), c.hue, 2e-3);
    }
    // Neighbours keep the P3 saturation and go to full brightness; index amount/2 keeps the hue.
    const auto five = colors::generateAdjecentColors(base, 5);
    ASSERT_EQ(five.size(), 5u);
    // The centre is index 5 / 2 = 2 and each step is 0.15 of a turn: -0.30 wraps to 0.7, -0.15 to
    // 0.85, then 0, 0.15 and 0.3.
    const double hues[5] = {0.7, 0.85, 0.0, 0.15, 0.3};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QColor c = p3Hsv(five[i]);
        EXPECT_NEAR(c.hsvSaturationF(), 0.5, 2e-3);
        EXPECT_NEAR(c.valueF(), 1.0, 2e-3);
        // Hue is circular, so the shorter way round counts. A measured 0.999 against an expected 0
        // differs by 0.999 directly but by only 0.001 across the wrap; without this the middle
        // colour could fail on rounding alone.
        const double dh = std::abs(c.hsvHueF() - hues[i]);
        EXPECT_LT(std::min(dh, 1 - dh), 2e-3);
    }
    EXPECT_EQ(colors::generateAdjecentColors(base, 1).size(), 1u);
    // An invalid colour is accepted and comes back as black, not as another invalid colour.
    EXPECT_EQ(colors::adjust(QColor(), 0.1, 0, 0), QColor(Qt::black));
}

TEST(Colors, AverageIsWholeTwoHundredFiftyFifths)
{
    QImage img(2, 1, QImage::Format_RGBA8888);
    img.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    img.setPixelColor(1, 0, QColor(255, 101, 0, 255));
    const auto avg = colors::averageColor(img);
    ASSERT_TRUE(avg);
    // The channel means fall on halves and round up: (0 + 255) / 2 = 127.5 becomes 128, and (0 +
    // 101) / 2 = 50.5 becomes 51. Truncation would give 127 and 50.
    EXPECT_EQ(avg->red(), 128);
    EXPECT_EQ(avg->green(), 51);
    EXPECT_EQ(avg->alpha(), 255);
    EXPECT_FALSE(colors::averageColor(QImage()));
    // This is a reference to the list that random() draws from, so assigning to it changes later
    // picks everywhere. With a single entry the pick is certain, and the saved copy goes back
    // afterwards.
    auto& palette = colors::randomColors();
    EXPECT_EQ(palette.size(), 13u);
    const auto saved = palette;
    palette = {QColor(1, 2, 3)};
    EXPECT_EQ(colors::random(), QColor(1, 2, 3));
    palette = saved;
}

TEST(Appearance, InversionTableAndDynamicColours)
{
    // The high-contrast dark name inverts to plain darkAqua, so it loses the contrast but stays
    // dark. The plain and vibrant dark names below switch to their light partners.
    EXPECT_EQ(inverted(AppearanceName::accessibilityHighContrastDarkAqua), AppearanceName::darkAqua);
    EXPECT_EQ(inverted(AppearanceName::vibrantDark), AppearanceName::vibrantLight);
    EXPECT_EQ(inverted(AppearanceName::darkAqua), AppearanceName::aqua);
    const auto bg = colors::panelBarBackground();
    EXPECT_EQ(bg.resolved(AppearanceName::darkAqua), QColor::fromRgbF(1, 1, 1, 0.08f));
    EXPECT_NEAR(bg.resolved(AppearanceName::vibrantDark).alphaF(), 0.11, 1.0 / 255);
    // QColor::rgb() leaves the alpha out, so this compares the colour channels alone: under
    // vibrantDark the bar is tinted, not a fainter white.
    EXPECT_NE(bg.resolved(AppearanceName::vibrantDark).rgb(), QColor(Qt::white).rgb());
    // The inverted label colour is light under aqua.
    const DynamicColor label([](AppearanceName a) { return colors::labelColor(a); });
    // Inverting a dynamic colour inverts the appearance it is resolved with, not its channels.
    // Asked for aqua it gives the label colour of darkAqua, which is light, and the reverse holds
    // on the next line.
    EXPECT_GT(label.invertedColor().resolved(AppearanceName::aqua).lightness(), 128);
    EXPECT_LT(label.invertedColor().resolved(AppearanceName::darkAqua).lightness(), 128);
    // Only exact darkAqua counts as dark for the lighter accent.
    const auto lighter = colors::accentColorLighter();
    EXPECT_NE(lighter.resolved(AppearanceName::darkAqua), lighter.resolved(AppearanceName::vibrantDark));
    EXPECT_EQ(lighter.resolved(AppearanceName::aqua), lighter.resolved(AppearanceName::vibrantDark));
}

TEST(Appearance, StatusAccentBlendsWithWhiteOnlyInTheVibrantDarkAppearance)
{
    const auto accent = colors::statusAccentColor();
    using A = AppearanceName;
    EXPECT_EQ(accent.resolved(A::vibrantDark), colors::blended(colors::labelColor(A::vibrantDark), Qt::white, 0.5));
    // Dark aqua is not the vibrant dark appearance: blended with black like the light ones.
    for (A a : {A::darkAqua, A::aqua, A::vibrantLight})
        EXPECT_EQ(accent.resolved(a), colors::blended(colors::labelColor(a), Qt::black, 0.5)) << int(a);
}

TEST(Appearance, ShimmerIsTheAlternateRowColourOnlyInDarkMode)
{
    // The override replaces the current appearance for the whole process. secondaryShimmerColor()
    // is called without an appearance, so this is how the test chooses one for it; the nullopt at
    // the end lifts the override again.
    setCurrentAppearanceOverride(AppearanceName::darkAqua);
    EXPECT_EQ(colors::secondaryShimmerColor(), colors::alternatingContentBackgroundColor(1, AppearanceName::darkAqua));
    setCurrentAppearanceOverride(AppearanceName::aqua);
    const QColor light = colors::secondaryShimmerColor();
    EXPECT_NE(light, colors::alternatingContentBackgroundColor(1, AppearanceName::aqua));
    // 30 % of the way toward the bar background.
    const QColor alt = colors::alternatingContentBackgroundColor(1, AppearanceName::aqua), bar = colors::barBackgroundColor();
    // A linear blend per channel: with an alternate red of 1.0 and a bar red of 0.9 it would give
    // 1.0 + (0.9 - 1.0) * 0.3 = 0.97. Two 8-bit steps of slack cover rounding in both inputs.
    EXPECT_NEAR(light.redF(), alt.redF() + (bar.redF() - alt.redF()) * 0.3, 2.0 / 255);
    EXPECT_NEAR(bar.alphaF(), 0.8, 1.0 / 255);
    setCurrentAppearanceOverride(std::nullopt);
}

TEST(Assets, EveryCataloguedEntryResolvesAndRendersWithTheNamingRule)
{
    for (const char* name : Asset::allColorNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(assets::colorNamed(name).has_value());
    }
    int images = 0;
    for (const char* name : Asset::allImageNames) {
        SCOPED_TRACE(name);
        // Parsing the file is the real check, since a path can be formed for a name whose file is
        // absent or broken, and only isValid() tells them apart.
        QSvgRenderer renderer(assets::imagePath(name));
        EXPECT_TRUE(renderer.isValid());
        ++images;
    }
    // These totals pin the catalogue, so adding or removing an asset means changing the number
    // here too.
    EXPECT_EQ(images, 104);
    EXPECT_EQ(std::size(Asset::allColorNames), 30u);
    // Image identifiers gain a hyphen before each capital, which is then lowercased. A name
    // without capitals, such as updownarrow, stays whole, and colour names keep their identifier
    // unchanged, capitals included.
    EXPECT_EQ(Asset::Icons::iconsDisclosureArrowLarge.name(), "icons-disclosure-arrow-large");
    EXPECT_EQ(Asset::Icons::dashboardMacProCylinder.name(), "dashboard-mac-pro-cylinder");
    EXPECT_EQ(Asset::Images::progressindicatorBackground.name(), "progressindicator-background");
    EXPECT_EQ(Asset::Icons::updownarrow.name(), "updownarrow");
    EXPECT_EQ(Asset::Colors::windowBackgroundv2.name(), "windowBackgroundv2");
    // A colour is looked up once and kept.
    const auto& first = Asset::Colors::healthTop.color();
    const auto& second = Asset::Colors::healthTop.color();
    // Equal addresses show that color() hands out one stored object. The lookup count is per asset
    // and stays at 1 however often the colour is used, including by code that ran earlier in the
    // process.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Asset::Colors::healthTop.lookups(), 1);
    EXPECT_NE(first.resolved(AppearanceName::aqua), first.resolved(AppearanceName::darkAqua));
    // The free function reports a missing image through its empty result, while
    // ImageAsset::image() ends the process, as the death test below shows. Names that come from
    // data belong with the first.
    EXPECT_FALSE(assets::imageNamed("no-such-image"));
    EXPECT_FALSE(Asset::Icons::kext.image().isNull());
}

TEST(AssetsDeathTest, MissingImageEndsWithItsName)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // plain fork, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ImageAsset{"missing-thing"}.image(), "Unable to load image asset named missing-thing\\.");
}

TEST(WindowPosition, OriginsInTheVisibleFrame)
{
    // The frame is in y-up coordinates, with its bottom at 25 and its top at 875. The top right
    // origin is then x = 1440 - 400 - 16 = 1024 and y = 875 - 300 - 16 = 559, the window's lower
    // left corner.
    const QRectF visible(0, 25, 1440, 850);
    WindowPosition topRight{WindowPosition::Vertical::top, WindowPosition::Horizontal::right, 16};
    EXPECT_EQ(topRight.origin(visible, {400, 300}), QPointF(1024, 559));
    // Padding has no effect on a centred axis: (1440 - 400) / 2 = 520 and 25 + (850 - 300) / 2 =
    // 300, with no trace of the 99.
    WindowPosition centred{WindowPosition::Vertical::center, WindowPosition::Horizontal::center, 99};
    EXPECT_EQ(centred.origin(visible, {400, 300}), QPointF(520, 300));
    // Unclamped arithmetic, and the clamped form used for real windows.
    EXPECT_EQ(originCenteredBelow(QRectF(100, 800, 30, 22), {300, 200}), QPointF(-35, 594));
    // The anchor's centre is x = 115, so a 300 wide window starts at 115 - 150 = -35, and its y is
    // 800 - 6 - 200 = 594. Passing the visible frame moves x up to 0 and leaves y alone. The next
    // case starts at (1280, -106) and is held to (1440 - 300, 25).
    EXPECT_EQ(originCenteredBelow(QRectF(100, 800, 30, 22), {300, 200}, visible), QPointF(0, 594));
    // Right edge and bottom of the visible frame hold too.
    EXPECT_EQ(originCenteredBelow(QRectF(1420, 100, 20, 22), {300, 200}, visible), QPointF(1140, 25));
}

TEST(WindowPosition, RealWindowsArePlacedInYDownScreenCoordinates)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Expected positions are built from the real screen's free area, so the test holds on any
    // screen size and with panels present. QRect::right() is left + width - 1, which is why the
    // sums use the width instead.
    const QRect vis = screen->availableGeometry();
    QWidget window;
    window.resize(120, 80);
    setPosition(&window, {WindowPosition::Vertical::top, WindowPosition::Horizontal::right, 16}, screen);
    EXPECT_EQ(window.pos(), QPoint(vis.left() + vis.width() - 120 - 16, vis.top() + 16));
    setPosition(&window, {WindowPosition::Vertical::bottom, WindowPosition::Horizontal::left, 10}, screen);
    EXPECT_EQ(window.pos(), QPoint(vis.left() + 10, vis.top() + vis.height() - 80 - 10));
    // Centred 6 points below the anchor; near the screen's left edge the window stays on screen.
    setPositionCenteredBelow(&window, QRect(vis.left() + 200, vis.top() + 10, 40, 20), screen);
    // Below means a larger y here: 10 for the anchor's top, 20 for its height and 6 for the gap
    // make 36. The x offset (40 - 120) / 2 = -40 centres the wider window under the anchor.
    EXPECT_EQ(window.pos(), QPoint(vis.left() + 200 + (40 - 120) / 2, vis.top() + 36));
    setPositionCenteredBelow(&window, QRect(vis.left() + 2, vis.top() + 10, 20, 20), screen);
    // Centring alone would put the window at 2 + (20 - 120) / 2 = -48 from the left edge, so it is
    // held at the edge.
    EXPECT_EQ(window.pos(), QPoint(vis.left(), vis.top() + 36));
}

TEST(ActionCallback, ReplacedRemovedAndTypedByItsControl)
{
    auto* button = new QPushButton;
    int first = 0, second = 0;
    setActionCallback<QPushButton>(button, [&](QPushButton*) { ++first; });
    // A control holds one callback per type, so this call replaces the first closure instead of
    // adding a second connection. A single click must then raise only the second counter.
    setActionCallback<QPushButton>(button, [&](QPushButton* b) {
        EXPECT_EQ(b, button);
        ++second;
    });
    button->click();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(static_cast<bool>(actionCallback<QPushButton>(button)));
    // The lookup goes by the exact type given when the callback was set. Asking with the base
    // class finds nothing, although the button is a QAbstractButton.
    EXPECT_FALSE(static_cast<bool>(actionCallback<QAbstractButton>(button)));
    setActionCallback<QPushButton>(button, nullptr);
    EXPECT_FALSE(static_cast<bool>(actionCallback<QPushButton>(button)));
    button->click();
    EXPECT_EQ(second, 1);
    int calls = 0;
    // setup() runs the closure once, at once, and returns the same pointer, so a control can be
    // configured inside an expression.
    EXPECT_EQ(setup(button, [&](QPushButton*) { ++calls; }), button);
    EXPECT_EQ(calls, 1);
    delete button;

    // Other controls run their closure on the user's action only, not on a change made in code.
    QComboBox combo;
    combo.addItems({"a", "b"});
    int picked = 0;
    setActionCallback<QComboBox>(&combo, [&](QComboBox* c) {
        EXPECT_EQ(c, &combo);
        ++picked;
    });
    combo.setCurrentIndex(1);
    EXPECT_EQ(picked, 0);
    // Qt emits activated only for a choice made by the user, unlike currentIndexChanged, which
    // setCurrentIndex() also triggers. Emitting it by hand stands in for the click; returnPressed
    // does the same for the line edit below.
    Q_EMIT combo.activated(0);
    EXPECT_EQ(picked, 1);
    QLineEdit field;
    int entered = 0;
    setActionCallback<QLineEdit>(&field, [&](QLineEdit*) { ++entered; });
    field.setText("typed");
    EXPECT_EQ(entered, 0);
    Q_EMIT field.returnPressed();
    EXPECT_EQ(entered, 1);
}

TEST(Images, BestRepresentationIsTheWidthMatchWithTheMostPixels)
{
    auto filled = [](int w, int h, QColor c, qreal ratio = 1) {
        QPixmap pm(w, h);
        pm.fill(c);
        pm.setDevicePixelRatio(ratio);
        return pm;
    };
    QIcon family;
    family.addPixmap(filled(16, 16, Qt::gray));
    family.addPixmap(filled(32, 32, Qt::red));
    family.addPixmap(filled(32, 16, Qt::green));
    // At a pixel ratio of 2 these 64 pixels are 32 points wide, so this pixmap competes for width
    // 32. Its 4096 pixels beat the 1024 of the red one and the 512 of the green one.
    family.addPixmap(filled(64, 64, Qt::blue, 2));
    const QIcon cut = images::representation(family, 32);
    // Without a match the function returns the icon it was given, so a different cache key is the
    // sign that a new icon was cut.
    ASSERT_NE(cut.cacheKey(), family.cacheKey());
    const auto sizes = cut.availableSizes();
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes.first(), QSize(64, 64));
    EXPECT_EQ(cut.pixmap(QSize(64, 64)).toImage().pixelColor(10, 10), QColor(Qt::blue));
    // No representation of that width: the icon itself.
    EXPECT_EQ(images::representation(family, 20).cacheKey(), family.cacheKey());
    // Only the width counts: a 32 by 16 representation serves the size 32.
    QIcon flat;
    flat.addPixmap(filled(32, 16, Qt::green));
    flat.addPixmap(filled(48, 48, Qt::gray));
    const QIcon flatCut = images::representation(flat, 32);
    ASSERT_EQ(flatCut.availableSizes().size(), 1);
    EXPECT_EQ(flatCut.availableSizes().first(), QSize(32, 16));
    // A file that is no image gives nothing; an image file without a size gives the loaded image unchanged.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name ends in png but the content is text, so the failure has to come from decoding and
    // not from the suffix. The file is closed before it is read so that the bytes are on disk.
    QFile text(dir.filePath("note.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    EXPECT_FALSE(images::iconFromFile(text.fileName()));
    const QString png = dir.filePath("red.png");
    ASSERT_TRUE(filled(24, 24, Qt::red).toImage().save(png));
    const auto loaded = images::iconFromFile(png);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixmap(QSize(24, 24)).toImage().pixelColor(3, 3), QColor(Qt::red));
}

TEST(Images, TransparentBoundsLookOnlyAtTheSideColumns)
{
    auto opaque = [] {
        QImage i(5, 4, QImage::Format_ARGB32);
        i.fill(Qt::red);
        return i;
    };
    QImage leftHole = opaque();
    leftHole.setPixelColor(0, 2, Qt::transparent);
    QImage topRow = opaque();
    // Only columns 1 to 3 are cleared, which leaves both top corners opaque. The side columns 0
    // and 4 are then still solid and the result is false.
    for (int x = 1; x < 4; ++x)
        topRow.setPixelColor(x, 0, Qt::transparent);
    QImage bottomRow = opaque();
    // Clearing the whole row also clears the corners (0, 3) and (4, 3), which belong to the side
    // columns. That alone makes the result true.
    for (int x = 0; x < 5; ++x)
        bottomRow.setPixelColor(x, 3, Qt::transparent);
    EXPECT_FALSE(images::hasTransparentBounds(opaque()));
    EXPECT_TRUE(images::hasTransparentBounds(leftHole));
    EXPECT_FALSE(images::hasTransparentBounds(topRow));
    EXPECT_TRUE(images::hasTransparentBounds(bottomRow));
    EXPECT_FALSE(images::hasTransparentBounds(QImage()));

    QImage shape(4, 4, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    shape.setPixelColor(1, 1, Qt::black);
    // Tinting replaces the colour and keeps the alpha: the black pixel turns green, and the clear
    // ones around it stay clear.
    const QImage t = images::tinted(shape, Qt::green);
    EXPECT_EQ(qAlpha(t.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(t.pixel(1, 1)).green(), 255);
    EXPECT_EQ(qAlpha(images::withAlpha(opaque(), 0).pixel(1, 1)), 0);
    const auto noise = images::noiseImage(256);
    ASSERT_TRUE(noise);
    EXPECT_EQ(noise->size(), QSize(256, 256));
}

TEST(Views, SearchOrderAndNearestSubview)
{
    QWidget root;
    root.setObjectName("root");
    auto* a = new QWidget(&root);
    a->setGeometry(0, 0, 50, 50);
    auto* b = new QWidget(&root);
    b->setGeometry(20, 20, 50, 50);
    auto* grandchild = new QPushButton(a);
    grandchild->setObjectName("deep");
    EXPECT_EQ(views::allSubviewsOf<QWidget>(&root).first(), &root);
    // The count is the root, its two children and the button inside the first one. subviews()
    // looks at direct children only, so it misses that button. The overlay added further down
    // becomes a child of the root too, so the count is taken before it.
    EXPECT_EQ(views::allSubviewsOf<QWidget>(&root).size(), 4);
    EXPECT_TRUE(views::subviews<QPushButton>(&root).isEmpty());
    EXPECT_EQ(views::deepSubview(&root, "root"), &root);
    EXPECT_EQ(views::deepSubview(&root, "deep"), grandchild);
    EXPECT_EQ(views::closestSubview(&root, {30, 30}), a); // inside both: the earlier wins
    // The second child covers 20 to 69 on both axes and the first 0 to 49, so the point (90, 90)
    // lies about 20 beyond the one and 40 beyond the other.
    EXPECT_EQ(views::closestSubview(&root, {90, 90}), b);

    auto* overlay = new QWidget;
    views::setOverlayView(&root, overlay);
    EXPECT_EQ(views::overlayView(&root), overlay);
    EXPECT_EQ(overlay->parentWidget(), &root);
    views::setOverlayView(&root, overlay); // same overlay: left in place
    EXPECT_EQ(overlay->parentWidget(), &root);
    views::setOverlayView(&root, nullptr);
    EXPECT_EQ(views::overlayView(&root), nullptr);
}

TEST(StatusTitleImage, LettersStackFromTheTopAndTheCacheEmpties)
{
    auto inkIn = [](const QImage& img, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    // The title image is 1 wide by 3 high, so 12 by 36 pixels make three square cells of 12 rows,
    // one letter in each.
    const QImage three = StatusTitleImage::render("CPU").pixmap(QSize(12, 36)).toImage();
    EXPECT_EQ(three.size(), QSize(12, 36));
    EXPECT_TRUE(inkIn(three, 0, 12));
    EXPECT_TRUE(inkIn(three, 24, 36));
    const QImage two = StatusTitleImage::render("GP").pixmap(QSize(12, 36)).toImage();
    // A short title is pushed to the bottom: with two letters the top cell stays empty. Row 11 is
    // left out because it borders the next letter's cell.
    EXPECT_FALSE(inkIn(two, 0, 11));
    EXPECT_TRUE(inkIn(two, 24, 36));
    EXPECT_FALSE(inkIn(StatusTitleImage::render("").pixmap(QSize(12, 36)).toImage(), 0, 36));

    // Narrow and wide letters alike span the whole width of their cell, whatever the resolution asked for.
    auto inkColumns = [](const QImage& img, int top, int bottom) {
        // Alpha up to 64 is treated as edge smoothing, not ink. Without any ink the result is
        // {width, -1}, which fails both checks below, so an empty cell cannot pass as a full one.
        int first = img.width(), last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 64) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::pair{first, last};
    };
    for (int scale : {2, 8}) {
        SCOPED_TRACE(scale);
        const int w = 6 * scale, cell = 6 * scale;
        const QImage narrow = StatusTitleImage::render("I.W").pixmap(QSize(w, 18 * scale)).toImage();
        for (int c = 0; c < 3; ++c) {
            const auto [first, last] = inkColumns(narrow, c * cell, (c + 1) * cell);
            EXPECT_LE(first, 0) << "cell " << c;
            EXPECT_GE(last, w - 1) << "cell " << c;
        }
    }

    // Capitals fill their cell's height (at least 4 of its 6 points) and a round top is not clipped: no ink on a
    // cell's first or last row.
    for (const char* title : {"CPU", "FAN", "CCC", "SSD"}) {
        SCOPED_TRACE(title);
        const int scale = 8, cell = 6 * scale;
        const QImage big = StatusTitleImage::render(title).pixmap(QSize(6 * scale, 18 * scale)).toImage();
        for (int c = 0; c < 3; ++c) {
            // A value of -1 means that no ink was found yet. The first assertion below stops the
            // test in that case, because the height sum would be meaningless.
            int top = -1, bottom = -1;
            for (int y = c * cell; y < (c + 1) * cell; ++y)
                for (int x = 0; x < big.width(); ++x)
                    if (qAlpha(big.pixel(x, y)) > 64) {
                        if (top < 0)
                            top = y;
                        bottom = y;
                    }
            ASSERT_GE(top, 0) << "cell " << c;
            EXPECT_GE(bottom - top + 1, 4 * scale) << "cell " << c;
            // At scale 8 a cell has 48 rows, so the first letter must keep its ink within rows 1
            // to 46 and cover at least 32 of them.
            EXPECT_GT(top, c * cell) << "cell " << c;
            EXPECT_LT(bottom, (c + 1) * cell - 1) << "cell " << c;
        }
    }

    // Drawn into a square, the image keeps its 1:3 proportions in the middle.
    const QIcon cpu = StatusTitleImage::render("CPU");
    EXPECT_EQ(cpu.actualSize(QSize(36, 36)), QSize(12, 36));
    QImage square(36, 36, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        // The inner scope ends the painter, and with it the drawing, before the pixels are
        // scanned.
        QPainter p(&square);
        cpu.paint(&p, square.rect());
    }
    const auto [left, right] = inkColumns(square, 0, 36);
    // The 12 pixel wide image is centred in 36, so it covers columns (36 - 12) / 2 = 12 to 23. The
    // two lower checks let a smoothed edge cost one column on each side.
    EXPECT_GE(left, 12);
    EXPECT_LE(right, 23);
    EXPECT_LE(left, 13);
    EXPECT_GE(right, 22);

    const QIcon a = StatusTitleImage::image("A");
    EXPECT_EQ(StatusTitleImage::image("A").cacheKey(), a.cacheKey());
    // With "A" these are 102 different titles, yet one entry remains. The cache is emptied as a
    // whole when it is full, and the last title is then alone in it, so the loop count is tied to
    // the cache's limit.
    for (int i = 0; i < 101; ++i)
        StatusTitleImage::image(QString::number(i));
    EXPECT_EQ(StatusTitleImage::cacheCount(), 1u);
}

// At one pixel per point a letter has only 6 or 7 rows: it reads only when it sits on whole pixels, keeps an empty
// row above it, and no stroke runs out of the image.
TEST(StatusTitleImage, LettersSitOnWholePixelsInsideTheirCells)
{
    // The row minimum goes with the cell height, a third of the image height. A 6 row cell needs 5
    // inked rows and a 7 row cell needs 6, which together with the empty row on top uses the cell
    // up. The 14 row cell needs 11 and has some slack.
    struct Case {
        int width, height, minInkRows;
    };
    for (const Case& c : {Case{6, 18, 5}, Case{7, 21, 6}, Case{14, 42, 11}}) {
        for (const char* title : {"HDD", "EEE", "FIL", "CPU"}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + title);
            // Drawn into a larger image, so ink beyond the image's bounds (which a pixmap would cut) shows.
            constexpr int pad = 3;
            QImage img(c.width + 2 * pad, c.height + 2 * pad, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            {
                QPainter p(&img);
                StatusTitleImage::render(QString::fromLatin1(title)).paint(&p, QRect(pad, pad, c.width, c.height));
            }
            // Gives the strongest alpha in one row between columns x0 and x1, the latter excluded.
            // A result of 0 proves that the stretch is completely empty.
            auto rowAlpha = [&](int y, int x0, int x1) {
                int most = 0;
                for (int x = x0; x < x1; ++x)
                    most = std::max(most, qAlpha(img.pixel(x, y)));
                return most;
            };
            for (int y = 0; y < img.height(); ++y) {
                const bool inside = y >= pad && y < pad + c.height;
                EXPECT_EQ(rowAlpha(y, 0, pad), 0) << "ink left of the image, row " << y;
                EXPECT_EQ(rowAlpha(y, pad + c.width, img.width()), 0) << "ink right of the image, row " << y;
                if (!inside) {
                    EXPECT_EQ(rowAlpha(y, 0, img.width()), 0) << "ink above or below the image, row " << y;
                }
            }
            const int cell = c.height / 3;
            // C and U have curved edges whose outermost row is only partly covered, so a title
            // with them cannot meet the solid edge check.
            const bool flat = std::string(title) != "CPU"; // flat tops and feet: their edge rows are solid
            for (int k = 0; k < 3; ++k) {
                const int top = pad + k * cell;
                EXPECT_LE(rowAlpha(top, pad, pad + c.width), 64) << "no empty row above letter " << k;
                int first = -1, last = -1;
                for (int y = top; y < top + cell; ++y)
                    if (rowAlpha(y, pad, pad + c.width) > 64) {
                        if (first < 0)
                            first = y;
                        last = y;
                    }
                ASSERT_GE(first, 0) << "letter " << k;
                EXPECT_GE(last - first + 1, c.minInkRows) << "letter " << k;
                if (flat) {
                    // A stroke that lies half on a pixel row covers it at about 128 of 255. Asking
                    // for 250 on the first and last inked rows therefore proves that the letter
                    // sits on whole pixels.
                    EXPECT_GE(rowAlpha(first, pad, pad + c.width), 250) << "top of letter " << k << " smeared";
                    EXPECT_GE(rowAlpha(last, pad, pad + c.width), 250) << "foot of letter " << k << " smeared";
                }
            }
        }
    }
}

TEST(Animations, AllLoadAndDraw)
{
    // Lookup is exact: it accepts neither another capitalisation nor a file suffix, and an empty
    // name finds nothing.
    for (const char* unknown : {"", "Envelope", "envelope.json", "checkstripes"})
        EXPECT_FALSE(mavrelAnimation::named(QString::fromLatin1(unknown))) << unknown;
    // The name is not always the enumerator's spelling, so code must go through name() and
    // named(), which undo each other for the values in the loop below.
    EXPECT_EQ(mavrelAnimation::name(MavrelAnimation::error), "crossError");
    EXPECT_EQ(mavrelAnimation::name(MavrelAnimation::success), "checkSuccess");
    for (auto a : {MavrelAnimation::success, MavrelAnimation::error, MavrelAnimation::rippleLoading, MavrelAnimation::radar,
                   MavrelAnimation::heart, MavrelAnimation::envelope, MavrelAnimation::checkStripes}) {
        SCOPED_TRACE(mavrelAnimation::name(a).toStdString());
        EXPECT_EQ(mavrelAnimation::named(mavrelAnimation::name(a)), a);
        ASSERT_TRUE(mavrelAnimation::animation(a));
        EXPECT_EQ(mavrelAnimation::animation(a), mavrelAnimation::animation(a));
        EXPECT_GT(mavrelAnimation::frameCount(a), 0);
        // The middle frame is drawn because an animation can be blank at its start or end. The
        // scan stops at the first visible pixel.
        const QImage frame = mavrelAnimation::renderFrame(a, mavrelAnimation::frameCount(a) / 2, QSize(100, 100));
        bool ink = false;
        for (int y = 0; y < 100 && !ink; ++y)
            for (int x = 0; x < 100 && !ink; ++x)
                ink = qAlpha(frame.pixel(x, y)) > 0;
        EXPECT_TRUE(ink);
    }
}

TEST(AppearanceManager, RefreshSetsStyleAndAnnounces)
{
    // Without a portal the palette decides, which is also what views draw with.
    AppearanceManager m([](const char*) -> std::optional<unsigned> { return std::nullopt; });
    int announced = 0;
    QObject::connect(&m, &AppearanceManager::appearanceChanged, [&] { ++announced; });
    m.update();
    EXPECT_EQ(announced, 1);
    ASSERT_TRUE(m.style());
    // Each side is a yes or no answer, so this also holds when the test runs under a dark palette.
    EXPECT_EQ(*m.style() == AppearanceManager::Style::dark, isDarkMode());
    const bool renderer = m.softwareRenderer();
    m.update();
    EXPECT_EQ(m.softwareRenderer(), renderer);
}

TEST(AppearanceManager, TheProgramsManagerHandsTheDesktopsContrastToEveryView)
{
    DisplayOptionsRestored restore;
    // A widget of the application, told when the options its views draw by change.
    QWidget window;
    auto* view = new EnvironmentTold(&window);
    // The readers capture this variable by reference, so changing it later alters what the next
    // update() sees, just as a changed desktop setting would.
    std::optional<unsigned> contrast = 1u;
    // The key arrives as a plain char pointer. Wrapping it in QByteArray compares the text, where
    // a bare == would compare addresses. Any other key gets no answer.
    AppearanceManager quiet([&](const char* key) { return QByteArray(key) == "contrast" ? contrast : std::nullopt; });
    quiet.update();
    EXPECT_TRUE(quiet.axIncreaseContrast());
    EXPECT_FALSE(applicationDisplayOptions().increasedContrast) << "a manager not told to leaves the views' options alone";
    EXPECT_EQ(view->told, 0);

    AppearanceManager program([&](const char* key) { return QByteArray(key) == "contrast" ? contrast : std::nullopt; });
    program.applyToViews();
    // From then on every refresh hands them on; one that changes nothing tells no view.
    struct Step {
        std::optional<unsigned> contrast;
        bool increased;
        int told;
    };
    // Views are told on a change only. The first 1 switches contrast on (told 1) and the repeat is
    // silent; 0 switches it off (told 2), and a missing answer also means normal, so nothing
    // changes; the last 1 switches it on again (told 3).
    const Step steps[] = {{1u, true, 1}, {1u, true, 1}, {0u, false, 2}, {std::nullopt, false, 2}, {1u, true, 3}};
    for (const Step& step : steps) {
        contrast = step.contrast;
        program.update();
        // The 9 only labels the step without an answer in a failure message.
        EXPECT_EQ(applicationDisplayOptions(), (DisplayOptions{step.increased, false})) << step.contrast.value_or(9);
        EXPECT_EQ(view->told, step.told) << step.contrast.value_or(9);
    }
}

TEST(Appearance, CurrentAppearanceFollowsTheApplicationPalette)
{
    // The palette belongs to the application and decides what later views draw with, so it is
    // saved here and set back on the last line.
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(isDarkMode());
    QPalette light = before;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    light.setColor(QPalette::WindowText, QColor(10, 10, 10));
    QGuiApplication::setPalette(light);
    EXPECT_EQ(currentAppearance(), AppearanceName::aqua);
    // A desktop that prefers dark does not turn views dark over a light palette: the theme sets the palette.
    AppearanceManager m([](const char*) -> std::optional<unsigned> { return 1u; });
    m.update();
    EXPECT_EQ(m.style(), AppearanceManager::Style::dark);
    EXPECT_EQ(currentAppearance(), AppearanceName::aqua);
    QGuiApplication::setPalette(before);
}

TEST(AppearanceManager, PortalPreferenceWinsAndThePaletteFillsIn)
{
    using S = AppearanceManager::Style;
    // A preference of 1 means dark and 2 means light, whatever the palette says. With 0, no answer
    // or an unknown value such as 7, the palette flag in the second argument decides.
    EXPECT_EQ(AppearanceManager::resolveStyle(1u, false), S::dark);
    EXPECT_EQ(AppearanceManager::resolveStyle(2u, true), S::light);
    EXPECT_EQ(AppearanceManager::resolveStyle(0u, true), S::dark);
    EXPECT_EQ(AppearanceManager::resolveStyle(0u, false), S::light);
    EXPECT_EQ(AppearanceManager::resolveStyle(std::nullopt, true), S::dark);
    EXPECT_EQ(AppearanceManager::resolveStyle(7u, false), S::light);

    // A refresh reads both settings through the reader and announces once, also when nothing changed.
    std::map<std::string, std::optional<unsigned>> answers{{"color-scheme", 1u}, {"contrast", 1u}};
    // The map is keyed by std::string, so lookup goes by text. Indexing with an absent key inserts
    // an empty optional, which is how the cleared map further down plays a missing portal.
    AppearanceManager m([&](const char* key) { return answers[key]; });
    int announced = 0;
    QObject::connect(&m, &AppearanceManager::appearanceChanged, [&] { ++announced; });
    m.update();
    EXPECT_EQ(m.style(), S::dark);
    EXPECT_TRUE(m.axIncreaseContrast());
    EXPECT_FALSE(m.axReduceTransparency());
    answers = {{"color-scheme", 2u}, {"contrast", 0u}};
    m.update();
    m.update();
    EXPECT_EQ(m.style(), S::light);
    EXPECT_FALSE(m.axIncreaseContrast());
    // Three calls to update() give three signals, although the last one read the same answers as
    // the one before. Listeners have to cope with a signal that brings no change.
    EXPECT_EQ(announced, 3);
    // Without a portal the palette decides and contrast stays normal.
    answers.clear();
    m.update();
    EXPECT_EQ(m.style() == S::dark, AppearanceManager::paletteIsDark());
    EXPECT_FALSE(m.axIncreaseContrast());
}



#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>

TEST(Views, AnimatedTextChangesOnlyForANewStringAndLandsAfterBothHalves)
{
    QLabel label("same");
    views::setTextAnimated(&label, "same", 0.02);
    // An equal string returns early and leaves neither an animation object nor an opacity effect
    // on the label.
    EXPECT_TRUE(label.findChildren<QAbstractAnimation*>().isEmpty());
    EXPECT_EQ(label.graphicsEffect(), nullptr);

    views::setTextAnimated(&label, "next", 0.02);
    EXPECT_EQ(label.text(), "same"); // the old text fades out first
    // The text is swapped between fade-out and fade-in, and both halves need a running event loop.
    // The wait ends as soon as the condition holds, so the 20 seconds only bound a very slow
    // machine.
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return label.text() == "next"; }, std::chrono::seconds(20)));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label.graphicsEffect());
    ASSERT_TRUE(effect);
    // The effect stays on the label after the swap, and the fade-in has to end at exactly full
    // opacity or the text would remain slightly faint.
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return effect->opacity() == 1.0; }, std::chrono::seconds(20)));

    views::setText(&label, std::nullopt);
    EXPECT_EQ(views::text(&label), QString());
    auto* sized = views::makeView<QLabel>(QSize(30, 12), &label);
    EXPECT_EQ(sized->geometry(), QRect(0, 0, 30, 12));
}

TEST(Views, TableReloadKeepsSelectionAndTextAppendsLater)
{
    QStandardItemModel model(5, 1);
    QTableView table;
    table.setModel(&model);
    // In this mode a second selectRow() adds to the selection instead of replacing it, so rows 1
    // and 3 are both selected before the reload.
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.selectRow(1);
    table.selectRow(3);
    views::reloadPreservingSelection(&table, [&] {
        // Clearing the model removes its rows and columns, and the view's selection goes with
        // them. The selection can only come back by row number, which is why the model is refilled
        // with the same five rows.
        model.clear();
        model.setRowCount(5);
        model.setColumnCount(1);
    });
    QList<int> rows;
    for (const auto& i : table.selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The order in which selectedRows() reports rows is not part of the check, so they are sorted
    // first.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 3}));

    QPlainTextEdit edit;
    views::appendText(&edit, QString::fromUtf8("é"));
    EXPECT_TRUE(edit.toPlainText().isEmpty()); // not before the next main-queue turn
    EXPECT_TRUE(tolvane::processMainEventsUntil([&] { return !edit.toPlainText().isEmpty(); }, std::chrono::seconds(20)));
    // A QTextDocument counts its closing paragraph separator as a character, hence the minus one.
    // The accented letter counts once, though it takes two bytes in UTF-8.
    EXPECT_EQ(edit.document()->characterCount() - 1, 2); // the letter and the line break
    auto* gone = new QPlainTextEdit;
    views::appendText(gone, "x");
    delete gone;
    // The editor is deleted while its append is still queued. Running the loop for 30 ms with a
    // condition that stays false gives the queued work its turn, and the test passes if that does
    // not touch the deleted widget.
    tolvane::processMainEventsUntil([] { return false; }, std::chrono::milliseconds(30));
}
