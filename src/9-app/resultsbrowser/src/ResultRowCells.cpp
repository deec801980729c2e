/*
 * Sizes result rows by their node and paints just the selection plate, never calling the base
 * paint, so no item text is drawn here.
 */
#include "mavrel/resultsui/ResultRowCells.h"

#include <QPainter>
#include <QPainterPath>

namespace mavrel::resultsui {

QSize ResultRowCellsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // An index without a node keeps the base height.
    if (const auto* n = node_(index))
        s.setHeight(cells_.rowHeight(*n));
    return s;
}

void ResultRowCellsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (!(option.state & QStyle::State_Selected))
        return;
    const QPalette& pal = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 8, 8);
    // A factor under 100 makes darker() lighten: 108 dims the plate slightly on a light window, 70
    // brightens it on a dark one.
    painter->fillPath(path, pal.color(QPalette::AlternateBase).darker(pal.color(QPalette::Window).lightness() > 128 ? 108 : 70));
    painter->restore();
}

} // namespace mavrel::resultsui
