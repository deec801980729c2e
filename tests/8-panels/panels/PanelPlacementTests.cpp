// The panel windows show at their content's size where they are placed, and the detail is placed again whenever its
// size changes, its content alone or by a window manager: what each window is at its showing is what it is once
// everything has settled.
#include "mavrel/monitor/panels/MonitorController.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Plain views of one height in a panel, which a test can change while they show.
class SizedViews : public WidgetViewFactory {
public:
    // The size is fixed, so the layout around a view takes it as it is and the panel's content
    // size follows from the test's numbers: 200 by 40 for each widget in a panel at the start, 30
    // by 22 in any other context.
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setFixedSize(context == WidgetContext::panel ? QSize(200, height) : QSize(30, 22));
        // The parent owns the view. The QPointer turns null when the view is deleted, which is why
        // both loops below test it first.
        made.emplace_back(v);
        return v;
    }
    // Stores the height for views made later and resizes those still alive, whatever window or
    // context they were made for. After setHeight(160), a panel view is 200 by 160.
    void setHeight(int h)
    {
        height = h;
        for (const auto& v : made)
            if (v)
                v->setFixedHeight(h);
    }
    // Only the views shown in `window`.
    void grow(const QWidget* window, int h)
    {
        // window() is the top-level widget above a view, so a view matches however deeply it is
        // nested. The stored height is left alone: a view made after this still gets the old one.
        for (const auto& v : made)
            if (v && v->window() == window)
                v->setFixedHeight(h);
    }
    int height = 40;
    std::vector<QPointer<QWidget>> made;
};

// Where a window was each time it was shown.
struct ShownAt : QObject {
    // One entry for each show event, oldest first and never cleared, so the number of entries is
    // the number of showings since the filter was installed.
    std::vector<QRect> frames;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A filter runs before the window handles the event, so this is the geometry the window
        // comes up with, before any later correction. The cast relies on the filter being
        // installed on widgets only.
        if (e->type() == QEvent::Show)
            frames.push_back(static_cast<QWidget*>(watched)->geometry());
        return false;
    }
};

// Drives a controller on a fake status bar host, and recomputes from the placement functions where
// each window belongs, for comparison with where it really is.
class PanelPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hardware query is replaced before hardware() is asked, and the model is written
        // before the controller is built on the store. Every test thus starts from the same
        // panels, whatever machine it runs on.
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        controller = std::make_unique<MonitorController>(*store, host, nullptr, views, clock);
        // Installed before anything is opened, so that the first showing is counted too.
        controller->mainWindow()->installEventFilter(&mainShown);
        controller->detailWindow()->installEventFilter(&detailShown);
        // On a display, a pointer left over the panel by another test would hover widgets of its own.
        if (QScreen* s = QGuiApplication::primaryScreen())
            QCursor::setPos(s->geometry().bottomLeft());
    }
    // Handles what is already posted, then runs the event loop twice, because handling one event
    // can post another. It does not wait: an answer the display has yet to send needs qWaitFor
    // instead.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QUuid combined() const { return controller->model()->panelStore()->combinedPanel()->id(); }
    PanelView* mainView() const
    {
        // Takes the first descendant that casts to a panel view. Callers use the result unchecked,
        // so the main window must already contain one.
        for (QWidget* w : controller->mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                return v;
        return nullptr;
    }
    // The combined panel's widgets that open a detail, top to bottom.
    std::vector<QUuid> linkedWidgets() const
    {
        std::vector<QUuid> out;
        // This is the panel store, hiding the fixture's settings store of the same name inside
        // this method.
        const auto& store = *controller->model()->panelStore();
        // A widget counts only if it has a linked panel and that panel is enabled. The order is
        // that of the items in the widget store.
        for (const auto& w : store.combinedPanel()->widgetStore()->panelWidgets()->items())
            if (const auto linked = store.linkedPanel(w->id()); linked && store.enabledIds().count(linked->id()))
                out.push_back(w->id());
        return out;
    }
    // Built from the content's size rather than the window's, so a window that differs from its
    // content fails the comparison. The item must have a geometry, as the optional is
    // dereferenced. toPoint rounds to the nearest pixel: 10.6 becomes 11.
    QRect expectedMain() const
    {
        std::vector<QRectF> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens.emplace_back(s->availableGeometry());
        const QSize size = controller->mainWindow()->contentSize();
        return QRect(panelOrigin(*host.itemGeometry(combined()), QSizeF(size), screens).toPoint(), size);
    }
    // Starts from the main window's present geometry, so call it only once that window has
    // settled, and call it again after a change instead of keeping the result.
    QRect expectedDetail(const QUuid& widget) const
    {
        const QRect main = controller->mainWindow()->geometry();
        // Unlike the main panel, which is given the available areas of all screens, the detail is
        // given the whole area of one. It stays empty when the main panel's centre is on no
        // screen.
        std::optional<QRectF> screen;
        if (QScreen* s = QGuiApplication::screenAt(main.center()))
            screen = QRectF(s->geometry());
        const QSize size = controller->detailWindow()->contentSize();
        const double inset = controller->model()->panelStyle()->padding().top();
        return QRect(detailOrigin(QRectF(main), QSizeF(size), mainView()->widgetFrames().at(widget), inset, screen).toPoint(), size);
    }
    // Tells the controller's hover handling directly, at the centre of the widget's frame. The
    // real pointer stays where SetUp put it.
    void hover(const QUuid& widget) { controller->hover().hover(mainView()->widgetFrames().at(widget).center()); }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    std::shared_ptr<SizedViews> views = std::make_shared<SizedViews>();
    // Declared after the store, host, views and clock it is built on, so it is destroyed before
    // them.
    std::unique_ptr<MonitorController> controller;
    // These go before the controller and its windows. Qt drops an event filter when the filtering
    // object is destroyed, so the windows are not left calling them.
    ShownAt mainShown, detailShown;
};

} // namespace

