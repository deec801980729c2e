#pragma once
// Two-way bindings (a getter and a setter over some storage) and the transformations of them, the helpers that
// mirror a publisher into a binding, and the geometry bindings that report a widget's measured size.
#include "tolvane/Reactive.h"

#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace mavrel::kit {

template <class T>
class Binding {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    Binding() = default;
    Binding(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}
    // A binding over a variable that outlives it.
    static Binding of(T* storage)
    {
        return Binding([storage] { return *storage; }, [storage](const T& v) { *storage = v; });
    }
    static Binding constant(T value)
    {
        return Binding([value] { return value; }, [](const T&) {});
    }

    T get() const { return get_(); }
    void set(const T& v) const { set_(v); }

    // Reads through `get`, writes through `set` into the source.
    template <class U>
    Binding<U> bimap(std::function<U(const T&)> get, std::function<T(const U&)> set) const
    {
        auto self = *this;
        return Binding<U>([self, get] { return get(self.get()); }, [self, set](const U& v) { self.set(set(v)); });
    }

private:
    Getter get_;
    Setter set_;
};

// Optional collection ↔ collection: nothing reads as empty, and an empty write stores nothing.
template <class C>
Binding<C> emptyIfNil(const Binding<std::optional<C>>& source)
{
    return source.template bimap<C>([](const std::optional<C>& v) { return v.value_or(C{}); },
                                     [](const C& c) { return c.empty() ? std::optional<C>() : std::optional<C>(c); });
}
template <class C>
Binding<std::optional<C>> nilIfEmpty(const Binding<C>& source)
{
    return source.template bimap<std::optional<C>>([](const C& c) { return c.empty() ? std::optional<C>() : std::optional<C>(c); },
                                                   [](const std::optional<C>& v) { return v.value_or(C{}); });
}
inline Binding<bool> negated(const Binding<bool>& source)
{
    return source.bimap<bool>([](const bool& v) { return !v; }, [](const bool& v) { return !v; });
}
// One entry of a dictionary binding: an entry of another type, or none, reads as the default.
template <class T>
Binding<T> mapTo(const Binding<std::map<QString, std::any>>& source, const QString& key, T defaultValue)
{
    return Binding<T>(
        [source, key, defaultValue] {
            const auto dict = source.get();
            auto it = dict.find(key);
            if (it == dict.end())
                return defaultValue;
            if (const T* v = std::any_cast<T>(&it->second))
                return *v;
            return defaultValue;
        },
        [source, key](const T& v) {
            auto dict = source.get();
            dict[key] = v;
            source.set(dict);
        });
}

// A binding that reads the source and writes only to `setter` (then runs the completion).
template <class T>
Binding<T> redirected(const Binding<T>& source, std::function<void(const T&)> setter, std::function<void()> completion = {})
{
    return Binding<T>([source] { return source.get(); }, [setter, completion](const T& v) {
        setter(v);
        if (completion)
            completion();
    });
}

// Writes every value that differs from the binding's current one (or that `equal` says differs).
template <class T>
tolvane::Cancellable assign(const std::optional<tolvane::Publisher<T>>& publisher, Binding<T> binding,
                            std::function<bool(const T& received, const T& current)> equal = {})
{
    if (!publisher)
        return tolvane::Cancellable();
    return publisher->sink([binding, equal](const T& v) {
        const T current = binding.get();
        const bool same = equal ? equal(v, current) : v == current;
        if (!same)
            binding.set(v);
    });
}

// The first value at once, then at most one value per interval (the latest), without repeating the last one
// passed; every value is written.
template <class T>
tolvane::Cancellable throttledAssign(const tolvane::Publisher<T>& publisher, Binding<T> binding, double interval,
                                     tolvane::Scheduler& scheduler)
{
    auto bag = std::make_shared<tolvane::CancellableBag>();
    auto first = std::make_shared<bool>(true);
    publisher.sink([binding, first](const T& v) {
        if (*first) {
            *first = false;
            binding.set(v);
        }
    }).store(*bag);
    publisher.dropFirst().throttle(interval, true, scheduler).removeDuplicates().sink([binding](const T& v) { binding.set(v); }).store(*bag);
    return tolvane::Cancellable([bag] { bag->clear(); });
}

