// The hover watcher: one report per entry and exit, none while its window is not the active one, none once the
// view has left that window, and the first callback kept.
#include "mavrel/viewkit/Interaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>

using mavrel::viewkit::HoverWatcher;

namespace {

void enterAndLeave(QWidget* view)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(view, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
}

// Makes the window the active one, as the window system would on a click.
bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    return window->isActiveWindow();
}

} // namespace

TEST(HoverWatcherTest, ReportsOnceInAndOnceOutWhileTheWindowIsActive)
{
    QWidget window;
    window.resize(200, 100);
    auto* view = new QWidget(&window);
    view->setGeometry(10, 10, 50, 50);
    std::vector<bool> reports;
    HoverWatcher::install(view, [&](bool inside) { reports.push_back(inside); });

    enterAndLeave(view);
    EXPECT_TRUE(reports.empty()) << "no report while the window is not active";

    ASSERT_TRUE(activate(&window));
    enterAndLeave(view);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    // Out of the window, the view is a window of its own that is not active: nothing more is reported.
    view->setParent(nullptr);
    enterAndLeave(view);
    EXPECT_EQ(reports.size(), 2u);
    delete view;
}

TEST(HoverWatcherTest, ASecondCallbackLeavesTheFirstInUse)
{
    QWidget window;
    window.resize(100, 100);
    int first = 0, second = 0;
    HoverWatcher* a = HoverWatcher::install(&window, [&](bool) { ++first; });
    HoverWatcher* b = HoverWatcher::install(&window, [&](bool) { ++second; });
    EXPECT_EQ(a, b);
    ASSERT_TRUE(activate(&window));
    first = 0; // showing the window may have reported the pointer already
    enterAndLeave(&window);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}
