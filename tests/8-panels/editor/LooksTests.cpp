/*
 * Checks the numbers behind the editor's visual states by calling functions with plain values; no
 * widget is shown and no time passes. Input state goes into a look function, which returns
 * opacities, radii, offsets and tilt, and a second look can be blended with it by mix. Motion is
 * checked by passing the elapsed seconds as an argument, so the start, the middle and the time
 * after the end are plain calls. The tests share no state beyond a small helper that builds
 * inputs, and they can run in any order. Most expected values are literals, so changing a constant
 * in the looks means changing it here too.
 */
#include "mavrel/monitor/editor/EditorLooks.h"

#include <gtest/gtest.h>

using namespace mavrel;
using namespace mavrel::editor;

namespace {

// Fills in only what the look tests vary most. Theme, shape, selected, editorMode and dragged keep
// the defaults of the struct, so a test that depends on one of them sets it on the returned copy.
// The size is fixed at 254 by 60, and glare values depend on it.
BuilderWidgetInputs inputs(WidgetContext c, bool hovered, QPointF hp = {}, bool dark = false)
{
    BuilderWidgetInputs in;
    in.context = c;
    in.hovered = hovered;
    in.hoverPoint = hp;
    in.dark = dark;
    in.size = QSizeF(254, 60);
    return in;
}

} // namespace

TEST(EditorTiming, CurvesAndDurations)
{
    // The comparison covers both curve and seconds, so a change to either one fails here.
    EXPECT_EQ(transitions::select, (Transition{Curve::easeOut, 0.25}));
    EXPECT_EQ(transitions::deselect, (Transition{Curve::easeIn, 0.2}));
    EXPECT_EQ(transitions::hover, (Transition{Curve::easeIn, 0.2}));
    EXPECT_EQ(transitions::dragStart, (Transition{Curve::easeOut, 0.2}));
    EXPECT_EQ(transitions::listChange, (Transition{Curve::easeInOut, 0.3}));
    for (Curve c : {Curve::linear, Curve::easeIn, Curve::easeOut, Curve::easeInOut}) {
        EXPECT_DOUBLE_EQ(ease(c, 0), 0);
        EXPECT_NEAR(ease(c, 1), 1, 1e-9);
        // Time before the start must give the start value. Without the clamp, a curve fed -3 would
        // run far outside 0 to 1 and throw off each blend built on it.
        EXPECT_DOUBLE_EQ(ease(c, -3), ease(c, 0)); // clamped
    }
    // Ease-in starts slowly, ease-out quickly; ease-in-out is symmetric about the middle.
    EXPECT_LT(ease(Curve::easeIn, 0.25), 0.25);
    EXPECT_GT(ease(Curve::easeOut, 0.25), 0.25);
    EXPECT_NEAR(ease(Curve::easeInOut, 0.5), 0.5, 1e-6);
    // Symmetry means the part covered by 0.2 equals the part still missing at 0.8, so the two add
    // up to 1.
    EXPECT_NEAR(ease(Curve::easeInOut, 0.2) + ease(Curve::easeInOut, 0.8), 1, 1e-6);
    // Progress: 0 before, eased in between, 1 at and after the end; at once without duration.
    EXPECT_EQ(transitionProgress(transitions::select, -0.1), 0);
    // The first argument is elapsed seconds, not a fraction: 0.125 s of the 0.25 s select
    // transition is half the time, and the curve is applied to that 0.5.
    EXPECT_NEAR(transitionProgress(transitions::select, 0.125), ease(Curve::easeOut, 0.5), 1e-12);
    EXPECT_EQ(transitionProgress(transitions::select, 0.25), 1);
    // With no duration, time 0 is both the start and the end, and the end wins. Dividing elapsed
    // time by duration would be 0 / 0 here, so this case needs its own answer.
    EXPECT_EQ(transitionProgress(Transition{Curve::easeIn, 0}, 0), 1);
}

