/*
 * Works out where things lie in the editor: what a point hits, where a dropped widget goes in its
 * list, and the rectangles of the panel column, the status row and the drag preview. The functions
 * keep no state; frames and points passed together must share one coordinate space, with y growing
 * downwards.
 */
#include "mavrel/monitor/editor/EditorGeometry.h"

#include "mavrel/support/Geometry.h"

#include <algorithm>

namespace mavrel::editor {

// Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not, so
// two frames that touch never both claim a point.
bool containsPoint(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.left() + r.width() && p.y() >= r.top() && p.y() < r.top() + r.height();
}

std::optional<WidgetContext> contextAt(QPointF p, const QRectF& panelFrame)
{
    // The strip is tested first and over the whole width, so it wins where a panel frame reaches
    // into it.
    if (p.y() < statusStripHeight)
        return WidgetContext::status;
    if (containsPoint(panelFrame, p))
        return WidgetContext::panel;
    return std::nullopt;
}

std::optional<std::pair<QUuid, QRectF>> frameAt(const FrameList& frames, QPointF p)
{
    for (const auto& entry : frames)
        if (containsPoint(entry.second, p))
            return entry;
    return std::nullopt;
}

int insertionIndex(WidgetContext context, const FrameList& frames, const std::vector<QUuid>& listIds, QPointF p)
{
    if (frames.empty())
        return 0;
    // Nearest first; stable, so equal distances keep the reported order.
    const auto nearest = std::min_element(frames.begin(), frames.end(), [&](const auto& a, const auto& b) {
        return geometry::distance(a.second, p) < geometry::distance(b.second, p);
    });
    const QRectF& f = nearest->second;
    // Offset from the frame's middle along the axis the widgets follow: y 30 in a panel frame from
    // 0 to 40 gives 0.25, so the slot after it; y 10 gives -0.25, the slot before.
    const double relative = context == WidgetContext::panel ? (p.y() - f.top()) / f.height() - 0.5 : (p.x() - f.left()) / f.width() - 0.5;
    const auto it = std::find(listIds.begin(), listIds.end(), nearest->first);
    // An id missing from listIds counts as position 0, so the result is then 0 or 1.
    const int position = it == listIds.end() ? 0 : int(it - listIds.begin());
    return relative > 0 ? position + 1 : position;
}

QPointF hoverPoint(const QRectF& frame, QPointF p)
{
    // Runs from -0.5 to 0.5 inside the frame with y pointing up: the top left corner is (-0.5,
    // 0.5), the centre (0, 0).
    return {(p.x() - frame.left()) / frame.width() - 0.5, 0.5 - (p.y() - frame.top()) / frame.height()};
}

ColumnLayout layoutColumn(const ColumnMetrics& m, QPointF origin, const std::vector<double>& heights, double emptyHeight)
{
    ColumnLayout out;
    const double innerWidth = m.width - m.padding.left() - m.padding.right();
    double y = origin.y() + m.padding.top();
    if (heights.empty()) {
        y += 12 + emptyHeight + 12;
    } else {
        for (size_t i = 0; i < heights.size(); ++i) {
            if (i > 0)
                y += m.spacing;
            out.widgets.emplace_back(origin.x() + m.padding.left(), y, innerWidth, heights[i]);
            y += heights[i];
        }
    }
    y += m.padding.bottom();
    out.panelFrame = QRectF(origin.x(), origin.y(), m.width, y - origin.y());
    return out;
}

std::vector<QRectF> layoutStatusRow(double stripWidth, const std::vector<QSizeF>& sizes)
{
    double total = 0;
    // Gaps count only between items: widths 20 and 30 total 50 plus one statusSpacing.
    for (size_t i = 0; i < sizes.size(); ++i)
        total += sizes[i].width() + (i > 0 ? statusSpacing : 0);
    double x = (stripWidth - total) / 2;
    std::vector<QRectF> out;
    for (const auto& s : sizes) {
        out.emplace_back(x, (statusStripHeight - s.height()) / 2, s.width(), s.height());
        x += s.width() + statusSpacing;
    }
    return out;
}

QRectF dragPreviewRect(WidgetContext context, QSizeF contentSize, double widgetWidth, bool adding, QPointF pressPoint,
                       std::optional<QRectF> widgetFrame)
{
    QSizeF size = context == WidgetContext::panel
                      ? QSizeF(widgetWidth, contentSize.height())
                      : QSizeF(contentSize.width() + 2 * statusPreviewMargin, contentSize.height() + 2 * statusPreviewMargin);
    // A new widget's preview starts at the press point, an existing one's at its frame, or at (0,
    // 0) when no frame is given.
    const QPointF origin = adding ? pressPoint : (widgetFrame ? widgetFrame->topLeft() : QPointF());
    return {origin, size};
}

bool isDarkStrip(double red, double green, double blue)
{
    // The weights sum to one only up to rounding: a grey of exactly the threshold must come out light.
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance < 0.366 - 1e-9;
}

} // namespace mavrel::editor
