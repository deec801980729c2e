#pragma once
// Small widgets that each change one behaviour of their base (the aspect-fill image view is the kit's): a transparent
// scroll area with an animated scroll, text that hugs one dimension, a scroll area whose scrolling can be switched
// off (the wheel then scrolls the one around it), a tree without disclosure triangles, a splitter without dividers,
// and the image and text views whose vibrancy one application-wide message switches.
#include "mavrel/ui/views/ViewSupport.h"

#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeView>
#include <QVariantMap>

#include <optional>

class QVariantAnimation;

namespace mavrel::ui {

// A label-like text field whose intrinsic size fixes one dimension and leaves the other to the layout.
class RSDimensionHuggingTextField : public PlainLabel {
    Q_OBJECT
public:
    enum class Dimension { vertical, horizontal };
    RSDimensionHuggingTextField(Dimension hugged, QWidget* parent = nullptr);
    Dimension huggedDimension;
    // Vertical: (no width, the height the text needs wrapped at the bounds' width); horizontal: (the width it needs
    // on one line, no height). No metric is −1.
    static QSizeF intrinsicSize(const QString& text, const QFont& font, QSizeF bounds, Dimension hugged);
    QSizeF intrinsicSize() const { return intrinsicSize(text(), font(), QSizeF(size()), huggedDimension); }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return huggedDimension == Dimension::vertical; }
    int heightForWidth(int width) const override;
    // The text changed (typed or set): the intrinsic size follows.
    void setText(const QString& text);
};

class RSHeightHuggingTextField : public RSDimensionHuggingTextField {
    Q_OBJECT
public:
    explicit RSHeightHuggingTextField(QWidget* parent = nullptr) : RSDimensionHuggingTextField(Dimension::vertical, parent) {}
};

class RSWidthHuggingTextField : public RSDimensionHuggingTextField {
    Q_OBJECT
public:
    explicit RSWidthHuggingTextField(QWidget* parent = nullptr) : RSDimensionHuggingTextField(Dimension::horizontal, parent) {}
};

class DisablableScrollView : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool scrollEnabled READ scrollEnabled WRITE setScrollEnabled)
public:
    explicit DisablableScrollView(QWidget* parent = nullptr) : QScrollArea(parent) {}
    // Off: wheel events go on to the widget around it, and this one does not move.
    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool scrollEnabled_ = true;
};

// Transparent and frameless; keeps the switch that turns scrolling off.
class AnimatingScrollView : public DisablableScrollView {
    Q_OBJECT
public:
    explicit AnimatingScrollView(QWidget* parent = nullptr);
    // Moves the visible region's origin to `point` over `seconds`; the scroll bars follow.
    void scrollTo(QPoint point, double seconds);
    QPoint scrollPosition() const;

private:
    QPointer<QVariantAnimation> animation_;
};

class DisclosurelessOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit DisclosurelessOutlineView(QWidget* parent = nullptr) : QTreeView(parent) {}

protected:
    // No triangles; indentation, expanding and collapsing stay the base's.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

class DividerlessSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit DividerlessSplitView(QWidget* parent = nullptr);
    int dividerThickness() const { return 0; }
};

// The message that switches vibrancy: its "enableVibrancy" value when it is a Boolean, otherwise off (also with no
// information at all).
bool vibrancyFromUserInfo(const std::optional<QVariantMap>& userInfo);
// Delivers the message to every vibrant image view and text field of the application.
void postToggleVibrancy(const std::optional<QVariantMap>& userInfo);

class VibrantImageView : public QWidget {
    Q_OBJECT
public:
    explicit VibrantImageView(QWidget* parent = nullptr);
    bool isVibrant() const { return vibrant_; }
    void setVibrant(bool on);
    bool allowsVibrancy() const { return vibrant_; }
    void toggleVibrancy(const std::optional<QVariantMap>& userInfo) { setVibrant(vibrancyFromUserInfo(userInfo)); }
    void setImage(ImageRef image);
    const ImageRef& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool vibrant_ = true;
    ImageRef image_;
};

class VibrantTextField : public PlainLabel {
    Q_OBJECT
public:
    explicit VibrantTextField(QWidget* parent = nullptr);
    bool isVibrant() const { return vibrant_; }
    void setVibrant(bool on);
    bool allowsVibrancy() const { return vibrant_; }
    void toggleVibrancy(const std::optional<QVariantMap>& userInfo) { setVibrant(vibrancyFromUserInfo(userInfo)); }

private:
    bool vibrant_ = true;
};

} // namespace mavrel::ui
