#pragma once
// Operators over the reactive core: change-only assignment (optionally thinned to the main thread),
// pairing with the previous value, flattening optional inner publishers, and coding of published
// properties as their plain values.
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace tolvane {

// A published property codes exactly as its value; decoding sets the value (a missing or malformed
// value is the decoder's error).
template <class T>
void to_json(Json& j, const Published<T>& p)
{
    j = p.value();
}
template <class T>
void from_json(const Json& j, Published<T>& p)
{
    p.set(j.get<T>());
}

namespace coding {
template <class T>
void decode(const Json& j, const char* key, Published<T>& out)
{
    T value{};
    decode(j, key, value);
    out.set(std::move(value));
}
} // namespace coding

// A writable property reached through a getter and a setter (the stand-in for a key path on an object;
// the closures keep what they capture alive for as long as the subscription lives).
template <class T>
struct AssignTarget {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// Keeps `object` alive while the subscription lives.
template <class T, class Obj>
AssignTarget<T> member(std::shared_ptr<Obj> object, T Obj::*field)
{
    return {[object, field] { return (*object).*field; }, [object, field](const T& v) { (*object).*field = v; }};
}
template <class T, class Obj>
AssignTarget<T> member(std::shared_ptr<Obj> object, Published<T> Obj::*field)
{
    return {[object, field] { return ((*object).*field).value(); }, [object, field](const T& v) { ((*object).*field).set(v); }};
}

// Writes each value unless the comparison says it is the same as the current one. `same` gets the
// current value first and the new one second.
template <class T, class Same>
    requires std::predicate<Same&, const T&, const T&>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, AssignTarget<T> target, Same same)
{
    return publisher.sink([target = std::move(target), same](const T& v) {
        if (!same(target.get(), v))
            target.set(v);
    });
}
template <class T>
[[nodiscard]] Cancellable assignUnique(const Publisher<T>& publisher, AssignTarget<T> target)
{
    return assignUnique(publisher, std::move(target), [](const T& a, const T& b) { return a == b; });
}

// Values reach the main thread, thinned to the latest of each 50 ms.
template <class T>
Publisher<T> throttledOnMain(const Publisher<T>& publisher, Scheduler& scheduler = mainScheduler())
{
    return publisher.receiveOnMain().throttle(0.05, true, scheduler);
}

template <class T, class Same>
    requires std::predicate<Same&, const T&, const T&>
[[nodiscard]] Cancellable assignUniqueThrottled(const Publisher<T>& publisher, AssignTarget<T> target, Same same,
                                                Scheduler& scheduler = mainScheduler())
{
    return assignUnique(throttledOnMain(publisher, scheduler), std::move(target), same);
}
template <class T>
[[nodiscard]] Cancellable assignUniqueThrottled(const Publisher<T>& publisher, AssignTarget<T> target,
                                                Scheduler& scheduler = mainScheduler())
{
    return assignUnique(throttledOnMain(publisher, scheduler), std::move(target));
}

// Writes every throttled value into `property`, which must outlive the returned subscription.
template <class T>
[[nodiscard]] Cancellable assignThrottled(const Publisher<T>& publisher, Published<T>& property,
                                          Scheduler& scheduler = mainScheduler())
{
    Published<T>* target = &property;
    return throttledOnMain(publisher, scheduler).sink([target](const T& v) { target->set(v); });
}

template <class T>
Publisher<Unit> mapToVoid(const Publisher<T>& publisher)
{
    return publisher.map([](const T&) { return Unit{}; });
}

// Every value signals `willChange`; the value itself is ignored.
template <class T>
[[nodiscard]] Cancellable notify(const Publisher<T>& publisher, const PassthroughSubject& willChange)
{
    return publisher.sink([willChange](const T&) { willChange.send(); });
}

template <class T, class F>
auto mapArray(const Publisher<T>& publisher, F transform)
{
    using U = std::decay_t<std::invoke_result_t<F, const typename T::value_type&>>;
    return publisher.map([transform](const T& seq) {
        std::vector<U> out;
        for (const auto& e : seq)
            out.push_back(transform(e));
        return out;
    });
}

namespace detail {
// Flattens inner publishers of optionals; an absent inner publisher yields one empty value at once.
template <class T, class U, class F>
Publisher<std::optional<U>> flattenOptional(const Publisher<T>& upstream, F innerFor)
{
    using Out = std::optional<U>;
    return Publisher<Out>([upstream, innerFor](typename Publisher<Out>::Receiver r) {
        struct State {
            std::mutex m;
            bool alive = true;
            CancellableBag inners;
        };
        auto s = std::make_shared<State>();
        auto outer = std::make_shared<Cancellable>(upstream.sink([s, r, innerFor](const T& v) {
            std::optional<Publisher<Out>> inner = innerFor(v);
            if (!inner) {
                r(Out{});
                return;
            }
            Cancellable c = inner->sink(r);
            std::lock_guard lock(s->m);
            if (s->alive)
                s->inners.push_back(std::move(c));
        }));
        return Cancellable([s, outer] {
            outer->cancel();
            CancellableBag drop;
            {
                std::lock_guard lock(s->m);
                s->alive = false;
                drop.swap(s->inners);
            }
        });
    });
}
} // namespace detail

// transform: value → optional Publisher<optional<U>>.
template <class T, class F>
auto flatMap(const Publisher<T>& publisher, F transform)
{
    using R = std::invoke_result_t<F, const T&>;               // std::optional<Publisher<std::optional<U>>>
    using U = typename R::value_type::Output::value_type;
    return detail::flattenOptional<T, U>(publisher, [transform](const T& v) { return transform(v); });
}

// transform: value → optional Publisher<U>; the inner values arrive as present optionals.
template <class T, class F>
auto mapOptional(const Publisher<T>& publisher, F transform)
{
    using R = std::invoke_result_t<F, const T&>; // std::optional<Publisher<U>>
    using U = typename R::value_type::Output;
    return detail::flattenOptional<T, U>(publisher, [transform](const T& v) -> std::optional<Publisher<std::optional<U>>> {
        auto inner = transform(v);
        if (!inner)
            return std::nullopt;
        return inner->map([](const U& u) { return std::optional<U>(u); });
    });
}

// Pairs each value with the one before it; the first value is paired with `initial`.
template <class T>
Publisher<std::pair<T, T>> withPrevious(const Publisher<T>& publisher, T initial)
{
    using P = std::pair<T, T>;
    return Publisher<P>([publisher, initial](typename Publisher<P>::Receiver r) {
        struct State {
            std::mutex m;
            T last;
        };
        auto s = std::make_shared<State>();
        s->last = initial;
        return publisher.sink([r, s](const T& v) {
            T previous;
            {
                std::lock_guard lock(s->m);
                previous = std::exchange(s->last, v);
            }
            r(P{previous, v});
        });
    });
}

// The latest values of five publishers, the receiver's first.
template <class A, class B, class C, class D, class E>
Publisher<std::tuple<A, B, C, D, E>> combineLatestMany(const Publisher<A>& a, const Publisher<B>& b, const Publisher<C>& c,
                                                       const Publisher<D>& d, const Publisher<E>& e)
{
    return combineLatest(a, b, c, d, e);
}

template <class A, class B, class C, class D, class E, class F>
auto combineLatestMany(const Publisher<A>& a, const Publisher<B>& b, const Publisher<C>& c, const Publisher<D>& d,
                       const Publisher<E>& e, F transform)
{
    return combineLatest(a, b, c, d, e).map([transform](const std::tuple<A, B, C, D, E>& t) { return std::apply(transform, t); });
}

// The receiver's latest value first, then those of `others` in order.
template <class T>
Publisher<std::vector<T>> combineLatestMany(const Publisher<T>& receiver, std::vector<Publisher<T>> others)
{
    others.insert(others.begin(), receiver);
    return combineLatestMany(std::move(others));
}

} // namespace tolvane
