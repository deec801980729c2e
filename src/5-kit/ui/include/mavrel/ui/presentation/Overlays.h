#pragma once
// Overlays presented over a screen (a host widget): a view model shown in the overlay container, updated in place
// by the next model of the same view type and replaced by one of another type, and a message overlay that
// dismisses itself after a delay. Each host keeps one overlay animator.
#include "mavrel/ui/presentation/Presentation.h"

#include "mavrel/support/Animations.h"

#include <QLabel>

class QProgressBar;
class QTimer;

#include <functional>
#include <optional>

namespace mavrel::ui::overlays {

OverlayAnimator* overlayAnimator(QWidget* host);
// The overlay presented over the host and not being dismissed, or nullptr.
OverlayContainer* presentedOverlay(QWidget* host);
void presentOverlay(QWidget* host, const DataSetupableViewModel& model);
// Dismisses the presented overlay; with an identifier only when the overlay carries that identifier.
void dismissOverlay(QWidget* host, const std::optional<QString>& identifier = std::nullopt);

// Plays one of the application's animations, once or in a loop; a timer of its own, so nothing of it outlives it.
class AnimationView : public QWidget {
    Q_OBJECT
public:
    explicit AnimationView(QWidget* parent = nullptr);
    // Starts the animation from its first frame; `completion` runs once when a single play ends or is cut short
    // by the next play (with whether it ran to its end). No animation: shows nothing and completes at once.
    void play(std::optional<MavrelAnimation> animation, bool loop, std::function<void(bool)> completion = {});
    const std::optional<MavrelAnimation>& animation() const { return animation_; }
    int frame() const { return frame_; }
    int frameCount() const { return frames_; }
    // Shows a frame of the playing animation (still pictures of it).
    void seek(int frame);
    int playCount() const { return plays_; }
    bool isPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void complete(bool finished);
    QTimer* timer_;
    std::optional<MavrelAnimation> animation_;
    std::function<void(bool)> completion_;
    int frame_ = 0, frames_ = 0, plays_ = 0;
    bool loop_ = false;
};

// The animation whose resource has this name, if any.
std::optional<MavrelAnimation> animationNamed(const QString& name);

// The panel over a page while it works: an animation, a title, a message and a progress bar.
struct LoadingOverlayModel {
    QString title;
    std::optional<MavrelAnimation> animation;
    std::optional<QString> message;
    std::optional<double> progress;   // fraction done; none: indeterminate
    bool operator==(const LoadingOverlayModel&) const = default;
    friend size_t qHash(const LoadingOverlayModel& m, size_t seed);
};
class LoadingOverlayView : public QWidget {
    Q_OBJECT
public:
    using Data = LoadingOverlayModel;
    explicit LoadingOverlayView(QWidget* parent = nullptr);
    // Texts and bar follow every model; the animation restarts only when the model names one.
    void setup(const LoadingOverlayModel& model);
    AnimationView* animationView;
    QLabel* titleLabel;
    QLabel* messageLabel;
    QProgressBar* progressBar;
    // The bar's value as asked (100 × progress, not clamped); the bar itself shows it held to 0–100.
    std::optional<double> progressValue() const { return progressValue_; }
    bool isIndeterminate() const;

private:
    std::optional<double> progressValue_;
};

struct MessageOverlayModel {
    QString animation; // resource name of the animation ("checkSuccess"), may be empty
    QString message;
    std::function<void()> animationCompletion;
    bool operator==(const MessageOverlayModel& o) const { return animation == o.animation && message == o.message; }
    friend size_t qHash(const MessageOverlayModel& m, size_t seed = 0) { return qHashMulti(seed, m.message, m.animation); }
};
// The short result panel: the animation over a message of up to four lines, shown as plain text.
class MessageOverlayView : public QWidget {
    Q_OBJECT
public:
    using Data = MessageOverlayModel;
    static constexpr int maxLines = 4;
    static constexpr int completionDelayMs = 1000;
    explicit MessageOverlayView(QWidget* parent = nullptr);
    // Plays the model's animation from its start; its completion runs 1 s after the animation has ended, also
    // when the overlay has gone by then, but never after the window that showed it.
    void setup(const MessageOverlayModel& model);
    void okPress();
    std::function<void()> pressedContinueCallback;
    QLabel* titleLabel;
    QWidget* artworkContainerView;
    AnimationView* animationView;
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Shows the message (as plain text) and dismisses it after `delaySeconds`, unless another overlay took its place.
void presentMessageOverlay(QWidget* host, const MessageOverlayModel& model, double delaySeconds = 1.5);

} // namespace mavrel::ui::overlays
