// The panels under a window manager of the test's own, driven by the display's own input (XTEST): a click lands
// where the pointer is and the window manager sees it first, as on a desktop. It gives the keyboard on a click where
// it likes, iconifies a window asked to (ICCCM WM_CHANGE_STATE), and follows the focus in _NET_ACTIVE_WINDOW.
#pragma once
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "XcbReplies.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

// The display's own input device, as a user's hand on the mouse and keyboard: events go where the server sends them.
class DisplayInput {
public:
    DisplayInput() : c(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &extension);
        present = ext && ext->present;
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        XReply<xcb_get_keyboard_mapping_reply_t> map(
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr), &std::free);
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
            for (int k = 0; k < count; ++k)
                for (int s = 0; s < map->keysyms_per_keycode; ++s)
                    keycodes.emplace(syms[k * map->keysyms_per_keycode + s], xcb_keycode_t(setup->min_keycode + k));
        }
    }
    ~DisplayInput() { xcb_disconnect(c); }
    void moveTo(QPoint p) { fake(XCB_MOTION_NOTIFY, 0, p); }
    void click(QPoint p, std::initializer_list<xcb_keysym_t> held = {})
    {
        moveTo(p);
        for (xcb_keysym_t k : held)
            fake(XCB_KEY_PRESS, keycodes.at(k));
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        for (xcb_keysym_t k : held)
            fake(XCB_KEY_RELEASE, keycodes.at(k));
        sync();
    }
    void type(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> held = {})
    {
        for (xcb_keysym_t k : held)
            fake(XCB_KEY_PRESS, keycodes.at(k));
        fake(XCB_KEY_PRESS, keycodes.at(key));
        fake(XCB_KEY_RELEASE, keycodes.at(key));
        for (xcb_keysym_t k : held)
            fake(XCB_KEY_RELEASE, keycodes.at(k));
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    xcb_connection_t* c;
    xcb_window_t root = 0;
    bool present = false;
    std::map<xcb_keysym_t, xcb_keycode_t> keycodes; // the first key that gives each symbol

private:
    // XTEST FakeInput, written out: its own library is not part of the build.
    void fake(std::uint8_t type, std::uint8_t detail, QPoint at = {})
    {
        struct {
            std::uint8_t major = 0, minor = 0;
            std::uint16_t length = 0;
            std::uint8_t type, detail;
            std::uint16_t pad0 = 0;
            std::uint32_t time = XCB_CURRENT_TIME;
            xcb_window_t root;
            std::uint32_t pad1[2]{};
            std::int16_t x, y;
            std::uint8_t pad2[7]{};
            std::uint8_t device = 0;
        } request{};
        static_assert(sizeof(request) == 36);
        request.type = type;
        request.detail = detail;
        request.root = type == XCB_MOTION_NOTIFY ? root : XCB_NONE;
        request.x = std::int16_t(at.x());
        request.y = std::int16_t(at.y());
        iovec parts[3];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        xcb_protocol_request_t r{1, &extension, 2, 1};
        xcb_send_request(c, 0, parts + 2, &r);
        xcb_flush(c);
    }
    static inline xcb_extension_t extension{"XTEST", 0};
};

// Maps what it is asked to, keeps WM_STATE, takes clicks first (a passive grab on each window it manages) and gives
// the keyboard to whatever `onClick` names, iconifies on WM_CHANGE_STATE, and tells the window with the keyboard in
// _NET_ACTIVE_WINDOW. It runs on a thread of its own, as a window manager runs beside the application.
class FocusingWindowManager {
public:
    // The window a click in `clicked` gives the keyboard to; the clicked one itself when none is named.
    std::function<xcb_window_t(xcb_window_t clicked)> onClick;
    // The window given the keyboard after an iconify; its own (no client's) when none is named.
    std::function<xcb_window_t()> afterIconify;

