#pragma once
// A bounded history: an ordered collection that keeps at most maxCount elements and drops the oldest,
// at the front, whenever an insertion makes it longer.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace mavrel {

template <class T>
class CappedCollection {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    std::vector<T> elements; // oldest first
    int64_t maxCount = 0;    // setting it (or elements) trims nothing until the next insertion

    CappedCollection() = default;
    // Empty, holding at most maxCount elements.
    explicit CappedCollection(int64_t maxCount) : maxCount(maxCount < 0 ? 0 : maxCount) {}
    static CappedCollection withMaxCount(int64_t maxCount) { return CappedCollection(maxCount); }
    // Keeps every given element, even beyond maxCount, until the next insertion.
    CappedCollection(std::vector<T> elements, int64_t maxCount) : elements(std::move(elements)), maxCount(maxCount < 0 ? 0 : maxCount) {}
    // A literal: maxCount is the number of elements. A named factory rather than a list constructor, so that
    // CappedCollection<Json>{200} can never silently become a one-element collection.
    static CappedCollection literal(std::initializer_list<T> values)
    {
        return CappedCollection(std::vector<T>(values), static_cast<int64_t>(values.size()));
    }

    // Appends, trims; returns the first dropped element.
    std::optional<T> append(T element)
    {
        elements.push_back(std::move(element));
        return first(trim());
    }

    // Appends and trims without handing back what was dropped (no copy of the dropped elements is made).
    void push(T element)
    {
        elements.push_back(std::move(element));
        const int64_t limit = maxCount < 0 ? 0 : maxCount;
        if (static_cast<int64_t>(elements.size()) > limit)
            elements.erase(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(static_cast<int64_t>(elements.size()) - limit));
    }

    template <class Seq>
    std::vector<T> append(const Seq& sequence)
    {
        for (const auto& e : sequence)
            elements.push_back(e);
        return trim();
    }

    // Inserts at index (0 … count), trims from the front; returns the first dropped element.
    std::optional<T> insert(T element, std::size_t index)
    {
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(clampIndex(index)), std::move(element));
        return first(trim());
    }

    template <class Seq>
    std::vector<T> insert(const Seq& sequence, std::size_t index)
    {
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(clampIndex(index)), std::begin(sequence), std::end(sequence));
        return trim();
    }

    std::optional<T> last() const
    {
        if (elements.empty())
            return std::nullopt;
        return elements.back();
    }

    std::size_t size() const { return elements.size(); }
    bool empty() const { return elements.empty(); }
    std::size_t startIndex() const { return 0; }
    std::size_t endIndex() const { return elements.size(); }
    const T& operator[](std::size_t i) const { return elements[i]; }
    const_iterator begin() const { return elements.begin(); }
    const_iterator end() const { return elements.end(); }

    bool operator==(const CappedCollection&) const = default;

private:
    std::size_t clampIndex(std::size_t index) const { return index > elements.size() ? elements.size() : index; }

    static std::optional<T> first(std::vector<T>&& dropped)
    {
        if (dropped.empty())
            return std::nullopt;
        return std::move(dropped.front());
    }

    std::vector<T> trim()
    {
        const int64_t limit = maxCount < 0 ? 0 : maxCount;
        if (static_cast<int64_t>(elements.size()) <= limit)
            return {};
        const auto surplus = static_cast<std::ptrdiff_t>(static_cast<int64_t>(elements.size()) - limit);
        std::vector<T> dropped(std::make_move_iterator(elements.begin()), std::make_move_iterator(elements.begin() + surplus));
        elements.erase(elements.begin(), elements.begin() + surplus);
        return dropped;
    }
};

} // namespace mavrel
