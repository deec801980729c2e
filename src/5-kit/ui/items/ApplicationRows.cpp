/*
 * Three checkbox rows for lists of files, resource groups and settings. setup() fills in the texts
 * and icon, and resizeEvent() places the children by hand from their size hints and, in the file
 * and group rows, the indentation. There is no layout manager, so a setter that moves children
 * calls resizeEvent(nullptr) itself; the handlers never read the event. Clicks leave through
 * callbacks that report the box's state, while selection set from code only changes the box.
 */
#include "mavrel/ui/items/ApplicationRows.h"

#include <QPointer>

#include "mavrel/strings/Localized.h"
#include "mavrel/ui/controls/Controls.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QPainter>

namespace mavrel::ui {

namespace {

// The callback may be unset, in which case a click changes nothing but the box.
void applicationRowReport(const QCheckBox* box, const std::function<void(bool)>& report)
{
    // Mixed counts as not selected.
    if (report)
        report(box->checkState() == Qt::Checked);
}

} // namespace

// Keeps the offered position and ignores the offered size, so the row has the same extent wherever
// it is put.
QRectF applicationRowPreferredFrame(const QRectF& offered)
{
    return QRectF(offered.topLeft(), QSizeF(ApplicationFileViewItem::preferredWidth, ApplicationFileViewItem::height));
}

// ----- File row -----

ApplicationFileViewItem::ApplicationFileViewItem(QWidget* parent)
    : QWidget(parent), checkButton(new QCheckBox(this)), titleLabel(makePlainLabel(this, 12, 400)),
      sizeLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // clicked() comes from user action and not from setChecked(), so selection set from code is
    // not reported back as a choice.
    connect(checkButton, &QCheckBox::clicked, this, [this] { selectPress(); });
    resize(int(preferredWidth), int(height));
}

void ApplicationFileViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    icon_ = m.icon;
    sizeLabel->setText(m.size);
    // The icon is painted by the row rather than held in a label, so a new one needs a repaint.
    update();
}

void ApplicationFileViewItem::setIndentationLevel(int level)
{
    indent_ = indentationInset * level;
    // The row's own size has not changed, so Qt sends no resize event and the layout is run by
    // hand.
    resizeEvent(nullptr);
    update();
}

void ApplicationFileViewItem::selectPress()
{
    applicationRowReport(checkButton, selectionChanged);
}

void ApplicationFileViewItem::resizeEvent(QResizeEvent*)
{
    // The class has a constant named height that hides the method, hence the qualified call.
    const int w = width(), h = QWidget::height();
    const int x = int(indent_);
    const QSize cb = checkButton->sizeHint();
    checkButton->setGeometry(x + 4, (h - cb.height()) / 2, cb.width(), cb.height());
    // The size text gets what it needs, but at most a third of the row: 100 of 300.
    const int sizeW = std::min(w / 3, sizeLabel->sizeHint().width() + 4);
    sizeLabel->setGeometry(w - 8 - sizeW, 0, sizeW, h);
    // Leaves room for the 16-wide icon that paintEvent() draws. At indentation 0 with a box 16
    // wide, the icon spans 24 to 40 and the title starts at 44, whether or not there is an icon.
    const int textX = x + 4 + cb.width() + 6 + 18;
    // The 14 is the right margin of 8 and a gap of 6 before the size. Deep indentation could make
    // the width negative, so it stops at 0.
    titleLabel->setGeometry(textX, 0, std::max(0, w - textX - sizeW - 14), h);
}

void ApplicationFileViewItem::paintEvent(QPaintEvent*)
{
    if (!icon_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The left edge repeats the sum in resizeEvent(); change both together or the icon runs into
    // the box or the title.
    p.drawImage(QRectF(indent_ + 4 + checkButton->sizeHint().width() + 4, (QWidget::height() - 16) / 2.0, 16, 16), *icon_);
}

// ----- Resource group row -----

ApplicationResourceGroupViewItem::ApplicationResourceGroupViewItem(QWidget* parent)
    : QWidget(parent), checkButton(new QCheckBox(this)), disclosureButton(new DisclosureButton(this)),
      titleLabel(makePlainLabel(this, 12, 600)), sizeLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      trackingView(new kit::NSMouseTrackingView(this))
{
    // The tracking view covers the whole row, buttons included, and must not take their clicks.
    trackingView->setHitEnabled(false);
    // The callback is held by another object, so it checks a guarded pointer that turns null once
    // the row is destroyed.
    QPointer<ApplicationResourceGroupViewItem> self(this);
    kit::NSMouseTrackingView::Callbacks callbacks;
    callbacks.mouseOverChanged = [self](bool over) {
        if (self && self->hoverChanged)
            self->hoverChanged(over, self.data());
    };
    trackingView->setCallbacks(std::move(callbacks));
    disclosureButton->setTitle(Localized::disclosureButtonShow());
    disclosureButton->setAlternateTitle(Localized::disclosureButtonHide());
    // Without this isChecked() would stay false, and disclosurePress() could not tell opening from
    // closing.
    disclosureButton->setCheckable(true);
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(checkButton, &QCheckBox::clicked, this, [this] { selectPress(); });
    connect(disclosureButton, &QAbstractButton::clicked, this, [this] { disclosurePress(); });
    resize(300, int(height));
}

void ApplicationResourceGroupViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    sizeLabel->setText(m.size);
}

