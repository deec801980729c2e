#pragma once
// The drawing helpers the component families share: colours of the render environment, text in the panel and
// status styles, fitted images and silhouettes, gradients, bar tracks and borders.
#include "mavrel/monitor/components/Components.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/viewkit/Painting.h"

#include <QLinearGradient>
#include <QPainter>

#include <functional>

namespace mavrel::components::detail {

QColor alpha(QColor c, double a);
// The inherited foreground of status items: the palette's window text, which the status view sets.
QColor foreground(const QWidget* w);
QColor primary(const viewkit::RenderEnv& env);
QColor secondary(const viewkit::RenderEnv& env);
// The flat colour of status texts: the soft label colour of the menu bar's vibrant appearance.
QColor softLabel(const viewkit::RenderEnv& env);
// The colour of a status item's bars and charts: the same as its texts, so both follow the strip's scheme.
QColor statusForeground(const QWidget* w);
QFont fontOf(const TextStyle& s);
double textWidth(const QString& text, const TextStyle& s);
// One line of text in a rectangle; elided at its end when `elide` is set, else drawn whole (it may overflow).
void drawText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const QColor& color, Qt::Alignment align, bool elide);
void drawStyledText(QPainter& p, const QRectF& r, const QString& text, const TextStyle& s, const viewkit::RenderEnv& env, Qt::Alignment align, bool elide);
// An image scaled to fit a box, centred, without distortion.
void drawFitted(QPainter& p, const QRectF& box, const QImage& image);
// Paints `content` as a silhouette in one colour (its coverage kept, its colours discarded).
void paintSilhouette(QPainter& p, const QSize& size, const QColor& color, const std::function<void(QPainter&)>& content);
// The panel texts read the preview mode for their weights.
TextStyle titleStyle(const viewkit::RenderEnv& e);
TextStyle valueStyle(const viewkit::RenderEnv& e);
TextStyle detailStyle(const viewkit::RenderEnv& e);
bool showTitleToolTip(QWidget* w, QEvent* e, const QRectF& titleRect, const std::optional<QString>& title);

QLinearGradient horizontalGradient(const QGradientStops& stops, double x0, double x1);
QLinearGradient verticalGradient(const QGradientStops& stops, double y0, double y1);
// The faint track of panel bars, through the vibrancy of its level.
void paintTrack(QPainter& p, const QPainterPath& area, const viewkit::RenderEnv& env, double level);
// A border stroked inside a rounded outline, overlay-blended.
void paintInnerBorder(QPainter& p, const QRectF& r, double radius, const viewkit::RenderEnv& env);
void paintBarIndicator(QPainter& p, const QRectF& r, double fraction, double thickness, const QColor& color, double radius, const viewkit::RenderEnv& env);

} // namespace mavrel::components::detail
