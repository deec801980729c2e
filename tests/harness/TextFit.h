#pragma once
// Walks a rendered widget tree and names every text a user cannot read whole: a label or a drawn text whose
// glyphs need more room than the rect it was given (descenders of "_" and "g" included), a text drawn shortened,
// and a label that its parent cuts off. Render the tree (grab()) first, so drawn texts are laid out.
#include "LabelLines.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace mavrel::testing {

namespace textfit_detail {

inline QString where(const QWidget* w)
{
    QStringList path;
    for (const QWidget* p = w; p; p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()));
    return path.join(QLatin1Char('/'));
}

// Half a pixel of slack: fractional advances are rounded when a widget is placed.
constexpr double slack = 0.5;

// Where one line's ink lands when drawn in `rect` with `flags` (the vertical alignment places the baseline as
// QPainter does): the advance across, and the glyphs' own top and bottom, descenders of "_" and "g" included.
inline QRectF inkOf(const QString& text, const QFont& font, const QRectF& rect, int flags)
{
    const QFontMetricsF fm(font);
    double baseline = rect.top() + fm.ascent();
    if (flags & Qt::AlignBottom)
        baseline = rect.bottom() - fm.descent();
    else if (flags & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    const QRectF ink = fm.tightBoundingRect(text);
    return QRectF(rect.left(), baseline + ink.top(), fm.horizontalAdvance(text), ink.height());
}

inline void checkLine(QStringList& faults, const QWidget* w, const QString& text, const QString& shown, const QFont& font, const QRectF& rect,
                      int flags)
{
    if (text.trimmed().isEmpty())
        return;
    // Wrapped text comes back broken into lines: only a change beyond the breaks is a cut.
    const bool wraps = flags & Qt::TextWordWrap;
    auto bare = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption)); };
    if (wraps ? bare(shown) != bare(text) : shown != text) {
        faults << QStringLiteral("%1: \"%2\" shown as \"%3\"").arg(where(w), text, shown);
        return;
    }
    if (wraps) {
        // Broken into lines: each line's height, the last without the gap below it.
        const QFontMetricsF fm(font);
        const double need = double(shown.count(QLatin1Char('\n'))) * fm.lineSpacing() + fm.ascent() + fm.descent();
        if (need > rect.height() + slack)
            faults << QStringLiteral("%1: \"%2\" needs %3 px high in lines, has %4").arg(where(w), text).arg(need, 0, 'f', 1).arg(rect.height(), 0, 'f', 1);
        return;
    }
    const QRectF ink = inkOf(text, font, rect, flags);
    if (ink.width() > rect.width() + slack)
        faults << QStringLiteral("%1: \"%2\" needs %3 px across, has %4").arg(where(w), text).arg(ink.width(), 0, 'f', 1).arg(rect.width(), 0, 'f', 1);
    // The painter clips to the view, not to the rect: the view's edges are what cut a glyph.
    const QRectF view = QRectF(w->rect()).adjusted(-slack, -slack, slack, slack);
    const QRectF box = rect.intersected(view).adjusted(0, -slack, 0, slack);
    if (ink.top() < std::max(box.top(), view.top()) || ink.bottom() > std::min(box.bottom(), view.bottom()))
        faults << QStringLiteral("%1: \"%2\" glyphs run from y %3 to %4, outside %5 to %6").arg(where(w), text).arg(ink.top(), 0, 'f', 1)
                      .arg(ink.bottom(), 0, 'f', 1).arg(rect.top(), 0, 'f', 1).arg(rect.bottom(), 0, 'f', 1);
    if (ink.width() <= rect.width() + slack && rect.intersected(view).width() + slack < ink.width())
        faults << QStringLiteral("%1: \"%2\" runs past the view's edge").arg(where(w), text);
}

