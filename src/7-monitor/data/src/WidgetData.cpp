#include "mavrel/monitor/data/WidgetData.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

namespace mavrel {

QString newEntryIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

WidgetData::WidgetData(WidgetStatistic statistic, std::optional<QString> title, std::optional<QString> shortTitle,
                       std::optional<QString> identifier)
    : statistic_(statistic),
      id_(identifier ? std::move(*identifier) : newEntryIdentifier()),
      title_(title ? std::move(*title) : widgetStatistic::title(statistic)),
      shortTitle_(shortTitle ? std::move(shortTitle) : widgetStatistic::shortTitle(statistic))
{
}

// ---- WidgetValueData ----

WidgetValueData::WidgetValueData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                 std::optional<QImage> icon, std::optional<QString> identifier)
    : WidgetHistoryData(statistic, std::move(title), std::nullopt, std::move(identifier), std::move(readings), std::move(icon))
{
}

std::shared_ptr<WidgetValueData> WidgetValueData::create(WidgetStatistic statistic, std::optional<QString> title,
                                                         std::vector<Reading> readings, std::optional<QImage> icon,
                                                         std::optional<QString> identifier)
{
    return std::shared_ptr<WidgetValueData>(
        new WidgetValueData(statistic, std::move(title), std::move(readings), std::move(icon), std::move(identifier)));
}

std::optional<double> WidgetValueData::value() const
{
    return newest() ? newest()->value : std::nullopt;
}

std::optional<float> WidgetValueData::fraction() const
{
    return newest() ? newest()->fraction : std::nullopt;
}

std::optional<QString> WidgetValueData::formattedValue() const
{
    if (!newest())
        return std::nullopt;
    const Reading& last = *newest();
    if (last.stringValue)
        return last.stringValue;
    const auto format = widgetStatistic::format(statistic());
    if (!last.value || !format)
        return std::nullopt;
    return widgetDataFormat::format(*format, *last.value);
}

std::optional<QString> WidgetValueData::formattedValue(WidgetDataFormat format) const
{
    if (!newest())
        return std::nullopt;
    const Reading& last = *newest();
    if (last.stringValue)
        return last.stringValue;
    if (!last.value)
        return std::nullopt;
    return widgetDataFormat::format(format, *last.value);
}

std::optional<QString> WidgetValueData::compactFormattedValue() const
{
    if (!newest())
        return std::nullopt;
    const Reading& last = *newest();
    const auto format = widgetStatistic::format(statistic());
    if (!last.value || !format)
        return std::nullopt;
    return widgetDataFormat::format(*format, *last.value, true);
}

std::optional<QString> WidgetValueData::formattedFraction() const
{
    const auto f = fraction();
    if (!f)
        return std::nullopt;
    return formatters::roundedPercentage().string(static_cast<double>(*f));
}

void WidgetValueData::update(Reading replacing, QString title, WidgetDataFormat /*format*/, std::optional<QImage> icon,
                             std::optional<QString> identifier)
{
    clear();
    update(std::move(replacing));
    setTitle(std::move(title));
    setIcon(std::move(icon));
    if (identifier)
        setId(std::move(*identifier));
}

bool WidgetValueData::operator==(const WidgetValueData& o) const
{
    if (!WidgetData::operator==(o) || readings() != o.readings() || title() != o.title())
        return false;
    const auto& a = icon();
    const auto& b = o.icon();
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

// ---- WidgetDataGroup ----

WidgetDataGroup::WidgetDataGroup(Members data)
    : data_(std::move(data)), changeTimestamp_(tolvane::Date::now()), id_(QUuid::createUuid())
{
    // The subscriptions live in the group's own bag, so none outlives the group.
    cancellables_.push_back(objectWillChange().sink([this](const tolvane::Unit&) { changeTimestamp_ = tolvane::Date::now(); }));
    for (const auto& [statistic, member] : data_) {
        if (!member)
            continue;
        cancellables_.push_back(member->objectWillChange().sink([this](const tolvane::Unit&) { sendWillChange(); }));
    }
}

std::shared_ptr<WidgetDataGroup> WidgetDataGroup::create(Members data)
{
    return std::shared_ptr<WidgetDataGroup>(new WidgetDataGroup(std::move(data)));
}

void WidgetDataGroup::setData(Members data)
{
    changeTimestamp_ = tolvane::Date::now();
    data_ = std::move(data);
}

std::shared_ptr<WidgetValueData> WidgetDataGroup::operator[](WidgetStatistic statistic) const
{
    const auto it = data_.find(statistic);
    return it == data_.end() ? nullptr : it->second;
}

} // namespace mavrel
