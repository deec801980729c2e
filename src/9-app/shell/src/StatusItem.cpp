/*
 * Puts an entry into the status bar it is given and makes a button that carries a painted
 * placeholder. The button takes its width from the content, lays the content out again on every
 * resize and paints its pressed background beneath it.
 */
#include "mavrel/shell/StatusItem.h"

#include "mavrel/monitor/panels/PanelItem.h"

#include <QPainter>

namespace mavrel::shell {

StatusItemPlaceholder::StatusItemPlaceholder(QWidget* parent) : QWidget(parent)
{
    // Clicks fall through to the button that holds this view, which would otherwise never be
    // pressed.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusItemPlaceholder::paintEvent(QPaintEvent*)
{
    // The 100 by 30 frame, centred; what lies outside the view is cut off.
    QPainter p(this);
    const QSize frame = sizeHint();
    // In a view 100 by 24 the top is (24 - 30) / 2 = -3, so 3 pixels are lost above and below.
    p.fillRect(QRect(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame), Qt::red);
}

StatusItemButton::StatusItemButton(QWidget* content, QWidget* parent) : QAbstractButton(parent), content_(content)
{
    // From here the button owns the content and deletes it with itself.
    content_->setParent(this);
    setFocusPolicy(Qt::NoFocus);
}

QSize StatusItemButton::sizeHint() const
{
    return {content_->sizeHint().width(), 24};
}

QRect StatusItemButton::contentRect(QSize size)
{
    return {0, (size.height() - contentHeight) / 2, size.width(), contentHeight};
}

void StatusItemButton::resizeEvent(QResizeEvent*)
{
    content_->setGeometry(contentRect(size()));
}

void StatusItemButton::paintEvent(QPaintEvent*)
{
    // Highlighted by its background while pressed.
    if (isDown()) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = palette().color(QPalette::WindowText);
        // A faint tint of the text colour, so it follows light and dark palettes.
        c.setAlphaF(0.2f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
}

StatusItem::StatusItem(StatusBarHost& host)
{
    // The content first, then the item in the status bar, then the content into the item's button.
    auto* content = new StatusItemPlaceholder;
    auto placeholder = std::make_shared<PanelItem>(QUuid::createUuid(), std::vector<WidgetPtr>{}, std::vector<WidgetPtr>{}, PanelItemKind::custom,
                                                   QStringLiteral("Status Item"));
    itemId_ = placeholder->id();
    host.addItem(placeholder);
    button_ = new StatusItemButton(content);
    button_->resize(button_->sizeHint());
}

StatusItem::~StatusItem()
{
    // The button was made without a parent, so it is deleted here, and the placeholder goes with
    // it.
    delete button_;
}

} // namespace mavrel::shell