// Whether a widget sits in a scroll area that lets the user scroll up and down: a row half past its edge is reached
// by scrolling, not cut.
inline bool scrollsDown(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p; p = p == root ? nullptr : p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p); area && area->verticalScrollBar()->isVisibleTo(area))
            return true;
    return false;
}

// The part of a widget its ancestors leave visible, in its own coordinates.
inline QRect visiblePart(const QWidget* w, const QWidget* root)
{
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        offset += p->pos();
        if (p->parentWidget())
            r &= p->parentWidget()->rect().translated(-offset);
    }
    return r;
}

} // namespace textfit_detail

// One line per fault; empty when every visible text of the tree is shown whole. Paints the tree once, recording
// the texts its views draw themselves.
inline QStringList cutTexts(QWidget* root)
{
    using namespace textfit_detail;
    ui::recordDrawnTexts(root, true);
    (void)root->grab();
    ui::recordDrawnTexts(root, false);
    QStringList faults;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (w != root && !w->isVisibleTo(root))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->textFormat() == Qt::RichText && !label->text().isEmpty()) {
            // Styled text (a figure with its unit smaller): the laid-out document against the label.
            const QSize need = label->sizeHint();
            if (!label->wordWrap() && (need.width() > label->width() || need.height() > label->height()))
                faults << QStringLiteral("%1: \"%2\" needs %3 × %4 px, has %5 × %6").arg(where(w), label->text()).arg(need.width()).arg(need.height())
                              .arg(label->width()).arg(label->height());
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QRectF box = label->contentsRect();
            if (label->wordWrap()) {
                // A label that draws its own lines is read from what it drew.
                if (ui::drawnTexts(label).empty() && label->heightForWidth(label->width()) > label->height())
                    faults << QStringLiteral("%1: \"%2\" needs %3 px high wrapped, has %4").arg(where(w), label->text()).arg(label->heightForWidth(label->width())).arg(label->height());
            } else {
                const QStringList lines = label->text().split(QLatin1Char('\n'));
                const QRectF line(box.x(), box.y(), box.width(), box.height() / double(lines.size()));
                for (const QString& text : lines)
                    checkLine(faults, w, text, text, label->font(), line, int(label->alignment()));
            }
            // A label its parent cuts is as unreadable as an elided one.
            const QRect seen = visiblePart(w, root);
            const double need = std::min<double>(QFontMetricsF(label->font()).horizontalAdvance(label->text()), label->width());
            if (!label->wordWrap() && !label->text().contains(QLatin1Char('\n')) && seen.width() + slack < need)
                faults << QStringLiteral("%1: \"%2\" cut by its parent (%3 of %4 px shown)").arg(where(w), label->text()).arg(seen.width()).arg(need, 0, 'f', 1);
            // Its lines, where the alignment puts them, cut above or below by a parent (a card too short for them).
            const QFontMetricsF fm(label->font());
            const double lines = label->wordWrap() ? label->heightForWidth(label->width())
                                                   : double(label->text().count(QLatin1Char('\n'))) * fm.lineSpacing() + fm.ascent() + fm.descent();
            const double high = std::min<double>(lines, box.height());
            double top = box.top();
            if (label->alignment() & Qt::AlignBottom)
                top = box.bottom() + 1 - high;
            else if (label->alignment() & Qt::AlignVCenter)
                top = box.top() + (box.height() - high) / 2;
            if (high > 0 && (seen.top() > top + slack || seen.bottom() + 1 < top + high - slack) && !scrollsDown(w, root))
                faults << QStringLiteral("%1: \"%2\" cut by its parent (y %3 to %4 shown of %5 to %6)").arg(where(w), label->text()).arg(seen.top())
                              .arg(seen.bottom() + 1).arg(top, 0, 'f', 1).arg(top + high, 0, 'f', 1);
        }
        for (const ui::DrawnText& t : ui::drawnTexts(w))
            checkLine(faults, w, t.text, t.shown, t.font, t.rect, t.flags);
    }
    return faults;
}

} // namespace mavrel::testing
