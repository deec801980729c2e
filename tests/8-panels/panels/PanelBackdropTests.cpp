// Which material a panel is drawn with for what the desktop offers its window and what the desktop asks (its
// contrast), followed while the panel is shown.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/PanelBackdrop.h"
#include "PanelInnerShape.h"
#include "ViewEnvironment.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "mavrel/support/AppearanceManager.h"
#include "mavrel/support/ViewScheme.h"
#include "mavrel/viewkit/Environment.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

PanelPtr panelOfTwo()
{
    auto panel = panelDefaults::defaultItem(PanelItemKind::custom, {});
    // Replaces whatever widgets the default custom panel starts with, so the tests know exactly
    // what is drawn.
    panel->widgetStore()->panelWidgets()->setItems(
        std::vector<WidgetPtr>{MonitorWidget::makeDefault(WidgetKind::cpuUsage), MonitorWidget::makeDefault(WidgetKind::ramUsage)});
    return panel;
}


} // namespace

TEST(PanelBackdrop, TheWindowsLookFollowsWhatTheDesktopOffers)
{
    struct Case {
        const char* desktop;
        bool translucent;
        DesktopBackdrop offers;
        bool rounded;
        PanelWindowLook look;
    };
    // In the offers, the first flag is a running compositor and the second its blur announcement.
    // The first flag of the expected look needs a translucent window and both offers; the second
    // is its opposite in each row. The third needs a translucent window, rounded corners and no
    // compositor: {false, true} still gives it, since an announcement alone counts for nothing,
    // while square corners or an opaque window turn it off.
    const Case cases[] = {
        {"a compositor that blurs behind", true, {true, true}, true, {true, false, false}},
        {"a compositor that blurs nothing", true, {true, false}, true, {false, true, false}},
        {"no compositor, a window made translucent while one ran", true, {false, false}, true, {false, true, true}},
        {"no compositor, an announcement left behind", true, {false, true}, true, {false, true, true}},
        {"no compositor, square corners", true, {false, false}, false, {false, true, false}},
        {"a compositor arrived after the window was made opaque", false, {true, true}, true, {false, true, false}},
        {"no compositor, an opaque window", false, {false, false}, true, {false, true, false}},
    };
    for (const Case& c : cases) {
        const PanelWindowLook look = panelWindowLook(c.translucent, c.offers, c.rounded);
        EXPECT_EQ(look.blurBehind, c.look.blurBehind) << c.desktop;
        EXPECT_EQ(look.opaqueMaterial, c.look.opaqueMaterial) << c.desktop;
        EXPECT_EQ(look.cutToCorners, c.look.cutToCorners) << c.desktop;
    }
}

TEST(PanelBackdrop, ThePanelsMaterialFollowsItsWindowsDesktopAndTheDesktopsContrastWhileShown)
{
    // The loop changes display options for the whole application, so this guard is declared first
    // and is destroyed last, after the window and its view.
    DisplayOptionsRestored restore;
    using T = PanelAppearance::Theme;
    using Mode = PanelAppearance::Mode;
    // The panel window's place in the chain: what it sets, the view inside it reads.
    QWidget window;
    auto style = std::make_shared<PanelStyle>();
    auto model = std::make_shared<PanelViewModel>(panelOfTwo(), style, nullptr, nullptr);
    auto* view = new PanelView(model, [](bool, std::optional<QPointF>) {});
    // The window lives on the stack and deletes the view as its child, so nothing here deletes the
    // view by hand.
    view->setParent(&window);
    struct Case {
        PanelAppearance appearance;
        bool opaqueWindow; // the desktop blurs nothing behind the window
        bool contrast;     // the desktop's contrast setting
        PanelMaterial shown;
    };
    // Contrast wins over the window: light macOS in an opaque window is the ReducedTransparency
    // material, but with contrast on as well it is IncreasedContrast, the same as in a translucent
    // window. The last row turns both off again, so a material that stuck from an earlier row
    // would show.
    const Case cases[] = {
        {{T::macOS, Mode::light}, false, false, PanelMaterial::macOSLight},
        {{T::macOS, Mode::light}, true, false, PanelMaterial::macOSLightReducedTransparency},
        {{T::macOS, Mode::light}, true, true, PanelMaterial::macOSLightIncreasedContrast},
        {{T::macOS, Mode::light}, false, true, PanelMaterial::macOSLightIncreasedContrast},
        {{T::macOS, Mode::dark}, false, true, PanelMaterial::macOSDarkIncreasedContrast},
        {{T::macOS, Mode::dark}, true, false, PanelMaterial::macOSDarkReducedTransparency},
        {{T::minimal, Mode::dark}, true, false, PanelMaterial::minimalDarkReducedTransparency},
        {{T::minimal, Mode::light}, false, true, PanelMaterial::minimalLightIncreasedContrast},
        {{T::minimal, Mode::dark}, false, false, PanelMaterial::minimalDark},
    };
    // One view through all of them: each change reaches the view it is made under.
    for (const Case& c : cases) {
        SCOPED_TRACE(panelMaterial::rawValue(c.shown).toStdString());
        // The style edited, as the editor does: the view takes it on its next turn.
        style->setAppearance(c.appearance);
        // The same style object is handed over again after its edit, and events run before the
        // window's environment and the contrast change, so the view has its new appearance by
        // then.
        model->setStyle(style);
        QCoreApplication::processEvents();
        viewkit::RenderEnvValues env;
        env.reduceTransparency = c.opaqueWindow;
        viewkit::setRenderEnv(&window, env);
        setApplicationDisplayOptions({c.contrast, false});
        EXPECT_EQ(view->materialHost()->materialView()->effect(), panelMaterial::backgroundEffect(c.shown));
        // The backdrop follows the window alone: with contrast on in a translucent window the
        // material is the contrast one, yet the backdrop stays enabled.
        EXPECT_EQ(view->materialHost()->materialView()->backdrop().enabled, !c.opaqueWindow);
    }
}