    FocusingWindowManager() : c(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        XReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)), &std::free);
        running = !error;
        for (const char* name : {"WM_STATE", "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW", "WM_PROTOCOLS", "WM_TAKE_FOCUS"})
            atoms[name] = internAtom(c, name);
        marker = internAtom(c, "MAVREL_TEST_MARKER");
        // Its own window, where it puts the keyboard when it gives it to no client.
        own = xcb_generate_id(c);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, own, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_map_window(c, own);
        xcb_flush(c);
        if (running)
            thread = std::thread([this] { run(); });
    }
    ~FocusingWindowManager()
    {
        if (thread.joinable()) {
            // Wakes the loop: a message to its own window.
            xcb_client_message_event_t stop{};
            stop.response_type = XCB_CLIENT_MESSAGE;
            stop.format = 32;
            stop.window = own;
            stop.type = atoms["WM_PROTOCOLS"];
            stopping = true;
            xcb_connection_t* waker = xcb_connect(nullptr, nullptr);
            xcb_send_event(waker, 0, own, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
            xcb_flush(waker);
            thread.join();
            xcb_disconnect(waker);
        }
        xcb_disconnect(c);
    }
    int iconified(xcb_window_t w)
    {
        std::lock_guard lock(mutex);
        return iconifications.count(w) ? iconifications.at(w) : 0;
    }
    int clicks()
    {
        std::lock_guard lock(mutex);
        return clicksTaken;
    }
    // How many markers it has taken, each once what it did on the events before it was done by the display.
    int markers()
    {
        std::lock_guard lock(mutex);
        return markersTaken;
    }

    xcb_connection_t* c;
    xcb_window_t root = 0;
    xcb_window_t own = 0;
    xcb_atom_t marker = XCB_ATOM_NONE;
    bool running = false;

private:
    void run()
    {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
            handle(e);
            std::free(e);
            xcb_flush(c);
            if (stopping)
                return;
        }
    }
    void setState(xcb_window_t w, std::uint32_t state)
    {
        const std::uint32_t value[] = {state, XCB_NONE};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms["WM_STATE"], atoms["WM_STATE"], 32, 2, value);
    }
    void focus(xcb_window_t w, xcb_timestamp_t time)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, time);
        const xcb_window_t active = w == own ? xcb_window_t(XCB_NONE) : w;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atoms["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW, 32, 1, &active);
    }
    // ICCCM 4.1.7: the keyboard to a window whose WM_HINTS accept it; WM_TAKE_FOCUS to one that asks for that.
    void offerFocus(xcb_window_t w, xcb_timestamp_t time)
    {
        XReply<xcb_get_property_reply_t> hints(xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr), &std::free);
        const auto* h = hints && hints->format == 32 && xcb_get_property_value_length(hints.get()) >= 8
                            ? static_cast<const std::uint32_t*>(xcb_get_property_value(hints.get()))
                            : nullptr;
        if (!h || !(h[0] & 1) || h[1])
            focus(w, time);
        XReply<xcb_get_property_reply_t> protocols(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atoms["WM_PROTOCOLS"], XCB_ATOM_ATOM, 0, 16), nullptr), &std::free);
        if (!protocols || protocols->format != 32)
            return;
        const auto* p = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols.get()));
        const int n = xcb_get_property_value_length(protocols.get()) / 4;
        if (std::find(p, p + n, atoms["WM_TAKE_FOCUS"]) == p + n)
            return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = atoms["WM_PROTOCOLS"];
        message.data.data32[0] = atoms["WM_TAKE_FOCUS"];
        message.data.data32[1] = time;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    void handle(xcb_generic_event_t* e)
    {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t w = reinterpret_cast<xcb_map_request_event_t*>(e)->window;
            if (!managed.count(w)) {
                managed.insert(w);
                const std::uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
                xcb_grab_button(c, 0, w, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
            }
            // Mapped again after an iconify: the window is back, no longer hidden.
            if (iconic.erase(w)) {
                XReply<xcb_get_property_reply_t> r(
                    xcb_get_property_reply(c, xcb_get_property(c, 0, w, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM, 0, 64), nullptr), &std::free);
                std::vector<xcb_atom_t> states;
                if (r && r->format == 32) {
                    const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
                    states.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
                }
                std::erase(states, atoms["_NET_WM_STATE_HIDDEN"]);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM, 32, std::uint32_t(states.size()), states.data());
            }
            setState(w, 1);
            xcb_map_window(c, w);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            // Done as asked: the request's fields in the order of their mask bits (x, y, width, height, border,
            // sibling, stacking).
            const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
            const std::uint32_t fields[] = {std::uint32_t(std::int32_t(r->x)), std::uint32_t(std::int32_t(r->y)), r->width, r->height,
                                            r->border_width, r->sibling, r->stack_mode};
            std::uint32_t values[7];
            int n = 0;
            for (int bit = 0; bit < 7; ++bit)
                if (r->value_mask & (1u << bit))
                    values[n++] = fields[bit];
            xcb_configure_window(c, r->window, r->value_mask, values);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
            // The client's own unmap withdraws the window; the one that iconified it does not.
            if (managed.count(u->window) && !iconic.count(u->window) && !(e->response_type & 0x80))
                xcb_delete_property(c, u->window, atoms["WM_STATE"]);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
            const xcb_window_t to = onClick ? onClick(b->event) : b->event;
            if (to == b->event)
                offerFocus(to, b->time);
            else
                focus(to, b->time);
            xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, b->time);
            std::lock_guard lock(mutex);
            ++clicksTaken;
            break;
        }
        case XCB_FOCUS_IN: {
            const auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
            // A client that took the keyboard itself is the active one.
            if (managed.count(f->event) && f->mode == XCB_NOTIFY_MODE_NORMAL && f->detail != XCB_NOTIFY_DETAIL_POINTER)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atoms["_NET_ACTIVE_WINDOW"], XCB_ATOM_WINDOW, 32, 1, &f->event);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == marker) {
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                std::lock_guard lock(mutex);
                ++markersTaken;
                break;
            }
            // ICCCM 4.1.4: iconic state asked for; the window is unmapped and kept.
            if (m->type == atoms["WM_CHANGE_STATE"] && m->data.data32[0] == 3 && managed.count(m->window)) {
                iconic.insert(m->window);
                setState(m->window, 3);
                const xcb_atom_t hidden = atoms["_NET_WM_STATE_HIDDEN"];
                xcb_change_property(c, XCB_PROP_MODE_APPEND, m->window, atoms["_NET_WM_STATE"], XCB_ATOM_ATOM, 32, 1, &hidden);
                xcb_unmap_window(c, m->window);
                const xcb_window_t next = afterIconify ? afterIconify() : xcb_window_t(XCB_NONE);
                focus(next ? next : own, XCB_CURRENT_TIME);
                std::lock_guard lock(mutex);
                ++iconifications[m->window];
            }
            break;
        }
        default: break;
        }
    }

    std::thread thread;
    std::atomic<bool> stopping = false;
    std::map<std::string, xcb_atom_t> atoms;
    std::set<xcb_window_t> managed, iconic;
    std::mutex mutex;
    std::map<xcb_window_t, int> iconifications;
    int clicksTaken = 0;
    int markersTaken = 0;
};

