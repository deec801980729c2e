#pragma once
// The part of a panel window that shows its own background: inside its rounded shape, two pixels in from the edge,
// where the rim lies.
#include "mavrel/monitor/panels/PanelBackdrop.h"

#include <QPoint>
#include <QRegion>
#include <QSize>

inline QRegion panelInnerShape(QSize size, double radius)
{
    const QRegion shape = mavrel::roundedRegion(size, radius);
    QRegion inner = shape;
    for (const QPoint d : {QPoint(2, 0), QPoint(-2, 0), QPoint(0, 2), QPoint(0, -2), QPoint(2, 2), QPoint(-2, -2), QPoint(2, -2), QPoint(-2, 2)})
        inner &= shape.translated(d);
    return inner;
}
