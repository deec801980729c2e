#pragma once
// Curves and colours the drawn controls share.
#include "mavrel/kit/Easing.h"

#include <QColor>
#include <QPalette>

namespace mavrel::ui::controls_detail {

inline const kit::CubicBezierCurve& linearCurve()
{
    static const kit::CubicBezierCurve c(QPointF(0, 0), QPointF(1, 1));
    return c;
}

// The switch's knob overshoots a little when it is released after a drag.
inline const kit::CubicBezierCurve& overshootCurve()
{
    static const kit::CubicBezierCurve c(QPointF(0.25, 1.5), QPointF(0.5, 1));
    return c;
}

inline QColor separatorColor(const QPalette& p)
{
    QColor c = p.color(QPalette::WindowText);
    c.setAlphaF(0.15);
    return c;
}

inline QColor accentColor(const QPalette& p) { return p.color(QPalette::Highlight); }

} // namespace mavrel::ui::controls_detail
