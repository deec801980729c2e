#pragma once
// Small widgets of the kit: a configurable background, an aspect-filling image, a scroll sink, material
// backgrounds, and helpers that run code on the window a widget lands in.
#include <QColor>
#include <QPainterPath>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QWheelEvent;

namespace mavrel::kit {

// Which corners a radius applies to (raw value 15 for all four).
enum CornerMask : unsigned {
    minXMinYCorner = 1,
    maxXMinYCorner = 2,
    minXMaxYCorner = 4,
    maxXMaxYCorner = 8,
    allCorners = 15,
};

// A rounded rectangle whose radius applies only to the corners in the mask (y-down: minY is the top).
QPainterPath roundedRectPath(const QRectF& rect, double radius, unsigned corners);

class BackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundView(QWidget* parent = nullptr);

    double cornerRadius = 0;
    std::function<QColor()> backgroundColorClosure;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    unsigned roundedCorners = 0;
    bool continuousCorners = false;
    bool allowVibrancy = true;

    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    // Repaints at once; the other fields take effect at the next repaint.
    void setBackgroundColor(std::optional<QColor> color);
    // Opaque only with a zero radius and a fully opaque fixed colour.
    bool isOpaque() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QColor> backgroundColor_;
};

// Shows an image scaled to fill the widget, cropped to its bounds (centre crop).
class ImageLayerView : public QWidget {
    Q_OBJECT
public:
    explicit ImageLayerView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    QImage image() const { return image_; }
    // The part of an image of `imageSize` shown in a view of `viewSize`.
    static QRectF sourceRect(QSizeF imageSize, QSizeF viewSize);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

// Takes every wheel and trackpad scroll event (any direction, any phase, momentum included) and hands it to the
// callback it was made with; none reaches a widget behind it, with or without a callback. A click gives it focus.
class ScrollGestureView : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(QWheelEvent*)>;
    explicit ScrollGestureView(Action action = {}, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    Action action_;
};

// The size a hosted controller takes: filling, the proposal with unspecified sides replaced by the controller's
// preferred size; otherwise the preferred size whatever is proposed.
QSize wrapperSize(bool fill, std::optional<int> proposedWidth, std::optional<int> proposedHeight, QSize preferred);

// Hosts an existing screen (its widget, as it is: nothing is copied or made anew). Filling, the screen is set to
// grow into the room offered and keep at least its preferred size where it can; otherwise the wrapper keeps the
// screen's preferred size whatever it is offered, and the screen's own sizing is left untouched.
class ViewControllerWrapper : public QWidget {
    Q_OBJECT
public:
    ViewControllerWrapper(QWidget* viewController, bool fill, QWidget* parent = nullptr);
    QWidget* viewController() const { return controller_; }
    bool fills() const { return fill_; }
    // The size for a proposal whose sides may be unspecified (wrapperSize with the screen's preferred size).
    QSize sizeThatFits(std::optional<int> proposedWidth, std::optional<int> proposedHeight) const;
    QSize sizeHint() const override;

private:
    QPointer<QWidget> controller_;
    bool fill_;
};

// ----- Materials (translucent fills standing in for behind-window blur) -----
// Raw values are those of the platform's material list, so stored or designed numbers keep their meaning.
enum class Material {
    titlebar = 3,
    selection = 4,
    menu = 5,
    sidebar = 7,
    windowBackground = 12,
    hudWindow = 13,
    contentBackground = 18,
    underWindowBackground = 21,
    hudControlsBackground = 25,
    bezelBackground = 26,
};
// The one table of material fills: a translucent colour per material and appearance; an inactive window's
// material is a little more opaque, as it no longer shows what lies behind with vibrancy.
QColor materialFill(Material material, bool dark, bool active = true);
enum class BlendingMode { behindWindow, withinWindow };

class VisualEffectView : public QWidget {
    Q_OBJECT
public:
    explicit VisualEffectView(Material material = Material::windowBackground, QWidget* parent = nullptr);
    Material material = Material::windowBackground;
    BlendingMode blendingMode = BlendingMode::withinWindow;
    bool active = true;
    bool emphasized = false;
    static QColor fill(Material material, bool dark, bool emphasized = false);
    // A fixed raw value outside the table (from a designed file) falls back to the window background.

protected:
    void paintEvent(QPaintEvent*) override;
};

// Runs `configure` once, on the first window the widget lands in.
class WindowConfigurator : public QWidget {
    Q_OBJECT
public:
    explicit WindowConfigurator(std::function<void(QWidget* window)> configure, QWidget* parent = nullptr);
    bool didRun() const { return didRun_; }

protected:
    bool event(QEvent* e) override;

private:
    void check();
    std::function<void(QWidget*)> configure_;
    bool didRun_ = false;
};

// Writes the window that holds it (none when it leaves it) on every move.
class WindowAccessor : public QWidget {
    Q_OBJECT
public:
    explicit WindowAccessor(std::function<void(QWidget* window)> binding, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    std::function<void(QWidget*)> binding_;
    QPointer<QWidget> last_;
    bool reported_ = false;
};

} // namespace mavrel::kit