TEST_F(PanelPlacement, EachWindowShowsAtItsContentsSizeWhereItIsPlacedAndStaysThere)
{
    auto linked = linkedWidgets();
    // With a single widget the detail window would never have to move from one widget to another
    // while it is showing.
    ASSERT_GE(linked.size(), 2u);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        controller->handleClick(combined(), false, QStringLiteral("A"));
        ASSERT_TRUE(controller->isPanelVisible());
        settle();
        // Exactly one showing per opening: 1 entry after the first, 2 after the second. A window
        // hidden and shown again to correct its place would add one more and fail here.
        ASSERT_EQ(mainShown.frames.size(), size_t(opening + 1));
        EXPECT_EQ(mainShown.frames.back(), expectedMain()) << "the panel shows where and as large as it ends up";
        EXPECT_EQ(controller->mainWindow()->geometry(), expectedMain());
        // The first detail after the start, then the others in the same window, each level with its widget; the
        // second opening goes the other way, so its first detail differs from the one shown last.
        for (const QUuid& widget : linked) {
            hover(widget);
            settle();
            ASSERT_TRUE(controller->detailWindow()->isVisible());
            EXPECT_EQ(controller->detailWindow()->geometry(), expectedDetail(widget));
            // Only the first hover of an opening should bring the window up. The count taken in
            // the second opening is 2 only if the later widgets of the first one moved the window
            // without showing it again.
            if (widget == linked.front()) {
                ASSERT_EQ(detailShown.frames.size(), size_t(opening + 1));
                EXPECT_EQ(detailShown.frames.back(), expectedDetail(widget)) << "the detail shows where and as large as it ends up";
            }
        }
        controller->hidePanel();
        settle();
        std::reverse(linked.begin(), linked.end());
    }
}

TEST_F(PanelPlacement, ADetailWhoseContentGrowsIsPlacedAgain)
{
    controller->handleClick(combined(), false, QStringLiteral("A"));
    settle();
    // The lowest widget with a detail: a taller detail has to move up to keep its bottom on the screen.
    const QUuid widget = linkedWidgets().back();
    // The detail's place is checked before the change, so a wrong result afterwards comes from the
    // growth.
    hover(widget);
    settle();
    ASSERT_TRUE(controller->detailWindow()->isVisible());
    const QRect before = controller->detailWindow()->geometry();
    ASSERT_EQ(before, expectedDetail(widget));

    // This grows the views of the main panel as well, so both windows have to be sized and placed
    // again.
    views->setHeight(160);
    // The new size reaches the window through later events, so the test waits for the height to
    // change before it compares places.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->detailWindow()->height() > before.height(); }));
    settle();
    const QRect after = controller->detailWindow()->geometry();
    EXPECT_EQ(after, expectedDetail(widget));
    const QRect screen = controller->detailWindow()->screen()->geometry();
    // QRect's bottom is the last row inside it, top + height - 1, so equality is allowed. On a
    // screen 600 high from 0, a detail of height 160 at 440 ends on row 599, as the screen does.
    EXPECT_LE(after.bottom(), screen.bottom()) << "kept on the screen";
    EXPECT_EQ(controller->mainWindow()->geometry(), expectedMain()) << "the main panel grew as well and stays under its item";
}

