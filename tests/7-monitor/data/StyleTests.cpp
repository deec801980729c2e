/*
 * Checks the look of widgets: text styles, colour schemes, and the frame put around a widget's
 * content in a panel or as a status item. Styles and schemes are plain values compared directly,
 * while frames are built as real widgets and inspected through their layout, palette and named
 * title. The last test draws frames into images to confirm that the chosen scheme ends up in the
 * pixels.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/WidgetDragItem.h"
#include "mavrel/monitor/data/WidgetStyle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPainter>

using namespace mavrel;

namespace {

QPalette lightPalette() { return palette(ColorScheme::light, QPalette(QColor(0xEE, 0xEE, 0xF0))); }

// Builds a frame inside a parent that stands for the surroundings. The parent gets its palette
// before the frame is made, because the system appearance mode takes its scheme from there.
struct Frame {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    QWidget* frame = nullptr;
    QLabel* content = nullptr;
    Frame(WidgetFrameOptions o, ColorScheme surroundings = ColorScheme::light)
    {
        parent->setPalette(palette(surroundings, lightPalette()));
        content = new QLabel(QStringLiteral("42%"));
        frame = makeWidgetFrame(content, o, parent.get());
    }
    // Looks the title up by object name and gives null when the frame has no title row, which is
    // how tests check its absence.
    QWidget* title() const { return frame->findChild<QWidget*>(QStringLiteral("widgetTitle")); }
    QList<QLabel*> labels() const { return frame->findChildren<QLabel*>(); }
};

} // namespace

TEST(WidgetStyleTest, TextStyles)
{
    struct Case {
        TextStyle style;
        int size;
        QFont::Weight weight;
        QPalette::ColorRole role;
        std::optional<double> vibrancy;
        bool singleLine;
        bool digits;
    };
    // Active and inactive variants are listed in pairs. Only the inactive detail title has a
    // vibrancy level, and only the values use digits of equal width.
    const Case cases[] = {
        {panelTitleStyle(true), 12, QFont::Medium, QPalette::WindowText, std::nullopt, true, false},
        {panelTitleStyle(false), 12, QFont::Normal, QPalette::WindowText, std::nullopt, true, false},
        {panelDetailTitleStyle(true), 10, QFont::Normal, QPalette::PlaceholderText, std::nullopt, false, false},
        {panelDetailTitleStyle(false), 10, QFont::Light, QPalette::WindowText, 0.4, false, false},
        {panelValueStyle(true), 12, QFont::DemiBold, QPalette::WindowText, std::nullopt, true, true},
        {panelValueStyle(false), 12, QFont::Medium, QPalette::WindowText, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.pointSize, c.size);
        EXPECT_EQ(c.style.weight, c.weight);
        EXPECT_EQ(c.style.colorRole, c.role);
        EXPECT_EQ(c.style.vibrancyLevel, c.vibrancy);
        EXPECT_EQ(c.style.singleLine, c.singleLine);
        EXPECT_EQ(c.style.monospacedDigits, c.digits);
        EXPECT_EQ(c.style.font().pointSize(), c.size);
    }
    // The text looks like markup on purpose: names come from outside, and the style must have them
    // shown literally.
    QLabel label(QStringLiteral("<b>disk</b>"));
    applyTextStyle(&label, panelValueStyle(false));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_FALSE(label.wordWrap());
}

TEST(WidgetStyleTest, SidebarSchemesAndAnimation)
{
    const QPalette p = lightPalette();
    const auto dark = sidebarSettingStyle(ColorScheme::dark, p);
    EXPECT_EQ(dark.background, p.color(QPalette::AlternateBase));
    EXPECT_EQ(dark.vibrancyLevel, 0);
    const auto light = sidebarSettingStyle(ColorScheme::light, p);
    // Compared with a tolerance because QColor stores alpha in integer steps, so 0.25 need not
    // come back exactly.
    EXPECT_NEAR(light.background.alphaF(), 0.25, 0.01);
    EXPECT_EQ(light.vibrancyLevel, 0.5);
    EXPECT_EQ(light.pointSize, 13);
    EXPECT_EQ(light.padding, QMargins(12, 10, 12, 10));
    EXPECT_EQ(light.cornerRadius, 10);

    for (auto env : {ColorScheme::light, ColorScheme::dark}) {
        // Only the system mode passes the surrounding scheme through; the light and dark modes
        // give the same answer in both rounds.
        EXPECT_EQ(resolvedColorScheme(PanelAppearanceMode::system, env), env);
        EXPECT_EQ(resolvedColorScheme(PanelAppearanceMode::light, env), ColorScheme::light);
        EXPECT_EQ(resolvedColorScheme(PanelAppearanceMode::dark, env), ColorScheme::dark);
        // A palette made for a scheme must be recognised as that scheme again, since frames are
        // checked through their palettes below.
        EXPECT_EQ(colorScheme(palette(env, p)), env);
    }
    PanelStyleValues still;
    still.animate = false;
    // The second argument overrides the setting: with animation switched off, true still animates.
    EXPECT_FALSE(panelAnimates(still, false));
    EXPECT_TRUE(panelAnimates(still, true));
    EXPECT_TRUE(panelAnimates(PanelStyleValues{}, false));
}

TEST(WidgetStyleTest, FramesByContext)
{
    WidgetFrameOptions o;
    o.title = QStringLiteral("TITLE");
    o.symbol = QStringLiteral("internaldrive");
    // The horizontal and vertical values differ, so swapped margins would be noticed.
    o.style.innerWidgetPadding = QMargins(12, 4, 12, 4);
    o.style.titleAlignment = PanelTitleAlignment::center;
    {
        Frame f(o);
        ASSERT_TRUE(f.title());
        EXPECT_EQ(f.frame->layout()->contentsMargins(), QMargins(12, 4, 12, 4));
        // The mask removes the vertical flags, which a label's alignment also carries.
        EXPECT_EQ(static_cast<QLabel*>(f.title())->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(static_cast<QLabel*>(f.title())->textFormat(), Qt::PlainText);
    }
    // A title row only with showTitle and a title; the content stays padded.
    for (auto [show, title] : {std::pair<bool, std::optional<QString>>{true, std::nullopt}, {false, QStringLiteral("TITLE")}}) {
        // Each round lacks one of the two conditions: first there is no title text, then the title
        // is switched off.
        WidgetFrameOptions n = o;
        n.showTitle = show;
        n.title = title;
        Frame f(n);
        EXPECT_FALSE(f.title());
        EXPECT_EQ(f.frame->layout()->contentsMargins(), QMargins(12, 4, 12, 4));
    }
    // Panels keep their own scheme, or follow the surroundings for `system`.
    for (auto [mode, surroundings, expected] :
         {std::tuple{PanelAppearanceMode::dark, ColorScheme::light, ColorScheme::dark},
          std::tuple{PanelAppearanceMode::light, ColorScheme::dark, ColorScheme::light},
          std::tuple{PanelAppearanceMode::system, ColorScheme::dark, ColorScheme::dark},
          std::tuple{PanelAppearanceMode::system, ColorScheme::light, ColorScheme::light}}) {
        WidgetFrameOptions n = o;
        n.style.appearanceMode = mode;
        // For the fixed modes the surroundings are the opposite scheme, so a frame that merely
        // inherited its palette would fail.
        Frame f(n, surroundings);
        EXPECT_EQ(colorScheme(f.frame->palette()), expected);
    }
    // A status item: a label left of the content, no padding, and the symbol is not used.
    WidgetFrameOptions s = o;
    s.context = WidgetContext::status;
    QString seenSymbol = QStringLiteral("unset");
    // Records the symbol if the panel row is ever asked for. "unset" surviving to the end shows
    // that a status item does not call it.
    s.panelTitleRow = [&](const QString&, const std::optional<QString>& symbol, PanelTitleAlignment) {
        seenSymbol = symbol.value_or(QString());
        return new QLabel;
    };
    int statusLabels = 0;
    // The counter shows that the status label is requested exactly once for a frame.
    s.statusTitleLabel = [&](const QString& title) {
        ++statusLabels;
        return new QLabel(title);
    };
    Frame f(s);
    EXPECT_EQ(statusLabels, 1);
    EXPECT_EQ(seenSymbol, "unset");
    EXPECT_EQ(f.frame->layout()->contentsMargins(), QMargins());
}

TEST(WidgetStyleTest, RendersInBothSchemes)
{
    // Drawn offscreen; with MAVREL_RENDER_DIR set the pictures are kept there for a look.
    std::map<ColorScheme, QImage> pictures;
    for (auto mode : {PanelAppearanceMode::light, PanelAppearanceMode::dark}) {
        WidgetFrameOptions o;
        o.title = QStringLiteral("CPU <b>Usage</b>");
        o.style.appearanceMode = mode;
        o.style.innerWidgetPadding = QMargins(10, 7, 10, 7);
        Frame f(o);
        f.frame->setAutoFillBackground(true);
        // The frame is never shown, so it needs an explicit size before it can be drawn.
        f.frame->resize(180, 60);
        QImage image(f.frame->size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents; clearing it means that the sampled pixel comes from
        // the drawing.
        image.fill(Qt::transparent);
        f.frame->render(&image);
        const auto scheme = mode == PanelAppearanceMode::dark ? ColorScheme::dark : ColorScheme::light;
        pictures[scheme] = image;
        // An unset variable and an empty one both mean that no picture is saved; the checks below
        // do not depend on it.
        if (const QByteArray dir = qgetenv("MAVREL_RENDER_DIR"); !dir.isEmpty())
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(mode == PanelAppearanceMode::dark ? "frame-dark.png" : "frame-light.png"));
    }
    // The point (2, 2) lies inside the padding of 10 by 7, clear of title and content, so it
    // samples the background. Lightness runs from 0 to 255, and the gap between 100 and 150 leaves
    // room for changes in the exact shades.
    EXPECT_LT(pictures[ColorScheme::dark].pixelColor(2, 2).lightness(), 100);
    EXPECT_GT(pictures[ColorScheme::light].pixelColor(2, 2).lightness(), 150);
}