void ApplicationResourceGroupViewItem::setIndentationLevel(int level)
{
    indent_ = indentationInset * level;
    resizeEvent(nullptr);
}

void ApplicationResourceGroupViewItem::setSelected(bool selected)
{
    selected_ = selected;
    updateState();
}

void ApplicationResourceGroupViewItem::setHasChildren(bool has)
{
    hasChildren = has;
    updateState();
}

// Pushes the stored state into the children. A click on the box does not touch selected_, so this
// restores whatever setSelected() was last given. The layout runs last because the disclosure
// button's visibility decides where the size text ends.
void ApplicationResourceGroupViewItem::updateState()
{
    checkButton->setChecked(selected_);
    disclosureButton->setVisible(hasChildren);
    resizeEvent(nullptr);
}

void ApplicationResourceGroupViewItem::setHovered(bool hovered)
{
    disclosureButton->setHoverHighlighted(hovered, true);
}

void ApplicationResourceGroupViewItem::selectPress()
{
    applicationRowReport(checkButton, selectionChanged);
}

void ApplicationResourceGroupViewItem::disclosurePress()
{
    // A checkable button has already toggled when clicked() arrives, so this is the new state.
    if (expansionChanged)
        expansionChanged(disclosureButton->isChecked());
}

void ApplicationResourceGroupViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateState();
}

void ApplicationResourceGroupViewItem::resizeEvent(QResizeEvent*)
{
    trackingView->setGeometry(rect());
    const int w = width(), h = QWidget::height();
    const int x = int(indent_);
    const QSize cb = checkButton->sizeHint();
    checkButton->setGeometry(x + 4, (h - cb.height()) / 2, cb.width(), cb.height());
    int right = w - 8;
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the row is not on screen yet. In a row 300 wide, a button 40 wide sits at 252 and the size
    // text then ends at 246 instead of 292.
    if (!disclosureButton->isHidden()) {
        const QSize d = disclosureButton->sizeHint();
        disclosureButton->setGeometry(right - d.width(), (h - d.height()) / 2, d.width(), d.height());
        right -= d.width() + 6;
    }
    const int sizeW = std::min(w / 3, sizeLabel->sizeHint().width() + 4);
    sizeLabel->setGeometry(right - sizeW, 0, sizeW, h);
    const int textX = x + 4 + cb.width() + 6;
    titleLabel->setGeometry(textX, 0, std::max(0, right - sizeW - 6 - textX), h);
}

// ----- Setting row -----

AppSettingViewItem::AppSettingViewItem(QWidget* parent)
    : QWidget(parent), checkButton(new QCheckBox(this)), titleLabel(makePlainLabel(this, 13, 500))
{
    connect(checkButton, &QCheckBox::clicked, this, [this] { selectPress(); });
    resize(400, int(height));
}

void AppSettingViewItem::setup(const Model& m)
{
    titleLabel->setText(m.title);
    icon_ = m.icon;
    update();
}

void AppSettingViewItem::setSelected(bool selected)
{
    selected_ = selected;
    // setChecked() does not emit clicked(), so selectionChanged stays silent here.
    checkButton->setChecked(selected_);
}

void AppSettingViewItem::selectPress()
{
    applicationRowReport(checkButton, selectionChanged);
}

void AppSettingViewItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the row drops a click that was never confirmed through setSelected().
    checkButton->setChecked(selected_);
}

void AppSettingViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = QWidget::height();
    const QSize cb = checkButton->sizeHint();
    checkButton->setGeometry(12, (h - cb.height()) / 2, cb.width(), cb.height());
    // Margin, box, gap, 40-wide icon, gap: with a box 16 wide the icon spans 38 to 78 and the
    // title starts at 90. paintEvent() uses the same sum for the icon.
    const int textX = 12 + cb.width() + 10 + 40 + 12;
    titleLabel->setGeometry(textX, 0, std::max(0, w - textX - 12), h);
}

void AppSettingViewItem::paintEvent(QPaintEvent*)
{
    if (!icon_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(12 + checkButton->sizeHint().width() + 10, (QWidget::height() - 40) / 2.0, 40, 40), *icon_);
}

} // namespace mavrel::ui