TEST(PanelBackdrop, AnOpaquePanelLetsNothingBehindItShowAndATranslucentOneDoes)
{
    DisplayOptionsRestored restore;
    for (const bool dark : {false, true}) {
        auto style = std::make_shared<PanelStyle>();
        style->setAppearance({PanelAppearance::Theme::macOS, dark ? PanelAppearance::Mode::dark : PanelAppearance::Mode::light});
        QWidget window;
        auto* view = new PanelView(std::make_shared<PanelViewModel>(panelOfTwo(), style, nullptr, nullptr), [](bool, std::optional<QPointF>) {});
        view->setParent(&window);
        window.resize(view->size());
        const double radius = panelShape::panelCornerRadius(style->shape());
        // The rounded corners stay transparent even on an opaque panel, so counting the whole
        // rectangle would find differences there and never reach zero.
        const QRegion inner = panelInnerShape(view->size(), radius);
        // The panel over black and over white: the same picture where nothing behind it shows.
        const auto showThrough = [&] {
            // A fully opaque pixel comes out equal in both pictures, while one of half opacity
            // ends about 127 levels apart in each channel.
            QImage over[2];
            for (int i = 0; i < 2; ++i) {
                over[i] = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
                over[i].fill(i ? Qt::white : Qt::black);
                // DrawChildren without DrawWindowBackground keeps Qt from painting the widget's
                // own background over the black or white fill.
                view->render(&over[i], QPoint(), QRegion(), QWidget::DrawChildren);
            }
            int differing = 0, pixels = 0;
            // QRect's bottom() and right() are the last pixels inside, hence the <= below: top 10
            // with height 5 covers rows 10 to 14.
            for (const QRect& r : inner)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        ++pixels;
                        differing += over[0].pixel(x, y) != over[1].pixel(x, y);
                    }
            // max() keeps an empty shape from dividing by zero. Its share would be 0, which meets
            // the opaque check but fails the translucent one, so an empty shape cannot go
            // unnoticed.
            return double(differing) / std::max(1, pixels);
        };
        for (const bool opaque : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (dark ? "dark " : "light ") << (opaque ? "opaque" : "translucent"));
            viewkit::RenderEnvValues env;
            env.reduceTransparency = opaque;
            viewkit::setRenderEnv(&window, env);
            const double share = showThrough();
            if (opaque)
                EXPECT_EQ(share, 0.0) << "the panel and its tiles are opaque";
            else
                EXPECT_GT(share, 0.9) << "the translucent material, for a desktop that blurs behind it";
        }
    }
}

TEST(PanelBackdrop, WithTheDesktopsContrastAtOneThePanelIsDrawnWithTheIncreasedContrastMaterial)
{
    DisplayOptionsRestored restore;
    std::optional<unsigned> contrast = 1u;
    // The lambda holds `contrast` by reference and reads its value at each call, so the variable
    // must outlive the manager; it does, being declared first.
    AppearanceManager appearance([&](const char* key) { return QByteArray(key) == "contrast" ? contrast : std::optional<unsigned>(2u); });
    appearance.applyToViews();
    appearance.update();
    auto style = std::make_shared<PanelStyle>();
    style->setAppearance({PanelAppearance::Theme::macOS, PanelAppearance::Mode::light});
    // In a panel window, as the controller shows it; here no desktop blurs behind it.
    PanelWindow window(false);
    auto* view = new PanelView(std::make_shared<PanelViewModel>(panelOfTwo(), style, nullptr, nullptr), [](bool, std::optional<QPointF>) {});
    window.layout()->addWidget(view);
    // Set before present(), so that Qt treats the window as shown without putting it on the
    // screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.present();
    const auto shown = [&] { return view->materialHost()->materialView()->effect(); };
    EXPECT_EQ(shown(), panelMaterial::backgroundEffect(PanelMaterial::macOSLightIncreasedContrast));
    // The desktop's setting back to normal: the panel's opaque material, the desktop blurring nothing here.
    contrast = 0u;
    // Assigning the variable tells nobody; the manager sees the new value when update() asks for
    // it.
    appearance.update();
    EXPECT_EQ(shown(), panelMaterial::backgroundEffect(PanelMaterial::macOSLightReducedTransparency));
    contrast = 1u;
    appearance.update();
    EXPECT_EQ(shown(), panelMaterial::backgroundEffect(PanelMaterial::macOSLightIncreasedContrast));
    window.hide();
}
