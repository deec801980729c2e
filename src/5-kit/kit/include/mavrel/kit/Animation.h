#pragma once
// One way to animate: durations and cubic Bézier curves applied through QPropertyAnimation, started on an
// animation clock that tests replace with a manual one. Also the view and window fades, animated insertion,
// removal and replacement of child widgets, window-modal sheets, and the named presets and transitions.
#include "mavrel/kit/Easing.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace mavrel::kit {

namespace durations {
inline constexpr double quick = 0.15;
inline constexpr double standard = 0.2;
inline constexpr double medium = 0.4;
} // namespace durations

// Starts animations. The default runs them on Qt's animation timer; a manual clock holds them until advanced.
class AnimationClock {
public:
    virtual ~AnimationClock() = default;
    virtual void start(QAbstractAnimation* animation) = 0;
    // Seconds on the clock's own time line (monotonic; a manual clock's reads the time advanced so far), for
    // effects that keep a phase across starts and stops.
    virtual double now() const = 0;

    static AnimationClock& current();
    // nullptr restores Qt's own timer.
    static void setCurrent(AnimationClock* clock);
};

class ManualAnimationClock : public AnimationClock {
public:
    ManualAnimationClock();
    ~ManualAnimationClock() override;
    void start(QAbstractAnimation* animation) override;
    double now() const override { return elapsed_; }
    // Moves the time and every held animation on; finished ones run their completions and are dropped.
    void advance(double seconds);
    // Runs every held animation to its end.
    void finishAll();
    int runningCount() const;

private:
    std::vector<QPointer<QAbstractAnimation>> animations_;
    double elapsed_ = 0;
};

struct AnimationSpec {
    double duration = durations::standard;
    CubicBezierCurve curve = CubicBezierCurve::easeInOut();
};

// Animates `property` of `target` to `to` (from its current value, or from `from`) and runs the completion
// once when it ends. The animation deletes itself when done; a newer animation of the same property of the same
// object stops the older one (whose completion then does not run).
QPropertyAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& to, const AnimationSpec& spec,
                                    std::function<void()> completion = {}, const std::optional<QVariant>& from = std::nullopt);

// Stops the running animations of `property` of `target` (their completions do not run), so that a value set
// directly afterwards stays.
void stopPropertyAnimations(QObject* target, const QByteArray& property);

// ----- Views (opacity through a QGraphicsOpacityEffect) -----
double opacityOf(const QWidget* widget);
void setOpacity(QWidget* widget, double opacity);
void animateOpacity(QWidget* widget, double target, const AnimationSpec& spec, std::function<void()> completion = {});

enum class LayoutConstraint { pinToEdges, center };

// Shows or hides with a fade; nothing happens (and no completion runs) when already in that state.
void animateShowing(QWidget* view, bool show, double duration, std::function<void()> completion = {});
void removeFromSuperviewAnimated(QWidget* view, std::function<void()> completion = {});
void addSubviewAnimated(QWidget* container, QWidget* view, double duration, std::optional<LayoutConstraint> layout);
// Fades (and with `slide`, moves left by its own width) the old view out, then fades the new one in.
void replaceViewAnimated(QWidget* container, QWidget* oldView, QWidget* newView, double duration,
                         std::optional<LayoutConstraint> layout, bool slide);

// Window fades through the window opacity (needs a compositor to be seen).
void fadeIn(QWidget* window, double duration, const CubicBezierCurve& curve = CubicBezierCurve::easeInOut());
void fadeOut(QWidget* window, double duration, const CubicBezierCurve& curve = CubicBezierCurve::easeInOut(),
             std::function<void()> completion = {});

// The action that closes what a widget is shown in, handed down the widget tree: set on a widget, it is what
// that widget and every widget inside it read (the nearest setting wins); none where no ancestor set one. An
// empty action clears the widget's own setting.
using DismissAction = std::function<void()>;
void setDismissAction(QWidget* view, DismissAction action);
DismissAction dismissAction(const QWidget* view);

// A window-modal sheet on `window` holding `content`, with an empty title when none is given. The action that
// closes the sheet is handed down to `content` and given to `dismissAction`. Nothing happens when there is no
// window.
QDialog* presentSheet(QWidget* window, QWidget* content, const std::optional<QString>& title, QSize size,
                      std::function<void(std::function<void()> dismiss)> dismissAction = {});

// ----- Presets -----
struct AnimationPreset {
    enum class Kind { easeInOut, spring };
    Kind kind = Kind::easeInOut;
    double duration = 0;   // ease curves; for springs the settling time used to play them
    double response = 0;   // springs
    double damping = 0;    // springs: fraction of critical damping
    QEasingCurve easingCurve() const;
    double durationSeconds() const { return duration; }
};
namespace presets {
const AnimationPreset& defaultQuick();      // ease in and out, 0.2 s
const AnimationPreset& defaultQuickest();   // 0.15 s
const AnimationPreset& defaultUltraQuick(); // 0.1 s
const AnimationPreset& quickSpring();       // response 0.3 s, damping 0.7
const AnimationPreset& quickestSpring();    // response 0.2 s, damping 0.9
// Progress of a critically-under-damped spring released from 0 toward 1, at time t.
double springProgress(double response, double damping, double t);
} // namespace presets

// ----- Transitions: how a view enters and leaves -----
enum class Edge { top, leading, bottom, trailing };
Edge opposite(Edge e);

struct Transition {
    bool fades = false;
    std::optional<Edge> moveFrom;   // insertion moves in from this edge
    std::optional<Edge> removeTo;   // removal moves out toward this edge
    double insertOffset = 0;        // fixed horizontal offsets (dynamic slides)
    double removeOffset = 0;
    double blurRadius = 0;
};
namespace transitions {
Transition fadeSlide(Edge from);
Transition asymmetricFadeSlide(Edge from);
// With forward true a new view enters from +400 and the old leaves to -400; mirrored when false.
Transition dynamicFadeSlide(bool forward);
Transition blur(double radius = 10);
// The offset of an entering (or leaving) view of `size` for a transition, at the start of insertion (end of removal).
QPointF insertionOffset(const Transition& t, QSizeF size);
QPointF removalOffset(const Transition& t, QSizeF size);
} // namespace transitions

// Runs a transition on a view being inserted (or removed) inside its parent.
void runInsertion(QWidget* view, const Transition& t, const AnimationSpec& spec);
void runRemoval(QWidget* view, const Transition& t, const AnimationSpec& spec, std::function<void()> completion = {});

} // namespace mavrel::kit
