#pragma once
// The colours the panel views share: control backgrounds, unemphasised fills and the system blue.
#include "mavrel/ui/views/ViewSupport.h"

#include <QColor>

namespace mavrel::ui {

inline QColor panelControlBackground(bool dark)
{
    return dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
}

inline QColor panelUnemphasized(bool dark)
{
    return dark ? QColor(70, 70, 74) : QColor(220, 220, 224);
}

inline QColor panelWithAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

inline QColor panelSystemBlue()
{
    return ColorRef::named(ColorRef::Role::systemBlue).resolved();
}

} // namespace mavrel::ui
