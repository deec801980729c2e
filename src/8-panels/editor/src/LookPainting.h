#pragma once
// Painting of the editing looks: the soft shadow, the blurred glare disc and a canvas widget or library tile
// dressed by its look (the looks themselves are computed in EditorLooks); and the sidebar's shared pieces.
#include "mavrel/monitor/editor/EditorLooks.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>

#include "mavrel/kit/Animation.h"

#include <functional>
#include <QPixmap>

class QLabel;
class QPainter;
class QWidget;

namespace mavrel {
struct EditorEnvironment;
struct WidgetPaintStyle;
// How the editor's canvas draws a widget: a preview in the panel's width and the canvas's appearance.
WidgetPaintStyle canvasPaintStyle(const EditorEnvironment& env, bool dark);
} // namespace mavrel

namespace mavrel::editor {

// A rounded rectangle's shadow of the given colour, blurred by `radius` and moved down by `dy`.
void paintSoftShadow(QPainter& p, const QRectF& rect, double cornerRadius, QColor color, double radius, double dy);
// A white disc of diameter `side` whose top-left corner is at `origin`, blurred by `blur`, at `opacity`.
void paintGlareDisc(QPainter& p, QPointF origin, double side, double blur, double opacity);

// Carries a look to each new target over the transition the change asks for (at once without one). The time
// runs on the kit's animation clock (tests and the gallery settle it), and every step calls `onStep`.
template <class Look>
class LookAnimator {
public:
    explicit LookAnimator(std::function<void()> onStep = {}) : onStep_(std::move(onStep)) {}
    ~LookAnimator()
    {
        if (animation_)
            animation_->stop();
    }
    LookAnimator(const LookAnimator&) = delete;
    LookAnimator& operator=(const LookAnimator&) = delete;

    Look current() const
    {
        if (!running())
            return to_;
        const double elapsed = animation_->currentTime() / 1000.0;
        return mix(from_, to_, transitionProgress(transition_, elapsed));
    }
    bool running() const { return animation_ && animation_->state() != QAbstractAnimation::Stopped; }
    void retarget(const Look& target, std::optional<Transition> transition)
    {
        const Look from = current();
        if (animation_)
            animation_->stop();
        to_ = target;
        if (!transition || transition->seconds <= 0)
            return;
        from_ = from;
        transition_ = *transition;
        auto* a = new QVariantAnimation;
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(int(transition->seconds * 1000));
        if (onStep_) {
            QObject::connect(a, &QVariantAnimation::valueChanged, a, [step = onStep_](const QVariant&) { step(); });
            QObject::connect(a, &QVariantAnimation::finished, a, [step = onStep_] { step(); });
        }
        animation_ = a;
        kit::AnimationClock::current().start(a);
    }

private:
    std::function<void()> onStep_;
    Look from_{}, to_{};
    Transition transition_;
    QPointer<QVariantAnimation> animation_;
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

// The sidebar's section title: 13 pixels, medium, 18 high; with the list's outer padding (12 above, 10 below)
// unless told not.
QLabel* sidebarHeader(const QString& title, bool outerPadding = true);
// Fades a column's new content in over the standard transition; the effect goes once it is opaque, so drawing
// stays direct.
void fadeIn(QWidget* incoming);

} // namespace mavrel::editor
