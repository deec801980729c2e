/*
 * Builds chains of value streams out of nested functions. A publisher holds only a function that
 * takes a receiver and returns a Cancellable; an operator copies that function and wraps it in a
 * new one, so nothing runs until sink is called. The call then travels up the chain, each step
 * handing its source a receiver that does its work and passes values down, and the Cancellable
 * comes back the same way. Operators that must remember something create that state per sink call,
 * so two subscribers to one chain don't share counts, last values or timers.
 */
#pragma once
// The publisher half of the reactive core: cancellation, schedulers, and Publisher with its operators.
// Delivery is synchronous on the sending thread unless an operator moves it (receiveOnMain, receiveOn,
// debounce, throttle).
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
    // onCancel must not throw, since it can run from the destructor and from the noexcept move
    // assignment, where an exception ends the program.
    explicit Cancellable(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    // A moved-from std::function may still hold its target, so exchange empties the source
    // explicitly; otherwise both objects could run the same callback.
    Cancellable(Cancellable&& o) noexcept : onCancel_(std::exchange(o.onCancel_, nullptr)) {}
    Cancellable& operator=(Cancellable&& o) noexcept
    {
        // The subscription held so far is ended before the new one is taken over. Without the self
        // check, assigning an object to itself would cancel it.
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
        // The callback is taken out before it runs, so it runs at most once, even when it leads
        // back into cancel() on this object.
        if (auto f = std::exchange(onCancel_, nullptr))
            f();
    }
    bool isActive() const { return static_cast<bool>(onCancel_); }
    // Callable only on a temporary or a moved object, because ownership passes to the bag;
    // clearing or destroying the bag then ends the subscription.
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
    // Ordered by the double first and then by the integer, which separates entries with equal
    // doubles.
    std::multimap<std::pair<double, uint64_t>, std::function<void()>> pending_;
};

template <class T>
class Publisher {
public:
    using Output = T;
    using Receiver = std::function<void(const T&)>;
    using SubscribeFn = std::function<Cancellable(Receiver)>;

    // A default publisher never sends, and its Cancellable is inactive from the start.
    Publisher() : subscribe_([](Receiver) { return Cancellable(); }) {}
    explicit Publisher(SubscribeFn fn) : subscribe_(std::move(fn)) {}

    // The caller must keep the result: a discarded Cancellable is destroyed at once and so cancels
    // the subscription.
    Cancellable sink(Receiver receiver) const { return subscribe_(std::move(receiver)); }

    template <class F>
    auto map(F f) const -> Publisher<std::decay_t<std::invoke_result_t<F, const T&>>>
    {
        using U = std::decay_t<std::invoke_result_t<F, const T&>>;
        // The function is copied rather than reached through this, so the new publisher stays
        // usable after the one it was made from is gone.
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
        // U is named in the body, which is compiled only when compact() is called, so a
        // Publisher<int> remains valid although int has no value_type.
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
                // fetch_add returns the count before this value: with count 1 the first value sees
                // 0 and is dropped, the second sees 1 and passes. A count of 0 passes everything.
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
                    // Compares only with the value before, so 1, 1, 2, 1 comes out as 1, 2, 1. The
                    // first value always passes because last is empty.
                    if (s->last && *s->last == v)
                        return;
                    s->last = v;
                }
                // Called after the lock is released, so a receiver that causes another value to be
                // sent on this thread doesn't deadlock on the mutex.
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
            // Held by shared_ptr because the cancel callback is stored in a std::function, which
            // needs a copyable callable, and Cancellable can only be moved.
            auto inner = std::make_shared<Cancellable>(up([r, alive](const T& v) {
                mainAsync([r, alive, v] {
                    // Tested when the block runs, not when it is queued, so values still waiting
                    // at the time of cancellation are dropped.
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
        // Only the address is kept, so the queue must outlive the publisher and its subscriptions.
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
                    // Each value makes the earlier timers stale instead of removing them. With 0.5
                    // seconds and values at 0, 0.3 and 0.6, the blocks due at 0.5 and 0.8 find a
                    // newer generation and return; the one due at 1.1 delivers the third value.
                    gen = ++s->generation;
                }
                // A weak reference, so a waiting timer doesn't keep the state of an ended
                // subscription alive.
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
                // Far enough in the past that the first value passes the interval test whatever
                // the clock's starting point.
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
                        // With an interval of 1 and values at 0, 0.3 and 0.6, the first goes out
                        // at once. At 1 this takes the value from 0.6, or the one from 0.3 when
                        // latest is false, and a new window runs to 2. If that one stays empty it
                        // closes, and a value at 2.5 goes out at once.
                        out = std::exchange(st->pending, std::nullopt);
                        if (out)
                            st->lastEmit = sch->now();
                        else
                            st->windowOpen = false;
                    }
                    if (!out)
                        return;
                    r(*out);
                    // Scheduled even if the receiver has just cancelled; the next run then finds
                    // the state gone or not alive and ends the chain.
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
                        // Set under the lock before the receiver runs, so a value sent from inside
                        // the receiver is held for the window instead of being emitted at once.
                        s->windowOpen = true;
                        scheduleFlush = true;
                    } else {
                        if (latest || !s->pending)
                            s->pending = v;
                        // Reached with no open window when the last one closed but the clock shows
                        // less than a full interval since the last emission. A window is opened so
                        // that the held value still has a flush to send it.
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
                    // Cleared before the source is cancelled, so a flush that takes the lock from
                    // here on sends nothing.
                    s->alive = false;
                }
                inner->cancel();
            });
        });
    }

private:
    SubscribeFn subscribe_;
};

} // namespace tolvane
