// What the window manager finds on a panel window when it is asked to map it, read from the X display by a window
// manager of the test's own: its place and size, the size hints that say they were given, out of the taskbar and
// pager, and nothing of it changed after the map.
#include "mavrel/monitor/panels/MonitorController.h"

#include "XcbReplies.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// Takes every map and configure request of the display's top-level windows, notes what a window holds when its map
// is asked for, then does what was asked. It drops a window's states when the window is unmapped, and puts it back on
// the root where a frame would have been, as a window manager does.
class TestWindowManager {
public:
    struct Map {
        xcb_window_t window;
        QRect geometry;
        std::vector<std::uint32_t> normalHints; // WM_NORMAL_HINTS: flags, x, y, width, height, min, max, ...
        std::vector<xcb_atom_t> states, types;
        size_t at; // its place in `log`
    };
    // Requests and property changes of the watched windows, in the order the display made them.
    struct Entry {
        enum Kind { map, configure, property, unmap } kind;
        xcb_window_t window;
        xcb_atom_t atom = XCB_ATOM_NONE;
    };

    TestWindowManager()
    {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            return;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Only one client may take the requests: none when a window manager runs.
        XReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)), &std::free);
        running = !error;
        for (const char* name : {"WM_NORMAL_HINTS", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                 "_NET_WM_WINDOW_TYPE_UTILITY"}) {
            atoms[name] = internAtom(c, name);
        }
    }
    ~TestWindowManager() { xcb_disconnect(c); }

    void watch(xcb_window_t w)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        watched.push_back(w);
        xcb_flush(c);
    }
    // Handles what has come in, and returns once the display has done what it asked in turn. Only sent, a request can
    // be served after the application's next ones: a withdrawn window's states dropped after the window was shown
    // again, as if the window manager had dropped them after the second map.
    void poll()
    {
        bool handled = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            handle(e);
            std::free(e);
            handled = true;
        }
        if (handled)
            XReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        else
            xcb_flush(c);
    }
    // Handles everything the display made up to now, the requests of Qt's connection included.
    void drain(xcb_connection_t* qt)
    {
        XReply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr), &std::free);
        XReply<xcb_get_input_focus_reply_t> own(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
        poll();
    }
    std::vector<Entry> after(size_t at, xcb_window_t w) const
    {
        std::vector<Entry> out;
        for (size_t k = at + 1; k < log.size(); ++k)
            if (log[k].window == w)
                out.push_back(log[k]);
        return out;
    }
    const Map* lastMapOf(xcb_window_t w) const
    {
        for (auto it = maps.rbegin(); it != maps.rend(); ++it)
            if (it->window == w)
                return &*it;
        return nullptr;
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool running = false;
    std::map<std::string, xcb_atom_t> atoms;
    std::vector<Map> maps;
    std::vector<Entry> log;
    std::vector<xcb_window_t> watched;
    int unmaps = 0;

private:
    bool isWatched(xcb_window_t w) const { return std::find(watched.begin(), watched.end(), w) != watched.end(); }
    void handle(xcb_generic_event_t* e)
    {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(e)->window;
            if (isWatched(w)) {
                Map m{w, {}, {}, {}, {}, log.size()};
                XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
                if (g)
                    m.geometry = QRect(g->x, g->y, g->width, g->height);
                m.normalHints = propertyValues(c, w, atoms["WM_NORMAL_HINTS"]);
                m.states = propertyValues(c, w, atoms["_NET_WM_STATE"]);
                m.types = propertyValues(c, w, atoms["_NET_WM_WINDOW_TYPE"]);
                maps.push_back(m);
                log.push_back({Entry::map, w});
            }
            xcb_map_window(c, w);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
            std::uint32_t values[7];
            int n = 0;
            const std::uint16_t mask = r->value_mask;
            if (mask & XCB_CONFIG_WINDOW_X)
                values[n++] = std::uint32_t(std::int32_t(r->x));
            if (mask & XCB_CONFIG_WINDOW_Y)
                values[n++] = std::uint32_t(std::int32_t(r->y));
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                values[n++] = r->width;
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                values[n++] = r->height;
            if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values[n++] = r->border_width;
            if (mask & XCB_CONFIG_WINDOW_SIBLING)
                values[n++] = r->sibling;
            if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
                values[n++] = r->stack_mode;
            xcb_configure_window(c, r->window, mask, values);
            // A restacking alone (raising it) is no change of place or size.
            if (isWatched(r->window) && (mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT)))
                log.push_back({Entry::configure, r->window});
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (isWatched(p->window))
                log.push_back({Entry::property, p->window, p->atom});
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const xcb_window_t w = reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window;
            if (isWatched(w) && !(e->response_type & 0x80)) {
                xcb_delete_property(c, w, atoms["_NET_WM_STATE"]);
                // A window manager that framed the window gives it back to the root where its frame was, above and
                // left of the window: the window's own place is not told.
                XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
                if (g)
                    xcb_reparent_window(c, w, root, std::int16_t(g->x - 1), std::int16_t(g->y - 20));
                log.push_back({Entry::unmap, w});
                ++unmaps;
            }
            break;
        }
        default: break;
        }
    }
};

