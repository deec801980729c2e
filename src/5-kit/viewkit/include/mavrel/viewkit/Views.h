#pragma once
// The kit's plain widgets: separators, stretched text, custom drawing, overlay backgrounds and effect views,
// the inset scroll view and the bitmap of a widget.
#include "mavrel/kit/Views.h"

#include <QFont>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <optional>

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

// The application's effect view: a material of the kit's one table, a blending mode and an active state.
using EffectMaterial = kit::Material;
enum class EffectBlending { behindWindow = 0, withinWindow = 1 };
enum class EffectState { followsWindowActiveState = 0, active = 1, inactive = 2 };

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(EffectMaterial material, EffectBlending blending = EffectBlending::withinWindow,
                              EffectState state = EffectState::followsWindowActiveState, QWidget* parent = nullptr);
    // All three are set again on every update.
    void update(EffectMaterial material, EffectBlending blending, EffectState state);
    EffectMaterial material() const { return material_; }
    EffectBlending blending() const { return blending_; }
    EffectState state() const { return state_; }
    // The fill for a window that is (or is not) active.
    static QColor fill(EffectMaterial material, bool dark, bool active) { return kit::materialFill(material, dark, active); }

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

// A scroll area whose content starts after an empty band of `topPadding` (none when 0 or less) and whose scroller
// starts `scrollInset` below the top (the padding when not given), so content scrolls up under what lies over the
// band. The scroller is our own bar laid over the area, since Qt's bars have no insets.
class InsetScrollView : public QScrollArea {
    Q_OBJECT
public:
    InsetScrollView(int topPadding, QWidget* content, std::optional<int> scrollInset = std::nullopt, QWidget* parent = nullptr);
    int topInset() const { return padding_; }
    int scrollInset() const { return scrollInset_; }
    // The band above the content, or nullptr when there is none.
    QWidget* spacer() const { return spacer_; }
    QScrollBar* scroller() const { return scroller_; }
    // Where the scroller lies in a view of `size` with a bar `barWidth` wide (pure).
    static QRect scrollerFrame(QSize size, int barWidth, int scrollInset);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int padding_;
    int scrollInset_;
    QWidget* spacer_ = nullptr;
    QScrollBar* scroller_;
};

// The widget drawn at its preferred size into an image; none for a widget with no size.
std::optional<QImage> bitmapImage(QWidget* view);

} // namespace mavrel::viewkit
