/*
 * Runs property animations for widgets and builds fades, sheets, springs and transitions on top of
 * them. The helpers go through animateProperty(), which stops an earlier animation of the same
 * property and hands the new one to the current clock. That clock is either Qt's real time or a
 * manual one moved forward by hand. Fades work on an opacity effect attached to the widget, and
 * since a widget holds one graphics effect at a time, blur and opacity replace each other.
 * Animations delete themselves when they stop, so pointers to them are short-lived.
 */
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Sheet.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mavrel::kit {

namespace {
// Not owned. Null means the Qt clock is in use.
AnimationClock* g_clock = nullptr;

class QtAnimationClock : public AnimationClock {
public:
    void start(QAbstractAnimation* animation) override { animation->start(QAbstractAnimation::DeleteWhenStopped); }
    double now() const override { return double(timer_.nsecsElapsed()) / 1e9; }

private:
    // Started on construction, so now() counts seconds from the first call of current().
    QElapsedTimer timer_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};
} // namespace

AnimationClock& AnimationClock::current()
{
    static QtAnimationClock qtClock;
    return g_clock ? *g_clock : qtClock;
}

void AnimationClock::setCurrent(AnimationClock* clock)
{
    g_clock = clock;
}

// Takes over as the current clock merely by being created.
ManualAnimationClock::ManualAnimationClock()
{
    AnimationClock::setCurrent(this);
}

// Steps down only if it is still the current clock, so a clock set later stays in place. The Qt
// clock then takes over, not one that was set earlier.
ManualAnimationClock::~ManualAnimationClock()
{
    if (&AnimationClock::current() == this)
        AnimationClock::setCurrent(nullptr);
}

// Pausing straight after the start applies the start value but stops real time from moving the
// animation. From then on only advance() does.
void ManualAnimationClock::start(QAbstractAnimation* animation)
{
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    animation->pause();
    animations_.emplace_back(animation);
}

void ManualAnimationClock::advance(double seconds)
{
    // Works in whole milliseconds and treats negative time as zero. elapsed_ adds the rounded
    // step, so it agrees with the animations: 0.0164 s moves both by 16 ms.
    const int step = int(std::lround(std::max(0.0, seconds) * 1000));
    elapsed_ += step / 1000.0;
    // Setting a time can finish an animation, whose completion may start another and so change
    // animations_. Looping over a copy avoids that, and new animations wait for the next advance.
    const auto held = animations_;
    for (const auto& a : held) {
        if (!a || a->state() == QAbstractAnimation::Stopped)
            continue;
        const int total = a->totalDuration();
        // A negative total means the animation loops without end and has no cap. Otherwise the
        // time stops at the end: 150 ms into a 200 ms animation, a step of 100 gives 200 and
        // finishes it.
        const int next = total < 0 ? a->currentTime() + step : std::min(total, a->currentTime() + step);
        a->setCurrentTime(next);
    }
    std::erase_if(animations_, [](const QPointer<QAbstractAnimation>& a) { return !a || a->state() == QAbstractAnimation::Stopped; });
}

// An animation that loops without end is still running after the last round.
void ManualAnimationClock::finishAll()
{
    // Completions may start new animations; run until nothing is left (bounded against endless loops).
    for (int round = 0; round < 64 && runningCount() > 0; ++round)
        advance(3600);
}

int ManualAnimationClock::runningCount() const
{
    return int(std::count_if(animations_.begin(), animations_.end(),
                             [](const QPointer<QAbstractAnimation>& a) { return a && a->state() != QAbstractAnimation::Stopped; }));
}

// Searches only direct children, which is where animateProperty() puts its animations. The
// property keeps the value it had when stopped.
void stopPropertyAnimations(QObject* target, const QByteArray& property)
{
    if (!target)
        return;
    for (auto* old : target->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (old->targetObject() == target && old->propertyName() == property && old->state() != QAbstractAnimation::Stopped) {
            // The finished connections are cut first, so that stop() cannot run the old
            // completion.
            old->disconnect(old, &QAbstractAnimation::finished, nullptr, nullptr);
            old->stop();
        }
    }
}

// The target must not be null. The returned animation is a child of the target and deletes itself
// when it stops. If the target is destroyed first, the completion does not run.
QPropertyAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to, const AnimationSpec& spec,
                                    std::function<void()> completion, const std::optional<QVariant>& from)
{
    // A newer animation of the same property takes over; the older one's completion is dropped.
    stopPropertyAnimations(target, property);
    auto* anim = new QPropertyAnimation(target, property, target);
    // Seconds become milliseconds, so 0.2 gives 200. The minimum of 1 keeps a zero duration from
    // finishing inside start(), before the caller has the pointer.
    anim->setDuration(std::max(1, int(std::lround(spec.duration * 1000))));
    anim->setEasingCurve(spec.curve.easingCurve());
    // Without a given start, it begins at the present value. A fade-out interrupted at 0.4
    // therefore turns back from 0.4 without a jump.
    anim->setStartValue(from ? *from : target->property(property.constData()));
    anim->setEndValue(to);
    if (completion)
        QObject::connect(anim, &QAbstractAnimation::finished, anim, [completion = std::move(completion)] { completion(); });
    AnimationClock::current().start(anim);
    return anim;
}

