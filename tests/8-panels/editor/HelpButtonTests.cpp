// The Monitor page's question mark over the status strip: a click shows how a panel is edited, wrapped into
// lines, inside the window.
#include "MonitorPageSetup.h"
#include "mavrel/viewkit/Controls.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

QWidget* visibleTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            return w;
    return nullptr;
}

// Keeps the tooltip event of a pointer at rest from the widget it filters.
class RestBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

} // namespace

TEST(MonitorHelp, AClickOnTheQuestionMarkShowsTheHelpInsideTheWindow)
{
    mavreltest::MonitorPageSetup setup;
    // The main window's least size, on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MonitorView& page = setup.showPage(QRect(screen.topLeft(), QSize(std::min(980, screen.width()), std::min(612, screen.height()))));
    setup.editor->state().setEditorMode(true);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    auto buttons = page.findChildren<viewkit::InfoPopoverButton*>();
    ASSERT_EQ(buttons.size(), 1);
    auto* button = buttons.front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 10000));
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !visibleTip(); }, 10000));
    // A click alone: the pointer's rest, which shows a tooltip by itself, is kept from the button.
    RestBlocker blocker;
    button->installEventFilter(&blocker);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleTip() != nullptr; }, 10000));
    EXPECT_EQ(QToolTip::text(), button->toolTip());
    EXPECT_TRUE(button->toolTip().contains(QStringLiteral("Editing ")));
    const QRect tip = visibleTip()->geometry();
    EXPECT_LE(tip.width(), 360);
    EXPECT_TRUE(page.geometry().contains(tip)) << tip.x() << "," << tip.y() << " " << tip.width() << "x" << tip.height();
    QToolTip::hideText();
}
