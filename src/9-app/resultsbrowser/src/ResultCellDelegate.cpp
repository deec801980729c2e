#include "ResultCellDelegate.h"

#include "mavrel/resultsui/GroupedResultsBrowser.h"
#include "mavrel/resultsui/ResultCells.h"

#include <mavrel/strings/Localized.h>

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace mavrel::resultsui {

namespace {

QIcon resultCellIcon(const ItemCellModel& m, ResultsIconCache& icons)
{
    if (!m.iconName)
        return {};
    return icons.icon(*m.iconName, m.expandable ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
}

} // namespace

ResultCellDelegate::ResultCellDelegate(GroupedResultsModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

int ResultCellDelegate::disclosureWidth(const QFontMetrics& fm) const
{
    return std::max(fm.horizontalAdvance(Localized::disclosureButtonShow()), fm.horizontalAdvance(Localized::disclosureButtonHide())) + 16;
}

QSize ResultCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (const auto* n = model_->nodeAt(index)) {
        s.setHeight(resultRowHeight(browserRowKind(*n)));
        // The size column fits the painted text with its margins.
        if (index.column() == 1)
            s.setWidth(option.fontMetrics.horizontalAdvance(resultsBytes(n->size)) + 16);
    }
    return s;
}

void ResultCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* n = model_->nodeAt(index);
    if (!n) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const ItemCellModel m = itemCellModel(*n, resultsBytes(n->size));
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        // The rounded highlight behind the row's content.
        QPainterPath path;
        path.addRoundedRect(QRectF(option.rect).adjusted(index.column() == 0 ? 2 : -8, 1, index.column() == 0 ? 8 : -2, -1), 8, 8);
        painter->setClipRect(option.rect);
        painter->fillPath(path, pal.color(QPalette::AlternateBase).darker(pal.color(QPalette::Window).lightness() > 128 ? 108 : 70));
        painter->setClipping(false);
    }
    painter->setPen(pal.color(QPalette::Text));
    if (index.column() == 1) {
        painter->drawText(option.rect.adjusted(4, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, m.size);
        painter->restore();
        return;
    }
    const ItemCellLayout l = layoutItemCell(m, option.rect, disclosureWidth(option.fontMetrics));
    QStyleOptionButton check;
    check.rect = l.check;
    check.state = QStyle::State_Enabled
                  | (m.selectionState == uninstall::CheckState::on      ? QStyle::State_On
                     : m.selectionState == uninstall::CheckState::mixed ? QStyle::State_NoChange
                                                                        : QStyle::State_Off);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, option.widget);
    if (!l.icon.isEmpty())
        resultCellIcon(m, model_->icons()).paint(painter, l.icon);
    // Names are shown as plain text, elided, one line.
    const QString title = option.fontMetrics.elidedText(QString(m.title).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideMiddle, l.title.width());
    painter->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, title);
    // The disclosure button shows while the pointer is over a row that can open.
    if (!l.disclosure.isEmpty() && (option.state & QStyle::State_MouseOver)) {
        QColor bg = pal.color(QPalette::Text);
        bg.setAlphaF(0.12f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(bg);
        painter->drawRoundedRect(l.disclosure, l.disclosure.height() / 2.0, l.disclosure.height() / 2.0);
        painter->setPen(pal.color(QPalette::Text));
        painter->drawText(l.disclosure, Qt::AlignCenter, m.isExpanded ? Localized::disclosureButtonHide() : Localized::disclosureButtonShow());
    }
    painter->restore();
}

bool ResultCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease || index.column() != 0)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* n = model_->nodeAt(index);
    auto* e = static_cast<QMouseEvent*>(event);
    if (!n || e->button() != Qt::LeftButton)
        return false;
    const ItemCellLayout l = layoutItemCell(itemCellModel(*n, QString()), option.rect, disclosureWidth(option.fontMetrics));
    const QPoint p = e->position().toPoint();
    if (l.check.adjusted(-3, -3, 3, 3).contains(p)) {
        model->setData(index, checkClickResult(n->state) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        return true;
    }
    if (!l.disclosure.isEmpty() && l.disclosure.contains(p)) {
        Q_EMIT expansionToggled(index);
        return true;
    }
    return false;
}

} // namespace mavrel::resultsui
