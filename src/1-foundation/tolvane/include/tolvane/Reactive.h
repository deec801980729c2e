#pragma once
// A small reactive core: publishers, subjects, published properties and the operators the system uses.
// Delivery is synchronous on the sending thread unless an operator moves it (receiveOnMain, receiveOn,
// debounce, throttle). Subscriber lists are guarded; callbacks run outside the lock.
#include "tolvane/Publisher.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tolvane {

// Broadcasts every sent value to the current subscribers.
template <class T>
class Subject {
public:
    Subject() : state_(std::make_shared<State>()) {}

    void send(const T& value) const
    {
        std::vector<std::shared_ptr<typename Publisher<T>::Receiver>> receivers;
        {
            std::lock_guard lock(state_->m);
            receivers.reserve(state_->receivers.size());
            for (auto& [id, r] : state_->receivers)
                receivers.push_back(r);
        }
        for (auto& r : receivers)
            (*r)(value);
    }
    template <class U = T, std::enable_if_t<std::is_same_v<U, Unit>, int> = 0>
    void send() const { send(Unit{}); }

    Publisher<T> publisher() const
    {
        std::weak_ptr<State> weak = state_;
        auto strong = state_;
        return Publisher<T>([strong](typename Publisher<T>::Receiver r) { return subscribe(strong, std::move(r)); });
    }

    Cancellable sink(typename Publisher<T>::Receiver r) const { return subscribe(state_, std::move(r)); }
    size_t subscriberCount() const
    {
        std::lock_guard lock(state_->m);
        return state_->receivers.size();
    }

private:
    struct State {
        mutable std::mutex m;
        uint64_t nextId = 0;
        std::map<uint64_t, std::shared_ptr<typename Publisher<T>::Receiver>> receivers;
    };
    static Cancellable subscribe(const std::shared_ptr<State>& state, typename Publisher<T>::Receiver r)
    {
        uint64_t id;
        {
            std::lock_guard lock(state->m);
            id = state->nextId++;
            state->receivers.emplace(id, std::make_shared<typename Publisher<T>::Receiver>(std::move(r)));
        }
        std::weak_ptr<State> weak = state;
        return Cancellable([weak, id] {
            if (auto s = weak.lock()) {
                std::lock_guard lock(s->m);
                s->receivers.erase(id);
            }
        });
    }
    std::shared_ptr<State> state_;
};

using PassthroughSubject = Subject<Unit>;

// A stored value that announces each new value to its subscribers before it stores it, and gives a
// new subscriber the current value at once. Any thread: one setter at a time announces and stores as one step,
// so setters on different threads store in the order they announced and a new subscriber never receives an
// older value after a newer one. A subscriber may set the value again from inside an announcement on its own
// thread; that value is stored first and the outer one after it. A publisher taken from it holds no reference
// to it: subscribing after it is gone gives nothing.
template <class T>
class Published {
public:
    Published() : state_(std::make_shared<State>()) {}
    explicit Published(T initial) : Published() { state_->value = std::move(initial); }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    T value() const
    {
        std::lock_guard lock(state_->m);
        return state_->value;
    }
    T operator()() const { return value(); }

    void set(T v)
    {
        std::lock_guard announcing(state_->announce);
        state_->subject.send(v);
        std::lock_guard lock(state_->m);
        state_->value = std::move(v);
        state_->assigned = true;
    }
    Published& operator=(T v)
    {
        set(std::move(v));
        return *this;
    }

    // Changes the stored value in place, then announces it.
    template <class F>
    void mutate(F f)
    {
        std::lock_guard announcing(state_->announce);
        T copy = value();
        f(copy);
        set(std::move(copy));
    }

    Publisher<T> publisher() const { return replaying(false); }
    // Only the changes after subscribing.
    Publisher<T> changes() const { return state_->subject.publisher(); }
    // The values that were set: like publisher(), but the value it started with is no publication, so a
    // subscriber hears nothing until the first set (an empty list set is one) and then every value.
    Publisher<T> publications() const { return replaying(true); }

    Cancellable sink(typename Publisher<T>::Receiver r) const { return publisher().sink(std::move(r)); }

private:
    struct State {
        std::recursive_mutex announce; // held across announce-and-store and subscribe-and-replay
        mutable std::mutex m;          // the stored value
        T value{};
        bool assigned = false; // set at least once
        Subject<T> subject;
    };
    // Subscribes, then hands the stored value (with `onlySet`, only once one was set) under the announcing lock, so
    // no value set meanwhile is missed or heard twice.
    Publisher<T> replaying(bool onlySet) const
    {
        std::weak_ptr<State> weak = state_;
        return Publisher<T>([weak, onlySet](typename Publisher<T>::Receiver r) {
            auto state = weak.lock();
            if (!state)
                return Cancellable();
            std::lock_guard announcing(state->announce);
            auto c = state->subject.sink(r);
            std::optional<T> current;
            {
                std::lock_guard lock(state->m);
                if (!onlySet || state->assigned)
                    current = state->value;
            }
            if (current)
                r(*current);
            return c;
        });
    }
    std::shared_ptr<State> state_;
};

