#pragma once
// Small general-purpose pieces: timing a block, a one-text error, a weak holder, the build configuration
// and the shortest round-trip text of a double.
#include "tolvane/Dispatch.h" // mainAfter
#include "tolvane/Log.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tolvane {

// The shortest decimal text that reads back as the same double, with a fractional part always shown
// ("500.0", "2.5") and an exponent for small and very large magnitudes ("1.5e-05", "2e+20").
QString shortestDecimalText(double value);

// Runs `block` `tests` times (each after `setup`, which is not timed) and returns the mean duration in
// seconds. With printResults it prints the label line, the mean and the count to `out` (standard
// output by default). `tests` below 1 is a programming error and stops the program.
double measure(const std::optional<QString>& label, int tests, bool printResults, const std::function<void()>& setup,
               const std::function<void()>& block, std::ostream* out = nullptr);
// The printed form of one measurement (what measure writes).
QString measurementReport(const std::optional<QString>& label, double mean, int tests);

// An error carrying one text.
class SimpleError : public std::runtime_error, public DescribedError {
public:
    explicit SimpleError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    static SimpleError error(const QString& text) { return SimpleError(text); }
    QString errorDescription() const { return text_; }
    QString caseDescription() const override { return QStringLiteral("error(\"") + text_ + QStringLiteral("\")"); }
    QString localizedDescription() const override { return text_; }

private:
    QString text_;
};

// Holds an object without keeping it alive: a QObject through QPointer (read it on the object's
// thread), anything else through a weak_ptr (any thread).
template <class T>
class WeakObjectContainer {
    static constexpr bool isQObject = std::is_base_of_v<QObject, T>;

public:
    template <class U = T, std::enable_if_t<std::is_base_of_v<QObject, U>, int> = 0>
    explicit WeakObjectContainer(U* object) : ref_(QPointer<T>(object)) {}
    template <class U = T, std::enable_if_t<!std::is_base_of_v<QObject, U>, int> = 0>
    explicit WeakObjectContainer(const std::shared_ptr<U>& object) : ref_(std::weak_ptr<T>(object)) {}
    explicit WeakObjectContainer(std::nullptr_t) {}

    // The held object, if it still exists: T* for a QObject, shared_ptr<T> otherwise.
    auto object() const
    {
        if constexpr (isQObject)
            return ref_.data();
        else
            return ref_.lock();
    }

private:
    std::conditional_t<isQObject, QPointer<T>, std::weak_ptr<T>> ref_;
};

enum class BuildConfiguration { _debug, _release };

struct Build {
    static constexpr BuildConfiguration current =
#ifdef NDEBUG
        BuildConfiguration::_release;
#else
        BuildConfiguration::_debug;
#endif
    static constexpr bool debug = current == BuildConfiguration::_debug;
    static constexpr bool release = current == BuildConfiguration::_release;
};

constexpr const char* suffix(BuildConfiguration c) { return c == BuildConfiguration::_debug ? "-debug" : ""; }

} // namespace tolvane