TEST_F(PanelPlacement, ADetailWhoseContentAloneGrowsIsSizedToIt)
{
    controller->handleClick(combined(), false, QStringLiteral("A"));
    settle();
    const QUuid widget = linkedWidgets().front();
    hover(widget);
    settle();
    PanelWindow* detail = controller->detailWindow();
    ASSERT_TRUE(detail->isVisible());
    const QRect before = detail->geometry();
    // Kept as a plain value: the main panel must not move or change size at all here, so no
    // expected place is computed for it.
    const QRect main = controller->mainWindow()->geometry();
    ASSERT_EQ(before, expectedDetail(widget));

    // Only the detail's views go from 40 to 90 high. Nothing in the main panel changes, so the
    // detail has to be resized on account of its own content.
    views->grow(detail, 90);
    // Two waits tell two failures apart: first the content must ask for more height, then the
    // window must take it. Without the first, the second would hold at once with the old size on
    // both sides.
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail->contentSize().height() > before.height(); })) << "the detail's content grew";
    EXPECT_TRUE(QTest::qWaitFor([&] { return detail->height() == detail->contentSize().height(); })) << "the window follows its content";
    settle();
    EXPECT_EQ(detail->geometry(), expectedDetail(widget));
    EXPECT_EQ(controller->mainWindow()->geometry(), main) << "the main panel's content did not change";
}

TEST_F(PanelPlacement, AWindowManagersResizeOfTheDetailIsUndone)
{
    // The window id is used in raw X requests below, so it has to be an X window's.
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    controller->handleClick(combined(), false, QStringLiteral("A"));
    settle();
    const QUuid widget = linkedWidgets().front();
    hover(widget);
    settle();
    PanelWindow* detail = controller->detailWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    const QRect placed = detail->geometry();
    ASSERT_EQ(placed, expectedDetail(widget));

    // What a window manager does to a window it resizes, through a connection of its own.
    xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    ASSERT_FALSE(xcb_connection_has_error(wm));
    // The values must follow the order of the mask's bits, width before height. A detail placed at
    // 200 by 100 is asked to become 260 by 140.
    const std::uint32_t size[] = {std::uint32_t(placed.width() + 60), std::uint32_t(placed.height() + 40)};
    xcb_configure_window(wm, xcb_window_t(detail->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    // Requests wait in the connection's buffer until it is flushed.
    xcb_flush(wm);
    // Asks the X server, as Qt's own geometry may lag behind it. The reply is allocated with
    // malloc, hence the free. A failed request gives an invalid QSize, which equals no real
    // window's size.
    const auto serverSize = [&] {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(xcb_get_geometry_reply(wm, xcb_get_geometry(wm, xcb_window_t(detail->winId())), nullptr), &std::free);
        return g ? QSize(g->width, g->height) : QSize();
    };
    // No Qt event has been handled since the request, so the application cannot have undone the
    // resize yet. This proves that it took effect, without which the next check would pass on its
    // own.
    ASSERT_EQ(serverSize(), QSize(int(size[0]), int(size[1])));
    // The wait runs the event loop, where the application learns of the resize and answers it. The
    // server counts device pixels: 200 by 100 at a ratio of 2 is 400 by 200 there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverSize() == placed.size() * detail->devicePixelRatio(); }, 3000)) << "put back at its size";
    settle();
    EXPECT_EQ(detail->geometry(), placed);
    xcb_disconnect(wm);
}

namespace {

// Status views that show their reading's text, which a test changes as a beat of readings does; wide enough that
// a panel centred under their item is not held back by the screen's edge.
class ReadingViews : public WidgetViewFactory {
public:
    // Outside a panel the view is a label with the current reading, so its width follows the text.
    // Panel views keep one size and are not recorded, so a reading cannot change the panel's own
    // size through them.
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        if (context == WidgetContext::panel) {
            auto* v = new QWidget(parent);
            v->setFixedSize(200, 40);
            return v;
        }
        auto* label = new QLabel(reading, parent);
        label->setMinimumWidth(70);
        labels.emplace_back(label);
        return label;
    }
    // Keeps the text for labels made later and changes those still alive. The item's new width
    // follows only once the layout has run.
    void read(const QString& text)
    {
        reading = text;
        for (const auto& l : labels)
            if (l)
                l->setText(text);
    }
    QString reading = QStringLiteral("42 %");
    std::vector<QPointer<QLabel>> labels;
};

// Puts the controller on a real strip window instead of the fake host, so the item's geometry
// comes from a layout and can change while the panel is open.
class PanelPlacementOnTheStrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        strip = std::make_unique<StripStatusBarHost>(nullptr, std::make_shared<PanelStyle>(), views);
        controller = std::make_unique<MonitorController>(*store, *strip, nullptr, views, clock);
        if (QScreen* s = QGuiApplication::primaryScreen())
            QCursor::setPos(s->geometry().bottomLeft());
        // Looks at the strip window's direct children only. Some may not be widgets, so each is
        // cast.
        for (QObject* child : strip->window()->children())
            if (auto* view = dynamic_cast<StatusItemView*>(child))
                item = view;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the item
        // unchecked.
        ASSERT_TRUE(item);
    }
    void TearDown() override
    {
        // The controller was built on the strip, so it goes first.
        controller.reset();
        strip.reset();
    }
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QUuid combined() const { return controller->model()->panelStore()->combinedPanel()->id(); }
    // Reads the item's geometry at each call, so the answer moves with the item.
    QRect underItem() const
    {
        std::vector<QRectF> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens.emplace_back(s->availableGeometry());
        const QSize size = controller->mainWindow()->contentSize();
        return QRect(panelOrigin(*strip->itemGeometry(combined()), QSizeF(size), screens).toPoint(), size);
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    tolvane::ManualScheduler clock;
    std::shared_ptr<ReadingViews> views = std::make_shared<ReadingViews>();
    std::unique_ptr<StripStatusBarHost> strip;
    std::unique_ptr<MonitorController> controller;
    StatusItemView* item = nullptr;
};

} // namespace

