#include "mavrel/screens/DriverWalkthrough.h"

#include "WalkthroughTimeline.h"

#include <cmath>

namespace mavrel::screens {

namespace {

using walkthrough::WalkCurve;
using walkthrough::walkHidden;
using walkthrough::walkValue;

struct DriverZoom {
    double begin;
    double tx0, tx1, ty0, ty1, s0, s1;
};

const DriverZoom driverZooms[] = {
    {7.251065, 0, -560, 0, -40, 0.8, 2},
    {9.194539, -560, 0, -40, 0, 2, 0.8},
    {10.617895, 0, -296, 0, -320, 0.8, 1.6},
};

struct DriverMove {
    double begin, duration;
    WalkthroughPath path;
    WalkCurve curve;
};

const DriverMove driverMoves[] = {
    {1.440711, 1.118578, {{381, 261}, {12, 6}, {302, 148}, {125, 10}}, WalkCurve::linear},
    // A straight move onto the highlighted menu item (controls at its thirds keep the pace even).
    {3.197992, 0.402008, {{12, 6}, {77, 38}, {12 + 65.0 / 3, 6 + 32.0 / 3}, {12 + 130.0 / 3, 6 + 64.0 / 3}}, WalkCurve::easeOut},
    {6.132487, 1.118578, {{71, 60}, {445, 138}, {395, 142}, {419, 129}}, WalkCurve::linear},
    {11.117895, 0.559289, {{445, 138}, {488, 295}, {479, 189}, {474, 268}}, WalkCurve::linear},
};

constexpr double bounceBegin = 4.25;
constexpr double bounceDuration = 2;

// Seven values evenly over the bounce, each segment eased in. The bounce's cubic keyframes with zero tension,
// continuity and bias have zero tangents here (every inner value lies between two equal neighbours).
double keyframes(const double (&values)[7], double t, bool cubic)
{
    const double segment = bounceDuration / 6;
    const double local = std::clamp(t - bounceBegin, 0.0, bounceDuration);
    const int i = std::min(int(local / segment), 5);
    double u = walkthrough::walkEase(WalkCurve::easeIn, (local - i * segment) / segment);
    if (local >= bounceDuration)
        return values[6];
    if (cubic)
        u = u * u * (3 - 2 * u);
    return values[i] + (values[i + 1] - values[i]) * u;
}

double straightMove(const DriverMove& m, double t)
{
    const double p = std::min((t - m.begin) / m.duration, 1.0);
    return walkthrough::walkEase(m.curve, p);
}

} // namespace

DriverPermissionScene DriverPermissionWalkthrough::evaluate(double t)
{
    t = std::fmod(std::max(t, 0.0), loopDuration);
    using C = WalkCurve;
    DriverPermissionScene s;
    s.screenOpacity = walkValue({{0.000001, 0.900664, 0, 1, C::easeInOut}, {16, 1.700234, 1, 0, C::easeInOut}}, t, 0);

    // The menu-bar zooms animate the scale alone; the zoom groups scale and move. The latest begun decides.
    s.screenScale = walkValue({{2.7, 0.3, 0.8, 1.6, C::zoom}, {5.596419, 0.3, 1.6, 0.8, C::zoom}}, t, 0.8);
    double latestScale = t >= 5.596419 ? 5.596419 : (t >= 2.7 ? 2.7 : -1);
    for (const auto& z : driverZooms) {
        if (t < z.begin)
            break;
        const double e = walkthrough::zoomGroupProgress(t, z.begin);
        s.screenTx = z.tx0 + (z.tx1 - z.tx0) * e;
        s.screenTy = z.ty0 + (z.ty1 - z.ty0) * e;
        if (z.begin >= latestScale)
            s.screenScale = z.s0 + (z.s1 - z.s0) * e;
    }

    s.selectedMenubar = !walkHidden({{2.75, false}, {4.55, true}}, t, true);
    s.menu = !walkHidden({{2.75, false}, {4.55, true}}, t, true);
    s.menuItem = !walkHidden({{2.75, false}, {4.025, true}}, t, true);
    s.preferencesWindow = !walkHidden({{4.75, false}, {9.1, true}}, t, true);
    s.securityItemSelected = !walkHidden({{7.751065, false}, {8.390709, true}}, t, true);
    s.allowSelected = !walkHidden({{12.719336, false}, {13.296382, true}}, t, true);
    s.hiddenButtonArea = !walkHidden({{13.457711, false}}, t, true);
    s.hiddenButtonOpacity = walkValue({{13.457711, 0.4, 0, 1, C::easeOut}}, t, 1);

    // The slide-in: a group whose members all start with it and hold their ends.
    s.securityWindow = !walkHidden({{8.75 + 0.006566, false}}, t, true);
    s.securityOpacity = walkValue({{8.75, 0.172159, 0, 1, C::easeInOut}}, t, 1);
    s.securityLift = walkValue({{8.75, 0.20254, 0, -30, C::linear}}, t, 0);

    static constexpr double bounce[7] = {11.5, -21.5, 11.5, -21.5, 11.5, -21.5, 11.5};
    static constexpr double squish[7] = {-0.05, 0.05, -0.05, 0.05, -0.05, 0.05, 0};
    if (t >= bounceBegin) {
        s.settingsIconY = keyframes(bounce, t, true);
        s.settingsIconScaleY = 1 + keyframes(squish, t, false);
    }
    s.indicatorShown = !walkHidden({{bounceBegin, false}}, t, true);
    s.indicatorOpacity = walkValue({{bounceBegin, 0.5, 0, 1, C::easeInOut}}, t, 0);

    for (const auto& m : driverMoves) {
        if (t < m.begin)
            break;
        const double p = straightMove(m, t);
        s.cursor = m.path.at(p);
    }
    return s;
}

} // namespace mavrel::screens
