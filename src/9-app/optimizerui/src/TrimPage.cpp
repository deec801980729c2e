/*
 * Binds the Trim switch view to its controller: flips go to the controller, and its state changes
 * come back as a presentation that redraws the view.
 */
#include "mavrel/optimizerui/OptimizerPages.h"

#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/views/PanelViews.h>

#include <QVBoxLayout>

namespace mavrel::optimizerui {

TrimViewController::TrimViewController(TrimController& controller, QWidget* parent) : QWidget(parent), controller_(controller), trimView_(new ui::TrimView(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(trimView_);
    QPointer<TrimViewController> self(this);
    trimView_->callbacks.switchStateChanged = [self](bool on) {
        if (!self)
            return;
        // A refused flip leaves the state alone: switching off while isEnabling settles still
        // gives isOn true, so the switch returns to on.
        self->controller_.flip(on);
        // A flip the controller did not take (a change is under way) puts the switch back.
        if (self->controller_.presentation().isOn != on)
            self->apply(true);
    };
    connect(&controller_, &TrimController::stateChanged, this, [this] { apply(true); });
    connect(&controller_, &TrimController::toggleFailed, this, [this](const QString& title, const QString& message) {
        if (alert)
            alert(this, title, message);
        // After a failed request the state still shows the change under way; this overriding read
        // replaces it, whether or not an alert is set.
        controller_.readStatus(true);
    });
    // Shows the current state without animation before the first reading is asked for.
    apply(false);
    controller_.pageOpened();
}

void TrimViewController::apply(bool animated)
{
    const TrimPresentation p = controller_.presentation();
    const ui::TrimView::Model model{p.isOn, p.statusMessage, p.isLoading};
    if (animated) {
        trimView_->setupAnimated(model);
    } else {
        trimView_->setup(model);
        if (p.isLoading)
            trimView_->loadingIndicator->start();
        else
            trimView_->loadingIndicator->stop();
    }
    trimView_->switchButton->setEnabled(p.switchEnabled);
}

} // namespace mavrel::optimizerui
