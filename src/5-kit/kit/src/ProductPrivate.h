/*
 * Gives widgets their text colours and ready-styled labels; the colours are looked up at the
 * moment of the call, so a widget built with them keeps its colour until it is set again.
 */
#pragma once
// Text and colour helpers the about window and the onboarding pages share.
#include "mavrel/support/Appearance.h"
#include "mavrel/support/Widgets.h"

#include <QColor>
#include <QLabel>

namespace mavrel::kit::product_detail {

inline QColor label()
{
    return colors::labelColor(currentAppearance());
}
inline QColor secondaryLabel()
{
    return colors::secondaryLabelColor(currentAppearance());
}
inline QString css(const QColor& c)
{
    // Yields #AARRGGBB with alpha first, the order Qt style sheets expect, so translucent colours
    // survive.
    return c.name(QColor::HexArgb);
}
inline QLabel* textLabel(const QString& text, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
                  Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text, so a title containing tags is shown
    // literally.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    // The size is applied in pixels and rounded to a whole number: 12.5 becomes 13.
    f.setPixelSize(qRound(double(points)));
    f.setWeight(weight);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAlignment(align);
    return l;
}
inline void centreOnScreen(QWidget* w)
{
    setPosition(w, WindowPosition{WindowPosition::Vertical::center, WindowPosition::Horizontal::center, 0});
}

} // namespace mavrel::kit::product_detail
