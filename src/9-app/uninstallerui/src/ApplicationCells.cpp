/*
 * Fills the three outline rows from their models and passes clicks and hovers to the callbacks. A
 * setup() first gives the texts to the kit item beneath, then sets the disclosure and the check
 * box, with the box last so that a mixed mark stays. The two upper rows remember that mark and set
 * it again whenever they are shown. The application row also lays out and paints its own icon,
 * beside a title it moves after each layout of the base class.
 */
#include "mavrel/uninstallui/ApplicationCells.h"

#include <mavrel/ui/controls/Controls.h>

#include <QCheckBox>
#include <QLabel>
#include <QPainter>

namespace mavrel::uninstallui {

using uninstall::CheckState;

namespace {

// The box shows the mark as given; a click on it ends on or off, never mixed (a mixed box turns on).
void cellShowCheck(QCheckBox* box, CheckState s)
{
    // Switched off again for a plain on or off, because a tristate box steps from unchecked to
    // partially checked on a click.
    box->setTristate(s == CheckState::mixed);
    box->setCheckState(s == CheckState::on ? Qt::Checked : s == CheckState::mixed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// By the picture, as the models compare their icons.
size_t cellIconHash(const ui::ImageRef& icon, size_t seed)
{
    // Without an icon the seed passes through unchanged, so the title hashed into it still counts.
    return icon ? qHashBits(icon->constBits(), size_t(icon->sizeInBytes()), seed) : seed;
}

// The disclosure button follows the model: hidden for a row that cannot open, its state the row's expansion.
template <typename Cell>
void cellShowDisclosure(Cell& cell, bool expandable, bool expanded)
{
    cell.setHasChildren(expandable);
    cell.disclosureButton->setChecked(expanded);
}

// The two upper cells hand the kit item's check, disclosure and hover on to whatever their owner set last.
template <class Cell>
void forwardToCallbacks(Cell& cell)
{
    // The callbacks are looked up at each call, not copied here, so the owner may set or replace
    // them after construction. Each is tested first, since calling an empty std::function throws.
    cell.selectionChanged = [&cell](bool on) {
        if (cell.callbacks.selectionChanged)
            cell.callbacks.selectionChanged(on);
    };
    cell.expansionChanged = [&cell](bool open) {
        if (cell.callbacks.expansionChanged)
            cell.callbacks.expansionChanged(open);
    };
    // The kit's item pointer is ignored and the cell itself is passed, as the owner answers
    // through its setHoverHighlighted.
    cell.hoverChanged = [&cell](bool over, ui::ApplicationResourceGroupViewItem*) {
        if (cell.callbacks.hoverChanged)
            cell.callbacks.hoverChanged(over, cell);
    };
}

} // namespace

bool sameCellIcon(const ui::ImageRef& a, const ui::ImageRef& b)
{
    if (!a || !b)
        return !a && !b;
    // Both are present here, so they may be dereferenced; equal references spare the comparison of
    // the pictures.
    return a == b || *a == *b;
}

// Written out, not defaulted, so that icons go through sameCellIcon. A field added to the model
// belongs here and in qHash.
bool ApplicationFileCellView::Model::operator==(const Model& o) const
{
    return title == o.title && sameCellIcon(icon, o.icon) && size == o.size && selectionState == o.selectionState;
}

size_t qHash(const ApplicationFileCellView::Model& m, size_t seed)
{
    return qHashMulti(cellIconHash(m.icon, qHash(m.title, seed)), m.size, int(m.selectionState));
}

size_t qHash(const ApplicationResourceGroupCellView::Model& m, size_t seed)
{
    return qHashMulti(seed, m.title, m.size, m.expandable, m.isExpanded, int(m.selectionState));
}

bool ApplicationItemCellView::Model::operator==(const Model& o) const
{
    return title == o.title && sameCellIcon(icon, o.icon) && size == o.size && expandable == o.expandable && selectionState == o.selectionState
        && isExpanded == o.isExpanded;
}

size_t qHash(const ApplicationItemCellView::Model& m, size_t seed)
{
    return qHashMulti(cellIconHash(m.icon, qHash(m.title, seed)), m.size, m.expandable, int(m.selectionState), m.isExpanded);
}

// ----- File -----

ApplicationFileCellView::ApplicationFileCellView(QWidget* parent) : ui::ApplicationFileViewItem(parent)
{
    selectionChanged = [this](bool on) {
        if (callbacks.selectionChanged)
            callbacks.selectionChanged(on);
    };
}

void ApplicationFileCellView::setup(const Model& m)
{
    ui::ApplicationFileViewItem::setup({m.title, m.icon, m.size});
    cellShowCheck(checkButton, m.selectionState);
}

// ----- Group of files -----

ApplicationResourceGroupCellView::ApplicationResourceGroupCellView(QWidget* parent) : ui::ApplicationResourceGroupViewItem(parent)
{
    forwardToCallbacks(*this);
}

void ApplicationResourceGroupCellView::setup(const Model& m)
{
    ui::ApplicationResourceGroupViewItem::setup({m.title, m.size});
    shown_ = m.selectionState;
    // Only on counts as selected: mixed passes false here, and cellShowCheck below then shows it
    // as partially checked.
    setSelected(m.selectionState == CheckState::on);
    cellShowDisclosure(*this, m.expandable, m.isExpanded);
    cellShowCheck(checkButton, shown_);
}

void ApplicationResourceGroupCellView::setHoverHighlighted(bool on)
{
    // The outline draws rows as they are now: no fade in between.
    disclosureButton->setHoverHighlighted(on, false);
}

void ApplicationResourceGroupCellView::showEvent(QShowEvent* event)
{
    ui::ApplicationResourceGroupViewItem::showEvent(event);
    // The row's own showing knows only on and off.
    cellShowCheck(checkButton, shown_);
}

// ----- Application -----

ApplicationItemCellView::ApplicationItemCellView(QWidget* parent) : ui::ApplicationResourceGroupViewItem(parent)
{
    // Changes a copy of the label's font and sets it back: 10 pt becomes 11 pt.
    titleLabel->setFont([f = titleLabel->font()]() mutable {
        f.setPointSizeF(f.pointSizeF() + 1);
        return f;
    }());
    forwardToCallbacks(*this);
}

void ApplicationItemCellView::setup(const Model& m)
{
    ui::ApplicationResourceGroupViewItem::setup({m.title, m.size});
    icon_ = m.icon;
    shown_ = m.selectionState;
    setSelected(m.selectionState == CheckState::on);
    cellShowDisclosure(*this, m.expandable, m.isExpanded);
    cellShowCheck(checkButton, shown_);
    // New contents need not change the row's size, so the layout is run by hand; the title's shift
    // for the icon is part of it.
    resizeEvent(nullptr);
    update();
}

void ApplicationItemCellView::setHoverHighlighted(bool on)
{
    disclosureButton->setHoverHighlighted(on, false);
}

void ApplicationItemCellView::showEvent(QShowEvent* event)
{
    ui::ApplicationResourceGroupViewItem::showEvent(event);
    cellShowCheck(checkButton, shown_);
    resizeEvent(nullptr);
}

QRectF ApplicationItemCellView::iconRect() const
{
    const QRect check = checkButton->geometry();
    // QRect::right() is the last pixel inside, hence the + 1 before the gap of 6: a box at x 10,
    // 16 wide, has right() 25, and the icon starts at 32. QWidget::height() is spelled out because
    // the class's own height constant hides it.
    return QRectF(check.right() + 1 + 6, (QWidget::height() - iconSide) / 2.0, iconSide, iconSide);
}

void ApplicationItemCellView::resizeEvent(QResizeEvent* event)
{
    ui::ApplicationResourceGroupViewItem::resizeEvent(event);
    // The title moves over for the icon.
    const int shift = iconSide + 8;
    // Read after the base class has laid the title out, as the shift is relative: left 30 becomes
    // 70 while the right edge stays. Were the base not to place the title afresh, each call would
    // add another 40.
    QRect title = titleLabel->geometry();
    title.setLeft(title.left() + shift);
    titleLabel->setGeometry(title);
}

void ApplicationItemCellView::paintEvent(QPaintEvent*)
{
    // A row without an icon still keeps the space for it, since resizeEvent shifts the title
    // either way.
    if (!icon_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(iconRect(), *icon_);
}

} // namespace mavrel::uninstallui
