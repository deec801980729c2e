/*
 * Shows onboarding steps one at a time in a centred panel over a backdrop, and finds which steps
 * still need showing. A provider holds a step's content and its wasFulfilled flag, a step view
 * lays that content out, and the container shows the first view whose provider is not fulfilled.
 * Completing a provider sets the flag and then runs the view's completionCallback, which
 * queueSteps has wired to showNextStep. getIncompleteSteps works apart from the views: it gathers
 * the checkCompletion answers under one shared timeout.
 */
#include "mavrel/screens/Onboarding.h"

#include "mavrel/screens/Visualization.h"

#include <mavrel/kit/Animation.h>
#include <mavrel/support/Animations.h>
#include "tolvane/Log.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <variant>

namespace mavrel::screens {

OnboardingStepProvider::~OnboardingStepProvider()
{
    // Views never handed to a step view are still the provider's.
    for (auto& v : supplementaryViews)
        if (v && !v->parent())
            delete v.data();
}

void OnboardingStepProvider::setup(OnboardingStepViewController* view) { viewController = view; }

// The flag is set before the callback because nextPress and showNextStep read it: a step still
// unfulfilled would be chosen again. Without a view, only the flag changes.
void OnboardingStepProvider::complete()
{
    wasFulfilled = true;
    if (viewController && viewController->completionCallback)
        viewController->completionCallback();
}

namespace {
void fadeInOnboarding(QWidget* w, int ms)
{
    // A view drawn off screen (a snapshot) shows its final state.
    if (!w->window()->isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(w);
    // Set before the effect is installed, so the widget is not painted opaque first.
    effect->setOpacity(0);
    w->setGraphicsEffect(effect);
    // Parented to the widget, so destroying the widget during the fade ends the animation too.
    auto* anim = new QPropertyAnimation(effect, "opacity", w);
    anim->setDuration(ms);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    // The effect goes once the view is opaque, so later drawing is not routed through it.
    QObject::connect(anim, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QLabel* onboardingLabel(QWidget* parent, int px, bool bold)
{
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    return l;
}
} // namespace

OnboardingStepViewController::OnboardingStepViewController(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(30, 24, 30, 24);
    l->setSpacing(10);
    artwork_ = new QWidget(this);
    artwork_->setFixedHeight(170);
    new QVBoxLayout(artwork_);
    artwork_->layout()->setContentsMargins(0, 0, 0, 0);
    title_ = onboardingLabel(this, 22, true);
    description_ = onboardingLabel(this, 13, false);
    footnote_ = onboardingLabel(this, 11, false);
    footnote_->setForegroundRole(QPalette::PlaceholderText);
    stack_ = new QWidget(this);
    stackLayout_ = new QHBoxLayout(stack_);
    stackLayout_->setContentsMargins(0, 0, 0, 0);
    stackLayout_->setSpacing(10);
    // Two stretches keep the row centred, as setStepProvider inserts each view before the last
    // one. The first view sees a count of 2 and goes to index 1, the second sees 3 and goes to
    // index 2, giving stretch, A, B, stretch.
    stackLayout_->addStretch(1);
    stackLayout_->addStretch(1);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    next_->hide();
    connect(next_, &QPushButton::clicked, this, &OnboardingStepViewController::nextPress);
    l->addWidget(artwork_);
    l->addWidget(title_);
    l->addWidget(description_);
    l->addStretch(1);
    l->addWidget(stack_);
    l->addWidget(footnote_);
    l->addWidget(next_, 0, Qt::AlignHCenter);
}

// Adds to stack_ and artwork_ without emptying them, so a view expects one provider, as queueSteps
// gives it. A null provider leaves the view blank.
void OnboardingStepViewController::setStepProvider(std::shared_ptr<OnboardingStepProvider> provider)
{
    if (!provider)
        return;
    provider_ = provider;
    provider->setup(this);
    title_->setText(provider->title.value_or(QString()));
    description_->setText(provider->description.value_or(QString()));
    footnote_->setText(provider->footnote.value_or(QString()));
    footnote_->setVisible(provider->footnote.has_value());
    for (auto& v : provider->supplementaryViews) {
        if (!v)
            continue;
        // Reparenting hands the view to stack_, so the provider's destructor, which deletes only
        // parentless views, leaves it alone. It also hides the view, hence the show() below.
        v->setParent(stack_);
        // Fixed at its size: a dimension the view fixed itself, else what it asks for.
        QSize size = v->sizeHint();
        // Equal minimum and maximum mean the view fixed this dimension. A view with a fixed width
        // of 200 and a hint of 120 by 30 becomes 200 by 30.
        if (v->minimumWidth() == v->maximumWidth())
            size.setWidth(v->minimumWidth());
        if (v->minimumHeight() == v->maximumHeight())
            size.setHeight(v->minimumHeight());
        v->setFixedSize(size);
        stackLayout_->insertWidget(stackLayout_->count() - 1, v);
        v->show();
    }
    // A name that gives no animation falls through to the image, if there is one.
    const auto animation = provider->animation ? mavrelAnimation::named(*provider->animation) : std::nullopt;
    if (animation) {
        auto* player = new kit::AnimationPlayerView(*animation, artwork_, kit::AnimationPlayerView::Playback::once);
        player->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        animationView_ = player;
        artwork_->layout()->addWidget(player);
        // A hidden view leaves the start to showEvent.
        if (isVisible())
            player->play();
        fadeInOnboarding(player, 200);
    } else if (provider->image) {
        auto* image = new QLabel(artwork_);
        imageView_ = image;
        image->setFixedSize(160, 160);
        // The longer side becomes 160: a 320 by 200 image is scaled to 160 by 100 and centred in
        // the label.
        image->setPixmap(QPixmap::fromImage(provider->image->scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        image->setAlignment(Qt::AlignCenter);
        artwork_->layout()->addWidget(image);
        artwork_->layout()->setAlignment(image, Qt::AlignCenter);
        fadeInOnboarding(image, 200);
    }
}

// An unknown name replays the animation already loaded. Without a player, as in a step that shows
// an image, nothing happens.
void OnboardingStepViewController::playAnimation(const QString& name)
{
    if (!animationView_)
        return;
    if (const auto animation = mavrelAnimation::named(name))
        animationView_->setAnimation(*animation);
    animationView_->play();
}

void OnboardingStepViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animationView_)
        animationView_->play();
}

void OnboardingStepViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (animationView_)
        animationView_->stop();
}

// Moves on only once the provider is fulfilled; before that a press does nothing.
void OnboardingStepViewController::nextPress()
{
    if (provider_ && provider_->wasFulfilled && completionCallback)
        completionCallback();
}

// ----- Container -----

OnboardingViewController::OnboardingViewController(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* visual = new VisualizationViewController(this);
    visual->setVisualization(Visualization::prism);
    backdrop_ = visual;
    // Created after the backdrop, so it is stacked above it.
    content_ = new QWidget(this);
    content_->setFixedSize(540, 400);
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    // Matches the size of content_, so the centring offsets in resizeEvent do not turn negative.
    setMinimumSize(540, 400);
}

void OnboardingViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    backdrop_->setGeometry(rect());
    // In an 800 by 600 container the panel sits at (130, 100).
    content_->move((width() - content_->width()) / 2, (height() - content_->height()) / 2);
}

void OnboardingViewController::queueSteps(const std::vector<std::shared_ptr<OnboardingStepProvider>>& providers)
{
    // The step on screen is spared, as showStep still has to slide it out.
    for (auto& old : queued_)
        if (old && old != current_)
            old->deleteLater();
    queued_.clear();
    QPointer<OnboardingViewController> self(this);
    for (const auto& p : providers) {
        auto* step = new OnboardingStepViewController(content_);
        // Hidden before its provider is set, so playback waits until placeStep shows the step.
        step->hide();
        step->setStepProvider(p);
        step->completionCallback = [self] {
            if (self)
                // After the pressed button's own event: the step it belongs to may leave the screen.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->showNextStep();
                });
        };
        queued_.emplace_back(step);
    }
    showNextStep();
}