// Plain views of one height, as a kind's view is in a panel.
class OneHeightViews : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setFixedSize(context == WidgetContext::panel ? QSize(200, 40) : QSize(30, 22));
        return v;
    }
};

class PanelMapX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        wm = std::make_unique<TestWindowManager>();
        if (!wm->running)
            GTEST_SKIP() << "a window manager runs on this display";
        qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomLeft());
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        controller = std::make_unique<MonitorController>(*store, host, nullptr, std::make_shared<OneHeightViews>(), clock);
        // Their changes are followed from before they are first shown.
        wm->watch(xcb_window_t(controller->mainWindow()->winId()));
        wm->watch(xcb_window_t(controller->detailWindow()->winId()));
    }
    // Waits until the window manager was asked to map `w` (once more), then until all of it has settled.
    void waitForMap(QWidget* w, size_t before)
    {
        const auto id = xcb_window_t(w->winId());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            wm->poll();
            size_t n = 0;
            for (const auto& m : wm->maps)
                n += m.window == id;
            return n > before;
        })) << "never asked to map";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        wm->drain(qt);
    }
    size_t mapsOf(QWidget* w) const
    {
        return size_t(std::count_if(wm->maps.begin(), wm->maps.end(), [&](const auto& m) { return m.window == xcb_window_t(w->winId()); }));
    }
    // What the window manager found at the last map of `w`, and what came after it, against where `w` is now.
    void expectMappedWhereItStays(QWidget* w, const QRect& expected, const char* name)
    {
        SCOPED_TRACE(name);
        const auto* m = wm->lastMapOf(xcb_window_t(w->winId()));
        ASSERT_TRUE(m);
        EXPECT_EQ(w->geometry(), expected);
        EXPECT_EQ(m->geometry, expected) << "the window's place and size as it is mapped";
        ASSERT_GE(m->normalHints.size(), 9u);
        const std::uint32_t flags = m->normalHints[0];
        EXPECT_TRUE(flags & (1 | 4)) << "a position given (USPosition or PPosition)";
        EXPECT_TRUE(flags & (2 | 8)) << "a size given (USSize or PSize)";
        EXPECT_EQ(QRect(int(m->normalHints[1]), int(m->normalHints[2]), int(m->normalHints[3]), int(m->normalHints[4])), expected);
        EXPECT_TRUE((flags & 16) && (flags & 32)) << "a least and a greatest size";
        EXPECT_EQ(QSize(int(m->normalHints[5]), int(m->normalHints[6])), expected.size()) << "not resizable";
        EXPECT_EQ(QSize(int(m->normalHints[7]), int(m->normalHints[8])), expected.size()) << "not resizable";
        const auto has = [&](const char* atom) { return std::find(m->states.begin(), m->states.end(), wm->atoms[atom]) != m->states.end(); };
        EXPECT_TRUE(has("_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(has("_NET_WM_STATE_SKIP_PAGER"));
        ASSERT_FALSE(m->types.empty());
        EXPECT_EQ(m->types.front(), wm->atoms["_NET_WM_WINDOW_TYPE_UTILITY"]);
        for (const auto& e : wm->after(m->at, xcb_window_t(w->winId()))) {
            EXPECT_NE(e.kind, TestWindowManager::Entry::configure) << "moved or resized after the map";
            if (e.kind == TestWindowManager::Entry::property) {
                for (const char* atom : {"WM_NORMAL_HINTS", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"})
                    EXPECT_NE(e.atom, wm->atoms[atom]) << atom << " set after the map";
            }
        }
    }
    QRect expectedMain() const
    {
        std::vector<QRectF> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens.emplace_back(s->availableGeometry());
        const QSize size = controller->mainWindow()->contentSize();
        const QUuid id = controller->model()->panelStore()->combinedPanel()->id();
        return QRect(panelOrigin(*host.itemGeometry(id), QSizeF(size), screens).toPoint(), size);
    }
    PanelView* mainView() const
    {
        for (QWidget* w : controller->mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                return v;
        return nullptr;
    }

    std::unique_ptr<TestWindowManager> wm;
    xcb_connection_t* qt = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    FakeStatusBarHost host;
    tolvane::ManualScheduler clock;
    std::unique_ptr<MonitorController> controller;
};

} // namespace

TEST_F(PanelMapX11, ThePanelAndItsDetailAreMappedWhereTheyStayOutOfTheTaskbarEveryTime)
{
    const auto& panels = *controller->model()->panelStore();
    const WidgetPtr linked = panels.combinedPanel()->widgetStore()->panelWidgets()->items().front();
    ASSERT_TRUE(panels.linkedPanel(linked->id())) << "the combined panel's first widget links to a panel";
    PanelWindow* main = controller->mainWindow();
    PanelWindow* detail = controller->detailWindow();
    // The second time the window manager has dropped the states it kept while they were shown.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const size_t mainMaps = mapsOf(main), detailMaps = mapsOf(detail);
        controller->handleClick(panels.combinedPanel()->id(), false, QStringLiteral("A"));
        waitForMap(main, mainMaps);
        expectMappedWhereItStays(main, expectedMain(), "main");

        controller->hover().hover(mainView()->widgetFrames().at(linked->id()).center());
        waitForMap(detail, detailMaps);
        const double inset = controller->model()->panelStyle()->padding().top();
        const QRect place = main->geometry();
        const QSize size = detail->contentSize();
        const QRect expected(detailOrigin(QRectF(place), QSizeF(size), mainView()->widgetFrames().at(linked->id()), inset,
                                          QRectF(main->screen()->geometry()))
                                 .toPoint(),
                             size);
        expectMappedWhereItStays(detail, expected, "detail");

        const int unmaps = wm->unmaps;
        controller->hidePanel();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            wm->poll();
            return wm->unmaps >= unmaps + 2;
        }));
    }
}

