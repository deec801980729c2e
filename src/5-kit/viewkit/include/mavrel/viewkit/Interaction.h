#pragma once
// Pointer helpers: the hover watcher and tap highlight, and the tap, drag-source and drop-target views with the
// functions that lay them over a widget.
#include "mavrel/viewkit/Rules.h"

#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace mavrel::viewkit {

// Reports the pointer entering (true) and leaving (false) a widget while its window is active. The first
// callback stays in force.
class HoverWatcher : public QObject {
    Q_OBJECT
public:
    static HoverWatcher* install(QWidget* view, std::function<void(bool)> callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverWatcher(QWidget* view, std::function<void(bool)> callback);
    std::function<void(bool)> callback_;
};

// Darkens a widget while it is pressed and reports taps, and long presses of 2 seconds within 10 points.
class TapHighlighter : public QObject {
    Q_OBJECT
public:
    static TapHighlighter* install(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress = {}, bool enabled = true);
    bool isPressed() const { return pressed_; }
    static constexpr int longPressMs = 2000;
    static constexpr double longPressDistance = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TapHighlighter(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress, bool enabled);
    void setPressed(bool pressed);
    QPointer<QWidget> view_;
    QWidget* shade_;
    QTimer* timer_;
    std::function<void()> onTap_, onLongPress_;
    bool enabled_;
    bool pressed_ = false;
    QPointF start_;
};

// Calls its handler when a click ends.
class TapView : public QWidget {
    Q_OBJECT
public:
    explicit TapView(std::function<void()> onTap = {}, QWidget* parent = nullptr);
    void setTapHandler(std::function<void()> onTap) { onTap_ = std::move(onTap); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    std::function<void()> onTap_;
};

// A drag source: past 5 points of travel it asks its delegate to run the drag with the owner's data.
class DragDelegate {
public:
    virtual ~DragDelegate() = default;
    // Runs the drag (QDrag::exec) and calls `completion` when it is over.
    virtual void startDrag(QWidget* source, QMimeData* data, const QImage& preview, std::function<void()> completion) = 0;
};

class DragView : public TapView {
    Q_OBJECT
public:
    DragView(DragDelegate* delegate, std::function<QMimeData*()> data, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    const DragTracker& tracker() const { return tracker_; }
    // What the drag shows; the view keeps it for its delegate, which receives it as the drag's preview.
    void setContent(std::function<QImage()> content) { content_ = std::move(content); }
    const std::function<QImage()>& content() const { return content_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    DragDelegate* delegate_;
    std::function<QMimeData*()> data_;
    std::function<QImage()> content_;
    DragTracker tracker_;
    QPointF last_;
};

// A drop target: accepts the types its delegate names and forwards every drop message to it.
class DragDestinationDelegate {
public:
    virtual ~DragDestinationDelegate() = default;
    virtual QStringList acceptedTypes() const = 0;
    virtual Qt::DropAction entered(const QMimeData* data, QPointF location) = 0;
    virtual Qt::DropAction updated(const QMimeData* data, QPointF location) = 0;
    virtual void exited() {}
    virtual bool perform(const QMimeData* data, QPointF location) = 0;
};

class DragDestinationView : public TapView {
    Q_OBJECT
public:
    explicit DragDestinationView(DragDestinationDelegate* delegate, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    void setDelegate(DragDestinationDelegate* delegate);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool carriesAccepted(const QMimeData* data) const;
    DragDestinationDelegate* delegate_;
};

// --- Modifiers: the drag source or drop target laid over the whole of a widget, following its size, so that
// drags start and drops land only within the widget's frame.

// The drag view over `view`, whose content is always a red image of 200 by 100 points.
DragView* onDragImproved(QWidget* view, DragDelegate* delegate, std::function<QMimeData*()> data, std::function<void()> onTap = {});
DragDestinationView* onDropImproved(QWidget* view, DragDestinationDelegate* delegate, std::function<void()> onTap = {});
// The drag content the modifier gives (200 by 100, red).
QImage improvedDragContent();

} // namespace mavrel::viewkit
