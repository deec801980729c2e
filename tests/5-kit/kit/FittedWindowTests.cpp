// A window holding its content at the content's size: the designed size at least, the screen's free part at most,
// and the content scrolled only where the screen cut it short.
#include "mavrel/kit/FittedWindow.h"
#include "mavrel/kit/Sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace mavrel::kit;

namespace {

// A content that asks for `hint`.
class Asking : public QWidget {
public:
    explicit Asking(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    void ask(QSize hint)
    {
        hint_ = hint;
        updateGeometry();
    }

private:
    QSize hint_;
};

void settle()
{
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

bool shows(const QScrollBar* bar) { return bar->isVisibleTo(bar->window()); }

} // namespace

TEST(FittedWindow, TakesTheContentsSizeBetweenTheDesignedOneAndTheScreens)
{
    const QSize designed(500, 380);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto* content = new Asking(QSize(200, 100));
    QScrollArea* area = holdFitted(&window, content, designed);
    window.show();
    settle();
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    struct Case {
        const char* name;
        QSize asked;
        QSize expected;
        bool scrollsAcross, scrollsDown;
    };
    const Case cases[] = {
        {"smaller than designed", QSize(200, 100), designed, false, false},
        {"wider and taller", QSize(620, 450), QSize(620, 450), false, false},
        {"taller than the screen", QSize(600, screen.height() + 300), QSize(600, screen.height()), false, true},
        {"larger than the screen", QSize(screen.width() + 200, screen.height() + 300), screen.size(), true, true},
        {"back within it", QSize(540, 400), QSize(540, 400), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content->ask(c.asked);
        settle();
        EXPECT_EQ(window.size(), c.expected);
        EXPECT_EQ(shows(area->horizontalScrollBar()), c.scrollsAcross);
        EXPECT_EQ(shows(area->verticalScrollBar()), c.scrollsDown);
        // Whatever the window shows, the content keeps at least the size it asked for (and the designed one).
        EXPECT_GE(content->width(), std::max(c.asked.width(), designed.width()) - (c.scrollsDown ? area->verticalScrollBar()->width() : 0));
        EXPECT_GE(content->height(), std::max(c.asked.height(), designed.height()) - (c.scrollsAcross ? area->horizontalScrollBar()->height() : 0));
    }
}

TEST(FittedWindow, AWrappedTextNarrowedByTheScreenGetsTheHeightItsLinesNeed)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    // A paragraph whose content asks to be wider than the screen: narrowed to it, it takes more lines.
    auto* content = new Asking(QSize(screen.width() + 300, 60));
    auto* label = new QLabel(QString(QStringLiteral("A sentence that goes on and on. ")).repeated(40));
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(label);
    QScrollArea* area = holdFitted(&window, content, QSize(100, 50));
    window.show();
    settle();
    EXPECT_EQ(window.width(), screen.width());
    EXPECT_GT(window.height(), 60);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_FALSE(shows(area->verticalScrollBar()));
}

// A sheet hangs from the top of the window it is on (keepSheetOnWindow): low on the screen, it has only the screen
// below that top, and scrolls instead of running past the screen's bottom, its buttons there out of reach.
TEST(FittedWindow, ASheetOnAWindowLowOnTheScreenEndsAboveTheScreensBottom)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    window.setGeometry(screen.left() + 20, screen.top() + screen.height() / 2, 400, 200);
    window.show();
    QDialog sheet(&window);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    // Taller than the screen below the window's top, shorter than the screen.
    const QSize asked(300, screen.height() - 40);
    auto* content = new Asking(asked);
    QScrollArea* area = holdFitted(&sheet, content, QSize(100, 50), &window);
    keepSheetOnWindow(&sheet, &window);
    sheet.show();
    settle();
    struct Case {
        const char* name;
        int windowTop;
        bool scrolls;
    };
    const Case cases[] = {
        {"low on the screen", screen.top() + screen.height() / 2, true},
        {"moved to the top", screen.top(), false},
        {"moved down again", screen.top() + screen.height() / 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.move(window.x(), c.windowTop);
        settle();
        EXPECT_GE(sheet.geometry().top(), window.geometry().top());
        EXPECT_LE(sheet.geometry().bottom(), screen.bottom());
        EXPECT_EQ(sheet.height(), std::min(asked.height(), screen.bottom() + 1 - window.geometry().top()));
        EXPECT_EQ(shows(area->verticalScrollBar()), c.scrolls);
    }
}

// Under a window manager that frames its windows (openbox here, on a virtual display), a window taller than the
// screen takes the screen's height with its frame, title bar included: its bottom, and the buttons there, stay on the
// screen. Skipped where no window manager frames the window.
TEST(FittedWindowX11, AFramedWindowTallerThanTheScreenKeepsItsFrameOnTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager";
    QWidget window;
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    auto* content = new Asking(QSize(300, screen.height() + 200));
    QScrollArea* area = holdFitted(&window, content, QSize(100, 50));
    window.move(screen.topLeft());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (!QTest::qWaitFor([&] { return window.frameGeometry().height() > window.height(); }, 10000))
        GTEST_SKIP() << "no window manager framed the window";
    settle();
    const QRect framed = window.frameGeometry();
    SCOPED_TRACE(QStringLiteral("frame %1 x %2, window %3 high, screen %4 high")
                     .arg(framed.width()).arg(framed.height()).arg(window.height()).arg(screen.height()).toStdString());
    EXPECT_LE(framed.height(), screen.height());
    EXPECT_LE(framed.width(), screen.width());
    EXPECT_TRUE(shows(area->verticalScrollBar()));
}

// A sheet on a framed window low on the screen keeps at least its designed size, its own frame not counted in it.
TEST(FittedWindowX11, AFramedSheetOnALowWindowKeepsItsDesignedSize)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a window manager";
    QWidget window;
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    window.resize(400, 200);
    window.move(screen.left() + 20, screen.bottom() - 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize designed(200, 300);
    QDialog sheet(&window);
    auto* content = new Asking(QSize(300, screen.height() + 200));
    holdFitted(&sheet, content, designed, &window);
    keepSheetOnWindow(&sheet, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    if (!QTest::qWaitFor([&] { return sheet.frameGeometry().height() > sheet.height(); }, 10000))
        GTEST_SKIP() << "no window manager framed the sheet";
    settle();
    SCOPED_TRACE(QStringLiteral("sheet %1 high in a frame %2 high, window's top at %3")
                     .arg(sheet.height()).arg(sheet.frameGeometry().height()).arg(window.geometry().top()).toStdString());
    EXPECT_GE(sheet.height(), designed.height());
    EXPECT_GE(sheet.width(), designed.width());
}
