#pragma once
// A transparent view that reports the pointer to callbacks: entering and leaving, moving (in its own coordinates,
// the y axis up from the bottom edge or, flipped, down from the top), pressing and releasing. It takes clicks only
// when it has a click callback or hit testing is on; otherwise it lies over other content and only watches, through
// the events of the widget beneath it (its parent) and, for moves, of that widget's window, which also sees the
// moves over the parent's children.
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <utility>

namespace mavrel::kit {

class NSMouseTrackingView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(bool)> mouseOverChanged;
        std::function<void(QPointF)> mouseMoved;
        std::function<void()> mouseDown;
        std::function<void(bool)> mouseUp; // whether the release is inside
    };
    enum TrackingOption : unsigned {
        mouseEnteredAndExited = 0x1,
        mouseMovedOption = 0x2,
        activeInKeyWindow = 0x20,
        activeInActiveApp = 0x40,
        enabledDuringMouseDrag = 0x400,
    };
    static constexpr unsigned defaultTrackingOptions = activeInKeyWindow | mouseEnteredAndExited | enabledDuringMouseDrag;

    explicit NSMouseTrackingView(QWidget* parent = nullptr);
    ~NSMouseTrackingView() override;

    void setCallbacks(Callbacks callbacks);
    const Callbacks& callbacks() const { return callbacks_; }
    bool flipYAxis = false;
    // Read at every event through this accessor, so a subclass may answer it.
    virtual bool isTrackingEnabled() const { return enabled_; }
    virtual void setTrackingEnabled(bool on) { enabled_ = on; }
    bool hitEnabled() const { return hitEnabled_; }
    void setHitEnabled(bool on);
    unsigned trackingOptions() const { return options_; }
    // Rebuilds the tracking at once.
    void setTrackingOptions(unsigned options);
    // How many times the tracking was rebuilt (one area replaced as a whole each time).
    int trackingRebuilds() const { return rebuilds_; }

    // Clicks reach the view when it has a click callback or hit testing is on.
    static bool takesHits(const Callbacks& callbacks, bool hitEnabled) { return callbacks.mouseDown || callbacks.mouseUp || hitEnabled; }
    // A point of the widget (y down) in the reported space of a view of that height.
    static QPointF reported(QPointF widgetPoint, double height, bool flipYAxis)
    {
        return flipYAxis ? widgetPoint : QPointF(widgetPoint.x(), height - widgetPoint.y());
    }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateTracking();
    void watchWindow();
    void overChanged(bool inside);
    void moved(QPointF widgetPoint);
    bool inside(QPointF widgetPoint) const { return rect().contains(widgetPoint.toPoint()); }

    Callbacks callbacks_;
    bool enabled_ = true;
    bool hitEnabled_ = true;
    unsigned options_ = defaultTrackingOptions;
    QPointer<QWidget> watched_;
    // The watched widget's window: it sees every move, also those over children that take them, before any widget.
    QPointer<QWindow> window_;
    std::optional<std::pair<quint64, QPointF>> windowMove_; // the last move reported from the window (time, place)
    int rebuilds_ = 0;
    bool pressed_ = false;
};

} // namespace mavrel::kit
