// The strip follows the desktop's appearance as the panel does: a switch to dark and back redraws it in the new scheme.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

class StatusLabels : public WidgetViewFactory {
public:
    // Panel widgets are blank boxes, while status widgets are real labels that draw with the
    // palette, so a scheme change shows in the strip's pixels.
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        if (context == WidgetContext::panel) {
            auto* v = new QWidget(parent);
            v->setFixedSize(200, 40);
            return v;
        }
        auto* label = new QLabel(QStringLiteral("42 %"), parent);
        label->setMinimumWidth(70);
        return label;
    }
};

// Handling one event can post others, such as a repaint after a palette change, so several rounds
// are run without waiting on a timer.
void settle()
{
    for (int i = 0; i < 8; ++i)
        QApplication::processEvents();
}

// The share of the strip's pixels that are dark.
double darkShare(QWidget* strip)
{
    // Grabbing renders the widget itself, so the strip need not be on the screen.
    const QImage image = strip->grab().toImage();
    int dark = 0, all = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x, ++all)
            dark += QColor(image.pixel(x, y)).lightnessF() < 0.5;
    // For example, 1260 dark pixels out of 1680 give 0.75; an empty image gives 0 instead of
    // dividing by zero.
    return all ? double(dark) / all : 0;
}

} // namespace

TEST(StripAppearance, TheStripFollowsASwitchToDarkAndBack)
{
    // The palette belongs to the whole application, so it is kept as the base for both schemes and
    // put back at the end for later tests.
    const QPalette before = QApplication::palette();
    QTemporaryDir dir;
    MonitorSettingsStore store(dir.path());
    store.setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
    monitorKeys::writeModel(store, MonitorSettings(store.hardware()));
    auto views = std::make_shared<StatusLabels>();
    // Set before the strip exists, so the first measurement starts from light whatever the desktop
    // uses.
    QApplication::setPalette(mavrel::palette(ColorScheme::light, before));
    StripStatusBarHost strip(nullptr, std::make_shared<PanelStyle>(), views);
    tolvane::ManualScheduler clock;
    MonitorController controller(store, strip, nullptr, views, clock);
    strip.window()->setAttribute(Qt::WA_DontShowOnScreen);
    settle();
    ASSERT_FALSE(strip.items().empty());
    EXPECT_LT(darkShare(strip.window()), 0.5);
    // Dark comes first because the strip is already light, which makes both passes real changes.
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        const bool dark = scheme == ColorScheme::dark;
        SCOPED_TRACE(dark ? "to dark" : "to light");
        QApplication::setPalette(mavrel::palette(scheme, before));
        settle();
        if (dark)
            EXPECT_GT(darkShare(strip.window()), 0.5);
        else
            EXPECT_LT(darkShare(strip.window()), 0.5);
    }
    QApplication::setPalette(before);
}
