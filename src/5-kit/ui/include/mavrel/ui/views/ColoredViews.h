#pragma once
// Views that paint one colour: a filled rectangle, and an image used as a stencil for a colour.
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace mavrel::ui {

class ColoredView : public QWidget {
    Q_OBJECT
public:
    explicit ColoredView(QWidget* parent = nullptr);
    // Resolved again at every paint, so a colour of the appearance follows it.
    void setBackgroundColor(std::optional<ColorRef> color);
    const std::optional<ColorRef>& backgroundColor() const { return color_; }
    // The fill's corner radius, on all four corners (the placeholders' blocks round theirs).
    void setCornerRadius(double radius);
    double cornerRadius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ColorRef> color_;
    double radius_ = 0;
};

class ColoredImageView : public QWidget {
    Q_OBJECT
public:
    explicit ColoredImageView(QWidget* parent = nullptr);
    void setImage(ImageRef image);
    const ImageRef& image() const { return image_; }
    // A fixed colour, in force until the next layout when a closure is set.
    void setColor(std::optional<QColor> color);
    // Asked at every layout; its colour replaces the fixed one from then on.
    std::function<QColor()> colorClosure;
    // The colour the stencil shows now, none when nothing shows.
    std::optional<QColor> shownColor() const { return image_ ? applied_ : std::nullopt; }
    // Runs the layout step: the closure's colour, when there is a closure.
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ImageRef image_;
    std::optional<QColor> applied_;
};

} // namespace mavrel::ui
