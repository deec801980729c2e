/*
 * A label that changes its text by fading out, swapping the text while invisible, and fading back
 * in.
 */
#include "mavrel/ui/controls/Controls.h"

#include "mavrel/kit/Animation.h"

#include <algorithm>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

// ----- Animating text field -----

AnimatingTextField::AnimatingTextField(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void AnimatingTextField::setStringValue(const QString& value, bool animated, double interval)
{
    // Text that is already shown causes no fade, so repeated updates do not flicker.
    if (text() == value)
        return;
    if (!animated) {
        setText(value);
        return;
    }
    QPointer<AnimatingTextField> self(this);
    animateChange([self, value] {
        if (self)
            self->setText(value);
    }, interval);
}

void AnimatingTextField::animateChange(std::function<void()> change, double interval)
{
    // The number marks the latest change. An earlier fade-out that finishes later still applies
    // its change but leaves the fade-in to the newer one.
    const quint64 g = ++counter_;
    generation_ = g;
    // Both fades share the interval: 0.4 seconds gives 0.2 out and 0.2 in. A negative interval
    // counts as 0.
    const AnimationSpec half{std::max(0.0, interval) * 0.5, CubicBezierCurve::easeOut()};
    QPointer<AnimatingTextField> self(this);
    kit::animateOpacity(this, 0, half, [self, g, change = std::move(change), half] {
        if (!self)
            return;
        // The change runs at zero opacity, so the swap itself is not seen.
        change();
        if (self->generation_ == g)
            kit::animateOpacity(self, 1, half);
    });
}

} // namespace mavrel::ui