TEST(BuilderWidgetLookTest, ShadowAndHoverTable)
{
    // The first four columns are the input and the last five the expected look. Every field is
    // compared for each row, including the radius and offset of a shadow whose opacity is 0.
    struct Row {
        WidgetContext context;
        bool hovered, dark;
        PanelAppearance::Theme theme;
        double shadowOpacity, shadowRadius, shadowY, background, tilt;
    };
    using T = PanelAppearance::Theme;
    const WidgetContext P = WidgetContext::panel, S = WidgetContext::status;
    // Dark mode deepens a panel widget's shadow, 0.4 to 0.5 when hovered and 0.2 to 0.3 at rest,
    // while a hovered status widget has 0.25 either way. The minimal theme at rest clears only the
    // opacity and keeps radius 4 and offset 3, whereas a status widget at rest has no shadow
    // values at all.
    const Row rows[] = {
        {P, true, true, T::macOS, 0.5, 12, 8, 0.95, 3},   {P, true, false, T::macOS, 0.4, 12, 8, 0.95, 3},
        {S, true, true, T::macOS, 0.25, 4, 2, 0, 3},      {S, true, false, T::minimal, 0.25, 4, 2, 0, 3},
        {P, false, true, T::macOS, 0.3, 4, 3, 1.0, 0},    {P, false, false, T::macOS, 0.2, 4, 3, 1.0, 0},
        {P, false, true, T::minimal, 0, 4, 3, 1.0, 0},    {S, false, false, T::macOS, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // The same off-centre hover point goes into every row, so the rows at rest also show that
        // a leftover point gives no tilt without hovering.
        auto in = inputs(r.context, r.hovered, QPointF(0.2, -0.1), r.dark);
        in.theme = r.theme;
        const auto l = builderWidgetLook(in);
        // All rows fail on the same lines below, so the trace is what tells which context, hover,
        // scheme and theme was being tried.
        SCOPED_TRACE(testing::Message() << int(r.context) << r.hovered << r.dark << int(r.theme));
        EXPECT_DOUBLE_EQ(l.shadowOpacity, r.shadowOpacity);
        EXPECT_DOUBLE_EQ(l.shadowRadius, r.shadowRadius);
        EXPECT_DOUBLE_EQ(l.shadowY, r.shadowY);
        EXPECT_DOUBLE_EQ(l.backgroundOpacity, r.background);
        EXPECT_DOUBLE_EQ(l.tiltDegrees, r.tilt);
    }
}

TEST(BuilderWidgetLookTest, OutlineTable)
{
    // selected panel: accent 0.05 fill, 2-point stroke on the outline; selected status: 0.2 fill, 1 inside;
    // status in editor mode: white border 0.15 dark / 0.3 light when hovered, present but clear when not.
    auto panelSel = inputs(WidgetContext::panel, true);
    panelSel.selected = true;
    auto l = builderWidgetLook(panelSel);
    EXPECT_TRUE(l.outlineAccent);
    EXPECT_DOUBLE_EQ(l.outlineFillOpacity, 0.05);
    EXPECT_DOUBLE_EQ(l.outlineWidth, 2);
    EXPECT_FALSE(l.outlineInside);

    auto panelHover = inputs(WidgetContext::panel, true);
    panelHover.editorMode = true;
    EXPECT_DOUBLE_EQ(builderWidgetLook(panelHover).outlineStrokeOpacity, 0); // hover never outlines a panel widget

    auto statusSel = inputs(WidgetContext::status, true);
    // Both flags are set to show which one wins: selection gives the accent outline, although
    // editor mode and hover alone would give the white border.
    statusSel.selected = statusSel.editorMode = true;
    l = builderWidgetLook(statusSel);
    EXPECT_TRUE(l.outlineAccent);
    EXPECT_DOUBLE_EQ(l.outlineFillOpacity, 0.2);
    EXPECT_DOUBLE_EQ(l.outlineWidth, 1);
    EXPECT_TRUE(l.outlineInside);

    for (bool dark : {false, true})
        for (bool hovered : {false, true}) {
            auto st = inputs(WidgetContext::status, hovered, {}, dark);
            st.editorMode = true;
            l = builderWidgetLook(st);
            EXPECT_FALSE(l.outlineAccent);
            EXPECT_DOUBLE_EQ(l.outlineWidth, 1);
            // The white border is stronger in light mode: hovered gives 0.15 in dark and 0.3 in
            // light. Without hover the stroke is 0 but the width checked above stays 1, so between
            // the two states only the opacity has to change.
            EXPECT_DOUBLE_EQ(l.outlineStrokeOpacity, hovered ? (dark ? 0.15 : 0.3) : 0);
        }
    // Neither selected nor editing: nothing, though hover still brings glare, shadow and tilt.
    l = builderWidgetLook(inputs(WidgetContext::status, true, QPointF(0.1, 0.1)));
    EXPECT_DOUBLE_EQ(l.outlineWidth, 0);
    // For a status widget the expected blur is 16 at 254 by 60; the width-based sum used for panel
    // widgets further down would give more than 40.
    EXPECT_DOUBLE_EQ(l.glareBlur, 16);
    EXPECT_DOUBLE_EQ(l.shadowOpacity, 0.25);
    EXPECT_DOUBLE_EQ(l.tiltDegrees, 3);
}

TEST(BuilderWidgetLookTest, RadiiMarginsAndDrag)
{
    auto in = inputs(WidgetContext::panel, false);
    in.shape = PanelStyle::Shape::rectangular;
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).cornerRadius, 4);
    in.shape = PanelStyle::Shape::rounded;
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).cornerRadius, 10);
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).margin, 0);
    // The same inputs are switched to a status widget. The shape is set again because the previous
    // step left it rounded, and the rectangular radius differs by context: 4 for a panel widget, 6
    // for a status widget.
    in.context = WidgetContext::status;
    in.shape = PanelStyle::Shape::rectangular;
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).cornerRadius, 6);
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).margin, 4);
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).opacity, 1);
    in.dragged = true;
    // Dragging alone lowers the opacity; these inputs are neither hovered nor selected.
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).opacity, 0.65);
}

