/*
 * Holds the display rules as plain functions over values: colours, opacities, slider texts and
 * writes, a text transform and a bounds map. DragTracker alone keeps state, from the first
 * movement of a drag until finished.
 */
#include "mavrel/viewkit/Rules.h"

#include <cmath>
#include <limits>

namespace mavrel::viewkit {

QColor separatorColor(ColorScheme scheme, bool increasedContrast)
{
    const bool dark = scheme == ColorScheme::dark;
    if (increasedContrast)
        return dark ? QColor(142, 142, 147) : QColor(Qt::black);
    QColor c(Qt::black);
    c.setAlphaF(dark ? 0.7f : 0.2f);
    return c;
}

OverlayBackgroundLook overlayBackgroundLook(ColorScheme scheme, bool windowActive)
{
    const bool dark = scheme == ColorScheme::dark;
    OverlayBackgroundLook look;
    if (dark)
        look.gray = windowActive ? 0.2 : 0.15;
    else
        look.gray = windowActive ? 0.85 : 0.9;
    look.alpha = windowActive ? 0.12 : 0.35;
    look.vibrancy = windowActive ? 0.5 : 0;
    look.contrast = windowActive ? 2.0 : 1.2;
    return look;
}

HighlightLook highlightLook(bool selected, bool pressed, bool hovered, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    HighlightLook l;
    // Selection outranks press, and press outranks hover. The fill below ignores selection, so a
    // selected, hovered row in dark gets 0.8, 1.0 and 0.2.
    l.backLabel = selected ? 0.8 : pressed ? 0.4 : hovered ? 0.3 : 0.2;
    l.content = selected ? 1.0 : dark ? 0.85 : 0.9;
    l.fill = pressed ? (dark ? 0.35 : 0.5) : hovered ? (dark ? 0.2 : 0.35) : 0;
    return l;
}

QString helpText(const QString& title, const QStringList& sections)
{
    const QString joined = sections.join(QStringLiteral("\n\n"));
    // A single empty section joins to nothing and adds no blank lines after the title.
    return joined.isEmpty() ? title : title + QStringLiteral("\n\n") + joined;
}

QString floatSliderText(float value) { return QString::asprintf("%.2f", double(value)); }

QString intSliderText(int64_t value) { return QString::asprintf("%lld", static_cast<long long>(value)); }

std::optional<int64_t> intSliderWrite(double position, int64_t current)
{
    if (std::isnan(position))
        return std::nullopt;
    // The conversion is held to the range first: a position past it would be undefined as an integer.
    constexpr double lo = -9223372036854775808.0; // -2^63, exact in double
    constexpr double hi = 9223372036854775808.0;  // 2^63, one past the largest
    int64_t v;
    if (position <= lo)
        v = std::numeric_limits<int64_t>::min();
    else if (position >= hi)
        v = std::numeric_limits<int64_t>::max();
    else
        v = static_cast<int64_t>(std::trunc(position));
    // No value means there is nothing to write. Truncation goes towards zero, so 2.9 over a
    // current 2 is dropped, and -2.9 becomes -2.
    if (v == current)
        return std::nullopt;
    return v;
}

std::optional<QTransform> stretchedTextTransform(QSizeF measured, const QRectF& rect)
{
    if (!(measured.width() > 0) || !(measured.height() > 0) || !std::isfinite(measured.width()) || !std::isfinite(measured.height()))
        return std::nullopt;
    QTransform t;
    // The later translate applies before the scale, so its unit is stretched too: text of 50 by 20
    // in a rect of 100 by 60 scales by 2 and 3, and its origin lands at (2, 3). The rect's
    // position is not used.
    t.scale(rect.width() / measured.width(), rect.height() / measured.height());
    t.translate(1, 1);
    return t;
}

void applyBoundsPreference(std::map<QUuid, QRectF>& entries, const QUuid& id, const std::vector<IdentifiableBoundsPreferenceData>& delivered)
{
    // An empty delivery removes the entry; otherwise the first item wins and the rest are ignored.
    if (delivered.empty())
        entries.erase(id);
    else
        entries[id] = delivered.front().bounds;
}

bool DragTracker::moved(double dx, double dy, bool canDrag)
{
    if (dragging_ || !canDrag)
        return false;
    // Adds up the path travelled, not the offset from the start, so moving 3 right and 3 back
    // counts as 6. True is returned once, on the step that passes the threshold; finished has to
    // be called before another drag can start.
    distance_ += std::abs(dx) + std::abs(dy);
    if (distance_ > threshold) {
        dragging_ = true;
        return true;
    }
    return false;
}

void DragTracker::finished()
{
    dragging_ = false;
    distance_ = 0;
}

} // namespace mavrel::viewkit