// The blend a vibrant view draws with: normal when transparency is reduced or contrast raised, else lighten in
// the dark scheme and darken in the light one.
QPainter::CompositionMode vibrantBlendMode(bool reduceTransparency, bool increasedContrast, bool dark);

// ----- The kit's preference keys: how the measurements of several widgets meet on their way to an ancestor.
// These are the kit's own; the view kit keeps like-named keys of its own, and the two are never mixed.

struct IdentifiableBoundsPreferenceData {
    QUuid id;
    QRect bounds;
    bool operator==(const IdentifiableBoundsPreferenceData&) const = default;
};
struct IdentifiableDimensionPreferenceData {
    QVariant id; // an identifier of any kind
    double dimension = 0;
    bool operator==(const IdentifiableDimensionPreferenceData&) const = default;
};
struct IdentifiableSizePreferenceData {
    QVariant id;
    QSizeF size;
    bool operator==(const IdentifiableSizePreferenceData&) const = default;
};

// Every contribution kept, in tree order; the default (no contribution) is a constant empty list.
struct IdentifiableBoundsPreferenceKey {
    using Value = std::vector<IdentifiableBoundsPreferenceData>;
    static inline const Value defaultValue{};
    static void reduce(Value& value, const Value& next) { value.insert(value.end(), next.begin(), next.end()); }
};
// The last contribution wins. The default is a variable: code may change what a reader receives when no widget
// below it reports.
struct DimensionPreferenceKey {
    using Value = double;
    static inline Value defaultValue = 0;
    static void reduce(Value& value, const Value& next) { value = next; }
};
struct SizePreferenceKey {
    using Value = QSizeF;
    static inline Value defaultValue{0, 0};
    static void reduce(Value& value, const Value& next) { value = next; }
};

// What a reader receives from the contributions below it, in tree order; `fallback` when there are none (the
// key's default at the time of the call unless the reader gives its own).
template <class Key>
typename Key::Value collectPreference(const std::vector<typename Key::Value>& contributions,
                                      const typename Key::Value& fallback = Key::defaultValue)
{
    if (contributions.empty())
        return fallback;
    typename Key::Value value = Key::defaultValue;
    for (const auto& c : contributions)
        Key::reduce(value, c);
    return value;
}

// An identified-bounds entry after a delivery: the first element's bounds under `id` (whatever id the element
// carries), or the entry removed when nothing was delivered; other entries stay.
void applyIdentifiableBounds(std::map<QUuid, QRect>& entries, const QUuid& id, const IdentifiableBoundsPreferenceKey::Value& delivered);

// Reports a widget's size, or its bounds under an identifier, or a number read from its geometry, whenever they
// change.
class GeometryBinding : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<double(const QWidget&)>;

    static GeometryBinding* bindSize(QWidget* view, Binding<QSize> binding);
    // Keeps `id`'s entry current (removed when the widget is destroyed); other entries are left alone.
    static GeometryBinding* bindIdentifiableBounds(QWidget* view, QUuid id, Binding<std::map<QUuid, QRect>> binding,
                                                   QWidget* coordinateSpace = nullptr);
    // Writes the largest reading of the widget and of every widget inside it that has a geometry binding too,
    // each time that largest reading changes.
    static GeometryBinding* bindGeometry(QWidget* view, Binding<double> binding, Reader reader);

    // The largest reading of the geometry bindings on `view` and inside it; none when there are none.
    static std::optional<double> geometryPreference(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GeometryBinding(QWidget* view);
    void report();
    void reportGeometry();
    QPointer<QWidget> view_;
    QPointer<QWidget> space_;
    std::function<void(QWidget*)> write_;
    std::optional<QRect> last_;
    Reader reader_;
    std::function<void(double)> writeGeometry_;
    std::function<double()> readGeometry_;
    std::optional<double> lastGeometry_;
};

} // namespace mavrel::kit