// Scans from the front each time: with A fulfilled and B and C not, B is shown. When no step is
// left, or the queue is empty, completionCallback runs, so it must be set before queueSteps is
// called.
void OnboardingViewController::showNextStep()
{
    for (auto& step : queued_) {
        if (!step)
            continue;
        auto provider = step->stepProvider();
        if (!provider || !provider->wasFulfilled) {
            showStep(step);
            return;
        }
    }
    if (completionCallback)
        completionCallback();
}

void OnboardingViewController::placeStep(OnboardingStepViewController* step, double fadeIn)
{
    content_->layout()->addWidget(step);
    // Made transparent before show(), so the step does not flash at full strength ahead of its
    // fade.
    kit::setOpacity(step, 0.0);
    step->show();
    kit::animateOpacity(step, 1.0, {fadeIn, kit::CubicBezierCurve::easeInOut()});
}

void OnboardingViewController::showStep(OnboardingStepViewController* step)
{
    QPointer<OnboardingStepViewController> old = current_;
    // Recorded before animating: if C is asked for while A is still fading out for B, the handler
    // waiting to place B finds C here and places nothing.
    current_ = step;
    if (!old) {
        placeStep(step, kit::durations::standard);
        return;
    }
    // The step on screen slides left by its own width while it fades out; then the next one (which may be the
    // same step, shown again) fades in where it was. The old view is kept: its step may come back.
    content_->layout()->removeWidget(old);
    // Kept so the view can be put back after its slide: a step 540 wide at x = 0 travels to -540.
    // It has already left the layout, which would otherwise position it too.
    const QPoint start = old->pos();
    const kit::AnimationSpec spec{kit::durations::medium, kit::CubicBezierCurve::easeInOut()};
    kit::animateProperty(old, "pos", QPoint(start.x() - old->width(), start.y()), spec);
    QPointer<OnboardingViewController> self(this);
    QPointer<OnboardingStepViewController> next(step);
    kit::animateOpacity(old, 0.0, spec, [self, old, next, start] {
        if (old) {
            // Hiding comes before placeStep, so a step shown again gets a new showEvent and its
            // animation restarts.
            old->hide();
            old->move(start);
        }
        // A later step asked for in the meantime has taken its place.
        if (self && next && self->current_ == next)
            self->placeStep(next, kit::durations::medium);
    });
}

