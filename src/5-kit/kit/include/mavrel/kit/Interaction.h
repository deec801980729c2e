#pragma once
// Pointer events for a receiver that asks for some kinds of them: entering and leaving, pressing, releasing,
// moving, dragging past a threshold, pinching and scrolling. Locations have their origin at the bottom-left corner.
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace mavrel::kit {

enum InteractionOption : int {
    mouseOver = 1,
    mouseDown = 2,
    mouseUp = 4,
    mouseMoved = 8,
    mouseDragged = 16,
    magnify = 32,
    pan = 64,
};
using InteractionOptions = int;

enum class GesturePhase { none, began, changed, ended, cancelled };

class InteractionViewDelegate {
public:
    virtual ~InteractionViewDelegate() = default;
    virtual InteractionOptions interactionOptions() const = 0;
    virtual void mouseOverChanged(bool) {}
    virtual void mouseDownAt(QPointF) {}
    virtual void mouseUpAt(QPointF) {}
    virtual void mouseMovedAt(QPointF, QPointF) {}
    virtual void mouseDraggedAt(QPointF, QPointF, QPointF) {}
    virtual void magnified(double, QPointF, QPointF, GesturePhase) {}
    virtual void panned(QPointF, GesturePhase) {}
    virtual double dragThreshold() const { return 0; }
};

class InteractionView : public QWidget {
    Q_OBJECT
public:
    explicit InteractionView(QWidget* parent = nullptr);
    // Held weakly: the delegate's owner keeps it alive.
    void setDelegate(std::weak_ptr<InteractionViewDelegate> delegate);
    bool isEnabled = true;
    // Whether pointer tracking (hover and moves without a button) is on.
    bool tracksPointer() const { return hasMouseTracking() || testAttribute(Qt::WA_Hover); }
    // The location of a point in this widget, with the origin at the bottom-left corner.
    QPointF flipped(QPointF p) const { return {p.x(), height() - p.y()}; }
    // (-1, -1) at the bottom-left corner, (1, 1) at the top-right.
    QPointF normalized(QPointF location) const;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;

private:
    void updateTracking();
    std::shared_ptr<InteractionViewDelegate> guard(int option) const;
    std::weak_ptr<InteractionViewDelegate> delegate_;
    QPointF lastPos_;
    QPointF activeDragDelta_;
    double activeDragDistance_ = 0;
    bool lastWasDrag_ = false;
    bool isDragging_ = false;
};

// Hover, press and tap callbacks over any content widget.
class InteractiveView : public QWidget {
    Q_OBJECT
public:
    InteractiveView(QWidget* content, std::function<void(bool)> isHovered = {}, std::function<void(bool)> isPressed = {},
                    std::function<void()> onTap = {}, QWidget* parent = nullptr);
    InteractionView* interactionView() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    class Delegate;
    std::shared_ptr<Delegate> delegate_;
    InteractionView* overlay_;
};

} // namespace mavrel::kit