TEST_F(PanelPlacementOnTheStrip, TheOpenPanelStaysUnderItsItemAsReadingsWidenAndNarrowIt)
{
    // A real click on the item, so the opening passes through the strip's own click handling.
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    ASSERT_TRUE(controller->isPanelVisible());
    settle();
    EXPECT_EQ(controller->mainWindow()->geometry(), underItem());
    // The first reading widens the item, the second is the starting text and narrows it again.
    // Each round measures from where the last one ended.
    for (const QString& reading : {QStringLiteral("1,234.5 MB/s"), QStringLiteral("42 %")}) {
        SCOPED_TRACE(reading.toStdString());
        const QRectF before = *strip->itemGeometry(combined());
        const QRect placed = controller->mainWindow()->geometry();
        views->read(reading);
        ASSERT_TRUE(QTest::qWaitFor([&] { return strip->itemGeometry(combined())->width() != before.width(); }));
        settle();
        // Were the expected place unchanged, the comparison below would also pass for a panel that
        // never moved.
        ASSERT_NE(underItem(), placed) << "the item moved far enough for its panel to move";
        EXPECT_EQ(controller->mainWindow()->geometry(), underItem()) << "under its item again";
    }
}

TEST_F(PanelPlacementOnTheStrip, TheOpenPanelFollowsTheStripMovedByTheWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    ASSERT_TRUE(controller->isPanelVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->mainWindow()));
    settle();
    const QRect placed = controller->mainWindow()->geometry();
    const QRect stripAt = strip->window()->geometry();
    // Moved from another connection, as a window manager moves a window: the application learns it from the display.
    xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(wm));
    // Coordinates are signed and may go below zero: a strip at x 100 is sent to -20. The request
    // takes unsigned values, so the same bits are passed through the cast.
    const std::int32_t to[] = {stripAt.x() - 120, stripAt.y() + 40};
    xcb_configure_window(wm, xcb_window_t(strip->window()->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         reinterpret_cast<const std::uint32_t*>(to));
    xcb_flush(wm);
    // The result is kept so that the connection is closed before a failed assertion can leave the
    // test.
    const bool moved = QTest::qWaitFor([&] { return strip->window()->pos() != stripAt.topLeft(); });
    xcb_disconnect(wm);
    ASSERT_TRUE(moved);
    settle();
    // As with the readings, the item must have moved its panel's place for the last comparison to
    // mean anything.
    ASSERT_NE(underItem(), placed);
    EXPECT_EQ(controller->mainWindow()->geometry(), underItem()) << "under its item again";
}