namespace {

// Where Qt itself puts a top-level window given `frame`, in the display's pixels: a plain window of its own, made
// there, read back from the display.
QRect nativePlaceQtGives(const QRect& frame, xcb_connection_t* qt)
{
    QWindow reference;
    reference.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    reference.setGeometry(frame);
    reference.create();
    XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(qt, xcb_get_geometry(qt, xcb_window_t(reference.winId())), nullptr), &std::free);
    return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
}

// The strip on a scaled screen right of another (the display's monitors are set up by the test's command): the
// panels opened from it are mapped where Qt itself puts a window at their frames, and stay there.
class PanelScaledScreenX11 : public PanelMapX11 {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        QScreen* primary = QGuiApplication::primaryScreen();
        const bool scaledBeside = QGuiApplication::screens().size() > 1 && primary->geometry().x() > 0 && primary->devicePixelRatio() > 1;
        if (!scaledBeside) {
            // The command that sets the screens up says so: there, screens not seen fail.
            ASSERT_TRUE(qEnvironmentVariableIsEmpty("MAVREL_SCALED_SCREENS")) << "the screens it was started for are not seen";
            GTEST_SKIP() << "needs a scaled primary screen right of another";
        }
        wm = std::make_unique<TestWindowManager>();
        if (!wm->running)
            GTEST_SKIP() << "a window manager runs on this display";
        qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        // Away from where the panels open.
        for (QScreen* s : QGuiApplication::screens())
            if (s != primary)
                QCursor::setPos(s->geometry().bottomLeft());
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        strip = std::make_unique<StripStatusBarHost>(nullptr, std::make_shared<PanelStyle>(), std::make_shared<OneHeightViews>());
        controller = std::make_unique<MonitorController>(*store, *strip, nullptr, std::make_shared<OneHeightViews>(), clock);
        wm->watch(xcb_window_t(controller->mainWindow()->winId()));
        wm->watch(xcb_window_t(controller->detailWindow()->winId()));
        for (QObject* child : strip->window()->children())
            if (auto* view = dynamic_cast<StatusItemView*>(child))
                item = view;
        ASSERT_TRUE(item);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            wm->poll();
            return strip->window()->isVisible() && strip->window()->screen() == primary;
        }));
    }
    void TearDown() override
    {
        controller.reset();
        strip.reset();
    }
    // At the map: where Qt puts a window at its frame, and after it nothing moved.
    void expectMappedAtQtsPlace(QWidget* w, const QRect& frame, const char* name)
    {
        SCOPED_TRACE(name);
        const auto* m = wm->lastMapOf(xcb_window_t(w->winId()));
        ASSERT_TRUE(m);
        EXPECT_EQ(w->geometry(), frame);
        const QRect native = nativePlaceQtGives(frame, qt);
        ASSERT_TRUE(native.isValid());
        EXPECT_NE(native, frame) << "scaled: the display's pixels are not the frame's";
        EXPECT_EQ(m->geometry, native) << "the window's place and size as it is mapped";
        for (const auto& e : wm->after(m->at, xcb_window_t(w->winId())))
            EXPECT_NE(e.kind, TestWindowManager::Entry::configure) << "moved or resized after the map";
    }

    std::unique_ptr<StripStatusBarHost> strip;
    StatusItemView* item = nullptr;
};

} // namespace

