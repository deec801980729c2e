/*
 * Plays frame-by-frame animations, fills a loading view and a message view, and shows such content
 * as an overlay on a host widget. presentOverlay() reuses the overlay already on the host when its
 * content class fits; otherwise it dismisses that one and fades in a new one.
 * presentMessageOverlay() adds a timed dismissal bound to a fresh identifier. The state lives on
 * the widgets: the host holds its animator as a property and its overlays as direct children, and
 * an overlay on its way out carries a flag that makes lookups pass over it.
 */
#include "mavrel/ui/presentation/Overlays.h"
#include "mavrel/ui/Scenes.h"

#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace mavrel::ui::overlays {

namespace {

// The leading 1 or 0 keeps a missing text apart from one that is present but empty.
size_t hashOptionalOverlay(const std::optional<QString>& v, size_t seed)
{
    return v ? qHashMulti(seed, 1, *v) : qHashMulti(seed, 0);
}

// Names of dynamic properties: the first is set on the host, the second on an overlay. Kept there,
// the values vanish together with their widget.
constexpr const char* animatorKey = "mavrelOverlayAnimator";
constexpr const char* dismissedKey = "mavrelOverlayDismissed";

} // namespace

// ----- Animation player -----

std::optional<MavrelAnimation> animationNamed(const QString& name)
{
    // An unknown name gives nullopt, which play() treats as having nothing to play.
    for (auto a : {MavrelAnimation::success, MavrelAnimation::error, MavrelAnimation::rippleLoading, MavrelAnimation::radar, MavrelAnimation::heart})
        if (mavrelAnimation::name(a) == name)
            return a;
    return std::nullopt;
}

AnimationView::AnimationView(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    connect(timer_, &QTimer::timeout, this, &AnimationView::tick);
}

bool AnimationView::isPlaying() const
{
    return timer_->isActive();
}

// Starts from frame 0 and calls the completion once: with true after the last frame, with false
// when another play() cuts it short or there is nothing to play. A looping animation does not
// finish by itself, so its completion runs only when it is replaced.
void AnimationView::play(std::optional<MavrelAnimation> animation, bool loop, std::function<void(bool)> completion)
{
    // Has to come before completion_ is overwritten, or the interrupted caller would never hear
    // back.
    if (timer_->isActive())
        complete(false);
    animation_ = animation;
    completion_ = std::move(completion);
    loop_ = loop;
    frame_ = 0;
    ++plays_;
    frames_ = animation && mavrelAnimation::animation(*animation) ? mavrelAnimation::frameCount(*animation) : 0;
    update();
    // Without frames the completion runs right here, before play() returns, so callers must be
    // ready for that.
    if (frames_ <= 0) {
        animation_.reset();
        complete(false);
        return;
    }
    const double rate = mavrelAnimation::frameRate(*animation);
    // The interval is cut to whole milliseconds: 60 frames a second give 16. A rate that is zero,
    // negative or not finite counts as 30, which gives 33.
    timer_->start(int(1000.0 / (rate > 0 && std::isfinite(rate) ? rate : 30.0)));
}

void AnimationView::seek(int frame)
{
    // The inner max keeps the upper bound at 0 when there are no frames, because std::clamp needs
    // ordered bounds.
    frame_ = std::clamp(frame, 0, std::max(0, frames_ - 1));
    update();
}

void AnimationView::tick()
{
    // With three frames, two ticks show frames 1 and 2 and the third ends the run, so the last
    // frame gets its full time and stays visible afterwards.
    if (frame_ + 1 < frames_) {
        ++frame_;
    } else if (loop_) {
        frame_ = 0;
    } else {
        // Stopped before the callback: a callback that starts another animation would otherwise
        // see the timer still active, or have its new timer stopped.
        timer_->stop();
        complete(true);
    }
    update();
}

void AnimationView::complete(bool finished)
{
    // The member is emptied before the call, so a completion runs once and may itself call play()
    // without its new completion being lost.
    if (auto done = std::exchange(completion_, {}))
        done(finished);
}

