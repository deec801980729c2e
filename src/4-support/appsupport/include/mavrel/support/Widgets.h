#pragma once
// Operations the application adds to windows, controls, views and images.
#include "mavrel/support/Geometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <typeinfo>

namespace mavrel {

// ----- Window positioning (y-up frames, as the screen geometry of the placing code is expressed) -----
struct WindowPosition {
    enum class Vertical { top, center, bottom };
    enum class Horizontal { left, center, right };
    enum class Side { left, right };
    static constexpr double defaultPadding = 16;

    Vertical vertical = Vertical::top;
    Horizontal horizontal = Horizontal::left;
    double padding = defaultPadding;

    // Origin of a window of `size` placed in `visible` (y-up).
    QPointF origin(const QRectF& visible, QSizeF size) const;
};

// Origin of a window centred 6 points below `rect` (y-up), kept inside `visible` when one is given.
QPointF originCenteredBelow(const QRectF& rect, QSizeF windowSize, std::optional<QRectF> visible = std::nullopt);

// Qt widgets are placed in y-down screen coordinates: these wrap the y-up arithmetic.
void setPosition(QWidget* window, const WindowPosition& position, QScreen* screen = nullptr);
// Centres the window under `anchor` (y-down global coordinates), 6 points below it, clamped to the screen.
void setPositionCenteredBelow(QWidget* window, const QRect& anchor, QScreen* screen = nullptr);

// The last-child chain of a widget's children that `accepting` allows (stand-in for the top view controller).
QWidget* topWidget(QWidget* start, const std::function<bool(QWidget*)>& accepting);

// ----- Control action closures -----
// Gives a control a closure as its action; it lives as long as the control (its owner).
template <class Control>
void setActionCallback(Control* control, std::function<void(Control*)> callback);
template <class Control>
std::function<void(Control*)> actionCallback(Control* control);
// Calls configure once with the object and gives the object back.
template <class T, class F>
T* setup(T* object, F configure)
{
    configure(object);
    return object;
}

namespace detail {
class ActionTrampoline : public QObject {
    Q_OBJECT
public:
    ActionTrampoline(QObject* control, const std::type_info& type, std::function<void(QObject*)> action);
    const std::type_info& type() const { return *type_; }
    std::function<void(QObject*)> action;

public Q_SLOTS:
    void performAction();

private:
    const std::type_info* type_;
};
ActionTrampoline* trampolineOf(QObject* control);
void removeTrampoline(QObject* control);
} // namespace detail

template <class Control>
void setActionCallback(Control* control, std::function<void(Control*)> callback)
{
    detail::removeTrampoline(control);
    if (!callback)
        return;
    auto* t = new detail::ActionTrampoline(control, typeid(Control),
                                           [callback](QObject* sender) { callback(static_cast<Control*>(sender)); });
    // The signal each kind of control sends for a user's action (never for a change made in code).
    if constexpr (std::is_base_of_v<QAbstractButton, Control>)
        QObject::connect(control, &QAbstractButton::clicked, t, &detail::ActionTrampoline::performAction);
    else if constexpr (std::is_base_of_v<QComboBox, Control>)
        QObject::connect(control, &QComboBox::activated, t, &detail::ActionTrampoline::performAction);
    else if constexpr (std::is_base_of_v<QLineEdit, Control>)
        QObject::connect(control, &QLineEdit::returnPressed, t, &detail::ActionTrampoline::performAction);
    else if constexpr (std::is_base_of_v<QAbstractSlider, Control>)
        QObject::connect(control, &QAbstractSlider::sliderMoved, t, &detail::ActionTrampoline::performAction);
}

template <class Control>
std::function<void(Control*)> actionCallback(Control* control)
{
    auto* t = detail::trampolineOf(control);
    if (!t || t->type() != typeid(Control))
        return {};
    QPointer<detail::ActionTrampoline> weak(t);
    return [weak](Control* c) {
        if (weak)
            weak->action(c);
    };
}

// ----- Images -----
namespace images {
QImage imageWithColor(const QColor& color, QSize size);
// Square monochrome noise; nothing for a non-positive size.
std::optional<QImage> noiseImage(int size);
// The image in a file, cut to the best representation for `size` when given; nothing if not an image.
std::optional<QIcon> iconFromFile(const QString& path, std::optional<int> size = std::nullopt);
// The icon the desktop shows for a file (its MIME type's theme icon), cut to `size` when given.
QIcon iconForFile(const QString& path, std::optional<int> size = std::nullopt);
QIcon resizedIcon(const QString& path, int size, int target);
// A new icon with only the largest-pixel representation whose width equals `size`, or the icon itself.
QIcon representation(const QIcon& icon, int size);
QImage tinted(const QImage& image, const QColor& color);
QImage withAlpha(const QImage& image, double alpha);
// True when a pixel of the left or right column is fully transparent.
bool hasTransparentBounds(const QImage& image);
} // namespace images

// ----- Views -----
namespace views {
void removeAllSubviews(QWidget* widget);
template <class T>
QList<T*> subviews(QWidget* widget)
{
    return widget->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}
// The widget itself (when a T) and then its descendants, in pre-order.
template <class T>
QList<T*> allSubviewsOf(QWidget* widget)
{
    QList<T*> out;
    std::function<void(QWidget*)> visit = [&](QWidget* w) {
        if (auto* t = qobject_cast<T*>(w))
            out.push_back(t);
        for (auto* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            visit(child);
    };
    visit(widget);
    return out;
}
QWidget* deepSubview(QWidget* widget, const QString& identifier);
QWidget* closestSubview(QWidget* widget, QPointF point);
QImage bitmapImage(QWidget* widget);
// A widget of the given class with the geometry (0, 0, width, height).
template <class T = QWidget>
T* makeView(QSize size, QWidget* parent = nullptr)
{
    auto* w = new T(parent);
    w->setGeometry(QRect(QPoint(0, 0), size));
    return w;
}
// A label's text as an optional value; writing nothing shows the empty text.
inline std::optional<QString> text(const QLabel* label)
{
    return label->text();
}
void setText(QLabel* label, const std::optional<QString>& text);
// Fades the label's text out and the new text in, each over `duration` seconds.
void setTextAnimated(QLabel* label, const QString& text, double duration);
QMessageBox* makeAlert(const std::optional<QString>& title, const std::optional<QString>& message, QMessageBox::Icon style,
                       QWidget* parent = nullptr);
// Reloads a table model's data and selects again the rows that were selected.
void reloadPreservingSelection(QAbstractItemView* view, const std::function<void()>& reload);
// Appends the text and a line break in a later main-queue turn, then scrolls to the end (if the view still exists).
void appendText(QPlainTextEdit* view, const QString& text);
// Shows the image with a 0.25 s cross-fade; a null image clears the label.
void transitionWithImage(QLabel* label, const QPixmap& image);
// The overlay covering a widget until replaced or cleared.
QWidget* overlayView(QWidget* host);
void setOverlayView(QWidget* host, QWidget* overlay);
} // namespace views

} // namespace mavrel
