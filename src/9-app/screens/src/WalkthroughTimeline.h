#pragma once
// The timeline rules the looping walkthroughs share: begin times from the build, animations that hold their final
// value, and of several on one property the latest begun decides.
#include "mavrel/screens/Walkthrough.h"

#include <algorithm>
#include <vector>

namespace mavrel::screens::walkthrough {

enum class WalkCurve { easeInOut, easeOut, easeIn, zoom, linear };

struct WalkTrack {
    double begin, duration;
    double from, to;
    WalkCurve curve;
    bool autoreverses = false; // plays back and does not hold its final value
};

inline double walkEase(WalkCurve c, double p)
{
    switch (c) {
    case WalkCurve::easeInOut: return timingCurve(0.42, 0, 0.58, 1, p);
    case WalkCurve::easeOut: return timingCurve(0, 0, 0.58, 1, p);
    case WalkCurve::easeIn: return timingCurve(0.42, 0, 1, 1, p);
    case WalkCurve::zoom: return timingCurve(0, 0, 0.097721, 1.021759, p);
    case WalkCurve::linear: return std::clamp(p, 0.0, 1.0);
    }
    return p;
}

// The animation with the latest begin among those begun decides; one that does not hold leaves the base value.
inline double walkValue(const std::vector<WalkTrack>& tracks, double t, double base)
{
    const WalkTrack* current = nullptr;
    for (const auto& tr : tracks)
        if (tr.begin <= t && (!current || tr.begin >= current->begin))
            current = &tr;
    if (!current)
        return base;
    double local = t - current->begin;
    if (current->autoreverses) {
        if (local >= 2 * current->duration)
            return base;
        if (local > current->duration)
            local = 2 * current->duration - local;
    }
    const double p = current->duration > 0 ? std::min(local / current->duration, 1.0) : 1.0;
    return current->from + (current->to - current->from) * walkEase(current->curve, p);
}

// A visibility step: the hidden flag takes its new value when its window begins.
struct WalkStep {
    double begin;
    bool hidden;
};

inline bool walkHidden(const std::vector<WalkStep>& steps, double t, bool initiallyHidden)
{
    bool hidden = initiallyHidden;
    double latest = -1;
    for (const auto& s : steps)
        if (s.begin <= t && s.begin >= latest) {
            latest = s.begin;
            hidden = s.hidden;
        }
    return hidden;
}

// Progress of a member of a one-second zoom group: it starts a microsecond in and is cut off with the group.
inline double zoomGroupProgress(double t, double groupBegin)
{
    return walkEase(WalkCurve::zoom, std::clamp(std::min(t - groupBegin, 1.0) - 0.000001, 0.0, 1.0));
}

} // namespace mavrel::screens::walkthrough
