/*
 * Checks an overlay that covers its parent window, dims it and shows a content widget on a centred
 * card. Showing it starts a spring from a small, transparent card, hiding resets that state, and
 * the close button runs the dismiss callback after an animation. Because of these animations the
 * tests run the event loop until a condition holds and assert afterwards.
 */
#include "foundationui/OverlayView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

using tolvane::OverlayView;

namespace {

// A content widget with a fixed ideal size.
class Content : public QWidget {
public:
    // The cards without a close button are expected to be exactly this size.
    QSize sizeHint() const override { return {200, 120}; }
};

// Returns silently when the time runs out, so callers must check the condition again or assert
// something that depends on it.
void waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The root comes before the button because the button needs it as its parent. The click handler
// captures this object, so a Window has to stay where it was built.
struct Window {
    QWidget root;
    QPushButton* behind = new QPushButton("behind", &root);
    int clicks = 0;
    Window()
    {
        root.resize(800, 600);
        behind->setGeometry(10, 10, 200, 40);
        QObject::connect(behind, &QPushButton::clicked, [this] { ++clicks; });
    }
};

} // namespace

TEST(OverlayViewTest, CardWithoutCloseButtonHoldsOnlyTheContentCentred)
{
    Window w;
    int dismissed = 0;
    auto* overlay = new OverlayView(false, [&] { ++dismissed; }, new Content, &w.root);
    w.root.show();
    overlay->show();
    EXPECT_EQ(overlay->geometry(), w.root.rect());
    EXPECT_EQ(overlay->closeButton(), nullptr);
    EXPECT_EQ(overlay->card()->size(), QSize(200, 120)); // flush with the content, no inset
    EXPECT_EQ(overlay->content()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(overlay->card()->geometry().center(), w.root.rect().center());

    // The card keeps its ideal size whatever the window size and stays centred.
    w.root.resize(1200, 900);
    // Lets pending layout and resize events run before the new geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), w.root.rect());
    EXPECT_EQ(overlay->card()->size(), QSize(200, 120));
    EXPECT_EQ(overlay->card()->geometry().center(), w.root.rect().center());
    EXPECT_EQ(dismissed, 0);
}

TEST(OverlayViewTest, AppearsSmallAndTransparentThenSpringsIn)
{
    Window w;
    auto* overlay = new OverlayView(true, {}, new Content, &w.root);
    EXPECT_FALSE(overlay->isCardVisible());
    // The starting state is already in place before the overlay is shown.
    EXPECT_DOUBLE_EQ(overlay->cardScale(), 0.8);
    EXPECT_DOUBLE_EQ(overlay->cardOpacity(), 0.0);
    w.root.show();
    overlay->show();
    // This flag turns at once, while the card widget appears later. Its appearance is the sign
    // that the spring has settled, as scale and opacity must be exactly 1 right after the wait.
    EXPECT_TRUE(overlay->isCardVisible());
    waitUntil([&] { return overlay->card()->isVisible(); });
    EXPECT_TRUE(overlay->card()->isVisible());
    EXPECT_DOUBLE_EQ(overlay->cardScale(), 1.0);
    EXPECT_DOUBLE_EQ(overlay->cardOpacity(), 1.0);

    // Hiding resets the state, so a later appearance animates again.
    overlay->hide();
    EXPECT_FALSE(overlay->isCardVisible());
    EXPECT_DOUBLE_EQ(overlay->cardScale(), 0.8);
}

TEST(OverlayViewTest, BackdropDimsAndSwallowsClicks)
{
    Window w;
    int dismissed = 0;
    auto* overlay = new OverlayView(false, [&] { ++dismissed; }, new Content, &w.root);
    w.root.show();
    overlay->show();
    // The overlay starts at the window's origin, so the same point is valid in both coordinate
    // systems. It lies far from the centred card.
    const QPoint overButton = w.behind->geometry().center();
    EXPECT_EQ(w.root.childAt(overButton), overlay);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(overButton), overlay->mapToGlobal(QPointF(overButton)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // No button is held any longer at release, hence NoButton as the state.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(overButton), overlay->mapToGlobal(QPointF(overButton)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &press);
    QApplication::sendEvent(overlay, &release);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(w.clicks, 0);
    EXPECT_EQ(dismissed, 0);

    // The backdrop is black at 0.4 over the window.
    waitUntil([&] { return overlay->card()->isVisible(); });
    w.root.setStyleSheet("background: white");
    const QImage image = w.root.grab().toImage();
    // The grabbed image is in device pixels, so the logical point (790, 590) is scaled. It lies in
    // the bare corner, outside the card.
    const QColor corner = image.pixelColor(790 * image.devicePixelRatio(), 590 * image.devicePixelRatio());
    // White under black at 0.4 gives 255 * 0.6 = 153.
    EXPECT_NEAR(corner.red(), 153, 3);
    EXPECT_NEAR(corner.green(), 153, 3);
}

TEST(OverlayViewTest, CloseButtonSitsTopLeftAndDismisses)
{
    Window w;
    int dismissed = 0;
    auto* overlay = new OverlayView(true, [&] { ++dismissed; }, new Content, &w.root);
    w.root.show();
    overlay->show();
    QToolButton* close = overlay->closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->autoRaise());
    EXPECT_EQ(close->geometry().topLeft(), QPoint(20, 20));
    // The content starts below the button: 20 inset, the button's height, then a gap of 8.
    EXPECT_EQ(overlay->content()->geometry().top(), 20 + close->sizeHint().height() + 8);
    EXPECT_GE(overlay->card()->width(), 200);
    close->click();
    EXPECT_EQ(dismissed, 0); // the dismissal animates first
    waitUntil([&] { return dismissed > 0; });
    // Exactly one call, so the end of the animation does not report the dismissal twice.
    EXPECT_EQ(dismissed, 1);
}