TEST_F(PanelScaledScreenX11, ThePanelAndItsDetailAreMappedAtTheirPlaceOnAScaledScreenBesideAnotherEveryTime)
{
    const auto& panels = *controller->model()->panelStore();
    const WidgetPtr linked = panels.combinedPanel()->widgetStore()->panelWidgets()->items().front();
    ASSERT_TRUE(panels.linkedPanel(linked->id()));
    PanelWindow* main = controller->mainWindow();
    PanelWindow* detail = controller->detailWindow();
    // The first time the windows come from the screen they were made on; the second they are on the scaled one.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const size_t mainMaps = mapsOf(main), detailMaps = mapsOf(detail);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        waitForMap(main, mainMaps);
        std::vector<QRectF> screens;
        for (QScreen* s : QGuiApplication::screens())
            screens.emplace_back(s->availableGeometry());
        const QSize size = main->contentSize();
        const QRect frame(panelOrigin(*strip->itemGeometry(panels.combinedPanel()->id()), QSizeF(size), screens).toPoint(), size);
        ASSERT_EQ(main->screen(), QGuiApplication::primaryScreen()) << "under its item, on the scaled screen";
        expectMappedAtQtsPlace(main, frame, "main");

        controller->hover().hover(mainView()->widgetFrames().at(linked->id()).center());
        waitForMap(detail, detailMaps);
        const QRect detailFrame(detailOrigin(QRectF(main->geometry()), QSizeF(detail->contentSize()), mainView()->widgetFrames().at(linked->id()),
                                             controller->model()->panelStyle()->padding().top(), QRectF(main->screen()->geometry()))
                                    .toPoint(),
                                detail->contentSize());
        expectMappedAtQtsPlace(detail, detailFrame, "detail");

        const int unmaps = wm->unmaps;
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        ASSERT_FALSE(controller->isPanelVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            wm->poll();
            return wm->unmaps >= unmaps + 2;
        }));
    }
}
