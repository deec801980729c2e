#pragma once
// The editing looks of the editor as pure values: a canvas widget's dressing (outline, background, shadow, glare,
// tilt, drag veil), a library tile's hover look, the timing curves with which they change, and the drag
// preview's slide back. Views compute a look, blend it with the last one over a transition and paint it.
#include "mavrel/monitor/data/WidgetVocabulary.h"
#include "mavrel/monitor/panels/PanelStyle.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QUuid>

#include <optional>

namespace mavrel::editor {

// ---- timing ----

enum class Curve { linear, easeIn, easeOut, easeInOut };
struct Transition {
    Curve curve = Curve::linear;
    double seconds = 0;
    bool operator==(const Transition&) const = default;
};
namespace transitions {
inline constexpr Transition select{Curve::easeOut, 0.25};
inline constexpr Transition deselect{Curve::easeIn, 0.2};
inline constexpr Transition hover{Curve::easeIn, 0.2};
inline constexpr Transition dragStart{Curve::easeOut, 0.2};
inline constexpr Transition listChange{Curve::easeInOut, 0.3};
// The general one: create, delete and rename of panels, style choices, the strip's colour.
inline constexpr Transition standard{Curve::easeInOut, 0.35};
} // namespace transitions

// The eased fraction of a curve at progress x (clamped to 0…1).
double ease(Curve curve, double x);
// How far a transition is after `elapsed` seconds: eased, 0 at the start, 1 from its end on (at once for a
// transition without duration).
double transitionProgress(const Transition& t, double elapsed);
double mix(double a, double b, double t);
QPointF mix(QPointF a, QPointF b, double t);

// ---- a widget on the canvas ----

struct BuilderWidgetInputs {
    WidgetContext context = WidgetContext::panel;
    bool hovered = false;
    bool selected = false;
    bool dragged = false;
    bool editorMode = false;
    bool dark = false;
    PanelAppearance::Theme theme = PanelAppearance::Theme::macOS;
    PanelStyle::Shape shape = PanelStyle::Shape::rounded;
    QPointF hoverPoint;  // of the interaction state; only read when hovered
    QSizeF size;         // the padded content's size
    bool operator==(const BuilderWidgetInputs&) const = default;
};

struct BuilderWidgetLook {
    double cornerRadius = 10;
    double margin = 0;            // the status widget's padding on every side
    QPointF contentShift;         // (8·hp.x, hp.y)
    // The outline: an accent (or white) fill and a stroke; inside the outline or centred on it.
    bool outlineAccent = true;
    double outlineFillOpacity = 0;
    double outlineStrokeOpacity = 0;
    double outlineWidth = 0;
    bool outlineInside = false;
    double backgroundOpacity = 0; // the panel widget background; 0 in the status strip
    double shadowOpacity = 0;     // of a near-black grey (0.03)
    double shadowRadius = 0;
    double shadowY = 0;
    double glareOpacity = 0;
    double glareBlur = 0;
    QPointF glareOffset;          // of the disc, from the top-left corner
    double glareSide = 0;         // the disc's diameter: max(w, h)
    double opacity = 1;
    double tiltDegrees = 0;
    QPointF tiltAxis;             // (x, y) of the axis; z is 0
    double perspective = 0;
};

BuilderWidgetLook builderWidgetLook(const BuilderWidgetInputs& in);
BuilderWidgetLook mix(const BuilderWidgetLook& a, const BuilderWidgetLook& b, double t);
// The transition that carries a widget from one set of inputs to the next: a drag start, a selection, its
// clearing and a hover change in that order of precedence; none (at once) for other changes.
std::optional<Transition> lookTransition(const BuilderWidgetInputs& from, const BuilderWidgetInputs& to);

// What a canvas widget's look depends on of the pointer states, for the rule that decides whether it must be
// drawn anew.
struct BuilderWidgetSnapshot {
    QUuid id;
    std::optional<QUuid> selected;
    std::optional<QUuid> hovered;
    std::optional<QUuid> dragged;
    QPointF hoverPoint;
};
bool sameBuilderWidgetLook(const BuilderWidgetSnapshot& left, const BuilderWidgetSnapshot& right);

// ---- a tile of the library ----

struct LibraryTileLook {
    double vibrancy = 0.2;  // how much the content blends into the card
    QPointF contentShift;
    double borderOpacity = 0;
    double glareOpacity = 0;
    double glareBlur = 0;
    QPointF glareOffset;
    double glareSide = 0;
    double shadowOpacity = 0.2;
    double shadowRadius = 4;
    double shadowY = 2;
    double tiltDegrees = 0;
    QPointF tiltAxis;
    double perspective = 0;
};
inline constexpr double libraryTileRadius = 8;
// A caption wrapped at the width onto at most two lines, the second cut at its end with an ellipsis.
QString twoLineCaption(const QString& text, const QFont& font, double width);
LibraryTileLook libraryTileLook(bool hovered, QPointF hoverPoint, bool dark, QSizeF size);
LibraryTileLook mix(const LibraryTileLook& a, const LibraryTileLook& b, double t);

// ---- drawing helpers ----

// The tilt about the centre of a box of the given size: a rotation about (axis.x, axis.y, 0) seen with the
// perspective (the eye max(w, h) / perspective away; none at 0). Identity for a zero angle or axis.
QTransform tiltTransform(QSizeF size, double degrees, QPointF axis, double perspective);

// ---- the drag preview going back ----

// After a drag that changed nothing (forbidden place, or a new widget let go outside), the preview slides back
// from where it was let go to where it started: its origin after `elapsed` seconds (ease-out, 0.25 s).
inline constexpr Transition slideBack{Curve::easeOut, 0.25};
QPointF slideBackOrigin(QPointF releasedAt, QPointF startedAt, double elapsed);
// The poof where a widget was dropped off the canvas: a 50-point cloud that grows and fades out in 0.3 s.
struct PoofFrame {
    double side = 50;
    double opacity = 1;
};
inline constexpr double poofSeconds = 0.3;
PoofFrame poofFrame(double elapsed);

// The clip of a canvas's content: its rounded outline grown by 40 points beyond every edge while editing (so lifted
// and tilted widgets stay visible), exactly the outline otherwise. `editing` is the eased share of edit mode (0…1)
// while it animates. Growing the rectangle grows its corner radius by the same amount, as an inset shape does.
inline constexpr double editingClipOutset = 40;
struct CanvasClip {
    QRectF rect;
    double radius = 0;
};
CanvasClip canvasClip(const QRectF& outline, double radius, double editing);

// The status strip entering with a panel: it moves down from above the top edge while it fades in, over the
// standard transition. Its reader spans the whole editor area, so the move starts one area height (`travel`)
// up; the strip is seen only over the last stretch of the move.
struct StripEntryFrame {
    double offsetY = 0;
    double opacity = 1;
};
StripEntryFrame stripEntryFrame(double elapsed, double travel);
// The strip leaving with its panel (the settings page takes its place): the same move backwards, up toward one
// area height above the top while it fades out; the canvas below fades out over the same time.
StripEntryFrame stripExitFrame(double elapsed, double travel);

// ---- the style picker ----

// In system mode a click on a theme's group sets the theme only; otherwise a preview sets theme and mode at once.
PanelAppearance pickedAppearance(const PanelAppearance& active, const PanelAppearance& candidate);
// A preview is marked when it is the active appearance (outside system mode), a group when its theme is the
// active one (in system mode).
bool stylePreviewSelected(const PanelAppearance& active, const PanelAppearance& candidate);
bool styleGroupSelected(const PanelAppearance& active, PanelAppearance::Theme theme);
// A new choice within one layout (theme within system mode, or one preview for another outside it) fades the mark
// over the standard transition; a switch of layout (into or out of system mode) shows the new mark at once.
bool styleMarkFades(const PanelAppearance& before, const PanelAppearance& after);
// The mark's opacity during that fade at `progress` (0…1): out where it was, in where it now is, steady elsewhere.
double styleMarkOpacity(bool markedBefore, bool markedNow, double progress);
// "macOS (Light)": the theme's title, then the mode's in brackets.
QString stylePreviewCaption(const PanelAppearance& candidate);
// "System Appearance": on follows the system, off keeps the look in force (dark or light); the theme stays.
PanelAppearance systemAppearanceToggled(const PanelAppearance& active, bool on, bool darkScheme);
// The height of a theme's row of miniature panels, as the group background cuts them out.
double stylePreviewRowHeight(PanelAppearance::Theme theme);

// ---- the panel list ----

// A row of the panel list: icon and title at full strength over a faint highlight when selected, a little
// softer over none otherwise; the change takes 0.15 s, easing out.
struct SidebarRowLook {
    double contentOpacity = 0.85;
    double highlightOpacity = 0;
};
inline constexpr Transition rowSelection{Curve::easeOut, 0.15};
SidebarRowLook sidebarRowLook(bool selected);
SidebarRowLook mix(const SidebarRowLook& a, const SidebarRowLook& b, double t);
// A custom panel's row slides in from the leading edge when created and out to the trailing edge when removed, by
// its own width over the standard transition: its horizontal offset after `elapsed` seconds.
double customRowSlideOffset(double elapsed, double width, bool inserting);

// ---- the strip's info button ----

// The hover help of the status strip: the title and its three sections, blank lines between; the combined panel
// has its own.
QString editingHelpText(bool combinedPanel);

} // namespace mavrel::editor
