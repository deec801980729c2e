#include "mavrel/monitor/data/WidgetDataProvider.h"

namespace mavrel {

void WidgetDataProvider::setTable(WidgetStatistic statistic, Table table)
{
    Data copy = data_.get();
    copy[statistic] = std::move(table);
    setData(std::move(copy));
}

const WidgetDataProvider::Table* WidgetDataProvider::tableOf(WidgetStatistic statistic) const
{
    const auto it = data_.get().find(statistic);
    return it == data_.get().end() ? nullptr : &it->second;
}

WidgetValueData* WidgetDataProvider::valueEntry(const Table& table, int index)
{
    const auto it = table.find(index);
    if (it == table.end() || !it->second)
        return nullptr;
    return dynamic_cast<WidgetValueData*>(it->second.get());
}

std::optional<std::vector<WidgetDataPtr>> WidgetDataProvider::dataItems(const WidgetStatisticsSet& set) const
{
    std::vector<WidgetDataPtr> items;
    for (const auto& [statistic, indexes] : set.entries) {
        const Table* table = tableOf(statistic);
        if (!table)
            continue;
        // The table is ordered by index already.
        for (const auto& [index, entry] : *table)
            if (entry && (indexes.empty() || indexes.count(index)))
                items.push_back(entry);
    }
    if (items.empty())
        return std::nullopt;
    return items;
}

std::shared_ptr<TimestampedObservableArray<WidgetDataGroup>> WidgetDataProvider::dataGroups(const WidgetStatisticsSet& set) const
{
    std::map<int, WidgetDataGroup::Members> byIndex;
    for (const auto& [statistic, table] : data_.get()) {
        const auto selected = set.entries.find(statistic);
        if (selected == set.entries.end())
            continue;
        for (const auto& [index, entry] : table) {
            if (!selected->second.empty() && !selected->second.count(index))
                continue;
            auto& members = byIndex[index]; // the index counts even without a value entry
            if (auto value = std::dynamic_pointer_cast<WidgetValueData>(entry))
                members[statistic] = std::move(value);
        }
    }
    if (byIndex.empty())
        return nullptr;
    std::vector<std::shared_ptr<WidgetDataGroup>> groups;
    groups.reserve(byIndex.size());
    for (auto& [index, members] : byIndex)
        groups.push_back(WidgetDataGroup::create(std::move(members)));
    return TimestampedObservableArray<WidgetDataGroup>::create(std::move(groups));
}

std::shared_ptr<WidgetDataGroup> WidgetDataProvider::dataGroup(const WidgetStatisticsSet& set) const
{
    WidgetDataGroup::Members members;
    for (const auto& [statistic, table] : data_.get()) {
        if (!set.contains(statistic) || table.empty())
            continue;
        if (auto value = std::dynamic_pointer_cast<WidgetValueData>(table.begin()->second))
            members[statistic] = std::move(value);
    }
    if (members.empty())
        return nullptr;
    return WidgetDataGroup::create(std::move(members));
}

int WidgetDataProvider::dataCount(WidgetStatistic statistic) const
{
    const Table* table = tableOf(statistic);
    return table ? static_cast<int>(table->size()) : 0;
}

bool WidgetDataProvider::isLaidOut(const WidgetStatisticsSet& set) const
{
    for (const auto& [statistic, indexes] : set.entries)
        if (tableOf(statistic))
            return true;
    return false;
}

namespace {

template <class T>
WidgetDataPtr firstOf(const std::shared_ptr<TimestampedObservableArray<T>>& array)
{
    if (!array || array->items().empty())
        return nullptr;
    return array->items().front();
}

WidgetDataPtr firstMember(const std::shared_ptr<WidgetDataGroup>& group)
{
    if (!group || group->data().empty())
        return nullptr;
    return group->data().begin()->second;
}

} // namespace

WidgetDataPtr WidgetDataProvider::firstDataItem(const BaseWidget& widget) const
{
    const auto statistics = widget.statistics();
    switch (widgetKind::dataKind(widget.kind())) {
    case WidgetDataKind::list: return firstOf(data<WidgetValueData>(statistics));
    case WidgetDataKind::singleGrouped: return firstMember(dataGroup(statistics));
    case WidgetDataKind::multipleGrouped: {
        const auto groups = dataGroups(statistics);
        if (!groups || groups->items().empty())
            return nullptr;
        return firstMember(groups->items().front());
    }
    case WidgetDataKind::storage: return firstOf(data<StorageWidgetData>(statistics));
    case WidgetDataKind::networkService: return firstOf(data<NetworkServiceWidgetData>(statistics));
    case WidgetDataKind::networkInterface: return firstOf(data<NetworkInterfaceWidgetData>(statistics));
    case WidgetDataKind::none: return nullptr;
    }
    return nullptr;
}

std::optional<QString> WidgetDataProvider::title(const BaseWidget& widget) const
{
    const auto& settings = widget.titleSettings();
    if (settings.customOverride()) {
        if (settings.customTitle.isEmpty())
            return std::nullopt;
        return settings.customTitle;
    }
    if (widget.context() == WidgetContext::panel) {
        if (auto own = widget.title())
            return own;
    }
    if (widget.context() == WidgetContext::status) {
        if (auto entry = firstDataItem(widget))
            return entry->shortTitle();
    }
    return widgetKind::title(widget.kind());
}

std::optional<QString> WidgetDataProvider::symbol(const BaseWidget& widget) const
{
    if (auto own = widget.symbol())
        return own;
    return widgetKind::symbol(widget.kind());
}

void WidgetDataProvider::update(WidgetStatistic statistic, const WidgetValueReading& reading)
{
    const Table* table = tableOf(statistic);
    if (!table)
        return;
    if (auto* entry = valueEntry(*table, 0))
        entry->update(reading);
}

void WidgetDataProvider::update(WidgetStatistic statistic, const std::map<int, WidgetValueReading>& values)
{
    update(statistic, values, [](const WidgetValueReading& r, WidgetValueData& entry) { entry.update(r); });
}

void WidgetDataProvider::update(WidgetStatistic statistic, const std::vector<WidgetValueReading>& values)
{
    update(statistic, values, [](const WidgetValueReading& r, WidgetValueData& entry) { entry.update(r); });
}

} // namespace mavrel
