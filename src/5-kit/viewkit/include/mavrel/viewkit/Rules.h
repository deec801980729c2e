#pragma once
// The rules behind the kit's views, kept apart from the widgets so they can be checked directly: colours and
// opacities by state, help texts, slider conversions, preference reducers and the safe element binding.
#include "mavrel/kit/Bindings.h"
#include "mavrel/support/ViewScheme.h"

#include <QColor>
#include <QMargins>
#include <QRectF>
#include <QStringList>
#include <QTransform>
#include <QUuid>

#include <algorithm>
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace mavrel::viewkit {

// --- Separator: black at 0.7 (dark) or 0.2 (light); opaque grey (dark) or black (light) at increased contrast.
QColor separatorColor(ColorScheme scheme, bool increasedContrast);

// --- Overlay background: a grey by scheme and window state, with its vibrancy level, brightness and contrast.
struct OverlayBackgroundLook {
    double gray = 0, alpha = 0, vibrancy = 0, brightness = 0.025, contrast = 1;
    bool operator==(const OverlayBackgroundLook&) const = default;
};
OverlayBackgroundLook overlayBackgroundLook(ColorScheme scheme, bool windowActive);

// --- Highlight button: opacities of the back label, of both labels, and of the rounded fill.
struct HighlightLook {
    double backLabel = 0, content = 0, fill = 0;
    bool operator==(const HighlightLook&) const = default;
};
HighlightLook highlightLook(bool selected, bool pressed, bool hovered, ColorScheme scheme);

// --- Help texts: the title, then the sections joined by blank lines when that join is not empty.
QString helpText(const QString& title, const QStringList& sections);

// --- Setting rows.
QString floatSliderText(float value); // "%.2f"
QString intSliderText(int64_t value); // "%lld"
// The integer a whole-number slider writes for a position (truncated toward zero, held to the 64-bit range),
// or nothing when it equals the current value or the position is not a number.
std::optional<int64_t> intSliderWrite(double position, int64_t current);

// --- Symmetric padding.
inline QMargins padding(int horizontal, int vertical) { return {horizontal, vertical, horizontal, vertical}; }

// --- Stretched text: the scale that makes text of a measured size fill a rectangle; none for an empty size.
std::optional<QTransform> stretchedTextTransform(QSizeF measured, const QRectF& rect);

// --- Preference keys: a default value and a rule that folds the next contribution into the current value.
template <class V>
struct AppendReducer {
    static void reduce(V& value, const V& next) { value.insert(value.end(), next.begin(), next.end()); }
};
template <class V>
struct LastReducer {
    static void reduce(V& value, const V& next) { value = next; }
};
template <class V>
struct FirstReducer {
    static void reduce(V&, const V&) {}
};
template <class V>
struct MaxReducer {
    static void reduce(V& value, const V& next) { value = std::max(value, next); }
};
template <class V, template <class> class Reducer>
struct PreferenceKey {
    using Value = V;
    static V defaultValue() { return V{}; }
    static void reduce(V& value, const V& next) { Reducer<V>::reduce(value, next); }
    // The value a reader receives from contributions in tree order.
    static V collect(const std::vector<V>& contributions)
    {
        V value = defaultValue();
        for (const V& c : contributions)
            reduce(value, c);
        return value;
    }
};

struct IdentifiableBoundsPreferenceData {
    QUuid id;
    QRectF bounds;
    bool operator==(const IdentifiableBoundsPreferenceData&) const = default;
};
struct IdentifiableDimensionPreferenceData {
    QString id; // identifiers of any kind, compared through their text
    double dimension = 0;
    bool operator==(const IdentifiableDimensionPreferenceData&) const = default;
};
struct IdentifiableSizePreferenceData {
    QString id;
    QSizeF size;
    bool operator==(const IdentifiableSizePreferenceData&) const = default;
};

using IdentifiableBoundsPreferenceKey = PreferenceKey<std::vector<IdentifiableBoundsPreferenceData>, AppendReducer>;
using IdentifiableDimensionPreferenceKey = PreferenceKey<std::vector<IdentifiableDimensionPreferenceData>, AppendReducer>;
using IdentifiableSizePreferenceKey = PreferenceKey<std::vector<IdentifiableSizePreferenceData>, AppendReducer>;
using BoundsPreferenceKey = PreferenceKey<QRectF, LastReducer>;
using DimensionPreferenceKey = PreferenceKey<double, LastReducer>;
using SizePreferenceKey = PreferenceKey<QSizeF, LastReducer>;
using OffsetPreferenceKey = PreferenceKey<double, FirstReducer>;
using GeometryPreferenceKey = PreferenceKey<double, MaxReducer>;

// A bounds binding's entry for `id` after a delivery: the first element's bounds, or removed for an empty one.
void applyBoundsPreference(std::map<QUuid, QRectF>& entries, const QUuid& id, const std::vector<IdentifiableBoundsPreferenceData>& delivered);

// --- Safe element binding: reads and writes one element through the whole-collection binding, at the moment
// they happen. An index the collection no longer holds reads as `missing` and ignores writes.
template <class C>
kit::Binding<typename C::value_type> safeElement(const kit::Binding<C>& collection, std::size_t index, typename C::value_type missing = {})
{
    using T = typename C::value_type;
    return kit::Binding<T>(
        [collection, index, missing]() -> T {
            const C c = collection.get();
            return index < c.size() ? c[index] : missing;
        },
        [collection, index](const T& v) {
            C c = collection.get();
            if (index >= c.size())
                return;
            c[index] = v;
            collection.set(c);
        });
}

// --- Drag threshold: a drag starts once the summed |dx| + |dy| of the gesture passes 5 points.
class DragTracker {
public:
    static constexpr double threshold = 5;
    // Adds one mouse movement; true when this movement should start the drag.
    bool moved(double dx, double dy, bool canDrag);
    void pressed() {}
    // The drag ended (the delegate's completion): taps count again and the distance starts over.
    void finished();
    bool isDragging() const { return dragging_; }
    double distance() const { return distance_; }

private:
    double distance_ = 0;
    bool dragging_ = false;
};

} // namespace mavrel::viewkit