TEST(BuilderWidgetLookTest, GlareShiftAndTilt)
{
    // At the centre: glare built but clear, nothing shifted, no axis and no perspective.
    auto l = builderWidgetLook(inputs(WidgetContext::panel, true, QPointF(0, 0)));
    // A positive side with zero opacity tells a clear glare from a missing one. The disc already
    // has its shape when the pointer leaves the centre, so only opacity and position have to
    // change.
    EXPECT_GT(l.glareSide, 0);
    EXPECT_DOUBLE_EQ(l.glareOpacity, 0);
    EXPECT_EQ(l.contentShift, QPointF());
    EXPECT_EQ(l.tiltAxis, QPointF());
    EXPECT_DOUBLE_EQ(l.perspective, 0);
    // The look still reports 3 degrees at the centre, as in the table above. It is the null axis
    // that makes the transform the identity, so tiltTransform must accept an axis of zero length.
    EXPECT_TRUE(tiltTransform(QSizeF(254, 60), l.tiltDegrees, l.tiltAxis, l.perspective).isIdentity());

    // At the right edge: content 4 points right, glare a full width left.
    auto in = inputs(WidgetContext::panel, true, QPointF(0.5, 0));
    // Hover points are fractions of the size measured from the centre, so 0.5 is an edge. A width
    // of 250 and a height of 100 make it easy to see which side each expected value comes from.
    in.size = QSizeF(250, 100);
    l = builderWidgetLook(in);
    EXPECT_EQ(l.contentShift, QPointF(4, 0));
    // The glare moves opposite to the pointer by twice the hover fraction times the side: 2 * 0.5
    // * 250 gives 250 to the left.
    EXPECT_EQ(l.glareOffset, QPointF(-250, 0));
    EXPECT_DOUBLE_EQ(l.glareBlur, 90); // 40 + 40 * 250 / 200
    EXPECT_DOUBLE_EQ(l.glareOpacity, 0.35);
    EXPECT_DOUBLE_EQ(l.perspective, 2);
    in.dark = true;
    EXPECT_DOUBLE_EQ(builderWidgetLook(in).glareOpacity, 0.1);
    // At the top edge the disc moves down by the height; the vertical shift is not scaled.
    in.hoverPoint = QPointF(0, 0.5);
    l = builderWidgetLook(in);
    // Positive y in a hover point means up, while positive y in an offset means down as usual in
    // Qt. That is why 0.5 at the top edge gives +100 here.
    EXPECT_EQ(l.glareOffset, QPointF(0, 100));
    EXPECT_EQ(l.contentShift, QPointF(0, 0.5));
    // Not hovered: the hover point is not read.
    EXPECT_EQ(builderWidgetLook(inputs(WidgetContext::panel, false, QPointF(0.5, 0.5))).contentShift, QPointF());
}

