// The panels' keyboard under a window manager of the test's own: clicks in the detail, the strip, a minimise.
#include "PanelKeyboardX11Fixture.h"

TEST_F(ActiveWindowX11UnderAWindowManager, AClickInTheDetailKeepsTheKeyboardWithThePanels)
{
    // Window managers that give the keyboard on a click elsewhere than where it landed: to the application's main
    // window, or to a window of their own.
    const std::pair<const char*, xcb_window_t> elsewhere[] = {{"to the main window", idOf(&ours)}, {"to its own window", wm->own}};
    for (const auto& [name, to] : elsewhere) {
        SCOPED_TRACE(name);
        clickIn(&ours, QPoint(20, 20));
        ASSERT_TRUE(keyboardGoesTo(&ours));
        clickItem();
        ASSERT_TRUE(opensMapped());
        ASSERT_TRUE(keyboardGoesTo(controller->mainWindow()));
        hoverLinkedWidget();
        ASSERT_TRUE(keyboardGoesTo(controller->detailWindow()));
        PanelWindow* detail = controller->detailWindow();
        const xcb_window_t panelWindows[] = {idOf(controller->mainWindow()), idOf(detail)};
        const xcb_window_t target = to;
        wm->onClick = [panelWindows, target](xcb_window_t clicked) {
            return std::find(std::begin(panelWindows), std::end(panelWindows), clicked) != std::end(panelWindows) ? target : clicked;
        };
        clickIn(detail, detail->rect().center());
        EXPECT_TRUE(keyboardGoesTo(detail)) << "the detail keeps the keyboard";
        // Ctrl+W goes where the keyboard is: not to the main window.
        input->type(keyW, {keyControl});
        // A Ctrl+W gone the wrong way has closed by the time the application has taken in what came after it.
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(mainWindowCloses, 0);
        // The detail closing gives the keyboard back to the panel, where Ctrl+W closes it.
        // Leaving the detail closes nothing; into the main panel above its widgets and out again closes it.
        input->moveTo(controller->mainWindow()->mapToGlobal(QPoint(controller->mainWindow()->width() / 2, 2)));
        ASSERT_NO_FATAL_FAILURE(settle());
        input->moveTo(controller->mainWindow()->mapToGlobal(QPoint(controller->mainWindow()->width() / 2, -3)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !detail->isVisible(); }, 5000));
        EXPECT_TRUE(keyboardGoesTo(controller->mainWindow()));
        input->type(keyW, {keyControl});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isPanelVisible(); }, 2000));
        EXPECT_EQ(mainWindowCloses, 0);
        wm->onClick = nullptr;
        if (controller->isPanelVisible())
            controller->hidePanel();
    }
}

TEST_F(ActiveWindowX11UnderAWindowManager, TheStripNeverTakesTheKeyboard)
{
    clickIn(&ours, QPoint(20, 20));
    ASSERT_TRUE(keyboardGoesTo(&ours));
    // A Ctrl+click on the item opens nothing and leaves the keyboard where it was.
    clickItem({keyControl});
    EXPECT_FALSE(controller->isPanelVisible());
    // The click already settled: the keyboard had moved by then if it were to.
    EXPECT_EQ(keyboardOwner(), idOf(&ours));
    // Opened by its item, the panel has it; closed by its item, it goes back to the main window.
    clickItem();
    ASSERT_TRUE(opensMapped());
    EXPECT_TRUE(keyboardGoesTo(controller->mainWindow()));
    clickItem();
    ASSERT_FALSE(controller->isPanelVisible());
    EXPECT_TRUE(keyboardGoesTo(&ours));
}

