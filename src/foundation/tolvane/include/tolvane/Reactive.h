#pragma once
// A small reactive core: publishers, subjects, published properties and the operators the system uses.
// Delivery is synchronous on the sending thread unless an operator moves it (receiveOnMain, receiveOn,
// debounce, throttle). Subscriber lists are guarded; callbacks run outside the lock.
#include "tolvane/Dispatch.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace tolvane {

using Unit = std::monostate;

// Ends a subscription when cancelled or destroyed.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    Cancellable(Cancellable&& o) noexcept : onCancel_(std::exchange(o.onCancel_, nullptr)) {}
    Cancellable& operator=(Cancellable&& o) noexcept
    {
        if (this != &o) {
            cancel();
            onCancel_ = std::exchange(o.onCancel_, nullptr);
        }
        return *this;
    }
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { cancel(); }

    void cancel()
    {
        if (auto f = std::exchange(onCancel_, nullptr))
            f();
    }
    bool isActive() const { return static_cast<bool>(onCancel_); }
    void store(std::vector<Cancellable>& bag) && { bag.push_back(std::move(*this)); }

private:
    std::function<void()> onCancel_;
};

using CancellableBag = std::vector<Cancellable>;

// Time source and timer for the time-based operators; tests inject a manual one.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual double now() const = 0; // seconds, monotonic
    virtual void schedule(double delaySeconds, std::function<void()> block) = 0;
};

// Runs on the Qt main thread with the steady clock.
Scheduler& mainScheduler();

// A scheduler whose clock only moves when told; due blocks run inside advance().
class ManualScheduler : public Scheduler {
public:
    double now() const override { return now_; }
    void schedule(double delaySeconds, std::function<void()> block) override;
    void advance(double seconds);

private:
    double now_ = 0;
    uint64_t seq_ = 0;
    std::multimap<std::pair<double, uint64_t>, std::function<void()>> pending_;
};

template <class T>
class Publisher {
public:
    using Output = T;
    using Receiver = std::function<void(const T&)>;
    using SubscribeFn = std::function<Cancellable(Receiver)>;

    Publisher() : subscribe_([](Receiver) { return Cancellable(); }) {}
    explicit Publisher(SubscribeFn fn) : subscribe_(std::move(fn)) {}

    Cancellable sink(Receiver receiver) const { return subscribe_(std::move(receiver)); }

