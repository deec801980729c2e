/*
 * Computes how the editor's widgets, library tiles and style marks look at a given moment, without
 * painting anything. The look functions turn inputs such as hover, selection and theme into target
 * values, the mix overloads blend two looks, and transitionProgress turns elapsed seconds into the
 * blend factor. The motion helpers for slides, clips and the poof rest on the same easing. No
 * state is kept here, so the caller holds the previous look and the elapsed time.
 */
#include "mavrel/monitor/editor/EditorLooks.h"

#include "mavrel/kit/Easing.h"

#include <QMatrix4x4>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mavrel::editor {

// x is clamped first, so input outside 0 to 1 rests at an end of the curve.
double ease(Curve curve, double x)
{
    x = std::clamp(x, 0.0, 1.0);
    switch (curve) {
    case Curve::linear: return x;
    case Curve::easeIn: return kit::CubicBezierCurve::easeIn().value(x);
    case Curve::easeOut: return kit::CubicBezierCurve::easeOut().value(x);
    case Curve::easeInOut: return kit::CubicBezierCurve::easeInOut().value(x);
    }
    return x;
}

double transitionProgress(const Transition& t, double elapsed)
{
    // A transition without length counts as finished, which also keeps the division below from
    // meeting zero.
    if (t.seconds <= 0 || elapsed >= t.seconds)
        return 1;
    if (elapsed <= 0)
        return 0;
    return ease(t.curve, elapsed / t.seconds);
}

