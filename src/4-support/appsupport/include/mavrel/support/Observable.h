#pragma once
// Observable objects and the containers that forward their elements' changes.
#include "tolvane/Json.h"
#include "tolvane/Reactive.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace mavrel {

// An object that announces (before the change takes effect) that it is about to change.
class ObservableObject {
public:
    virtual ~ObservableObject() = default;
    const tolvane::Subject<tolvane::Unit>& objectWillChange() const { return objectWillChange_; }
    void sendWillChange() const { objectWillChange_.send(tolvane::Unit{}); }

private:
    tolvane::Subject<tolvane::Unit> objectWillChange_;
};

namespace detail {
template <class E>
const std::shared_ptr<E>& observedElement(const std::shared_ptr<E>& element)
{
    return element;
}
template <class K, class E>
const std::shared_ptr<E>& observedElement(const std::pair<const K, std::shared_ptr<E>>& entry)
{
    return entry.second;
}
} // namespace detail

// A collection (list or keyed) of observable elements. Assigning it announces, publishes the new collection,
// stores it and resubscribes to the elements; an element's own change is forwarded to objectWillChange only.
// Any thread: one assignment at a time runs those steps as one (under one lock that a subscriber may take again
// on its own thread), and readers get a copy of the current items. The elements' subscriptions reach the
// collection through a guard closed when it is destroyed, so an element that outlives it never calls into it.
template <class ItemsType>
class ObservableCollection : public ObservableObject {
public:
    using Items = ItemsType;

    explicit ObservableCollection(Items items = {}) : items_(std::move(items)) {}
    virtual ~ObservableCollection() { guard_.close(); }

    Items items() const
    {
        std::lock_guard lock(itemsMutex_);
        return items_;
    }
    size_t count() const
    {
        std::lock_guard lock(itemsMutex_);
        return items_.size();
    }

    void setItems(Items items)
    {
        std::lock_guard assigning(assignMutex_);
        sendWillChange();
        itemsSubject_.send(items);
        {
            std::lock_guard lock(itemsMutex_);
            items_ = items;
        }
        updateObservers(items);
    }
    // In-place edit, announced once when it ends.
    template <class F>
    void modifyItems(F f)
    {
        std::lock_guard assigning(assignMutex_);
        Items copy = items();
        f(copy);
        setItems(std::move(copy));
    }
    tolvane::Publisher<Items> itemsPublisher() const { return itemsSubject_.publisher(); }

    virtual void updateObservers(const Items& items)
    {
        std::lock_guard assigning(assignMutex_);
        cancellables_.clear();
        for (const auto& item : items) {
            const auto& element = detail::observedElement(item);
            if (!element)
                continue;
            cancellables_.push_back(element->objectWillChange().sink(guard_.wrap([this](const tolvane::Unit&) { sendWillChange(); })));
        }
    }

protected:
    std::recursive_mutex assignMutex_;
    tolvane::CancellableBag cancellables_;
    // Closed first in the destructors, before any member a guarded closure touches is gone.
    tolvane::OwnerGuard guard_;

private:
    mutable std::mutex itemsMutex_;
    Items items_;
    tolvane::Subject<Items> itemsSubject_;
};

// An ordered list of observable elements.
template <class Element>
class ObservableArray : public ObservableCollection<std::vector<std::shared_ptr<Element>>> {
public:
    using Pointer = std::shared_ptr<Element>;
    using Items = std::vector<Pointer>;

    explicit ObservableArray(Items items = {}) : ObservableCollection<Items>(std::move(items)) {}
    // Subclasses that override updateObservers make theirs the same way; keeping the first subscription out of
    // the constructor lets the override run, as a virtual call from a base constructor would not.
    static std::shared_ptr<ObservableArray> create(Items items = {})
    {
        auto a = std::make_shared<ObservableArray>(std::move(items));
        a->updateObservers(a->items());
        return a;
    }

    void append(Pointer element)
    {
        this->modifyItems([&](Items& it) { it.push_back(std::move(element)); });
    }

    bool operator==(const ObservableArray& other) const
    {
        const auto& mine = this->items();
        const auto& theirs = other.items();
        if (mine.size() != theirs.size())
            return false;
        for (size_t i = 0; i < mine.size(); ++i) {
            if (mine[i] == theirs[i])
                continue;
            if (!mine[i] || !theirs[i] || !(*mine[i] == *theirs[i]))
                return false;
        }
        return true;
    }
};