TEST(BuilderWidgetLookTest, TiltKeepsCentreAndTurnsCorners)
{
    const QSizeF size(200, 100);
    const QTransform t = tiltTransform(size, 3, QPointF(0, 0.5), 2);
    EXPECT_FALSE(t.isIdentity());
    // The centre of a 200 by 100 widget is (100, 50). It has to stay put under the turn; if the
    // transform turned about the top left corner instead, the whole widget would shift while
    // hovered.
    const QPointF c = t.map(QPointF(100, 50));
    EXPECT_NEAR(c.x(), 100, 1e-3);
    EXPECT_NEAR(c.y(), 50, 1e-3);
    // A turn about the vertical axis moves the sides, a little: 3 degrees stay within a few points.
    const QPointF right = t.map(QPointF(200, 50));
    EXPECT_NE(right, QPointF(200, 50));
    EXPECT_LT(std::abs(right.x() - 200), 6);
    // Zero degrees must give the identity even with a usable axis and perspective, the counterpart
    // of the null axis with 3 degrees.
    EXPECT_TRUE(tiltTransform(size, 0, QPointF(0.3, 0.3), 2).isIdentity());
}

TEST(BuilderWidgetLookTest, TransitionsBetweenStates)
{
    auto rest = inputs(WidgetContext::panel, false);
    auto hovered = inputs(WidgetContext::panel, true, QPointF(0.1, 0));
    auto selected = rest;
    selected.selected = true;
    // Copied from the hovered state, so the dragged flag is the only difference and the drag
    // transition cannot be mistaken for a hover change.
    auto dragged = hovered;
    dragged.dragged = true;
    EXPECT_EQ(lookTransition(rest, hovered), transitions::hover);
    EXPECT_EQ(lookTransition(hovered, rest), transitions::hover);
    EXPECT_EQ(lookTransition(rest, selected), transitions::select);
    EXPECT_EQ(lookTransition(selected, rest), transitions::deselect);
    EXPECT_EQ(lookTransition(hovered, dragged), transitions::dragStart);
    // Equal inputs give no transition at all, which a caller can tell apart from a transition with
    // no duration.
    EXPECT_EQ(lookTransition(rest, rest), std::nullopt);
    auto moved = hovered;
    moved.hoverPoint = QPointF(0.2, 0);
    // A pointer moving within a hovered widget is a change too, although the hovered flag stays
    // the same.
    EXPECT_EQ(lookTransition(hovered, moved), transitions::hover);
    // Blending: halfway between rest and hover, and the glare keeps its shape while it fades in.
    const auto a = builderWidgetLook(rest), b = builderWidgetLook(hovered);
    const auto half = mix(a, b, 0.5);
    // Plain averages of the two looks: tilt from 0 to 3 gives 1.5, and shadow radius from 4 to 12
    // gives 8.
    EXPECT_DOUBLE_EQ(half.tiltDegrees, 1.5);
    EXPECT_DOUBLE_EQ(half.shadowRadius, 8);
    // Glare blur is the exception to averaging. The look at rest has no glare to blend from, so
    // the hovered look's blur is taken whole.
    EXPECT_DOUBLE_EQ(half.glareBlur, b.glareBlur);
    EXPECT_DOUBLE_EQ(mix(b, a, 1).glareOpacity, 0);
}

TEST(BuilderWidgetLookTest, RepaintEquality)
{
    const QUuid me = QUuid::createUuid(), other = QUuid::createUuid();
    BuilderWidgetSnapshot a{me, std::nullopt, other, std::nullopt, QPointF(0.1, 0.1)};
    BuilderWidgetSnapshot b = a;
    b.hoverPoint = QPointF(-0.3, 0.2);
    EXPECT_TRUE(sameBuilderWidgetLook(a, b)); // neither hovers this widget
    // Once both snapshots hover this widget, the differing hover points count, and the same pair
    // that was equal before is now different.
    a.hovered = b.hovered = me;
    EXPECT_FALSE(sameBuilderWidgetLook(a, b));
    b.hoverPoint = a.hoverPoint;
    EXPECT_TRUE(sameBuilderWidgetLook(a, b));
    // The two were just found equal, so the difference below comes from the selected id alone.
    b.selected = me;
    EXPECT_FALSE(sameBuilderWidgetLook(a, b));
    b.selected = std::nullopt;
    b.dragged = other; // another widget dragged: the dragged ids differ
    EXPECT_FALSE(sameBuilderWidgetLook(a, b));
    b.dragged = std::nullopt;
    b.id = other;
    EXPECT_FALSE(sameBuilderWidgetLook(a, b));
}

