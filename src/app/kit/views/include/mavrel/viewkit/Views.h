#pragma once
// The kit's widgets: separators, stretched text, custom drawing, overlay backgrounds, the highlight button and
// the segmented control, setting rows, help buttons, hover and tap-highlight helpers, tap/drag/drop views, the
// cross-fading image, the blurred wallpaper, the inset scroll view and the widget-tree searches.
#include "mavrel/kit/Bindings.h"
#include "mavrel/viewkit/Rules.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;
class QTimer;

namespace mavrel::viewkit {

// A horizontal or vertical line in the separator colour; the other side follows the space offered.
class Separator : public QWidget {
    Q_OBJECT
public:
    Separator(double thickness, Qt::Orientations direction, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double thickness_;
    Qt::Orientations direction_;
};

// Draws with a caller's closure; it gets the part to repaint, and nothing drawn outside the widget shows.
class CustomDrawingView : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(QPainter&, const QRect& dirty)>;
    explicit CustomDrawingView(Handler handler = {}, QWidget* parent = nullptr);
    // Replaces the closure and repaints.
    void setDrawingHandler(Handler handler);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Handler handler_;
};

// Text stretched to fill the widget in both directions (kerning 1); empty text draws nothing.
class StretchedTextView : public CustomDrawingView {
    Q_OBJECT
public:
    StretchedTextView(QString text, QFont font, QColor color, QWidget* parent = nullptr);
};

// A grey, mostly transparent pane background following the colour scheme and the window's active state.
class OverlayBackground : public QWidget {
    Q_OBJECT
public:
    explicit OverlayBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Materials the application's effect views use; translucent fills stand in for the blurred ones.
enum class EffectMaterial { menu = 5, hudWindow = 13, windowBackground = 12, selection = 4 };
enum class EffectBlending { behindWindow = 0, withinWindow = 1 };
enum class EffectState { followsWindowActiveState = 0, active = 1, inactive = 2 };

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(EffectMaterial material, EffectBlending blending = EffectBlending::withinWindow,
                              EffectState state = EffectState::followsWindowActiveState, QWidget* parent = nullptr);
    // All three are set again on every update.
    void update(EffectMaterial material, EffectBlending blending, EffectState state);
    static QColor fill(EffectMaterial material, bool dark, bool active);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EffectMaterial material_;
    EffectBlending blending_;
    EffectState state_;
};

// The menu-material backdrop of a control; fully transparent (but still laid out) when disabled.
class OverlayControlBackground : public VisualEffectView {
    Q_OBJECT
public:
    explicit OverlayControlBackground(bool disabled, QWidget* parent = nullptr);
};

// A plain text button drawn twice (dimmed, then overlay-blended) over a rounded fill shown on hover and press.
class HighlightButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HighlightButton(const QString& text, QWidget* parent = nullptr);
    void setSelected(bool selected);
    void setHovered(bool hovered);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    HighlightLook look() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_ = false;
    bool hovered_ = false;
};

// Evenly spread text segments, one of which is the current choice (kept by the owner through the binding).
class SegmentedControlView : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString name;
        int64_t id = 0;
    };
    SegmentedControlView(kit::Binding<int64_t> selected, std::optional<int64_t> hoveredSegment, std::vector<Segment> segments,
                         QWidget* parent = nullptr);
    std::optional<int64_t> hoveredSegment() const { return hovered_; }
    HighlightButton* button(int index) const;
    // Reads the binding again and restyles the segments.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovered(std::optional<int64_t> id);
    kit::Binding<int64_t> selected_;
    std::optional<int64_t> hovered_;
    std::vector<Segment> segments_;
    std::vector<HighlightButton*> buttons_;
};

// A round on/off switch.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The setting rows: a titled switch, and titled sliders over decimals ("%.2f") and whole numbers ("%lld").
class SettingRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingRow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class BoolSettingView : public SettingRow {
    Q_OBJECT
public:
    BoolSettingView(kit::Binding<bool> value, const QString& title, bool disabled, QWidget* parent = nullptr);
    Switch* toggle() const { return switch_; }

private:
    Switch* switch_;
};

class FloatSliderSettingView : public SettingRow {
    Q_OBJECT
public:
    FloatSliderSettingView(kit::Binding<float> value, const QString& name, float lower, float upper, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }
    QString valueText() const;
    // Moves the slider to a value of the range, as a drag would.
    void setPosition(float value);

private:
    static constexpr int steps = 10000;
    kit::Binding<float> value_;
    float lower_, upper_;
    QSlider* slider_;
    QLabel* text_;
};

class IntSliderSettingView : public SettingRow {
    Q_OBJECT
public:
    IntSliderSettingView(kit::Binding<int64_t> value, const QString& name, int64_t lower, int64_t upper, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }
    QString valueText() const;
    // A slider position (as the single-precision slider reports it) written the way a drag writes it.
    void setPosition(double position);

private:
    kit::Binding<int64_t> value_;
    QSlider* slider_;
    QLabel* text_;
};

// A 16-point question mark that runs an action; the info form only explains itself in its tooltip.
class HelpButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HelpButton(std::function<void()> action = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class InfoPopoverButton : public HelpButton {
    Q_OBJECT
public:
    InfoPopoverButton(const QString& title, const QStringList& sections, QWidget* parent = nullptr);
    QString helpText() const { return help_; }

private:
    QString help_;
};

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

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    DragDelegate* delegate_;
    std::function<QMimeData*()> data_;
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

// Cross-fades to each new image over 0.25 seconds; aspect fill crops to the widget, otherwise it fits.
class AnimatingImageView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit AnimatingImageView(const QImage& image, bool aspectFill, QWidget* parent = nullptr);
    void setImage(const QImage& image);
    double progress() const { return progress_; }
    void setProgress(double p);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawImage(QPainter& p, const QImage& image);
    QImage previous_, current_;
    bool aspectFill_;
    double progress_ = 1;
};

// The wallpaper, blurred and enlarged by 1.2, filling the widget; the blur is made once per size.
class BlurredWallpaperView : public QWidget {
    Q_OBJECT
public:
    explicit BlurredWallpaperView(QWidget* parent = nullptr);
    // The catalog's wallpaper picture filling a size (cropped to it).
    static QImage wallpaper(QSize size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage cache_;
};

// A scroll area whose content starts below a top inset that the scroller's bar also leaves free.
class InsetScrollView : public QScrollArea {
    Q_OBJECT
public:
    InsetScrollView(int topInset, QWidget* content, QWidget* parent = nullptr);
    int topInset() const { return inset_; }

private:
    int inset_;
};

// The widget drawn at its preferred size into an image; none for a widget with no size.
std::optional<QImage> bitmapImage(QWidget* view);

// --- Widget-tree searches (the first match in depth-first order; siblings nearest first).
QWidget* findChild(QWidget* root, const std::function<bool(QWidget*)>& test);
QWidget* previousSibling(QWidget* entry, const std::function<bool(QWidget*)>& test); // searched inside each sibling
QWidget* nextSibling(QWidget* entry, const std::function<bool(QWidget*)>& test);     // the entry's own subtree first
QWidget* findAncestor(QWidget* entry, const std::function<bool(QWidget*)>& test);
template <class T>
T* findChildOfType(QWidget* root)
{
    return static_cast<T*>(findChild(root, [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; }));
}

} // namespace mavrel::viewkit
