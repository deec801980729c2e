#pragma once
// The editor's canvas geometry as pure functions. Canvas space is y-down with the status strip on top; rectangles
// are half-open (the left and top edges belong to a rectangle, the right and bottom edges do not).
#include "mavrel/monitor/data/WidgetVocabulary.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace mavrel::editor {

inline constexpr double statusStripHeight = 34;
inline constexpr double statusSpacing = 2;
inline constexpr double canvasInset = 22;
inline constexpr double inspectorWidth = 270;
inline constexpr double statusPreviewMargin = 4;

// Frames of a canvas's widgets, in the order the canvas reported them.
using FrameList = std::vector<std::pair<QUuid, QRectF>>;

bool containsPoint(const QRectF& r, QPointF p);
// The strip for y < 34 at any x; the panel inside its box; else none.
std::optional<WidgetContext> contextAt(QPointF p, const QRectF& panelFrame);
// The first frame holding the point.
std::optional<std::pair<QUuid, QRectF>> frameAt(const FrameList& frames, QPointF p);
// Where a widget dropped at p goes: next to the nearest frame, after it when p is past its middle along the
// list's axis (y for the panel, x for the status strip). listIds is the context's list in order.
int insertionIndex(WidgetContext context, const FrameList& frames, const std::vector<QUuid>& listIds, QPointF p);
// The pointer inside a frame relative to its centre, in fractions of its size; right and up are positive.
QPointF hoverPoint(const QRectF& frame, QPointF p);

// The panel column: widgets stacked at the style's widget width inside the padding, spaced by the spacing.
struct ColumnMetrics {
    double width = 274;
    QMarginsF padding{10, 10, 10, 10};
    double spacing = 10;
};
struct ColumnLayout {
    QRectF panelFrame;             // the padded box at the panel's width
    std::vector<QRectF> widgets;   // one per given height, in order
};
// An empty list keeps room for the "No widgets" line (emptyHeight) with 12 above and below.
ColumnLayout layoutColumn(const ColumnMetrics& m, QPointF origin, const std::vector<double>& heights, double emptyHeight = 16);

// The status row: widgets of the given widths centred in a strip of the given width, 2 apart.
std::vector<QRectF> layoutStatusRow(double stripWidth, const std::vector<QSizeF>& sizes);

// The drag preview: a panel widget at the widget width with no margin, a status widget at its own size with a
// 4-point margin. Origin: the press point for a new widget, the widget's frame origin for a placed one (zero
// without a frame).
QRectF dragPreviewRect(WidgetContext context, QSizeF contentSize, double widgetWidth, bool adding, QPointF pressPoint,
                       std::optional<QRectF> widgetFrame);

// The status strip's scheme for a wallpaper's top strip colour: dark below luminance 0.366.
bool isDarkStrip(double red, double green, double blue);

} // namespace mavrel::editor