// t is not clamped here: 0 gives a, 1 gives b, and values outside that range run past them.
double mix(double a, double b, double t) { return a + (b - a) * t; }
QPointF mix(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

namespace {
double widgetRadius(PanelStyle::Shape s) { return s == PanelStyle::Shape::rounded ? 10 : 4; }
} // namespace

BuilderWidgetLook builderWidgetLook(const BuilderWidgetInputs& in)
{
    BuilderWidgetLook l;
    const bool panel = in.context == WidgetContext::panel;
    // Away from hover the point is zero whatever the caller passed, so the content shift below
    // falls back to zero too.
    const QPointF hp = in.hovered ? in.hoverPoint : QPointF();
    l.cornerRadius = panel ? widgetRadius(in.shape) : 6;
    l.margin = panel ? 0 : 4;
    // The content follows the pointer mostly sideways: at the right edge, 0.5, it moves 4 across,
    // while the vertical shift stays within half a unit.
    l.contentShift = QPointF(8 * hp.x(), hp.y());

    // The outline: the first matching row wins.
    if (panel && in.selected) {
        l.outlineFillOpacity = 0.05;
        l.outlineStrokeOpacity = 1;
        l.outlineWidth = 2;
    } else if (!panel && in.selected) {
        l.outlineFillOpacity = 0.2;
        l.outlineStrokeOpacity = 1;
        l.outlineWidth = 1;
        l.outlineInside = true;
    } else if (!panel && in.editorMode) {
        l.outlineAccent = false;
        l.outlineWidth = 1;
        l.outlineInside = true;
        // The outline is kept at zero opacity rather than left out, so hovering only has to change
        // its strength.
        l.outlineStrokeOpacity = in.hovered ? (in.dark ? 0.15 : 0.3) : 0;
    }

    // Widgets in the status strip get no card of their own; only those in the panel have a
    // background.
    l.backgroundOpacity = panel ? (in.hovered ? 0.95 : 1.0) : 0;
    if (in.hovered) {
        l.shadowOpacity = panel ? (in.dark ? 0.5 : 0.4) : 0.25;
        l.shadowRadius = panel ? 12 : 4;
        l.shadowY = panel ? 8 : 2;
    } else if (panel) {
        // At rest only the macOS theme casts a shadow, though radius and offset are set for the
        // others too, so a hover shadow grows from this shape.
        l.shadowOpacity = in.theme == PanelAppearance::Theme::macOS ? (in.dark ? 0.3 : 0.2) : 0;
        l.shadowRadius = 4;
        l.shadowY = 3;
    }

    if (in.hovered) {
        const double w = in.size.width(), h = in.size.height();
        const double side = std::max(w, h);
        l.glareSide = side;
        // With the pointer exactly in the centre there is no direction to light from, so the glare
        // is off.
        l.glareOpacity = hp.isNull() ? 0 : (in.dark ? 0.1 : 0.35);
        // Blur grows with the longer side: a panel widget 200 wide gets 40 + 40 = 80, one 100 wide
        // gets 60.
        l.glareBlur = panel ? 40 + 40 * side / 200 : 16;
        // The glare moves away from the pointer. With y up in hp, (0.5, 0.5) on a 100 by 50 widget
        // gives (-100, 50), so left and down.
        l.glareOffset = QPointF(-2 * hp.x() * w, 2 * hp.y() * h);
        l.tiltDegrees = 3;
        l.tiltAxis = QPointF(hp.y(), hp.x());
        // Grows with the distance from the centre: 0 in the middle, 2 when the pointer is at an
        // edge.
        l.perspective = 4 * std::max(std::abs(hp.x()), std::abs(hp.y()));
    }
    l.opacity = in.dragged ? 0.65 : 1.0;
    return l;
}

// Starts from the target and blends field by field, so a field added to the look jumps to its new
// value at once unless it gets a line here.
BuilderWidgetLook mix(const BuilderWidgetLook& a, const BuilderWidgetLook& b, double t)
{
    BuilderWidgetLook l = b; // the discrete parts (radius, accent, inside) follow the target at once
    l.margin = mix(a.margin, b.margin, t);
    l.contentShift = mix(a.contentShift, b.contentShift, t);
    // An outline that changes colour fades through nothing rather than through a mix of the two colours.
    if (a.outlineAccent == b.outlineAccent) {
        l.outlineFillOpacity = mix(a.outlineFillOpacity, b.outlineFillOpacity, t);
        l.outlineStrokeOpacity = mix(a.outlineStrokeOpacity, b.outlineStrokeOpacity, t);
    } else {
        l.outlineFillOpacity = b.outlineFillOpacity * t;
        l.outlineStrokeOpacity = b.outlineStrokeOpacity * t;
    }
    l.backgroundOpacity = mix(a.backgroundOpacity, b.backgroundOpacity, t);
    l.shadowOpacity = mix(a.shadowOpacity, b.shadowOpacity, t);
    l.shadowRadius = mix(a.shadowRadius, b.shadowRadius, t);
    l.shadowY = mix(a.shadowY, b.shadowY, t);
    l.glareOpacity = mix(a.glareOpacity, b.glareOpacity, t);
    // A glare that appears keeps its target's shape while it fades in; one that goes keeps its own.
    if (b.glareSide > 0 && a.glareSide > 0) {
        l.glareBlur = mix(a.glareBlur, b.glareBlur, t);
        l.glareOffset = mix(a.glareOffset, b.glareOffset, t);
        l.glareSide = mix(a.glareSide, b.glareSide, t);
    } else if (b.glareSide <= 0) {
        l.glareBlur = a.glareBlur;
        l.glareOffset = a.glareOffset;
        l.glareSide = a.glareSide;
    }
    l.opacity = mix(a.opacity, b.opacity, t);
    l.tiltDegrees = mix(a.tiltDegrees, b.tiltDegrees, t);
    l.tiltAxis = mix(a.tiltAxis, b.tiltAxis, t);
    l.perspective = mix(a.perspective, b.perspective, t);
    return l;
}

// Picks the transition for a change of inputs; the first match wins, so starting a drag beats a
// selection change, which beats hover. Nothing is returned for other changes, such as the end of a
// drag on its own.
std::optional<Transition> lookTransition(const BuilderWidgetInputs& from, const BuilderWidgetInputs& to)
{
    if (!from.dragged && to.dragged)
        return transitions::dragStart;
    if (from.selected != to.selected)
        return to.selected ? transitions::select : transitions::deselect;
    if (from.hovered != to.hovered || (to.hovered && from.hoverPoint != to.hoverPoint))
        return transitions::hover;
    return std::nullopt;
}

// Tells whether two snapshots give one widget the same look. Selection and hover count only as far
// as they concern this widget's id, so another widget being selected or hovered makes no
// difference.
bool sameBuilderWidgetLook(const BuilderWidgetSnapshot& left, const BuilderWidgetSnapshot& right)
{
    const QUuid& ref = left.id;
    if (left.id != right.id)
        return false;
    if ((left.selected == ref) != (right.selected == ref))
        return false;
    const bool hovered = left.hovered == ref;
    if (hovered != (right.hovered == ref))
        return false;
    if ((left.dragged == ref) != (right.dragged == ref))
        return false;
    // The pointer's place matters only while this widget is the hovered one.
    if (hovered && left.hoverPoint != right.hoverPoint)
        return false;
    // Compares the dragged id itself, not just whether it is this widget: a drag of any other
    // widget starting or ending makes the snapshots differ as well.
    return left.dragged == right.dragged;
}

LibraryTileLook libraryTileLook(bool hovered, QPointF hoverPoint, bool dark, QSizeF size)
{
    LibraryTileLook l;
    l.shadowOpacity = dark ? 0.25 : 0.2;
    // A resting tile keeps the struct's defaults for everything but its shadow.
    if (!hovered)
        return l;
    const QPointF hp = hoverPoint;
    const double w = size.width(), h = size.height();
    l.vibrancy = 0;
    l.contentShift = QPointF(hp.x() * 8, hp.y());
    l.borderOpacity = dark ? 0.15 : 0.3;
    l.glareSide = std::max(w, h);
    l.glareOpacity = hp.isNull() ? 0 : (dark ? 0.08 : 0.35);
    // A quarter of the longer side: 108 gives a blur of 27.
    l.glareBlur = std::max(w, h) * 50 / 200;
    l.glareOffset = QPointF(-hp.x() * w * 2, hp.y() * h * 2);
    l.tiltDegrees = 3;
    l.tiltAxis = QPointF(hp.y(), hp.x());
    l.perspective = 4 * std::max(std::abs(hp.x()), std::abs(hp.y()));
    return l;
}

LibraryTileLook mix(const LibraryTileLook& a, const LibraryTileLook& b, double t)
{
    LibraryTileLook l = b;
    l.vibrancy = mix(a.vibrancy, b.vibrancy, t);
    l.contentShift = mix(a.contentShift, b.contentShift, t);
    l.borderOpacity = mix(a.borderOpacity, b.borderOpacity, t);
    l.glareOpacity = mix(a.glareOpacity, b.glareOpacity, t);
    // With a glare on both sides, blur and offset blend while the side length is the target's from
    // the copy above.
    if (a.glareSide > 0 && b.glareSide > 0) {
        l.glareBlur = mix(a.glareBlur, b.glareBlur, t);
        l.glareOffset = mix(a.glareOffset, b.glareOffset, t);
    } else if (b.glareSide <= 0) {
        l.glareBlur = a.glareBlur;
        l.glareOffset = a.glareOffset;
        l.glareSide = a.glareSide;
    }
    l.shadowOpacity = mix(a.shadowOpacity, b.shadowOpacity, t);
    l.tiltDegrees = mix(a.tiltDegrees, b.tiltDegrees, t);
    l.tiltAxis = mix(a.tiltAxis, b.tiltAxis, t);
    l.perspective = mix(a.perspective, b.perspective, t);
    return l;
}

// Breaks the caption where a text layout of this font and width would. Text that fits in two lines
// comes back unchanged; otherwise the first line is kept, a hard break follows, and everything
// after it is cut with an ellipsis to fit the second.
QString twoLineCaption(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> lines;
    // createLine gives an invalid line once the text is used up; each line needs its width set
    // before its text length means anything.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (lines.size() <= 2)
        return text;
    const QString first = text.mid(lines[0].first, lines[0].second).trimmed();
    // Taken to the end of the text, not just the second line, so that elidedText has an overflow
    // to cut.
    const QString rest = text.mid(lines[1].first).trimmed();
    return first + QLatin1Char('\n') + QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
}

QTransform tiltTransform(QSizeF size, double degrees, QPointF axis, double perspective)
{
    const double length = std::hypot(axis.x(), axis.y());
    // An axis of zero length cannot be normalised and an empty size has no centre to turn about;
    // both give the identity.
    if (degrees == 0 || length == 0 || size.isEmpty())
        return {};
    QMatrix4x4 rotation;
    rotation.rotate(float(degrees), float(axis.x() / length), float(axis.y() / length), 0);
    // Distance of the eye from the plane: a 100 by 60 card with perspective 2 is seen from 50, so
    // a larger value distorts more. Zero means no perspective at all.
    const double eye = perspective > 0 ? std::max(size.width(), size.height()) / perspective : 0;
    const QPointF c(size.width() / 2, size.height() / 2);
    // Steps apply in the order written: centre to the origin, rotate, then move back. Without the
    // two moves the card would turn about its top left corner.
    QTransform t = QTransform::fromTranslate(-c.x(), -c.y());
    t *= eye > 0 ? rotation.toTransform(float(eye)) : rotation.toTransform();
    t *= QTransform::fromTranslate(c.x(), c.y());
    return t;
}

QPointF slideBackOrigin(QPointF releasedAt, QPointF startedAt, double elapsed)
{
    return mix(releasedAt, startedAt, transitionProgress(slideBack, elapsed));
}

PoofFrame poofFrame(double elapsed)
{
    // The size eases from 50 * 0.6 = 30 to 50 * 1.2 = 60, while the opacity falls evenly from 1 to
    // 0.
    const double x = std::clamp(elapsed / poofSeconds, 0.0, 1.0);
    const double eased = ease(Curve::easeOut, x);
    return {50 * (0.6 + 0.6 * eased), 1 - x};
}

CanvasClip canvasClip(const QRectF& outline, double radius, double editing)
{
    // Radius and outline grow by the same amount, which keeps the rounded corners concentric:
    // growing by 10 turns radius 8 into 18.
    const double grow = editingClipOutset * std::clamp(editing, 0.0, 1.0);
    return {outline.adjusted(-grow, -grow, grow, grow), std::max(0.0, radius + grow)};
}

double customRowSlideOffset(double elapsed, double width, bool inserting)
{
    const double t = transitionProgress(transitions::standard, elapsed);
    // An inserted row comes in from -width to 0; a removed one leaves from 0 to width, on the
    // opposite side.
    return inserting ? -width * (1 - t) : width * t;
}

StripEntryFrame stripEntryFrame(double elapsed, double travel)
{
    const double t = transitionProgress(transitions::standard, elapsed);
    // Enters from travel above its place, fading in on the same progress; stripExitFrame runs the
    // same path backwards.
    return {-travel * (1 - t), t};
}

StripEntryFrame stripExitFrame(double elapsed, double travel)
{
    const double t = transitionProgress(transitions::standard, elapsed);
    return {-travel * t, 1 - t};
}

PanelAppearance pickedAppearance(const PanelAppearance& active, const PanelAppearance& candidate)
{
    // While the mode follows the system, picking a preview changes only the theme and the
    // candidate's light or dark is dropped.
    if (active.mode == PanelAppearance::Mode::system)
        return {candidate.theme, PanelAppearance::Mode::system};
    return candidate;
}

// Complements styleGroupSelected: under the system mode the mark goes on a whole theme group,
// otherwise on one exact preview, so the two never show together.
bool stylePreviewSelected(const PanelAppearance& active, const PanelAppearance& candidate)
{
    return active.mode != PanelAppearance::Mode::system && active == candidate;
}

bool styleGroupSelected(const PanelAppearance& active, PanelAppearance::Theme theme)
{
    return active.mode == PanelAppearance::Mode::system && active.theme == theme;
}

bool styleMarkFades(const PanelAppearance& before, const PanelAppearance& after)
{
    const bool systemBefore = before.mode == PanelAppearance::Mode::system;
    const bool systemAfter = after.mode == PanelAppearance::Mode::system;
    // Switching between the group mark and the preview mark happens at once; only a move within
    // one kind fades, from theme to theme or from preview to preview.
    if (systemBefore != systemAfter)
        return false;
    return systemAfter ? before.theme != after.theme : before != after;
}

double styleMarkOpacity(bool markedBefore, bool markedNow, double progress)
{
    return mix(markedBefore ? 1.0 : 0.0, markedNow ? 1.0 : 0.0, std::clamp(progress, 0.0, 1.0));
}

QString stylePreviewCaption(const PanelAppearance& candidate)
{
    return panelTheme::title(candidate.theme) + QStringLiteral(" (") + panelMode::title(candidate.mode) + QStringLiteral(")");
}

PanelAppearance systemAppearanceToggled(const PanelAppearance& active, bool on, bool darkScheme)
{
    PanelAppearance a = active;
    // Turning the system mode off pins the scheme in force at that moment, so the panel does not
    // change its brightness; the theme stays as it was.
    a.mode = on ? PanelAppearance::Mode::system : (darkScheme ? PanelAppearance::Mode::dark : PanelAppearance::Mode::light);
    return a;
}

double stylePreviewRowHeight(PanelAppearance::Theme theme) { return theme == PanelAppearance::Theme::macOS ? 67 : 55; }

// The first value is the content's opacity, the second the highlight's.
SidebarRowLook sidebarRowLook(bool selected) { return selected ? SidebarRowLook{1, 0.13} : SidebarRowLook{0.85, 0}; }

SidebarRowLook mix(const SidebarRowLook& a, const SidebarRowLook& b, double t)
{
    return {mix(a.contentOpacity, b.contentOpacity, t), mix(a.highlightOpacity, b.highlightOpacity, t)};
}

QString editingHelpText(bool combinedPanel)
{
    // The parts become paragraphs, separated by a blank line when joined.
    QStringList parts;
    if (combinedPanel) {
        parts << QStringLiteral("Editing the Combined Panel")
              << QStringLiteral("The Combined Panel offers a way to show a single status item and panel, while still allowing you to access your other panels.")
              << QStringLiteral("You can edit widgets to create Links to other panels, making them appear once the widget is hovered.")
              << QStringLiteral("Linked panels will only show if they are enabled in your panel list. This means that you can quickly disable groups of "
                                "statistics by simply toggling their respective panel in the panel list.");
    } else {
        parts << QStringLiteral("Editing a Panel")
              << QStringLiteral("You can edit the Monitor panel and its status item by dragging and dropping widgets from the library. To remove an item, "
                                "simply drop it outside the panel area. You can also drag widgets between the status bar and panel area.")
              << QStringLiteral("Clicking on a widget will allow you to configure its appearance and tracking.")
              << QStringLiteral("If you want to change the location of the status item in your status bar, hold down \u2318 and drag the item in your "
                                "actual status bar while Monitor is running.");
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace mavrel::editor
