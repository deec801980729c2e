#include "mavrel/ui/presentation/Overlays.h"
#include "mavrel/ui/Scenes.h"

#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace mavrel::ui::overlays {

namespace {

constexpr const char* animatorKey = "mavrelOverlayAnimator";
constexpr const char* dismissedKey = "mavrelOverlayDismissed";

} // namespace

MessageOverlayView::MessageOverlayView(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(24);
    // The card takes its size when the view is made, before any text: room for a few lines.
    setMinimumSize(280, 120);
}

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
    presented->setProperty(dismissedKey, true);
    overlayAnimator(host)->animateDismissal(presented, host);
}

void presentOverlay(QWidget* host, const DataSetupableViewModel& model)
{
    if (!host)
        return;
    if (OverlayContainer* presented = presentedOverlay(host)) {
        if (!presented->needsNewContentView(model)) {
            presented->setup(model);
            return;
        }
        dismissOverlay(host);
    }
    auto* overlay = scenes::Overlay{model}.instantiate();
    overlayAnimator(host)->animatePresentation(overlay, host);
}

void presentMessageOverlay(QWidget* host, const MessageOverlayModel& message, double delaySeconds)
{
    if (!host)
        return;
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    presentOverlay(host, DataSetupableViewModel::make<MessageOverlayView>(identifier, message));
    QPointer<QWidget> weakHost(host);
    const int ms = std::isfinite(delaySeconds) ? int(std::clamp(delaySeconds, 0.0, 3600.0) * 1000) : 0;
    QTimer::singleShot(ms, host, [weakHost, identifier] {
        if (weakHost)
            dismissOverlay(weakHost, identifier);
    });
}

} // namespace mavrel::ui::overlays
