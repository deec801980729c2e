#pragma once
// The kit's view-model base: an object that owns its subscriptions and binds publishers to its state with one
// delivery rule: the first value at once, later values at most every 50 ms (the latest of each interval), each
// change announced before it is written. Plus WithState, a local copy of a published value with a change callback.
#include "mavrel/kit/Bindings.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace mavrel::kit {

class ViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr double throttleInterval = 0.05;
    explicit ViewModel(tolvane::Scheduler& scheduler = tolvane::mainScheduler(), QObject* parent = nullptr);
    // Subclasses make their bindings here (called by the subclass's constructor once it is complete).
    virtual void setupBindings() {}

    tolvane::CancellableBag cancellables;
    tolvane::Scheduler& scheduler() const { return scheduler_; }

    // A binding that reads `get` and hands writes to `onSet` only.
    template <class T>
    Binding<T> binding(std::function<T()> get, std::function<void(const T&)> onSet)
    {
        return Binding<T>(std::move(get), std::move(onSet));
    }

    // Calls `receive` with the publisher's values under the delivery rule; with `dropRepeats`, equal consecutive
    // values of the throttled part are dropped (compared after the throttle).
    template <class T>
    void sinkState(const tolvane::Publisher<T>& publisher, std::function<void(const T&)> receive, bool dropRepeats = false)
    {
        deliver(publisher, std::move(receive), dropRepeats);
    }

    // Writes each delivered value through `write` after announcing the change; nothing once this object is gone.
    template <class T>
    void bindState(const tolvane::Publisher<T>& publisher, std::function<void(const T&)> write)
    {
        bindStateOn(this, publisher, std::move(write), false);
    }
    template <class T, class U>
    void bindState(const tolvane::Publisher<T>& publisher, std::function<void(const U&)> write, std::function<U(const T&)> map)
    {
        // The transform runs per delivered value (after the throttle), not per emitted one.
        bindStateOn<T>(this, publisher, [write = std::move(write), map = std::move(map)](const T& v) { write(map(v)); }, false);
    }
    // Writes into another view model, held weakly, dropping repeats.
    template <class T>
    void bindState(const tolvane::Publisher<T>& publisher, ViewModel* target, std::function<void(const T&)> write)
    {
        bindStateOn(target, publisher, std::move(write), true);
    }

Q_SIGNALS:
    // Sent before a bound value is written.
    void objectWillChange();

private:
    template <class T>
    void deliver(const tolvane::Publisher<T>& publisher, std::function<void(const T&)> receive, bool dropRepeats)
    {
        auto first = std::make_shared<bool>(true);
        publisher.sink([receive, first](const T& v) {
            if (*first) {
                *first = false;
                receive(v);
            }
        }).store(cancellables);
        auto later = publisher.dropFirst().throttle(throttleInterval, true, scheduler_);
        if (dropRepeats)
            later = later.removeDuplicates();
        later.sink(receive).store(cancellables);
    }
    template <class T>
    void bindStateOn(ViewModel* target, const tolvane::Publisher<T>& publisher, std::function<void(const T&)> write, bool dropRepeats)
    {
        QPointer<ViewModel> weak(target);
        deliver<T>(publisher, [weak, write](const T& v) {
            if (weak)
                Q_EMIT weak->objectWillChange();
            if (weak)
                write(v);
        }, dropRepeats);
    }

    tolvane::Scheduler& scheduler_;
};

// A local copy of a value: the publisher's values update it (first at once, then at most every 100 ms, only when
// different) without calling `set`; edits through binding() update it and call `set`.
template <class T>
class WithState {
public:
    static constexpr double throttleInterval = 0.1;
    WithState(std::optional<tolvane::Publisher<T>> publisher, T initial, std::function<void(const T&)> set = {},
              tolvane::Scheduler& scheduler = tolvane::mainScheduler())
        : state_(std::make_shared<T>(std::move(initial))), set_(std::move(set))
    {
        if (publisher) {
            auto state = state_;
            Binding<T> own([state] { return *state; }, [state](const T& v) { *state = v; });
            auto first = std::make_shared<bool>(true);
            publisher->sink([own, first](const T& v) {
                if (*first) {
                    *first = false;
                    if (!(own.get() == v))
                        own.set(v);
                }
            }).store(bag_);
            publisher->dropFirst().throttle(throttleInterval, true, scheduler).sink([own](const T& v) {
                if (!(own.get() == v))
                    own.set(v);
            }).store(bag_);
        }
    }
    T value() const { return *state_; }
    Binding<T> binding() const
    {
        auto state = state_;
        auto set = set_;
        return Binding<T>([state] { return *state; }, [state, set](const T& v) {
            *state = v;
            if (set)
                set(v);
        });
    }

private:
    std::shared_ptr<T> state_;
    std::function<void(const T&)> set_;
    tolvane::CancellableBag bag_;
};

} // namespace mavrel::kit
