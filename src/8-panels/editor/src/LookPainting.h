#pragma once
// Painting of the editing looks: the soft shadow, the blurred glare disc and a canvas widget or library tile
// dressed by its look. The looks themselves are computed in EditorLooks.
#include "mavrel/monitor/editor/EditorLooks.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>

class QPainter;

namespace mavrel::editor {

// A rounded rectangle's shadow of the given colour, blurred by `radius` and moved down by `dy`.
void paintSoftShadow(QPainter& p, const QRectF& rect, double cornerRadius, QColor color, double radius, double dy);
// A white disc of diameter `side` whose top-left corner is at `origin`, blurred by `blur`, at `opacity`.
void paintGlareDisc(QPainter& p, QPointF origin, double side, double blur, double opacity);

// Carries a look to each new target over the transition the change asks for (at once without one).
template <class Look>
class LookAnimator {
public:
    Look current() const { return running() ? mix(from_, to_, transitionProgress(transition_, clock_.elapsed() / 1000.0)) : to_; }
    bool running() const { return clock_.isValid() && clock_.elapsed() / 1000.0 < transition_.seconds; }
    void retarget(const Look& target, std::optional<Transition> transition)
    {
        if (transition) {
            from_ = current();
            transition_ = *transition;
            clock_.start();
        } else {
            clock_.invalidate();
        }
        to_ = target;
    }

private:
    Look from_{}, to_{};
    Transition transition_;
    QElapsedTimer clock_;
};

struct BuilderWidgetColors {
    QColor accent;
    QColor background;     // the panel widget's tile; invalid for none
    QColor backgroundRim;  // its rim; invalid for none
};
// One canvas widget in its frame (the padded content's box): shadow, background, outline, content, glare, all
// at the look's opacity and tilted about the frame's centre.
void paintBuilderWidget(QPainter& p, const QRectF& frame, const QPixmap& content, const BuilderWidgetLook& look,
                        const BuilderWidgetColors& colors);

} // namespace mavrel::editor