TEST_F(ActiveWindowX11UnderAWindowManager, AMinimisedPanelClosesWhereverTheKeyboardGoesAndItsItemAlwaysOpensIt)
{
    // Another application's window, where a window manager may put the keyboard after the iconify.
    const xcb_window_t another = xcb_generate_id(input->c);
    xcb_create_window(input->c, XCB_COPY_FROM_PARENT, another, input->root, 20, 20, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(input->c, another);
    input->sync();
    const auto opensAndClosesByItsItem = [&] {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            expectOneClickOpensAndTheNextCloses();
        }
    };
    // Closed, with no window of it left mapped, and never taken as minimised by Qt: its way back from that maps the
    // window at the next change of its place.
    const auto closedByTheMinimise = [&](xcb_window_t keyboard) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isPanelVisible(); }, 5000));
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_FALSE(anyPanelWindowMapped());
        for (PanelWindow* w : {controller->mainWindow(), controller->detailWindow()})
            EXPECT_FALSE(w->windowState() & Qt::WindowMinimized) << (w->isDetail() ? "detail" : "main");
        // Where the window manager put it: nothing asks for it.
        EXPECT_EQ(keyboardOwner(), keyboard);
    };

    clickIn(&ours, QPoint(20, 20));
    // The keyboard to no client after the iconify.
    clickItem();
    ASSERT_TRUE(opensMapped());
    minimise(controller->mainWindow());
    closedByTheMinimise(wm->own);
    opensAndClosesByItsItem();
    // Its detail the same.
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    minimise(controller->detailWindow());
    closedByTheMinimise(wm->own);
    opensAndClosesByItsItem();
    // The keyboard to another application's window.
    wm->afterIconify = [another] { return another; };
    clickItem();
    ASSERT_TRUE(opensMapped());
    minimise(controller->mainWindow());
    closedByTheMinimise(another);
    opensAndClosesByItsItem();
}

TEST_F(ActiveWindowX11UnderAWindowManager, ThePanelsCornersAreNeverBlackWhereNoCompositorRuns)
{
    XReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(input->c, xcb_get_selection_owner(input->c, internAtom(input->c, "_NET_WM_CM_S0")), nullptr), &std::free);
    ASSERT_TRUE(owner && owner->owner == XCB_NONE) << "a compositor runs on this display";
    // A plain colour behind both panels, below the strip.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    backdrop.setPalette(palette);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    backdrop.setGeometry(screen.right() - 699, host->window()->geometry().bottom() + 3, 700, 700);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    const auto pixel = [&](QPoint at) {
        XReply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(input->c, xcb_get_image(input->c, XCB_IMAGE_FORMAT_Z_PIXMAP, input->root, std::int16_t(at.x()), std::int16_t(at.y()), 1, 1, ~0u), nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < 4)
            return QColor();
        const std::uint8_t* bgr = xcb_get_image_data(image.get());
        return QColor(bgr[2], bgr[1], bgr[0]);
    };
    clickItem();
    ASSERT_TRUE(opensMapped());
    hoverLinkedWidget();
    for (PanelWindow* w : {controller->mainWindow(), controller->detailWindow()}) {
        SCOPED_TRACE(w->isDetail() ? "detail" : "main");
        ASSERT_TRUE(QTest::qWaitFor([&] { return mapped(w); }, 5000));
        // Painted once its middle is no longer the backdrop; settled, whatever else the showing asked is drawn too.
        (void)QTest::qWaitFor([&] { return pixel(w->geometry().center()).name() != QStringLiteral("#ff00ff"); }, 5000);
        ASSERT_NO_FATAL_FAILURE(settle());
        const QRect g = w->geometry();
        ASSERT_TRUE(backdrop.geometry().contains(g)) << "the backdrop lies behind the whole panel";
        EXPECT_NE(pixel(g.center()).name(), QStringLiteral("#ff00ff")) << "the panel shows";
        // Without a compositor the window is opaque: square corners in its own colour, never black.
        for (const QPoint corner : {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()})
            EXPECT_EQ(pixel(corner).name(), w->palette().color(QPalette::Window).name()) << corner.x() << "," << corner.y();
    }
}