    template <class F>
    auto map(F f) const -> Publisher<std::decay_t<std::invoke_result_t<F, const T&>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        auto up = subscribe_;
        return Publisher<U>([up, f](typename Publisher<U>::Receiver r) {
            return up([f, r](const T& v) { r(f(v)); });
        });
    }

    template <class F>
    Publisher<T> filter(F pred) const
    {
        auto up = subscribe_;
        return Publisher<T>([up, pred](Receiver r) {
            return up([pred, r](const T& v) {
                if (pred(v))
                    r(v);
            });
        });
    }

    // Keeps only the present values of a publisher of optionals.
    auto compact() const
    {
        using U = typename T::value_type;
        auto up = subscribe_;
        return Publisher<U>([up](typename Publisher<U>::Receiver r) {
            return up([r](const T& v) {
                if (v)
                    r(*v);
            });
        });
    }

    Publisher<T> dropFirst(int count = 1) const
    {
        auto up = subscribe_;
        return Publisher<T>([up, count](Receiver r) {
            auto seen = std::make_shared<std::atomic<int>>(0);
            return up([r, seen, count](const T& v) {
                if (seen->fetch_add(1) >= count)
                    r(v);
            });
        });
    }

    Publisher<T> removeDuplicates() const
    {
        auto up = subscribe_;
        return Publisher<T>([up](Receiver r) {
            struct State { std::mutex m; std::optional<T> last; };
            auto s = std::make_shared<State>();
            return up([r, s](const T& v) {
                {
                    std::lock_guard lock(s->m);
                    if (s->last && *s->last == v)
                        return;
                    s->last = v;
                }
                r(v);
            });
        });
    }

    // Pairs each value with the one before it (none for the first).
    Publisher<std::pair<std::optional<T>, T>> withPrevious() const
    {
        using P = std::pair<std::optional<T>, T>;
        auto up = subscribe_;
        return Publisher<P>([up](typename Publisher<P>::Receiver r) {
            struct State { std::mutex m; std::optional<T> last; };
            auto s = std::make_shared<State>();
            return up([r, s](const T& v) {
                std::optional<T> previous;
                {
                    std::lock_guard lock(s->m);
                    previous = s->last;
                    s->last = v;
                }
                r(P{previous, v});
            });
        });
    }

    // Delivers on the main thread, in order; nothing arrives after cancellation.
    Publisher<T> receiveOnMain() const
    {
        auto up = subscribe_;
        return Publisher<T>([up](Receiver r) {
            auto alive = std::make_shared<std::atomic<bool>>(true);
            auto inner = std::make_shared<Cancellable>(up([r, alive](const T& v) {
                mainAsync([r, alive, v] {
                    if (*alive)
                        r(v);
                });
            }));
            return Cancellable([alive, inner] {
                *alive = false;
                inner->cancel();
            });
        });
    }

    Publisher<T> receiveOn(SerialQueue& queue) const
    {
        auto up = subscribe_;
        SerialQueue* q = &queue;
        return Publisher<T>([up, q](Receiver r) {
            auto alive = std::make_shared<std::atomic<bool>>(true);
            auto inner = std::make_shared<Cancellable>(up([r, alive, q](const T& v) {
                q->async([r, alive, v] {
                    if (*alive)
                        r(v);
                });
            }));
            return Cancellable([alive, inner] {
                *alive = false;
                inner->cancel();
            });
        });
    }

    // Emits the latest value once no new value has come for `seconds`.
    Publisher<T> debounce(double seconds, Scheduler& scheduler = mainScheduler()) const
    {
        auto up = subscribe_;
        Scheduler* sch = &scheduler;
        return Publisher<T>([up, seconds, sch](Receiver r) {
            struct State { std::mutex m; uint64_t generation = 0; bool alive = true; };
            auto s = std::make_shared<State>();
            auto inner = std::make_shared<Cancellable>(up([r, s, seconds, sch](const T& v) {
                uint64_t gen;
                {
                    std::lock_guard lock(s->m);
                    gen = ++s->generation;
                }
                std::weak_ptr<State> weak = s;
                sch->schedule(seconds, [weak, gen, r, v] {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    {
                        std::lock_guard lock(st->m);
                        if (!st->alive || st->generation != gen)
                            return;
                    }
                    r(v);
                });
            }));
            return Cancellable([s, inner] {
                {
                    std::lock_guard lock(s->m);
                    s->alive = false;
                }
                inner->cancel();
            });
        });
    }

    // At most one value per interval: the first at once, then the latest (latest = true) or the first
    // (latest = false) of each interval at its end.
    Publisher<T> throttle(double seconds, bool latest = true, Scheduler& scheduler = mainScheduler()) const
    {
        auto up = subscribe_;
        Scheduler* sch = &scheduler;
        return Publisher<T>([up, seconds, latest, sch](Receiver r) {
            struct State {
                std::mutex m;
                bool alive = true;
                bool windowOpen = false;
                std::optional<T> pending;
                double lastEmit = -1e300;
            };
            // Ends a window: sends what it held and opens the next window, or closes it when it held
            // nothing. Each scheduled block carries everything it needs, so any number of busy windows
            // in a row chain.
            struct Flush {
                static void schedule(const std::shared_ptr<State>& state, const Receiver& r, double seconds,
                                     Scheduler* sch)
                {
                    std::weak_ptr<State> weak = state;
                    sch->schedule(seconds, [weak, r, seconds, sch] { run(weak, r, seconds, sch); });
                }
                static void run(const std::weak_ptr<State>& weak, const Receiver& r, double seconds, Scheduler* sch)
                {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    std::optional<T> out;
                    {
                        std::lock_guard lock(st->m);
                        if (!st->alive)
                            return;
                        out = std::exchange(st->pending, std::nullopt);
                        if (out)
                            st->lastEmit = sch->now();
                        else
                            st->windowOpen = false;
                    }
                    if (!out)
                        return;
                    r(*out);
                    schedule(st, r, seconds, sch);
                }
            };
            auto s = std::make_shared<State>();
            auto inner = std::make_shared<Cancellable>(up([r, s, seconds, latest, sch](const T& v) {
                bool emitNow = false;
                bool scheduleFlush = false;
                {
                    std::lock_guard lock(s->m);
                    if (!s->alive)
                        return;
                    const double now = sch->now();
                    if (!s->windowOpen && now - s->lastEmit >= seconds) {
                        s->lastEmit = now;
                        emitNow = true;
                        s->windowOpen = true;
                        scheduleFlush = true;
                    } else {
                        if (latest || !s->pending)
                            s->pending = v;
                        if (!s->windowOpen) {
                            s->windowOpen = true;
                            scheduleFlush = true;
                        }
                    }
                }
                if (emitNow)
                    r(v);
                if (scheduleFlush)
                    Flush::schedule(s, r, seconds, sch);
            }));
            return Cancellable([s, inner] {
                {
                    std::lock_guard lock(s->m);
                    s->alive = false;
                }
                inner->cancel();
            });
        });
    }

private:
    SubscribeFn subscribe_;
};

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

    Publisher<T> publisher() const
    {
        std::weak_ptr<State> weak = state_;
        return Publisher<T>([weak](typename Publisher<T>::Receiver r) {
            auto state = weak.lock();
            if (!state)
                return Cancellable();
            std::lock_guard announcing(state->announce);
            auto c = state->subject.sink(r);
            r(state->currentValue());
            return c;
        });
    }
    // Only the changes after subscribing.
    Publisher<T> changes() const { return state_->subject.publisher(); }

    Cancellable sink(typename Publisher<T>::Receiver r) const { return publisher().sink(std::move(r)); }

private:
    struct State {
        std::recursive_mutex announce; // held across announce-and-store and subscribe-and-replay
        mutable std::mutex m;          // the stored value
        T value{};
        Subject<T> subject;
        T currentValue() const
        {
            std::lock_guard lock(m);
            return value;
        }
    };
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
