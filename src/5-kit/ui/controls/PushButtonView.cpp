/*
 * Draws a push button as a plain widget, with a QLabel for its title and an action callback in
 * place of a signal. applyStyle turns style_ and size_ into colours, border and height, and
 * paintEvent draws from those fields with the fill that fillColor picks. Mouse events set
 * highlighted_, which governs the look, and mouseDown_, which records that a press began here; a
 * release runs action only if it comes inside after such a press. click() takes a shorter path and
 * leaves both flags alone.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace mavrel::ui {

using namespace controls_detail;

// ----- Drawn push button -----

MavrelButtonView::MavrelButtonView(QWidget* parent) : QWidget(parent), text_(new QLabel(this))
{
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignCenter);
    QFont f = text_->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    text_->setFont(f);
    // Presses on the text must reach this widget, whose mouse handlers do the work.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyStyle();
}

void MavrelButtonView::setStyle(Style s)
{
    style_ = s;
    applyStyle();
}

void MavrelButtonView::setSize(Size s)
{
    size_ = s;
    applyStyle();
}

void MavrelButtonView::setTitle(const std::optional<QString>& title)
{
    text_->setText(title.value_or(QString()));
}

QString MavrelButtonView::text() const
{
    return text_->text();
}

void MavrelButtonView::click()
{
    if (isEnabled() && action)
        action();
}

void MavrelButtonView::applyStyle()
{
    // The colour and border fields are overwritten below, so values put in them by hand last only
    // until the next setStyle or setSize.
    const QPalette pal = palette();
    borderColor = separatorColor(pal);
    QColor title;
    switch (style_) {
    case Style::primary:
        title = Qt::white;
        backgroundColor = accentColor(pal);
        borderWidth = 0;
        break;
    case Style::standard:
        title = pal.color(QPalette::ButtonText);
        backgroundColor = pal.color(QPalette::Button);
        borderWidth = 1;
        break;
    case Style::destructive:
        title = Qt::white;
        backgroundColor = QColor(255, 59, 48);
        borderWidth = 0;
        break;
    }
    QPalette tp = text_->palette();
    tp.setColor(QPalette::WindowText, title);
    text_->setPalette(tp);
    fixedHeight_ = size_ == Size::standard ? 30 : 32;
    setFixedHeight(fixedHeight_);
}

QColor MavrelButtonView::fillColor() const
{
    // An invalid colour tells paintEvent to fill nothing.
    if (!backgroundColor)
        return {};
    if (!isEnabled()) {
        QColor c = *backgroundColor;
        // Scales the alpha the colour already has: a half transparent background goes to 0.5 *
        // 0.35 = 0.175.
        c.setAlphaF(c.alphaF() * 0.35);
        return c;
    }
    if (highlighted_)
        return palette().color(QPalette::Highlight).darker(130);
    return *backgroundColor;
}

void MavrelButtonView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At 200 x 30 the label is 160 wide and 16 high, at x = 20, y = 7.
    const int w = qRound(width() * 0.8);
    text_->setGeometry((width() - w) / 2, (height() - 16) / 2, w, 16);
}

void MavrelButtonView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // mouseReleaseEvent returns early while disabled and would leave the highlight on.
        highlighted_ = false;
        update();
    }
}

void MavrelButtonView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    if (const QColor fill = fillColor(); fill.isValid())
        p.fillPath(path, fill);
    if (borderColor && borderWidth > 0) {
        // Clipped to the path, so only the inner half of the line shows.
        p.setClipPath(path);
        p.setPen(QPen(*borderColor, borderWidth * 2));
        p.drawPath(path);
    }
}

void MavrelButtonView::mousePressEvent(QMouseEvent*)
{
    if (!isEnabled())
        return;
    highlighted_ = true;
    mouseDown_ = true;
    update();
}

void MavrelButtonView::mouseMoveEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    // Dragging out clears the highlight but keeps mouseDown_, so coming back lights it up again.
    highlighted_ = rect().contains(event->position().toPoint()) && mouseDown_;
    update();
}

void MavrelButtonView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // Read before the reset below; action runs last, when the view is already back at rest.
    const bool wasDown = mouseDown_;
    highlighted_ = false;
    mouseDown_ = false;
    update();
    if (inside && wasDown && action)
        action();
}

} // namespace mavrel::ui
