// The linked detail panel opened by the real pointer under an X display: the pointer is moved by the display
// server, so the enters and moves are the platform's own, and it lands on a widget's view (which takes no moves
// itself) coming from each side of the open panel.
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Plain views, as a kind's view is: no mouse tracking of their own.
class PlainViews : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr&, WidgetContext, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setFixedSize(200, 40);
        return v;
    }
};

void settle(int ms = 60)
{
    QTest::qWait(ms);
    QApplication::processEvents();
}

} // namespace

class PointerHover : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the pointer of an X display (run under xvfb-run)";
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        model = std::make_shared<MonitorSettings>(store->hardware());
        monitorKeys::writeModel(*store, *model);
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    std::shared_ptr<MonitorSettings> model;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
};


TEST_F(PointerHover, ALinkedWidgetOpensItsPanelWhateverSideThePointerComesFrom)
{
    MonitorController c(*store, host, nullptr, std::make_shared<PlainViews>(), clock);
    const PanelPtr combined = c.model()->panelStore()->combinedPanel();
    ASSERT_TRUE(combined);
    const WidgetPtr linked = combined->widgetStore()->panelWidgets()->items().front();
    const auto target = c.model()->panelStore()->linkedPanel(linked->id());
    ASSERT_TRUE(target) << "the combined panel's first widget links to a panel";

    enum class Side { left, right, above, below };
    const std::pair<Side, const char*> sides[] = {{Side::left, "left"}, {Side::right, "right"}, {Side::above, "above"}, {Side::below, "below"}};
    for (const auto& [side, name] : sides) {
        SCOPED_TRACE(name);
        c.handleClick(combined->id(), false, QString("A"));
        ASSERT_TRUE(c.isPanelVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.mainWindow()));
        settle();
        PanelView* view = nullptr;
        for (QWidget* w : c.mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                view = v;
        ASSERT_TRUE(view);
        const auto frames = view->widgetFrames();
        const auto it = frames.find(linked->id());
        ASSERT_NE(it, frames.end());
        const QPoint onWidget = view->mapToGlobal(it->second.center().toPoint());
        const QRect window = c.mainWindow()->frameGeometry();
        ASSERT_TRUE(window.contains(onWidget));
        QPoint outside;
        switch (side) {
        case Side::left: outside = QPoint(window.left() - 20, onWidget.y()); break;
        case Side::right: outside = QPoint(window.right() + 20, onWidget.y()); break;
        case Side::above: outside = QPoint(onWidget.x(), window.top() - 10); break;
        case Side::below: outside = QPoint(onWidget.x(), window.bottom() + 20); break;
        }
        ASSERT_FALSE(window.contains(outside));
        ASSERT_TRUE(c.mainWindow()->screen()->geometry().contains(outside)) << "the screen leaves room on that side";

        QCursor::setPos(outside);
        settle();
        EXPECT_EQ(c.hover().state(), DetailHover::State::notShowing);
        // One step from outside straight onto the widget's view.
        QCursor::setPos(onWidget);
        settle();
        EXPECT_EQ(c.hover().state(), DetailHover::State::showing);
        EXPECT_EQ(c.hover().stateWidget(), linked->id());
        EXPECT_TRUE(c.detailWindow()->isVisible());
        ASSERT_TRUE(c.detailPanelModel()->panel());
        EXPECT_EQ(c.detailPanelModel()->panel()->id(), target->id());
        EXPECT_EQ(c.panelModel()->hoveredId(), linked->id());

        // Out below, away from the detail window beside: the detail closes after its grace period.
        QCursor::setPos(QPoint(window.center().x(), window.bottom() + 40));
        settle();
        EXPECT_EQ(c.hover().state(), DetailHover::State::dismissing);
        clock.advance(DetailHover::dismissDelay * 2);
        EXPECT_FALSE(c.detailWindow()->isVisible());
        c.hidePanel();
        settle();
    }
}
