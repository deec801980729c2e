/*
 * Holds the entries for drives and the disks below them, and writes their free space, health and
 * usage as text. Text comes from the newest reading only. A drive's accessors return nothing when
 * a value is missing, while a disk's formattedValue always returns a string with a dash in its
 * place.
 */
#include "mavrel/monitor/data/StorageWidgetData.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

namespace mavrel {

namespace detail {

// Takes a fraction, not a percentage: 0.5 reads as 50 percent. A missing fraction gives no text
// instead of 0.
std::optional<QString> wholePercentText(std::optional<float> fraction)
{
    if (!fraction)
        return std::nullopt;
    return formatters::roundedPercentage().string(static_cast<double>(*fraction));
}

std::map<QString, DiskWidgetDataPtr> childrenById(const std::vector<DiskWidgetDataPtr>& children)
{
    std::map<QString, DiskWidgetDataPtr> m;
    // Null children are skipped. If two children share an id, the later one in the list replaces
    // the earlier.
    for (const auto& child : children)
        if (child)
            m[child->id()] = child;
    return m;
}

} // namespace detail

// ---- DiskWidgetData ----

DiskWidgetDataPtr DiskWidgetData::create(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                         std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children)
{
    return DiskWidgetDataPtr(new DiskWidgetData(statistic, std::move(title), std::nullopt, std::move(identifier), std::move(readings),
                                                std::move(icon), std::move(children)));
}

QString DiskWidgetData::formattedValue() const
{
    // The dash stays when there is no reading or it has no space value, giving "- available".
    QString bytes = QStringLiteral("-");
    if (const Reading* n = newest(); n && n->value)
        bytes = byteString(n->value->available);
    return bytes + QStringLiteral(" available");
}

// ---- StorageWidgetData ----

StorageWidgetData::StorageWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                     std::optional<QImage> icon, QString identifier, Drive::DriveType driveType,
                                     std::vector<DiskWidgetDataPtr> children)
    : DiskTreeData(statistic, std::move(title), driveType == Drive::DriveType::solidState ? QStringLiteral("SSD") : QStringLiteral("HDD"),
                   std::move(identifier), std::move(readings), std::move(icon), std::move(children)),
      driveType_(driveType)
{
}

// The constructor labels a solidState drive "SSD" and every other drive type "HDD".
std::shared_ptr<StorageWidgetData> StorageWidgetData::create(WidgetStatistic statistic, std::optional<QString> title,
                                                             std::vector<Reading> readings, std::optional<QImage> icon,
                                                             QString identifier, Drive::DriveType driveType,
                                                             std::vector<DiskWidgetDataPtr> children)
{
    return std::shared_ptr<StorageWidgetData>(new StorageWidgetData(statistic, std::move(title), std::move(readings), std::move(icon),
                                                                    std::move(identifier), driveType, std::move(children)));
}

std::optional<int64_t> StorageWidgetData::health() const
{
    return newest() ? newest()->health : std::nullopt;
}

std::optional<QString> StorageWidgetData::formattedHealth() const
{
    const auto h = health();
    if (!h)
        return std::nullopt;
    return formatters::roundedPercentage().string(static_cast<double>(floatValue(static_cast<double>(*h))) / 100.0);
}

std::optional<QString> StorageWidgetData::formattedValue() const
{
    const auto format = widgetStatistic::format(statistic());
    const Reading* n = newest();
    // A statistic without a format also ends here, before the format is dereferenced below.
    if (!n || !n->value || !format)
        return std::nullopt;
    const auto text = widgetDataFormat::format(*format, static_cast<double>(n->value->available));
    if (!text)
        return std::nullopt;
    return *text + QStringLiteral(" available");
}

// Uses the reading's fraction where formattedValue uses the available space, and adds no
// "available" after it.
std::optional<QString> StorageWidgetData::compactFormattedValue() const
{
    const auto format = widgetStatistic::format(statistic());
    const Reading* n = newest();
    if (!n || !n->value || !format)
        return std::nullopt;
    return widgetDataFormat::format(*format, static_cast<double>(n->value->fraction), true);
}

} // namespace mavrel