// ----- Views -----

double opacityOf(const QWidget* widget)
{
    if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return e->opacity();
    return 1.0;
}

namespace {
// Installing the effect deletes any other effect on the widget, such as a blur, along with the
// animations that belong to it.
QGraphicsOpacityEffect* opacityEffect(QWidget* widget)
{
    if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        return e;
    auto* e = new QGraphicsOpacityEffect(widget);
    // Qt's own default is 0.7, which would dim the widget as soon as the effect is attached.
    e->setOpacity(1.0);
    widget->setGraphicsEffect(e);
    return e;
}
AnimationSpec standardSpec(double duration)
{
    return {duration, CubicBezierCurve::easeInOut()};
}
} // namespace

void setOpacity(QWidget* widget, double opacity)
{
    opacityEffect(widget)->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

void animateOpacity(QWidget* widget, double target, const AnimationSpec& spec, std::function<void()> completion)
{
    animateProperty(opacityEffect(widget), "opacity", std::clamp(target, 0.0, 1.0), spec, std::move(completion));
}

// Returns without calling the completion if the view is already in the wanted state. Otherwise the
// view must be visible during the fade, and it is hidden only once its opacity has come down to
// zero.
void animateShowing(QWidget* view, bool show, double duration, std::function<void()> completion)
{
    if (view->isHidden() == !show)
        return;
    view->setHidden(false);
    QPointer<QWidget> weak(view);
    animateProperty(opacityEffect(view), "opacity", show ? 1.0 : 0.0, standardSpec(duration), [weak, completion] {
        if (weak)
            weak->setHidden(opacityOf(weak) == 0.0);
        if (completion)
            completion();
    });
}

// The view is deleted after the fade, so callers must not use it once the completion has run.
void removeFromSuperviewAnimated(QWidget* view, std::function<void()> completion)
{
    QPointer<QWidget> weak(view);
    animateProperty(opacityEffect(view), "opacity", 0.0, standardSpec(durations::standard), [weak, completion] {
        if (weak) {
            weak->hide();
            weak->deleteLater();
        }
        if (completion)
            completion();
    });
}

void addSubviewAnimated(QWidget* container, QWidget* view, double duration, std::optional<LayoutConstraint> layout)
{
    // Made transparent before it is shown, so it does not flash at full opacity. setParent hides
    // the widget, hence the explicit show() later on.
    setOpacity(view, 0.0);
    view->setParent(container);
    if (layout) {
        auto* grid = qobject_cast<QGridLayout*>(container->layout());
        if (!grid && !container->layout()) {
            grid = new QGridLayout(container);
            grid->setContentsMargins(0, 0, 0, 0);
        }
        // In a grid the view shares cell 0,0 with what is there, either centred or filling the
        // cell. grid is null here only when the container has another kind of layout, which simply
        // appends the view.
        if (grid)
            grid->addWidget(view, 0, 0, *layout == LayoutConstraint::center ? Qt::AlignCenter : Qt::Alignment());
        else
            container->layout()->addWidget(view);
    }
    view->show();
    animateProperty(opacityEffect(view), "opacity", 1.0, standardSpec(duration));
}

// The new view starts to fade in only when the old one has faded out, so 0.2 s takes about 0.4 s
// in all. With slide, the old view also moves left by its own width.
void replaceViewAnimated(QWidget* container, QWidget* oldView, QWidget* newView, double duration,
                         std::optional<LayoutConstraint> layout, bool slide)
{
    if (slide) {
        const QPoint start = oldView->pos();
        animateProperty(oldView, "pos", QPoint(start.x() - oldView->width(), start.y()), standardSpec(duration));
    }
    QPointer<QWidget> c(container), o(oldView), n(newView);
    animateProperty(opacityEffect(oldView), "opacity", 0.0, standardSpec(duration), [c, o, n, duration, layout] {
        if (o) {
            o->hide();
            // Leaving the parent takes the old view out of the layout at once, before the new one
            // is added; deletion follows later.
            o->setParent(nullptr);
            o->deleteLater();
        }
        if (c && n)
            addSubviewAnimated(c, n, duration, layout);
    });
}

// Starts from the window's present opacity, which is 0 after a completed fadeOut().
void fadeIn(QWidget* window, double duration, const CubicBezierCurve& curve)
{
    if (window->isVisible() && window->windowOpacity() >= 1.0)
        return;
    if (!window->isVisible())
        window->show();
    animateProperty(window, "windowOpacity", 1.0, {duration, curve});
}

// A window that is hidden or already transparent is left alone, and the completion is not called.
void fadeOut(QWidget* window, double duration, const CubicBezierCurve& curve, std::function<void()> completion)
{
    if (!window->isVisible() || window->windowOpacity() <= 0.0)
        return;
    QPointer<QWidget> w(window);
    animateProperty(window, "windowOpacity", 0.0, {duration, curve}, [w, completion] {
        if (!w || w->windowOpacity() != 0.0)
            return;
        w->hide();
        if (completion)
            completion();
    });
}

namespace {
// Holds a widget's own dismiss action as a child object, so it goes with the widget.
class DismissActionHolder : public QObject {
public:
    DismissActionHolder(QObject* parent, DismissAction action) : QObject(parent), action(std::move(action)) {}
    DismissAction action;
};

// Looks at the widget's direct children only. The holder has no Q_OBJECT macro, so dynamic_cast is
// used instead of qobject_cast.
DismissActionHolder* ownDismissAction(const QWidget* view)
{
    for (QObject* c : view->children())
        if (auto* h = dynamic_cast<DismissActionHolder*>(c))
            return h;
    return nullptr;
}
} // namespace

// Keeps at most one holder per widget: a second action replaces the first, and an empty one
// removes the holder.
void setDismissAction(QWidget* view, DismissAction action)
{
    if (!view)
        return;
    auto* holder = ownDismissAction(view);
    if (!action) {
        delete holder;
        return;
    }
    if (holder)
        holder->action = std::move(action);
    else
        new DismissActionHolder(view, std::move(action));
}

// The nearest action up the parent chain wins, so a view inside a sheet finds the one set on the
// sheet's content. The result is empty if there is none.
DismissAction dismissAction(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (auto* h = ownDismissAction(w))
            return h->action;
    return {};
}

// Returns as soon as the sheet is open, without waiting for it to close. The dismissAction
// parameter hides the function of that name and receives the closing callback before the sheet
// opens.
QDialog* presentSheet(QWidget* window, QWidget* content, const std::optional<QString>& title, QSize size,
                      std::function<void(std::function<void()>)> dismissAction)
{
    if (!window)
        return nullptr;
    auto* sheet = makeSheetDialog(window->window(), content);
    sheet->setWindowTitle(title.value_or(QString()));
    sheet->resize(size);
    QPointer<QDialog> weak(sheet);
    // The weak pointer lets the callback be kept and called after the sheet is gone, when it does
    // nothing.
    const DismissAction close = [weak] {
        if (weak)
            weak->accept();
    };
    setDismissAction(content, close);
    if (dismissAction)
        dismissAction(close);
    sheet->open();
    return sheet;
}

// ----- Presets -----

namespace presets {
// Position at time t of a damped spring going from 0 to 1. It may pass 1 on the way: a damping of
// 0.7 peaks at about 1.046.
double springProgress(double response, double damping, double t)
{
    // Written as a negation so that a NaN response is caught along with zero and negative ones.
    if (!(response > 0) || !std::isfinite(t))
        return 1.0;
    const double w0 = 2 * M_PI / response;
    const double z = std::clamp(damping, 0.0, 1.0);
    // Full damping has its own formula, because wd would be 0 and the one below divides by it.
    if (z >= 1.0)
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
}

namespace {
// Time for the spring's exponential envelope to fall to a thousandth. For 0.3 and 0.7 that is
// about 0.47 s, for 0.2 and 0.9 about 0.24 s. Damping must be above zero.
double settleTime(double response, double damping)
{
    return std::log(1000.0) * response / (2 * M_PI * damping);
}
// QEasingCurve takes a plain function without state, so each spring has its own. Progress 0 to 1
// is stretched over the settling time, and the end is set to exactly 1 because the spring is still
// slightly off by then.
qreal quickSpringCurve(qreal p)
{
    return p >= 1 ? 1 : springProgress(0.3, 0.7, p * settleTime(0.3, 0.7));
}
qreal quickestSpringCurve(qreal p)
{
    return p >= 1 ? 1 : springProgress(0.2, 0.9, p * settleTime(0.2, 0.9));
}
} // namespace

const AnimationPreset& defaultQuick()
{
    static const AnimationPreset p{AnimationPreset::Kind::easeInOut, 0.2, 0, 0};
    return p;
}
const AnimationPreset& defaultQuickest()
{
    static const AnimationPreset p{AnimationPreset::Kind::easeInOut, 0.15, 0, 0};
    return p;
}
const AnimationPreset& defaultUltraQuick()
{
    static const AnimationPreset p{AnimationPreset::Kind::easeInOut, 0.1, 0, 0};
    return p;
}
const AnimationPreset& quickSpring()
{
    static const AnimationPreset p{AnimationPreset::Kind::spring, settleTime(0.3, 0.7), 0.3, 0.7};
    return p;
}
const AnimationPreset& quickestSpring()
{
    static const AnimationPreset p{AnimationPreset::Kind::spring, settleTime(0.2, 0.9), 0.2, 0.9};
    return p;
}
} // namespace presets

QEasingCurve AnimationPreset::easingCurve() const
{
    if (kind == Kind::easeInOut)
        return CubicBezierCurve::easeInOut().easingCurve();
    QEasingCurve c;
    // The response alone decides: 0.3 takes the first curve and all other springs the second,
    // whatever their damping. A further spring needs its own function and a case here.
    c.setCustomType(response == 0.3 ? presets::quickSpringCurve : presets::quickestSpringCurve);
    return c;
}

// ----- Transitions -----

Edge opposite(Edge e)
{
    switch (e) {
    case Edge::top: return Edge::bottom;
    case Edge::bottom: return Edge::top;
    case Edge::leading: return Edge::trailing;
    case Edge::trailing: return Edge::leading;
    }
    return Edge::leading;
}

namespace transitions {
Transition fadeSlide(Edge from)
{
    Transition t;
    t.fades = true;
    t.moveFrom = from;
    t.removeTo = from;
    return t;
}
// Enters from one edge and leaves by the opposite one, where fadeSlide() goes back to the edge it
// came from.
Transition asymmetricFadeSlide(Edge from)
{
    Transition t = fadeSlide(from);
    t.removeTo = opposite(from);
    return t;
}
// Forward brings the new view in from 400 to the right while the old one leaves 400 to the left.
// These distances do not depend on the view's size.
Transition dynamicFadeSlide(bool forward)
{
    Transition t;
    t.fades = true;
    t.insertOffset = forward ? 400 : -400;
    t.removeOffset = forward ? -400 : 400;
    return t;
}
Transition blur(double radius)
{
    Transition t;
    t.blurRadius = radius;
    return t;
}

namespace {
// Moves by one full view size. Qt's y axis points down, so a 300 by 200 view at the top edge gets
// (0, -200). Leading is taken as left.
QPointF edgeOffset(Edge e, QSizeF size)
{
    switch (e) {
    case Edge::top: return {0, -size.height()};
    case Edge::bottom: return {0, size.height()};
    case Edge::leading: return {-size.width(), 0};
    case Edge::trailing: return {size.width(), 0};
    }
    return {};
}
} // namespace

// A chosen edge takes precedence over the fixed horizontal offset.
QPointF insertionOffset(const Transition& t, QSizeF size)
{
    return t.moveFrom ? edgeOffset(*t.moveFrom, size) : QPointF(t.insertOffset, 0);
}
QPointF removalOffset(const Transition& t, QSizeF size)
{
    return t.removeTo ? edgeOffset(*t.removeTo, size) : QPointF(t.removeOffset, 0);
}
} // namespace transitions

// The view's present position is taken as its final one, so it must be placed before this call.
// With a blur radius set, fades is ignored.
void runInsertion(QWidget* view, const Transition& t, const AnimationSpec& spec)
{
    const QPoint end = view->pos();
    const QPointF off = transitions::insertionOffset(t, view->size());
    if (!off.isNull())
        animateProperty(view, "pos", end, spec, {}, QVariant(end + off.toPoint()));
    if (t.blurRadius > 0) {
        auto* blur = new QGraphicsBlurEffect(view);
        blur->setBlurRadius(t.blurRadius);
        view->setGraphicsEffect(blur);
        animateProperty(blur, "blurRadius", 0.0, spec);
    } else if (t.fades) {
        setOpacity(view, 0.0);
        animateProperty(opacityEffect(view), "opacity", 1.0, spec);
    }
    view->show();
}

// The view ends up hidden, not deleted, and keeps its shifted position and its effect. Only one
// animation carries the completion, so it runs once.
void runRemoval(QWidget* view, const Transition& t, const AnimationSpec& spec, std::function<void()> completion)
{
    const QPointF off = transitions::removalOffset(t, view->size());
    QPointer<QWidget> weak(view);
    auto done = [weak, completion] {
        if (weak)
            weak->hide();
        if (completion)
            completion();
    };
    if (!off.isNull())
        animateProperty(view, "pos", view->pos() + off.toPoint(), spec);
    if (t.blurRadius > 0) {
        auto* blur = new QGraphicsBlurEffect(view);
        blur->setBlurRadius(0);
        view->setGraphicsEffect(blur);
        animateProperty(blur, "blurRadius", t.blurRadius, spec, done);
    } else if (t.fades) {
        animateProperty(opacityEffect(view), "opacity", 0.0, spec, done);
    } else {
        // With neither blur nor fade, the move carries the completion and replaces the one started
        // above. With no offset it moves to the same place, so the completion still waits for the
        // duration.
        animateProperty(view, "pos", view->pos() + off.toPoint(), spec, done);
    }
}

} // namespace mavrel::kit
