#pragma once
// Rectangle helpers in a y-up frame (larger y is "top"), as the drawing code that uses them expects.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace mavrel::geometry {

enum class PointPosition { top, right, bottom, left };
QString rawValue(PointPosition p);
std::optional<PointPosition> pointPositionFromRawValue(const QString& raw);

QRectF rectWithCenter(QPointF center, QSizeF size);
QPointF center(const QRectF& r);
void setCenter(QRectF& r, QPointF c);
void setCenterX(QRectF& r, double x);
void setCenterY(QRectF& r, double y);
QRectF withCenter(const QRectF& r, std::optional<QPointF> c = std::nullopt);
QRectF withCenterX(const QRectF& r, std::optional<double> x);
QRectF withCenterY(const QRectF& r, std::optional<double> y);
QRectF withCenter(const QRectF& r, std::optional<double> x, std::optional<double> y);
// The outer thirds a point lies in: the horizontal answer first, then the vertical one.
std::vector<PointPosition> positions(const QRectF& r, QPointF p);
// Distance from p to the nearest point of r; 0 inside or on the border.
double distance(const QRectF& r, QPointF p);

} // namespace mavrel::geometry