void AnimationView::paintEvent(QPaintEvent*)
{
    if (!animation_ || frames_ <= 0)
        return;
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    const int side = std::min(width(), height());
    if (side <= 0)
        return;
    // Rendered in device pixels and then tagged with the ratio: a side of 100 at ratio 2 gives a
    // 200 by 200 image that still covers 100 by 100.
    QImage image = mavrelAnimation::renderFrame(*animation_, frame_, QSize(side, side) * dpr);
    image.setDevicePixelRatio(dpr);
    // Aspect fit, centred.
    p.drawImage(QPointF((width() - side) / 2.0, (height() - side) / 2.0), image);
}

// ----- Loading overlay -----

size_t qHash(const LoadingOverlayModel& m, size_t seed)
{
    size_t h = hashOptionalOverlay(m.message, qHash(m.title, seed));
    h = m.animation ? qHashMulti(h, 1, int(*m.animation)) : qHashMulti(h, 0);
    return m.progress ? qHashMulti(h, 1, *m.progress) : qHashMulti(h, 0);
}

LoadingOverlayView::LoadingOverlayView(QWidget* parent)
    : QWidget(parent), animationView(new AnimationView(this)), titleLabel(new QLabel(this)), messageLabel(new QLabel(this)),
      progressBar(new QProgressBar(this))
{
    for (QLabel* l : {titleLabel, messageLabel}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    QFont title = titleLabel->font();
    title.setPixelSize(17);
    title.setWeight(QFont::DemiBold);
    titleLabel->setFont(title);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setFixedHeight(6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(8);
    animationView->setFixedSize(120, 120);
    layout->addWidget(animationView, 0, Qt::AlignHCenter);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
    layout->addWidget(progressBar);
    setMinimumSize(320, 260);
}

void LoadingOverlayView::setup(const LoadingOverlayModel& m)
{
    titleLabel->setText(m.title);
    messageLabel->setText(m.message.value_or(QString()));
    // A model with an animation restarts it from frame 0; one without leaves the current animation
    // running.
    if (m.animation)
        animationView->play(m.animation, true);
    progressValue_ = m.progress ? std::optional<double>(*m.progress * 100) : std::nullopt;
    if (!progressValue_) {
        // An equal minimum and maximum of 0 puts a QProgressBar into its busy state, which
        // isIndeterminate() reads back.
        progressBar->setRange(0, 0);
    } else {
        // The range is restored before the value is set, because coming from the busy state the
        // value would lie outside it. A progress of 0.456 shows as 46, 1.2 as 100, and a value
        // that is not finite as 0.
        progressBar->setRange(0, 100);
        // A bar ignores values outside its range; show the nearest end instead of a stale value.
        progressBar->setValue(std::isfinite(*progressValue_) ? int(std::lround(std::clamp(*progressValue_, 0.0, 100.0))) : 0);
    }
}

bool LoadingOverlayView::isIndeterminate() const
{
    return progressBar->minimum() == 0 && progressBar->maximum() == 0;
}

// ----- Message overlay -----

MessageOverlayView::MessageOverlayView(QWidget* parent)
    : QWidget(parent), titleLabel(new QLabel(this)), artworkContainerView(new QWidget(this)), animationView(new AnimationView(this))
{
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel->setWordWrap(true);
    QFont f = titleLabel->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    titleLabel->setFont(f);
    // The card takes its size when the view is made, before any text: the artwork and four lines.
    setMinimumSize(280, 200);
}

QString MessageOverlayView::text() const
{
    return titleLabel->text();
}

void MessageOverlayView::setup(const MessageOverlayModel& model)
{
    titleLabel->setText(model.message);
    // The completion is held by the window that shows the overlay, so it runs after the overlay has gone but
    // never after that window.
    QPointer<MessageOverlayView> self(this);
    auto completion = model.animationCompletion;
    animationView->setParent(nullptr);
    animationView->setParent(artworkContainerView);
    // The flag is ignored, so the completion is also scheduled when the name is unknown or a later
    // setup cuts the animation short.
    animationView->play(animationNamed(model.animation), false, [self, completion](bool) {
        if (completion && self)
            QTimer::singleShot(completionDelayMs, self->window(), completion);
    });
    // Changing the parent hid the view, so it has to be shown again.
    animationView->show();
    resizeEvent(nullptr);
}

void MessageOverlayView::okPress()
{
    if (pressedContinueCallback)
        pressedContinueCallback();
}

void MessageOverlayView::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    const int lineH = titleLabel->fontMetrics().lineSpacing();
    const int textH = std::min(lineH * maxLines, std::max(lineH, titleLabel->heightForWidth(w - 48)));
    // The 48 px are 20 above the artwork, 8 between it and the text, and 20 below. At height 150
    // with 36 px of text the artwork is 66 px square; at height 200 it reaches its limit of 96.
    const int art = std::max(0, std::min(96, h - textH - 48));
    artworkContainerView->setGeometry((w - art) / 2, 20, art, art);
    animationView->setGeometry(artworkContainerView->rect());
    titleLabel->setGeometry(24, 20 + art + 8, w - 48, textH);
}

// Creates the host's animator on first use and returns the same one afterwards. It is a child of
// the host and goes away with it.
OverlayAnimator* overlayAnimator(QWidget* host)
{
    if (!host)
        return nullptr;
    if (auto* a = qobject_cast<OverlayAnimator*>(host->property(animatorKey).value<QObject*>()))
        return a;
    auto* a = new OverlayAnimator(host);
    host->setProperty(animatorKey, QVariant::fromValue(static_cast<QObject*>(a)));
    // Overlays made here are ours to free once their dismissal has taken them off the host.
    QObject::connect(a, &PresentationAnimator::removed, a, [](QWidget* view) {
        // The view may be null if it was destroyed during its fade; the cast then gives null as
        // well.
        if (auto* overlay = qobject_cast<OverlayContainer*>(view))
            overlay->deleteLater();
    });
    return a;
}

OverlayContainer* presentedOverlay(QWidget* host)
{
    if (!host)
        return nullptr;
    for (auto* o : host->findChildren<OverlayContainer*>(QString(), Qt::FindDirectChildrenOnly))
        if (!o->property(dismissedKey).toBool())
            return o;
    return nullptr;
}

void dismissOverlay(QWidget* host, const std::optional<QString>& identifier)
{
    OverlayContainer* presented = presentedOverlay(host);
    if (!presented || (identifier && presented->presentingOverlayIdentifier != identifier))
        return;
    // Marked before the fade starts, so that a second dismissal or a new presentation during the
    // fade does not pick this overlay.
    presented->setProperty(dismissedKey, true);
    overlayAnimator(host)->animateDismissal(presented, host);
}

void presentOverlay(QWidget* host, const DataSetupableViewModel& model)
{
    if (!host)
        return;
    if (OverlayContainer* presented = presentedOverlay(host)) {
        if (!presented->needsNewContentView(model)) {
            // Setup also takes over the new model's identifier, so a timed dismissal meant for the
            // previous content no longer matches.
            presented->setup(model);
            return;
        }
        dismissOverlay(host);
    }
    // Made inside its host, so that its content is set up knowing the window that holds it.
    auto* overlay = scenes::Overlay{model}.instantiate(host);
    overlayAnimator(host)->animatePresentation(overlay, host);
}

void presentMessageOverlay(QWidget* host, const MessageOverlayModel& message, double delaySeconds)
{
    if (!host)
        return;
    // If message B replaces message A before A's delay is over, the overlay carries B's identifier
    // and A's timer does nothing.
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    presentOverlay(host, DataSetupableViewModel::make<MessageOverlayView>(identifier, message));
    QPointer<QWidget> weakHost(host);
    // Clamped before the conversion to int, so a huge delay cannot overflow: 2.5 becomes 2500 ms,
    // anything over an hour 3600000, and a value that is not finite 0.
    const int ms = std::isfinite(delaySeconds) ? int(std::clamp(delaySeconds, 0.0, 3600.0) * 1000) : 0;
    QTimer::singleShot(ms, host, [weakHost, identifier] {
        if (weakHost)
            dismissOverlay(weakHost, identifier);
    });
}

} // namespace mavrel::ui::overlays