TEST(LibraryTileLookTest, RestAndHover)
{
    const QSizeF size(110, 78);
    for (bool dark : {false, true}) {
        // A hover point well off the centre is passed without hovering; glare and tilt must still
        // be 0.
        const auto rest = libraryTileLook(false, QPointF(0.4, 0.4), dark, size);
        EXPECT_DOUBLE_EQ(rest.vibrancy, 0.2);
        EXPECT_DOUBLE_EQ(rest.borderOpacity, 0);
        EXPECT_DOUBLE_EQ(rest.glareSide, 0);
        EXPECT_DOUBLE_EQ(rest.tiltDegrees, 0);
        EXPECT_DOUBLE_EQ(rest.shadowOpacity, dark ? 0.25 : 0.2);
        EXPECT_DOUBLE_EQ(rest.shadowRadius, 4);
        EXPECT_DOUBLE_EQ(rest.shadowY, 2);
    }
    auto centre = libraryTileLook(true, QPointF(), false, size);
    EXPECT_DOUBLE_EQ(centre.vibrancy, 0);
    EXPECT_DOUBLE_EQ(centre.borderOpacity, 0.3);
    EXPECT_DOUBLE_EQ(centre.tiltDegrees, 3);
    EXPECT_EQ(centre.tiltAxis, QPointF());
    EXPECT_DOUBLE_EQ(centre.perspective, 0);
    EXPECT_DOUBLE_EQ(centre.glareOpacity, 0);
    auto edge = libraryTileLook(true, QPointF(0.5, 0.5), true, size);
    // Tiles follow the same rule as panel widgets: the horizontal fraction 0.5 becomes 4 points,
    // and the vertical one is used as it is.
    EXPECT_EQ(edge.contentShift, QPointF(4, 0.5));
    // Twice the hover fraction times each side, against the pointer: 2 * 0.5 * 110 to the left and
    // 2 * 0.5 * 78 down.
    EXPECT_EQ(edge.glareOffset, QPointF(-110, 78));
    EXPECT_DOUBLE_EQ(edge.glareBlur, 27.5); // a quarter of the larger side
    EXPECT_DOUBLE_EQ(edge.glareOpacity, 0.08);
    EXPECT_DOUBLE_EQ(edge.borderOpacity, 0.15);
    EXPECT_DOUBLE_EQ(edge.perspective, 2);
}

TEST(DragPreviewMotion, SlideBackAndPoof)
{
    const QPointF from(300, 200), to(20, 40);
    EXPECT_EQ(slideBackOrigin(from, to, 0), from);
    EXPECT_EQ(slideBackOrigin(from, to, 0.25), to);
    // The slide takes 0.25 s, and any later time stays at the target instead of overshooting it.
    EXPECT_EQ(slideBackOrigin(from, to, 1), to);
    // Half of the 0.25 s. The slide runs from x 300 down to 20 with its midpoint at 160, so a
    // smaller x means further along.
    const QPointF mid = slideBackOrigin(from, to, 0.125);
    // Ease-out: past the halfway point at half the time.
    EXPECT_LT(mid.x(), (from.x() + to.x()) / 2);
    EXPECT_DOUBLE_EQ(poofFrame(0).opacity, 1);
    EXPECT_DOUBLE_EQ(poofFrame(0).side, 30);
    EXPECT_DOUBLE_EQ(poofFrame(poofSeconds).opacity, 0);
    EXPECT_NEAR(poofFrame(poofSeconds).side, 60, 1e-9);
    EXPECT_GT(poofFrame(0.15).side, poofFrame(0.05).side);
}