// Links closures to an owner that may be destroyed while they are still held elsewhere (in another object's
// subscriber list, on a queue). The owner closes it first thing in its destructor: no wrapped closure runs
// after that, and close() waits for one that is running on another thread.
class OwnerGuard {
public:
    OwnerGuard() : state_(std::make_shared<State>()) {}
    ~OwnerGuard() { close(); }
    OwnerGuard(const OwnerGuard&) = delete;
    OwnerGuard& operator=(const OwnerGuard&) = delete;

    void close()
    {
        std::lock_guard lock(state_->m);
        state_->open = false;
    }
    bool isOpen() const
    {
        std::lock_guard lock(state_->m);
        return state_->open;
    }

    // `f` run only while the owner is open.
    template <class F>
    auto wrap(F f) const
    {
        return [state = state_, f = std::move(f)](auto&&... args) {
            std::lock_guard lock(state->m);
            if (state->open)
                f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    struct State {
        std::recursive_mutex m;
        bool open = true;
    };
    std::shared_ptr<State> state_;
};

template <class T>
Publisher<T> merge(std::vector<Publisher<T>> publishers)
{
    return Publisher<T>([publishers](typename Publisher<T>::Receiver r) {
        auto bag = std::make_shared<CancellableBag>();
        for (const auto& p : publishers)
            bag->push_back(p.sink(r));
        return Cancellable([bag] { bag->clear(); });
    });
}

template <class T>
Publisher<T> merge(const Publisher<T>& a, const Publisher<T>& b)
{
    return merge(std::vector<Publisher<T>>{a, b});
}

// Emits the tuple of the latest values once every input has produced one, then on every change.
template <class... Ts>
Publisher<std::tuple<Ts...>> combineLatest(const Publisher<Ts>&... inputs)
{
    using Out = std::tuple<Ts...>;
    auto ins = std::make_tuple(inputs...);
    return Publisher<Out>([ins](typename Publisher<Out>::Receiver r) {
        struct State { std::mutex m; std::tuple<std::optional<Ts>...> latest; };
        auto s = std::make_shared<State>();
        auto bag = std::make_shared<CancellableBag>();
        auto tryEmit = [s, r] {
            std::optional<Out> out;
            {
                std::lock_guard lock(s->m);
                const bool ready = std::apply([](const auto&... o) { return (o.has_value() && ...); }, s->latest);
                if (ready)
                    out = std::apply([](const auto&... o) { return Out{*o...}; }, s->latest);
            }
            if (out)
                r(*out);
        };
        [&]<size_t... I>(std::index_sequence<I...>) {
            (bag->push_back(std::get<I>(ins).sink([s, tryEmit](const auto& v) {
                {
                    std::lock_guard lock(s->m);
                    std::get<I>(s->latest) = v;
                }
                tryEmit();
            })), ...);
        }(std::index_sequence_for<Ts...>{});
        return Cancellable([bag] { bag->clear(); });
    });
}

// combineLatest over a list of publishers of one type.
template <class T>
Publisher<std::vector<T>> combineLatestMany(std::vector<Publisher<T>> inputs)
{
    return Publisher<std::vector<T>>([inputs](typename Publisher<std::vector<T>>::Receiver r) {
        struct State { std::mutex m; std::vector<std::optional<T>> latest; };
        auto s = std::make_shared<State>();
        s->latest.resize(inputs.size());
        auto bag = std::make_shared<CancellableBag>();
        // An empty list has nothing to combine: it publishes nothing.
        if (inputs.empty())
            return Cancellable();
        for (size_t i = 0; i < inputs.size(); ++i) {
            bag->push_back(inputs[i].sink([s, r, i](const T& v) {
                std::optional<std::vector<T>> out;
                {
                    std::lock_guard lock(s->m);
                    s->latest[i] = v;
                    bool ready = true;
                    for (auto& o : s->latest)
                        ready = ready && o.has_value();
                    if (ready) {
                        out.emplace();
                        for (auto& o : s->latest)
                            out->push_back(*o);
                    }
                }
                if (out)
                    r(*out);
            }));
        }
        return Cancellable([bag] { bag->clear(); });
    });
}

// A publisher that emits the given value once to each subscriber.
template <class T>
Publisher<T> just(T value)
{
    return Publisher<T>([value](typename Publisher<T>::Receiver r) {
        r(value);
        return Cancellable();
    });
}

} // namespace tolvane
