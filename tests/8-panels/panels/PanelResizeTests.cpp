// Both panel windows keep the size and place they are given: a content that grows in one window alone sizes that
// window again, and a window manager's resize of the detail is undone.
#include "mavrel/monitor/panels/MonitorController.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Plain views of one height, which a test grows in one of the windows.
class GrowableViews : public WidgetViewFactory {
public:
    // The size is fixed, so a panel's content is as large as its views make it: 200 by 40 for each
    // one until a test grows it.
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setFixedSize(context == WidgetContext::panel ? QSize(200, 40) : QSize(30, 22));
        made.emplace_back(v);
        return v;
    }
    // Resizes only the views whose top-level widget is the given window. Views in the other
    // window, and those made later, keep the starting size.
    void grow(const QWidget* window, int height)
    {
        for (const auto& v : made)
            if (v && v->window() == window)
                v->setFixedHeight(height);
    }
    // Views belong to their parents; an entry turns null when its view is deleted.
    std::vector<QPointer<QWidget>> made;
};

} // namespace

// Opens a detail on a fake status bar host and compares its window with the place computed from
// its content.
class PanelPlacementKeptSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed hardware answer has to be set before the model is written from it, and the
        // model before the controller is built.
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        controller = std::make_unique<MonitorController>(*store, host, nullptr, views, clock);
        if (QScreen* s = QGuiApplication::primaryScreen())
            QCursor::setPos(s->geometry().bottomLeft());
    }
    // Runs only the events at hand, in two passes for those that the first pass posts. Changes
    // that come back from the display are waited for with qWaitFor.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    PanelView* mainView() const
    {
        for (QWidget* w : controller->mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                return v;
        return nullptr;
    }
    // Opens the combined panel and the detail of its first widget.
    QUuid openDetail()
    {
        const auto& panels = *controller->model()->panelStore();
        controller->handleClick(panels.combinedPanel()->id(), false, QStringLiteral("A"));
        settle();
        // Needs at least one widget in the combined panel, and a detail linked to the first one.
        const QUuid widget = panels.combinedPanel()->widgetStore()->panelWidgets()->items().front()->id();
        controller->hover().hover(mainView()->widgetFrames().at(widget).center());
        settle();
        return widget;
    }
    // Uses the main window's geometry and the detail's content size as they are at the call, so it
    // is called again after each change.
    QRect expectedDetail(const QUuid& widget) const
    {
        const QRect main = controller->mainWindow()->geometry();
        std::optional<QRectF> screen;
        if (QScreen* s = QGuiApplication::screenAt(main.center()))
            screen = QRectF(s->geometry());
        // The content's size, not the window's: a window left at another size then fails the
        // comparison.
        const QSize size = controller->detailWindow()->contentSize();
        const double inset = controller->model()->panelStyle()->padding().top();
        return QRect(detailOrigin(QRectF(main), QSizeF(size), mainView()->widgetFrames().at(widget), inset, screen).toPoint(), size);
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    std::shared_ptr<GrowableViews> views = std::make_shared<GrowableViews>();
    std::unique_ptr<MonitorController> controller;
};

TEST_F(PanelPlacementKeptSize, ADetailWhoseContentAloneGrowsIsSizedToIt)
{
    const QUuid widget = openDetail();
    PanelWindow* detail = controller->detailWindow();
    ASSERT_TRUE(detail->isVisible());
    const QRect before = detail->geometry();
    const QRect main = controller->mainWindow()->geometry();
    ASSERT_EQ(before, expectedDetail(widget));

    // From 40 to 90 high in the detail alone, so no change of the main panel can be what sizes the
    // window again.
    views->grow(detail, 90);
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->contentSize().height() > before.height(); })) << "the detail's content grew";
    // Checked after the content has grown, since before that both heights are still the old, equal
    // ones.
    EXPECT_TRUE(QTest::qWaitFor([&] { return detail->height() == detail->contentSize().height(); })) << "the window follows its content";
    settle();
    EXPECT_EQ(detail->geometry(), expectedDetail(widget));
    // Place and size both: the main panel is not to be placed again for a change in the detail.
    EXPECT_EQ(controller->mainWindow()->geometry(), main) << "the main panel's content did not change";
}

TEST_F(PanelPlacementKeptSize, AWindowManagersResizeOfTheDetailIsUndone)
{
    // The requests below name the window by its X id, which only this platform gives.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const QUuid widget = openDetail();
    PanelWindow* detail = controller->detailWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    const QRect placed = detail->geometry();
    ASSERT_EQ(placed, expectedDetail(widget));

    // What a window manager does to a window it resizes, through a connection of its own.
    xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(wm));
    // In the order of the mask's bits, width first. Both differ from the placed size, so either
    // one left as it is fails the test.
    const std::uint32_t size[] = {std::uint32_t(placed.width() + 60), std::uint32_t(placed.height() + 40)};
    xcb_configure_window(wm, xcb_window_t(detail->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(wm);
    // The server answers a connection's requests in order, so the first reply already reflects the
    // resize sent before it. A null reply becomes an invalid size and matches nothing.
    const auto serverSize = [&] {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(xcb_get_geometry_reply(wm, xcb_get_geometry(wm, xcb_window_t(detail->winId())), nullptr), &std::free);
        return g ? QSize(g->width, g->height) : QSize();
    };
    // Read before Qt handles another event, so this still shows the foreign size.
    ASSERT_EQ(serverSize(), QSize(int(size[0]), int(size[1])));
    // The event loop runs during the wait, which lets the application put the size back. The
    // placed size is scaled because the server counts device pixels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverSize() == placed.size() * detail->devicePixelRatio(); }, 3000)) << "put back at its size";
    settle();
    // Compares Qt's view of the window too, place included, which the server's size alone does not
    // cover.
    EXPECT_EQ(detail->geometry(), placed);
    xcb_disconnect(wm);
}
