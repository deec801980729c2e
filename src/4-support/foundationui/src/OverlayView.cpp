#include "foundationui/OverlayView.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tolvane {

// The card: a rounded, nearly opaque panel with a thin light border, sized to its content's ideal size.
class OverlayCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, OverlayView::cornerRadius, OverlayView::cornerRadius);
        QColor material = palette().color(QPalette::Window);
        material.setAlphaF(0.94f);
        p.fillPath(path, material);
        p.setPen(QPen(QColor(255, 255, 255, 51), 1)); // white at 0.2, inside the edge
        p.drawPath(path);
    }
};

namespace {

// A spring with response 0.5 s and damping fraction 0.8, as an easing curve over the animation's duration.
qreal spring(qreal t)
{
    const qreal zeta = 0.8;
    const qreal omega = 2 * M_PI / 0.5;
    const qreal seconds = t * OverlayView::springDurationMs / 1000.0 * 1.6; // settle within the duration
    const qreal wd = omega * std::sqrt(1 - zeta * zeta);
    const qreal envelope = std::exp(-zeta * omega * seconds);
    const qreal value = 1 - envelope * (std::cos(wd * seconds) + zeta * omega / wd * std::sin(wd * seconds));
    return t >= 1 ? 1 : value;
}

QIcon closeIcon(const QWidget* w)
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("window-close"));
    if (icon.isNull())
        icon = w->style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    return icon;
}

} // namespace

OverlayView::OverlayView(bool showCloseButton, std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), showCloseButton_(showCloseButton), onDismiss_(std::move(onDismiss)), content_(content)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);

    card_ = new OverlayCard(this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showCloseButton_) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(20, 20, 20, 8);
        closeButton_ = new QToolButton(card_);
        closeButton_->setAutoRaise(true); // borderless
        closeButton_->setIcon(closeIcon(this));
        closeButton_->setIconSize(QSize(20, 20));
        closeButton_->setAccessibleName(tr("Close"));
        connect(closeButton_, &QToolButton::clicked, this, &OverlayView::closePressed);
        row->addWidget(closeButton_);
        row->addStretch(1);
        column->addLayout(row);
    }
    if (content) {
        content->setParent(card_);
        content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(content);
    }
    column->setSizeConstraint(QLayout::SetFixedSize); // the card keeps the content's ideal size

    auto* shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setColor(QColor(0, 0, 0, 38)); // black at 0.15
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 10);
    card_->setGraphicsEffect(shadow);

    animation_ = new QVariantAnimation(this);
    animation_->setDuration(springDurationMs);
    QEasingCurve curve;
    curve.setCustomType(spring);
    animation_->setEasingCurve(curve);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPresentation(v.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        snapshot_ = QPixmap();
        card_->setVisible(presentation_ > 0);
        update();
    });

    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    setPresentation(0);
}

QWidget* OverlayView::card() const
{
    return card_;
}

qreal OverlayView::cardScale() const
{
    return hiddenScale + (1 - hiddenScale) * presentation_;
}

qreal OverlayView::cardOpacity() const
{
    return std::clamp(presentation_, 0.0, 1.0);
}

void OverlayView::setPresentation(qreal value)
{
    presentation_ = value;
    // While the card is in motion it is painted from a snapshot, scaled; at rest the real card shows.
    const bool atRest = animation_->state() != QAbstractAnimation::Running;
    card_->setVisible(atRest && presentation_ >= 1);
    update();
}

void OverlayView::layoutCard()
{
    card_->adjustSize();
    const QSize s = card_->sizeHint().expandedTo(card_->minimumSizeHint());
    card_->resize(s);
    card_->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void OverlayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    layoutCard();
    isVisible_ = true;
    card_->setVisible(true);
    snapshot_ = card_->grab();
    card_->setVisible(false);
    animation_->stop();
    animation_->setStartValue(presentation_);
    animation_->setEndValue(1.0);
    animation_->setDuration(springDurationMs);
    animation_->start();
}

void OverlayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    isVisible_ = false;
    animation_->stop();
    setPresentation(0); // a later appearance animates again
}

bool OverlayView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutCard();
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * backdropOpacity)));
    if (card_->isVisible() || snapshot_.isNull() || presentation_ <= 0)
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(cardOpacity());
    const QPointF centre = QRectF(card_->geometry()).center();
    p.translate(centre);
    p.scale(cardScale(), cardScale());
    const QSizeF size = QSizeF(snapshot_.size()) / snapshot_.devicePixelRatio();
    p.drawPixmap(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), snapshot_, QRectF(snapshot_.rect()));
}

// The backdrop swallows pointer input so that nothing behind it is reached; it has no action of its own.
void OverlayView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void OverlayView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void OverlayView::wheelEvent(QWheelEvent* event) { event->accept(); }

void OverlayView::closePressed()
{
    // The dismissal fades the overlay out with an ease-in-out curve of 0.3 s, then hands over to the owner.
    layoutCard();
    snapshot_ = card_->grab();
    animation_->stop();
    animation_->setStartValue(presentation_);
    animation_->setEndValue(0.0);
    animation_->setDuration(dismissDurationMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    card_->setVisible(false);
    QPointer<OverlayView> self(this);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(animation_, &QVariantAnimation::finished, this, [self, connection] {
        QObject::disconnect(*connection);
        if (!self)
            return;
        QEasingCurve curve;
        curve.setCustomType(spring);
        self->animation_->setEasingCurve(curve);
        if (self->onDismiss_)
            self->onDismiss_();
    });
    animation_->start();
}

} // namespace tolvane
