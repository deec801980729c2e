#include "mavrel/support/OverlayPresentation.h"

#include "tolvane/Dispatch.h"

#include <QGraphicsOpacityEffect>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QUuid>
#include <QVBoxLayout>

namespace mavrel {

OverlayViewController::OverlayViewController(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
}

bool OverlayViewController::needsNewContentView(const DataSetupableViewModel& model) const
{
    return !content_ || contentType_ != model.viewType;
}

void OverlayViewController::setup(const DataSetupableViewModel& model)
{
    presentingOverlayIdentifier_ = model.identifier;
    if (needsNewContentView(model)) {
        if (content_)
            content_->deleteLater();
        content_ = model.makeView ? model.makeView(this) : new QWidget(this);
        contentType_ = model.viewType;
        layout()->addWidget(content_);
    }
    if (model.setupView)
        model.setupView(content_, model.data);
    if (model.viewConfigurator)
        model.viewConfigurator(content_);
}

void OverlayViewController::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 102));
}

void OverlayViewController::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

bool OverlayViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayAnimator::present(OverlayViewController* overlay, QWidget* host)
{
    overlay->setParent(host);
    overlay->setGeometry(host->rect());
    host->installEventFilter(overlay);
    auto* effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(0);
    overlay->setGraphicsEffect(effect);
    overlay->show();
    overlay->raise();
    auto* a = new QPropertyAnimation(effect, "opacity", overlay);
    a->setDuration(200);
    a->setEndValue(1.0);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverlayAnimator::dismiss(OverlayViewController* overlay)
{
    overlay->setProperty("mavrelDismissed", true);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    if (!effect) {
        overlay->deleteLater();
        return;
    }
    auto* a = new QPropertyAnimation(effect, "opacity", overlay);
    a->setDuration(200);
    a->setEndValue(0.0);
    QObject::connect(a, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace overlays {

static const char* const animatorProperty = "mavrelOverlayAnimator";

OverlayAnimator* overlayAnimator(QWidget* host)
{
    if (auto* a = qobject_cast<OverlayAnimator*>(host->property(animatorProperty).value<QObject*>()))
        return a;
    auto* a = new OverlayAnimator(host);
    host->setProperty(animatorProperty, QVariant::fromValue(static_cast<QObject*>(a)));
    return a;
}

OverlayViewController* presentedOverlayViewController(QWidget* host)
{
    for (auto* o : host->findChildren<OverlayViewController*>(QString(), Qt::FindDirectChildrenOnly))
        if (!o->property("mavrelDismissed").toBool())
            return o;
    return nullptr;
}

void presentOverlay(QWidget* host, const DataSetupableViewModel& model)
{
    if (auto* presented = presentedOverlayViewController(host)) {
        if (!presented->needsNewContentView(model)) {
            presented->setup(model);
            return;
        }
        overlayAnimator(host)->dismiss(presented);
    }
    auto* overlay = new OverlayViewController;
    overlay->setup(model);
    overlayAnimator(host)->present(overlay, host);
}

void presentOverlay(QWidget* host, OverlayViewController* overlay)
{
    if (!host || !overlay)
        return;
    overlayAnimator(host)->present(overlay, host);
}

namespace {
struct MessageOverlayView {};
} // namespace

void presentMessageOverlay(QWidget* host, const MessageOverlayModel& message, double delaySeconds)
{
    DataSetupableViewModel model;
    model.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    model.viewType = typeid(MessageOverlayView);
    model.makeView = [](QWidget* parent) {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    model.setupView = [](QWidget* view, const std::any& data) {
        static_cast<QLabel*>(view)->setText(std::any_cast<MessageOverlayModel>(data).message);
    };
    model.data = message;
    presentOverlay(host, model);
    QPointer<QWidget> weakHost(host);
    const QString identifier = model.identifier;
    tolvane::mainAfter(delaySeconds, [weakHost, identifier] {
        if (weakHost)
            dismissOverlay(weakHost, identifier);
    });
}

void dismissOverlay(QWidget* host, const std::optional<QString>& identifier)
{
    auto* presented = presentedOverlayViewController(host);
    if (!presented)
        return;
    if (identifier && presented->presentingOverlayIdentifier() != identifier)
        return;
    overlayAnimator(host)->dismiss(presented);
}

} // namespace overlays
} // namespace mavrel