TEST(LibraryTileLookTest, CaptionAtMostTwoLines)
{
    QFont f;
    // A pixel size keeps the text width independent of the screen's resolution, so the 104 limit
    // means the same on each display.
    f.setPixelSize(12);
    EXPECT_EQ(twoLineCaption(QStringLiteral("CPU Usage"), f, 104), QStringLiteral("CPU Usage"));
    const QString longText = QStringLiteral("Temperature sensors of every drive, board and processor package");
    const QString cut = twoLineCaption(longText, f, 104);
    // Exactly one line break means two lines, however long the text is.
    EXPECT_EQ(cut.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // Section 1 is the text after the break, the second line. The ellipsis is measured with it, so
    // the cut has to leave room for it.
    EXPECT_LE(QFontMetricsF(f).horizontalAdvance(cut.section(QLatin1Char('\n'), 1)), 104);
}

TEST(StylePickerTest, ChoicesCaptionsAndToggle)
{
    using T = PanelAppearance::Theme;
    using M = PanelAppearance::Mode;
    const PanelAppearance sysMinimal{T::minimal, M::system};
    // System mode: a click anywhere in the macOS group sets the theme and keeps system mode.
    EXPECT_EQ(pickedAppearance(sysMinimal, {T::macOS, M::dark}), (PanelAppearance{T::macOS, M::system}));
    EXPECT_TRUE(styleGroupSelected(sysMinimal, T::minimal));
    EXPECT_FALSE(styleGroupSelected(sysMinimal, T::macOS));
    // In system mode the mark sits on a whole group, so no single preview is marked, even one of
    // the chosen theme.
    EXPECT_FALSE(stylePreviewSelected(sysMinimal, {T::minimal, M::light}));
    // Light or dark: one step to theme and mode; only the matching preview is marked, no group.
    const PanelAppearance minimalLight{T::minimal, M::light};
    EXPECT_EQ(pickedAppearance(minimalLight, {T::macOS, M::dark}), (PanelAppearance{T::macOS, M::dark}));
    EXPECT_TRUE(stylePreviewSelected(minimalLight, minimalLight));
    EXPECT_FALSE(stylePreviewSelected(minimalLight, {T::minimal, M::dark}));
    EXPECT_FALSE(styleGroupSelected(minimalLight, T::minimal));
    EXPECT_EQ(stylePreviewCaption({T::macOS, M::light}), QStringLiteral("macOS (Light)"));
    EXPECT_EQ(stylePreviewCaption({T::minimal, M::dark}), QStringLiteral("Minimal (Dark)"));
    // "System Appearance": off takes the scheme in force, on goes back to system; the theme never changes.
    EXPECT_EQ(systemAppearanceToggled(sysMinimal, false, true), (PanelAppearance{T::minimal, M::dark}));
    // The last argument says whether the scheme in force is dark: true gave dark mode above, false
    // gives light here.
    EXPECT_EQ(systemAppearanceToggled(sysMinimal, false, false), (PanelAppearance{T::minimal, M::light}));
    EXPECT_EQ(systemAppearanceToggled({T::macOS, M::dark}, true, false), (PanelAppearance{T::macOS, M::system}));
    EXPECT_DOUBLE_EQ(stylePreviewRowHeight(T::macOS), 67);
    EXPECT_DOUBLE_EQ(stylePreviewRowHeight(T::minimal), 55);
}

TEST(StylePickerTest, MarkFadesWithinALayoutOnly)
{
    using T = PanelAppearance::Theme;
    using M = PanelAppearance::Mode;
    struct Case {
        PanelAppearance before, after;
        bool fades;
    };
    // A mark fades only if the choice changes and both states are of the same layout, system mode
    // on both sides or light or dark on both sides. Crossing between system and a fixed mode swaps
    // the layout, so there is no old mark left to fade from.
    const Case cases[] = {
        {{T::minimal, M::system}, {T::macOS, M::system}, true},   // another group in system mode
        {{T::minimal, M::light}, {T::macOS, M::dark}, true},      // another preview
        {{T::minimal, M::light}, {T::minimal, M::dark}, true},
        {{T::minimal, M::system}, {T::minimal, M::dark}, false},  // the layout switches: at once
        {{T::macOS, M::dark}, {T::macOS, M::system}, false},
        {{T::macOS, M::system}, {T::macOS, M::system}, false},    // nothing chosen
    };
    for (const Case& c : cases)
        EXPECT_EQ(styleMarkFades(c.before, c.after), c.fades) << int(c.before.theme) << int(c.before.mode) << int(c.after.mode);

    // Over the standard 0.35 s ease-in-out: out in the old place, in in the new one, crossing at half time.
    const double half = transitionProgress(transitions::standard, 0.175);
    EXPECT_NEAR(half, 0.5, 1e-3);
    // The arguments are whether the place was marked before, whether it is marked after, and the
    // eased progress, not the time.
    EXPECT_DOUBLE_EQ(styleMarkOpacity(true, false, 0), 1);
    EXPECT_DOUBLE_EQ(styleMarkOpacity(false, true, 0), 0);
    EXPECT_NEAR(styleMarkOpacity(true, false, half), styleMarkOpacity(false, true, half), 1e-3);
    EXPECT_DOUBLE_EQ(styleMarkOpacity(false, true, transitionProgress(transitions::standard, 0.35)), 1);
    // 0.05 s is a seventh of the duration, so a linear fade would already be above 0.14.
    EXPECT_LT(styleMarkOpacity(false, true, transitionProgress(transitions::standard, 0.05)), 0.1) << "eased in slowly";
    // A place marked both before and after must not dip in the middle, which a fade out and in
    // again would cause.
    EXPECT_DOUBLE_EQ(styleMarkOpacity(true, true, 0.3), 1);
    EXPECT_DOUBLE_EQ(styleMarkOpacity(false, false, 0.3), 0);
}

TEST(StripEntryTest, SlidesDownFromAboveWhileFadingIn)
{
    // A 400-point editor area: the strip starts one area height up, transparent, and lands at the top, opaque,
    // after the standard 0.35 s.
    const auto start = stripEntryFrame(0, 400);
    EXPECT_DOUBLE_EQ(start.offsetY, -400);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    const auto half = stripEntryFrame(0.175, 400);
    EXPECT_NEAR(half.offsetY, -200, 0.5);
    EXPECT_NEAR(half.opacity, 0.5, 1e-3);
    const auto late = stripEntryFrame(0.3, 400);
    // At offset y the strip covers y to y + 34, so it shows once y is above -34. By 0.3 s the
    // eased progress must therefore exceed 1 - 34 / 400, or 0.915.
    EXPECT_GT(late.offsetY, -34) << "the 34-point strip is in view over the last stretch";
    EXPECT_LT(late.offsetY, 0);
    for (double t : {0.35, 0.5, 10.0}) {
        EXPECT_DOUBLE_EQ(stripEntryFrame(t, 400).offsetY, 0);
        EXPECT_DOUBLE_EQ(stripEntryFrame(t, 400).opacity, 1);
    }
    // The move only ever goes down.
    double last = -1e9;
    for (double t = 0; t <= 0.35; t += 0.01) {
        const double y = stripEntryFrame(t, 400).offsetY;
        EXPECT_GE(y, last);
        last = y;
    }
}

TEST(StripEntryTest, LeavesUpwardWhileFadingOut)
{
    // The entry played backwards: in place and opaque at the start, one area height up and clear at the end.
    const auto start = stripExitFrame(0, 400);
    EXPECT_DOUBLE_EQ(start.offsetY, 0);
    EXPECT_DOUBLE_EQ(start.opacity, 1);
    const auto half = stripExitFrame(0.175, 400);
    EXPECT_NEAR(half.offsetY, -200, 0.5);
    EXPECT_NEAR(half.opacity, 0.5, 1e-3);
    for (double t : {0.35, 1.0}) {
        EXPECT_DOUBLE_EQ(stripExitFrame(t, 400).offsetY, -400);
        EXPECT_DOUBLE_EQ(stripExitFrame(t, 400).opacity, 0);
    }
    double last = 1e9;
    for (double t = 0; t <= 0.35; t += 0.01) {
        const auto f = stripExitFrame(t, 400);
        EXPECT_LE(f.offsetY, last) << "the move only ever goes up";
        last = f.offsetY;
        // The exit at t should match the entry at 0.35 - t; at 0.1 s, for example, it is compared
        // with the entry at 0.25 s.
        const auto mirror = stripEntryFrame(0.35 - t, 400);
        EXPECT_NEAR(f.opacity, mirror.opacity, 1e-9) << "the entry's fade, reversed";
    }
}

TEST(CanvasClipTest, GrowsFortyPointsWhileEditing)
{
    const QRectF outline(22, 56, 300, 200);
    struct Case {
        double radius, editing;
        QRectF rect;
        double clipRadius;
    };
    // Each edge moves out by 40 times the editing value. At 1 the outline at (22, 56), 300 by 200,
    // becomes (-18, 16), 380 by 280. The corner radius grows by the same 40, from 16 to 56, which
    // keeps the rounded corners concentric with the outline. Values outside 0 to 1 are clamped.
    const Case cases[] = {
        {16, 0, outline, 16},                              // rounded, not editing: exactly the outline
        {6, 0, outline, 6},                                // rectangular
        {16, 1, QRectF(-18, 16, 380, 280), 56},            // editing: 40 beyond every edge
        {6, 1, QRectF(-18, 16, 380, 280), 46},
        {16, 0.5, QRectF(2, 36, 340, 240), 36},            // half way through the change
        {16, 3, QRectF(-18, 16, 380, 280), 56},            // never more than 40
        {16, -1, outline, 16},
    };
    for (const Case& c : cases) {
        const CanvasClip clip = canvasClip(outline, c.radius, c.editing);
        EXPECT_EQ(clip.rect, c.rect) << c.radius << " " << c.editing;
        EXPECT_DOUBLE_EQ(clip.radius, c.clipRadius) << c.radius << " " << c.editing;
    }
}

TEST(PanelListTest, CustomRowsSlideByTheirWidth)
{
    // A 246-point row over the standard 0.35 s: in from the leading edge, out to the trailing edge.
    EXPECT_DOUBLE_EQ(customRowSlideOffset(0, 246, true), -246);
    EXPECT_NEAR(customRowSlideOffset(0.175, 246, true), -123, 0.5);
    EXPECT_DOUBLE_EQ(customRowSlideOffset(0.35, 246, true), 0);
    EXPECT_DOUBLE_EQ(customRowSlideOffset(1, 246, true), 0);
    EXPECT_DOUBLE_EQ(customRowSlideOffset(0, 246, false), 0);
    EXPECT_NEAR(customRowSlideOffset(0.175, 246, false), 123, 0.5);
    EXPECT_DOUBLE_EQ(customRowSlideOffset(0.35, 246, false), 246);
    // 0.05 s is a seventh of the duration, where a linear slide would already be at about 35
    // points.
    EXPECT_LT(customRowSlideOffset(0.05, 246, false), 12) << "eased: slow at the start";
}

TEST(EditingHelpTest, TitleBySelection)
{
    const QString plain = editingHelpText(false), combined = editingHelpText(true);
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Editing a Panel\n\n")));
    EXPECT_TRUE(combined.startsWith(QStringLiteral("Editing the Combined Panel\n\n")));
    // Three blank lines separate a title and three paragraphs, and both variants must keep that
    // shape.
    EXPECT_EQ(plain.count(QStringLiteral("\n\n")), 3);
    EXPECT_EQ(combined.count(QStringLiteral("\n\n")), 3);
    EXPECT_TRUE(plain.contains(QStringLiteral("hold down \u2318 and drag")));
}

TEST(SidebarRowLookTest, SelectedAndNot)
{
    EXPECT_DOUBLE_EQ(sidebarRowLook(true).contentOpacity, 1);
    EXPECT_DOUBLE_EQ(sidebarRowLook(true).highlightOpacity, 0.13);
    EXPECT_DOUBLE_EQ(sidebarRowLook(false).contentOpacity, 0.85);
    EXPECT_DOUBLE_EQ(sidebarRowLook(false).highlightOpacity, 0);
    EXPECT_EQ(rowSelection, (Transition{Curve::easeOut, 0.15}));
    // Halfway between 0 and 0.13, so a row's highlight can be blended like the widget looks.
    EXPECT_DOUBLE_EQ(mix(sidebarRowLook(false), sidebarRowLook(true), 0.5).highlightOpacity, 0.065);
}