// Records the time (seconds since 2001) of its latest change announcement; 0 until the first.
template <class Element>
class TimestampedObservableArray : public ObservableArray<Element> {
public:
    using Base = ObservableArray<Element>;
    using typename Base::Items;

    explicit TimestampedObservableArray(Items items = {}) : Base(std::move(items)) {}
    ~TimestampedObservableArray() override { this->guard_.close(); }
    static std::shared_ptr<TimestampedObservableArray> create(Items items = {})
    {
        auto a = std::make_shared<TimestampedObservableArray>(std::move(items));
        a->updateObservers(a->items());
        return a;
    }

    double changeTimestamp() const { return changeTimestamp_.load(); }

    void updateObservers(const Items& items) override
    {
        std::lock_guard assigning(this->assignMutex_);
        Base::updateObservers(items);
        this->cancellables_.push_back(this->objectWillChange().sink(this->guard_.wrap([this](const tolvane::Unit&) {
            changeTimestamp_ = tolvane::Date::now().timeIntervalSinceReferenceDate;
        })));
    }

private:
    std::atomic<double> changeTimestamp_ = 0;
};

// Stored as a plain list of its elements.
template <class Element>
class CodableObservableArray : public ObservableArray<Element> {
public:
    using Base = ObservableArray<Element>;
    using typename Base::Items;
    explicit CodableObservableArray(Items items = {}) : Base(std::move(items)) {}
    static std::shared_ptr<CodableObservableArray> create(Items items = {})
    {
        auto a = std::make_shared<CodableObservableArray>(std::move(items));
        a->updateObservers(a->items());
        return a;
    }
    static std::shared_ptr<CodableObservableArray> decode(const tolvane::Json& j)
    {
        if (!j.is_array())
            throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode Array but found another value");
        Items items;
        for (const auto& e : j)
            items.push_back(std::make_shared<Element>(e.template get<Element>()));
        return create(std::move(items));
    }
};

template <class Element>
tolvane::Json encodeObservableArray(const ObservableArray<Element>& a)
{
    tolvane::Json j = tolvane::Json::array();
    for (const auto& e : a.items())
        j.push_back(*e);
    return j;
}

// A keyed collection of observable values; element changes are forwarded like ObservableArray's.
template <class Key, class Value>
class ObservableDictionary : public ObservableCollection<std::map<Key, std::shared_ptr<Value>>> {
public:
    using Pointer = std::shared_ptr<Value>;
    using Items = std::map<Key, Pointer>;

    explicit ObservableDictionary(Items items = {}) : ObservableCollection<Items>(std::move(items)) {}
    static std::shared_ptr<ObservableDictionary> create(Items items = {})
    {
        auto d = std::make_shared<ObservableDictionary>(std::move(items));
        d->updateObservers(d->items());
        return d;
    }

    std::vector<Pointer> values() const
    {
        std::vector<Pointer> v;
        for (const auto& [k, p] : this->items())
            v.push_back(p);
        return v;
    }
};

template <class Value>
class CodableObservableDictionary : public ObservableDictionary<QString, Value> {
public:
    using Base = ObservableDictionary<QString, Value>;
    using typename Base::Items;
    explicit CodableObservableDictionary(Items items = {}) : Base(std::move(items)) {}
    static std::shared_ptr<CodableObservableDictionary> create(Items items = {})
    {
        auto d = std::make_shared<CodableObservableDictionary>(std::move(items));
        d->updateObservers(d->items());
        return d;
    }
    static std::shared_ptr<CodableObservableDictionary> decode(const tolvane::Json& j)
    {
        if (!j.is_object())
            throw tolvane::CodingError(tolvane::CodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value");
        Items items;
        for (auto it = j.begin(); it != j.end(); ++it)
            items[QString::fromStdString(it.key())] = std::make_shared<Value>(it.value().template get<Value>());
        return create(std::move(items));
    }
};

template <class Value>
tolvane::Json encodeObservableDictionary(const ObservableDictionary<QString, Value>& d)
{
    tolvane::Json j = tolvane::Json::object();
    for (const auto& [k, v] : d.items())
        j[k.toStdString()] = *v;
    return j;
}

} // namespace mavrel
