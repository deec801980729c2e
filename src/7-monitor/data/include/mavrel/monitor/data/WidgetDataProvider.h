#pragma once
// The one table of live widget data: statistic → index → entry. Views query it; the measuring side appends
// readings through it. Used on the main thread only.
#include "mavrel/monitor/data/NetworkWidgetData.h"
#include "mavrel/monitor/data/StorageWidgetData.h"
#include "mavrel/monitor/data/Widget.h"
#include "mavrel/monitor/data/WidgetData.h"

namespace mavrel {

class WidgetDataProvider : public ObservableObject {
public:
    using Table = std::map<int, WidgetDataPtr>;
    using Data = std::map<WidgetStatistic, Table>;

    WidgetDataProvider() = default;
    virtual ~WidgetDataProvider() = default;
    WidgetDataProvider(const WidgetDataProvider&) = delete;
    WidgetDataProvider& operator=(const WidgetDataProvider&) = delete;

    const Data& data() const { return data_.get(); }
    // Replacing the table, or one statistic's table, announces a change first.
    void setData(Data data) { data_.set(*this, std::move(data)); }
    void setTable(WidgetStatistic statistic, Table table);
    tolvane::Publisher<Data> dataPublisher() const { return data_.publisher(); }

    // ---- Table queries (new result objects on every call; statistics in their declared order) ----
    // The selected entries, by statistic then ascending index; none when there are none.
    std::optional<std::vector<WidgetDataPtr>> dataItems(const WidgetStatisticsSet& set) const;
    // The selected entries of class T (or a subclass); an empty array when none has that class.
    template <class T>
    std::shared_ptr<TimestampedObservableArray<T>> data(const WidgetStatisticsSet& set) const
    {
        const auto items = dataItems(set);
        if (!items)
            return nullptr;
        std::vector<std::shared_ptr<T>> typed;
        for (const auto& item : *items)
            if (auto t = std::dynamic_pointer_cast<T>(item))
                typed.push_back(std::move(t));
        return TimestampedObservableArray<T>::create(std::move(typed));
    }
    // One group per selected index joining the value entries of every selected statistic at that index.
    std::shared_ptr<TimestampedObservableArray<WidgetDataGroup>> dataGroups(const WidgetStatisticsSet& set) const;
    // One group of the first value entry of each selected statistic (index sets not applied).
    std::shared_ptr<WidgetDataGroup> dataGroup(const WidgetStatisticsSet& set) const;
    int dataCount(WidgetStatistic statistic) const;
    // Whether any selected statistic has a table, an empty one included: its device list has been read. A device
    // table is laid out only then, so none means not read yet, and an empty one that the machine has none.
    bool isLaidOut(const WidgetStatisticsSet& set) const;

    // ---- Widget queries ----
    std::optional<QString> title(const BaseWidget& widget) const;
    WidgetDataPtr firstDataItem(const BaseWidget& widget) const;
    std::optional<QString> symbol(const BaseWidget& widget) const;

    // ---- Appending readings (only to existing value entries; no entry is ever created) ----
    void update(WidgetStatistic statistic, const WidgetValueReading& reading);
    void update(WidgetStatistic statistic, const std::map<int, WidgetValueReading>& values);
    void update(WidgetStatistic statistic, const std::vector<WidgetValueReading>& values);
    // Calls `apply` with the element at position i and the value entry at index i.
    template <class T, class F>
    void update(WidgetStatistic statistic, const std::vector<T>& values, F apply)
    {
        const Table* table = tableOf(statistic);
        if (!table)
            return;
        for (size_t i = 0; i < values.size(); ++i)
            if (auto* entry = valueEntry(*table, static_cast<int>(i)))
                apply(values[i], *entry);
    }
    template <class T, class F>
    void update(WidgetStatistic statistic, const std::map<int, T>& values, F apply)
    {
        const Table* table = tableOf(statistic);
        if (!table)
            return;
        for (const auto& [index, value] : values)
            if (auto* entry = valueEntry(*table, index))
                apply(value, *entry);
    }

protected:
    const Table* tableOf(WidgetStatistic statistic) const;
    static WidgetValueData* valueEntry(const Table& table, int index);

private:
    AnnouncedField<Data> data_;
};

} // namespace mavrel
