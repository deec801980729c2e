#pragma once
// Overlays presented over a screen (a host widget): a view model shown in the overlay container, updated in place
// by the next model of the same view type and replaced by one of another type, and a message overlay that
// dismisses itself after a delay. Each host keeps one overlay animator.
#include "mavrel/ui/presentation/Presentation.h"

#include <QLabel>

#include <functional>
#include <optional>

namespace mavrel::ui::overlays {

OverlayAnimator* overlayAnimator(QWidget* host);
// The overlay presented over the host and not being dismissed, or nullptr.
OverlayContainer* presentedOverlay(QWidget* host);
void presentOverlay(QWidget* host, const DataSetupableViewModel& model);
// Dismisses the presented overlay; with an identifier only when the overlay carries that identifier.
void dismissOverlay(QWidget* host, const std::optional<QString>& identifier = std::nullopt);

struct MessageOverlayModel {
    QString animation; // resource name of the animation, may be empty
    QString message;
    std::function<void()> animationCompletion;
    bool operator==(const MessageOverlayModel& o) const { return animation == o.animation && message == o.message; }
};
// The message overlay's view: the text, shown as it is.
class MessageOverlayView : public QLabel {
    Q_OBJECT
public:
    using Data = MessageOverlayModel;
    explicit MessageOverlayView(QWidget* parent = nullptr);
    void setup(const MessageOverlayModel& model) { setText(model.message); }
};

// Shows the message (as plain text) and dismisses it after `delaySeconds`, unless another overlay took its place.
void presentMessageOverlay(QWidget* host, const MessageOverlayModel& model, double delaySeconds = 1.5);

} // namespace mavrel::ui::overlays