// Counts the markers that reach this application, sent to one of its own windows, and keeps them from Qt.
struct MarkersSeen : QAbstractNativeEventFilter {
    explicit MarkersSeen(xcb_atom_t a) : marker(a) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~MarkersSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE || reinterpret_cast<const xcb_client_message_event_t*>(event)->type != marker)
            return false;
        ++seen;
        return true;
    }
    xcb_atom_t marker;
    int seen = 0;
};

} // namespace

class ActiveWindowX11UnderAWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        wm = std::make_unique<FocusingWindowManager>();
        if (!wm->running)
            GTEST_SKIP() << "a window manager runs on this display";
        input = std::make_unique<DisplayInput>();
        if (!input->present)
            GTEST_SKIP() << "the display has no XTEST";
        store = std::make_unique<MonitorSettingsStore>(dir.path());
        store->setHardwareQuery([] { return panelDefaults::MachineHardware{false, true, true}; });
        monitorKeys::writeModel(*store, MonitorSettings(store->hardware()));
        host = std::make_unique<StripStatusBarHost>(nullptr, std::make_shared<PanelStyle>(), nullptr);
        controller = std::make_unique<MonitorController>(*store, *host, nullptr, nullptr);
        // The application's main window, with the application's Close on Ctrl+W.
        ours.setWindowTitle(QStringLiteral("main"));
        ours.setGeometry(100, 400, 300, 200);
        auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &ours);
        QObject::connect(close, &QShortcut::activated, [this] { ++mainWindowCloses; });
        ours.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ours));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
        markers = std::make_unique<MarkersSeen>(wm->marker);
        for (QObject* child : host->window()->children())
            if (auto* view = dynamic_cast<StatusItemView*>(child))
                item = view;
        ASSERT_TRUE(item);
    }
    void TearDown() override
    {
        markers.reset();
        controller.reset();
        host.reset();
    }
    static xcb_window_t idOf(QWidget* w) { return xcb_window_t(w->winId()); }
    xcb_window_t keyboardOwner()
    {
        XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(input->c, xcb_get_input_focus(input->c), nullptr), &std::free);
        return r ? r->focus : 0;
    }
    bool keyboardGoesTo(QWidget* w) { return QTest::qWaitFor([&] { return keyboardOwner() == idOf(w); }, 5000); }
    // The user clicks in `w` at `at` (its own coordinates).
    void clickIn(QWidget* w, QPoint at, std::initializer_list<xcb_keysym_t> held = {})
    {
        const int before = wm->clicks();
        input->click(w->mapToGlobal(at), held);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wm->clicks() > before; }, 5000)) << "the window manager never saw the click";
        ASSERT_NO_FATAL_FAILURE(settle());
    }
    // Returns once the input sent so far, and two rounds of what it brings about, are done: the window manager's
    // answers, this application's handling, and what that asked of the display. A marker sent after each step comes
    // back after all it caused, so a verdict waits for events rather than for time.
    void settle()
    {
        input->sync();
        xcb_connection_t* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        for (int round = 0; round < 2; ++round) {
            const int wmBefore = wm->markers();
            sendMarker(input->c, wm->own);
            ASSERT_TRUE(QTest::qWaitFor([&] { return wm->markers() > wmBefore; }, 10000)) << "the window manager never took the marker";
            QCoreApplication::sendPostedEvents();
            const int before = markers->seen;
            sendMarker(qt, idOf(&ours));
            ASSERT_TRUE(QTest::qWaitFor([&] { return markers->seen > before; }, 10000)) << "the marker never reached the application";
            QCoreApplication::sendPostedEvents();
            std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
        }
    }
    void sendMarker(xcb_connection_t* from, xcb_window_t to)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = wm->marker;
        // No event mask: it goes to the client that made the window.
        xcb_send_event(from, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(from);
    }
    void clickItem(std::initializer_list<xcb_keysym_t> held = {}) { clickIn(item, item->rect().center(), held); }
    bool mapped(QWidget* w)
    {
        XReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(input->c, xcb_get_window_attributes(input->c, idOf(w)), nullptr), &std::free);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool opensMapped()
    {
        return QTest::qWaitFor([&] { return controller->isPanelVisible() && mapped(controller->mainWindow()); }, 5000);
    }
    PanelView* mainView() const
    {
        for (QWidget* w : controller->mainWindow()->findChildren<QWidget*>())
            if (auto* v = dynamic_cast<PanelView*>(w))
                return v;
        return nullptr;
    }
    // The pointer onto the combined panel's first widget, which links to a panel: the detail opens.
    void hoverLinkedWidget()
    {
        const WidgetPtr linked = controller->model()->panelStore()->combinedPanel()->widgetStore()->panelWidgets()->items().front();
        ASSERT_TRUE(QTest::qWaitFor([&] { return mainView()->widgetFrames().count(linked->id()) > 0; }, 5000));
        input->moveTo(mainView()->mapToGlobal(mainView()->widgetFrames().at(linked->id()).center().toPoint()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->detailWindow()->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->detailWindow()));
    }

    // The window manager iconifies `w` as its own Minimize does (ICCCM 4.1.4, WM_CHANGE_STATE to the root window).
    void minimise(QWidget* w)
    {
        const int before = wm->iconified(idOf(w));
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = idOf(w);
        message.type = internAtom(input->c, "WM_CHANGE_STATE");
        message.data.data32[0] = 3;
        xcb_send_event(input->c, 0, input->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        input->sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return wm->iconified(idOf(w)) > before; }, 5000)) << "the window manager never iconified it";
    }
    bool anyPanelWindowMapped() { return mapped(controller->mainWindow()) || mapped(controller->detailWindow()); }
    // One click on its item opens the panel, mapped; the next closes it, and no window of it stays mapped.
    void expectOneClickOpensAndTheNextCloses()
    {
        clickItem();
        EXPECT_TRUE(opensMapped());
        clickItem();
        EXPECT_FALSE(controller->isPanelVisible());
        EXPECT_FALSE(anyPanelWindowMapped());
    }

    std::unique_ptr<FocusingWindowManager> wm;
    std::unique_ptr<DisplayInput> input;
    QTemporaryDir dir;
    std::unique_ptr<MonitorSettingsStore> store;
    std::unique_ptr<StripStatusBarHost> host;
    std::unique_ptr<MonitorController> controller;
    QWidget ours;
    std::unique_ptr<MarkersSeen> markers;
    StatusItemView* item = nullptr;
    int mainWindowCloses = 0;
};

namespace {
constexpr xcb_keysym_t keyW = 0x77, keyControl = 0xffe3;
}
