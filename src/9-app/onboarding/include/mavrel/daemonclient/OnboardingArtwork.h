#pragma once
// The drawings of the daemon onboarding sheet, painted with QPainter: the backdrop, the shield symbols, the
// completion artwork and the looping preview of a background-item row whose switch a pointer turns on.
#include <QBrush>
#include <QPainter>
#include <QPointF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace mavrel::daemonclient {

// A top-to-bottom fade from clear to the control background (16 eased steps) over the window colour.
class AnimatedBackground : public QWidget {
public:
    explicit AnimatedBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Our own drawings for the symbol names the sheet uses: "bolt.shield.fill", "checkmark.shield.fill".
enum class ShieldSymbol { bolt, checkmark };
// Paints the shield in a 120 by 120 square centred in `rect`, with its soft shadow, at the given opacity and
// scale (about the centre). `primary` fills the shield, `secondary` the mark.
void paintShield(QPainter& p, const QRectF& rect, ShieldSymbol symbol, const QBrush& primary, const QBrush& secondary, qreal opacity = 1,
                 qreal scale = 1);

class SymbolArtwork : public QWidget {
public:
    SymbolArtwork(ShieldSymbol symbol, QBrush primary, QBrush secondary, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ShieldSymbol symbol_;
    QBrush primary_, secondary_;
};

// The bolt shield grows and fades while the checkmark shield springs in, one second after it is shown.
class CompletionArtwork : public QWidget {
public:
    explicit CompletionArtwork(QWidget* parent = nullptr);
    bool showCheckmark() const { return showCheckmark_; }
    void setShowCheckmark(bool show);

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool showCheckmark_ = false;
    QVariantAnimation back_;  // 0 → 1: bolt shield fading out and growing
    QVariantAnimation front_; // 0 → 1: checkmark shield springing in
};

// The mouse pointer: a heavy white arrow under a light black one.
void paintCursor(QPainter& p, const QRectF& rect);

// A mock row of the system's list of background items, with a switch showing isOn.
class LoginItemCellView : public QWidget {
public:
    explicit LoginItemCellView(QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    // The row drawn into a 360 by 56 rectangle at `origin`.
    static void paintCell(QPainter& p, const QPointF& origin, const QWidget& style, bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_ = false;
};

class AnimatedLoginItemPreview : public QWidget {
public:
    enum class Phase { idle, moveCursorIn, click, pause, fadeOut };
    explicit AnimatedLoginItemPreview(QWidget* parent = nullptr);

    Phase phase() const { return phase_; }
    bool isOn() const { return on_; }
    bool showCursor() const { return showCursor_; }
    bool clickDown() const { return clickDown_; }
    QPointF cursorPosition() const { return cursorPosition_; }

    // Performs the current phase's actions, moves to the next phase and schedules the next step.
    void advanceAnimation();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void scheduleNextStep(double seconds);

    bool on_ = false;
    Phase phase_ = Phase::idle;
    bool showCursor_ = false;
    bool clickDown_ = false;
    QPointF cursorPosition_{50, 20};
    QTimer step_;
    QVariantAnimation move_;
};

} // namespace mavrel::daemonclient
