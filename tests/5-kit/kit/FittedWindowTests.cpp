// A window holding its content at the content's size: the designed size at least, the screen's free part at most,
// and the content scrolled only where the screen cut it short.
#include "mavrel/kit/FittedWindow.h"
#include "mavrel/kit/Sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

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

// Waits for what the window manager and the X server do, however long a busy machine takes: the bound is only there
// to end a case that never gets there within ctest's own limit.
bool waitForX(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

// Whether the run started a window manager and saw it take the screen (kit_openbox_tests): its frame is then waited
// for, never taken as missing.
bool windowManagerStarted() { return qEnvironmentVariableIsSet("MAVREL_TEST_WINDOW_MANAGER"); }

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

// A resizable window's least size: the designed one where the screen's free part holds it in its frame, else what
// that part leaves inside the frame, on each side on its own.
TEST(FittedWindow, TheLeastSizeIsTheDesignedOneWhereTheScreenHoldsItInItsFrame)
{
    struct Case {
        const char* name;
        QRect available;
        QSize frame, expected;
    };
    const Case cases[] = {
        {"a large screen", QRect(0, 0, 1440, 900), QSize(2, 30), QSize(980, 612)},
        {"just holding it", QRect(0, 0, 982, 642), QSize(2, 30), QSize(980, 612)},
        {"a short screen", QRect(0, 0, 1024, 600), QSize(2, 30), QSize(980, 570)},
        {"a short screen below a panel", QRect(0, 32, 1024, 568), QSize(2, 30), QSize(980, 538)},
        {"narrow and short", QRect(0, 0, 800, 480), QSize(2, 30), QSize(798, 450)},
        {"not framed yet", QRect(0, 0, 1024, 600), QSize(0, 0), QSize(980, 600)},
        {"no screen", QRect(), QSize(2, 30), QSize(980, 612)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedLeastSize(QSize(980, 612), c.available, c.frame), c.expected) << c.name;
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

// A sheet whose content grows or shrinks while it is up stays where a sheet stands on its window: centred across
// it, from the same top while it is shorter than the window, never above the window's top.
TEST(FittedWindow, ASheetWhoseContentChangesItsSizeIsPlacedAgainOverItsWindow)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    const QRect screen = availableScreenArea(&window);
    ASSERT_FALSE(screen.isEmpty());
    window.setGeometry(screen.left() + 40, screen.top() + 40, 600, 420);
    window.show();
    QDialog sheet(&window);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    auto* content = new Asking(QSize(200, 100));
    holdFitted(&sheet, content, QSize(100, 50), &window);
    keepSheetOnWindow(&sheet, &window);
    sheet.show();
    settle();
    for (const QSize asked : {QSize(200, 100), QSize(480, 300), QSize(560, 400), QSize(120, 80)}) {
        SCOPED_TRACE(std::to_string(asked.width()) + " × " + std::to_string(asked.height()));
        content->ask(asked);
        settle();
        const QRect on = window.geometry(), placed = sheet.frameGeometry();
        ASSERT_EQ(sheet.size(), asked);
        EXPECT_EQ(placed.topLeft(), sheetOrigin(on, placed.size(), screen));
        EXPECT_LE(std::abs(placed.center().x() - on.center().x()), 1);
        EXPECT_GE(placed.top(), on.top());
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
    ASSERT_TRUE(waitForX([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const auto isFramed = [&] { return window.frameGeometry().height() > window.height(); };
    if (!windowManagerStarted() && !QTest::qWaitFor(isFramed, 2000))
        GTEST_SKIP() << "no window manager framed the window";
    ASSERT_TRUE(waitForX(isFramed)) << "the window manager never framed the window";
    // Fitted again once framed: the window's new size goes to the window manager and comes back.
    waitForX([&] { return window.frameGeometry().height() <= screen.height(); });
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
    ASSERT_TRUE(waitForX([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    const QSize designed(200, 300);
    QDialog sheet(&window);
    auto* content = new Asking(QSize(300, screen.height() + 200));
    holdFitted(&sheet, content, designed, &window);
    keepSheetOnWindow(&sheet, &window);
    sheet.show();
    ASSERT_TRUE(waitForX([&] { return sheet.windowHandle() && sheet.windowHandle()->isExposed(); }));
    const auto framed = [&] { return sheet.frameGeometry().height() > sheet.height(); };
    if (!windowManagerStarted() && !QTest::qWaitFor(framed, 2000))
        GTEST_SKIP() << "no window manager framed the sheet";
    ASSERT_TRUE(waitForX(framed)) << "the window manager never framed the sheet";
    waitForX([&] { return sheet.height() >= designed.height(); });
    settle();
    SCOPED_TRACE(QStringLiteral("sheet %1 high in a frame %2 high, window's top at %3")
                     .arg(sheet.height()).arg(sheet.frameGeometry().height()).arg(window.geometry().top()).toStdString());
    EXPECT_GE(sheet.height(), designed.height());
    EXPECT_GE(sheet.width(), designed.width());
}