// ----- Filter -----

void OnboardingManager::getIncompleteSteps(const Steps& steps, std::function<void(Steps)> done) const
{
    logInfo(QStringLiteral("Retrieving incomplete onboarding steps..."));
    // Shared by the timeout and the answer callbacks, which may run after getIncompleteSteps has
    // returned.
    struct Pending {
        Steps incomplete;
        std::vector<bool> answered;
        size_t remaining = 0;
        std::function<void(Steps)> done;
        std::unique_ptr<QTimer> timer;
    };
    auto state = std::make_shared<Pending>();
    state->answered.assign(steps.size(), false);
    state->remaining = steps.size();
    state->done = std::move(done);
    // Moving done out before calling it makes it run at most once. Dropping the timer also
    // releases the state held by its timeout handler; as the state owns the timer, the two would
    // otherwise keep each other alive.
    auto finishIfAll = [state] {
        if (state->remaining == 0 && state->done) {
            auto cb = std::move(state->done);
            state->done = nullptr;
            state->timer.reset();
            cb(state->incomplete);
        }
    };
    // An answer, or the reason there was none: either way a step without a "complete" is still to be shown.
    auto settle = [](Pending& s, size_t i, const std::shared_ptr<OnboardingStepProvider>& step, std::variant<bool, OnboardingError> answer) {
        s.answered[i] = true;
        if (std::holds_alternative<OnboardingError>(answer))
            logWarn(QStringLiteral("An onboarding step did not say whether it is complete in time: it is shown"));
        if (!std::holds_alternative<bool>(answer) || !std::get<bool>(answer))
            s.incomplete.push_back(step);
        --s.remaining;
    };
    // Nothing to wait for: done gets an empty list before this function returns.
    if (steps.empty()) {
        finishIfAll();
        return;
    }
    state->timer = std::make_unique<QTimer>();
    state->timer->setSingleShot(true);
    QObject::connect(state->timer.get(), &QTimer::timeout, [state, steps, finishIfAll, settle] {
        // With A complete, B incomplete and C silent, only C is settled here, and done receives B
        // and C.
        for (size_t i = 0; i < steps.size(); ++i)
            if (!state->answered[i])
                settle(*state, i, steps[i], OnboardingError::timeout);
        finishIfAll();
    });
    // Started before the steps are asked, since they may answer at once: the last answer then
    // removes the timer and calls done from inside the loop.
    state->timer->start(timeoutMs_);
    for (size_t i = 0; i < steps.size(); ++i) {
        std::weak_ptr<Pending> weak = state;
        steps[i]->checkCompletion([weak, i, step = steps[i], finishIfAll, settle](bool complete) {
            auto s = weak.lock();
            // A repeated or late answer is dropped; counting it would take the unsigned remaining
            // below zero.
            if (!s || s->answered[i])
                return;
            settle(*s, i, step, complete);
            finishIfAll();
        });
    }
}

} // namespace mavrel::screens
