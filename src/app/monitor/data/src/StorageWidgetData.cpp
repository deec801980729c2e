/*
 * Builds the drive and volume entries of the storage tree, records their space readings and
 * formats the newest one. A drive entry holds shared pointers to its volume entries, which may
 * hold further volumes, but update and clear act on a single entry and never walk down the tree.
 * Each announces before it alters the history. The drive's short title is picked at construction:
 * SSD for a solid-state drive, HDD for every other type.
 */
#include "mavrel/monitor/data/StorageWidgetData.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

#include <cmath>

namespace mavrel {

namespace {

// The constructors call this on the list before moving it into children_. That order comes from
// the class declarations, where mappedChildren stands ahead of children_; declaring it after would
// build the map from a moved-from list.
std::map<QString, DiskWidgetDataPtr> mapById(const std::vector<DiskWidgetDataPtr>& children)
{
    std::map<QString, DiskWidgetDataPtr> m;
    // Null children are skipped here because their id is needed, yet they remain in the children
    // list, so code that walks that list has to expect them.
    for (const auto& child : children)
        if (child)
            m[child->id()] = child;
    return m;
}

// Takes a fraction, not a percentage: 0.42 stands for 42 percent.
std::optional<QString> roundedPercent(std::optional<float> fraction)
{
    if (!fraction)
        return std::nullopt;
    return formatters::roundedPercentage().string(static_cast<double>(*fraction));
}

} // namespace

// ---- DiskWidgetData ----

DiskWidgetData::DiskWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                               std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children)
    : WidgetData(statistic, std::move(title), std::nullopt, std::move(identifier)),
      mappedChildren(mapById(children)),
      children_(std::move(children)),
      icon_(std::move(icon)),
      history_(std::move(readings), widgetReadingHistoryLength)
{
}

DiskWidgetDataPtr DiskWidgetData::create(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                         std::optional<QImage> icon, QString identifier, std::vector<DiskWidgetDataPtr> children)
{
    // Uses new because the private constructor is out of reach for std::make_shared; the returned
    // pointer is the first owner.
    return DiskWidgetDataPtr(new DiskWidgetData(statistic, std::move(title), std::move(readings), std::move(icon),
                                                std::move(identifier), std::move(children)));
}

std::optional<float> DiskWidgetData::fraction() const
{
    // Two separate cases give none: no reading yet, or a newest reading without a measured space.
    // Earlier readings are not searched for a value.
    if (history_.empty() || !history_.elements.back().value)
        return std::nullopt;
    return history_.elements.back().value->fraction;
}

std::optional<QString> DiskWidgetData::formattedFraction() const { return roundedPercent(fraction()); }

// Always returns text, unlike the drive's method of the same name, which returns none when nothing
// was measured. It also uses byteString directly and ignores the statistic's format.
QString DiskWidgetData::formattedValue() const
{
    QString bytes = QStringLiteral("-");
    if (!history_.empty() && history_.elements.back().value)
        bytes = byteString(history_.elements.back().value->available);
    return bytes + QStringLiteral(" available");
}

void DiskWidgetData::update(Reading reading)
{
    // Announced before the push so that observers can still read the outgoing state.
    sendWillChange();
    history_.push(std::move(reading));
}

void DiskWidgetData::clear()
{
    sendWillChange();
    history_.elements.clear();
}

// ---- StorageWidgetData ----

StorageWidgetData::StorageWidgetData(WidgetStatistic statistic, std::optional<QString> title, std::vector<Reading> readings,
                                     std::optional<QImage> icon, QString identifier, Drive::DriveType driveType,
                                     std::vector<DiskWidgetDataPtr> children)
    : WidgetData(statistic, std::move(title),
                 driveType == Drive::DriveType::solidState ? QStringLiteral("SSD") : QStringLiteral("HDD"), std::move(identifier)),
      mappedChildren(mapById(children)),
      children_(std::move(children)),
      icon_(std::move(icon)),
      driveType_(driveType),
      history_(std::move(readings), widgetReadingHistoryLength)
{
}

std::shared_ptr<StorageWidgetData> StorageWidgetData::create(WidgetStatistic statistic, std::optional<QString> title,
                                                             std::vector<Reading> readings, std::optional<QImage> icon,
                                                             QString identifier, Drive::DriveType driveType,
                                                             std::vector<DiskWidgetDataPtr> children)
{
    return std::shared_ptr<StorageWidgetData>(new StorageWidgetData(statistic, std::move(title), std::move(readings), std::move(icon),
                                                                    std::move(identifier), driveType, std::move(children)));
}

std::optional<float> StorageWidgetData::fraction() const
{
    if (history_.empty() || !history_.elements.back().value)
        return std::nullopt;
    return history_.elements.back().value->fraction;
}

std::optional<QString> StorageWidgetData::formattedFraction() const { return roundedPercent(fraction()); }

std::optional<int64_t> StorageWidgetData::health() const
{
    // Independent of the space value: a reading without a measured space can still report health,
    // and the reverse.
    return history_.empty() ? std::nullopt : history_.elements.back().health;
}

std::optional<QString> StorageWidgetData::formattedHealth() const
{
    const auto h = health();
    if (!h)
        return std::nullopt;
    // Health is a whole percentage and the formatter takes a fraction, so 97 is passed as 0.97.
    // Dividing by 100.0 keeps the decimals.
    return formatters::roundedPercentage().string(static_cast<double>(floatValue(static_cast<double>(*h))) / 100.0);
}

std::optional<QString> StorageWidgetData::formattedValue() const
{
    const auto format = widgetStatistic::format(statistic());
    // The format is optional too, so a statistic without one yields none even when the space is
    // known.
    if (history_.empty() || !history_.elements.back().value || !format)
        return std::nullopt;
    // Whole byte counts up to 2^53 convert to double exactly, far beyond the size of a single
    // drive.
    const auto text = widgetDataFormat::format(*format, static_cast<double>(history_.elements.back().value->available));
    // The formatter may itself return none; testing it keeps the suffix from being added to a
    // missing text.
    if (!text)
        return std::nullopt;
    return *text + QStringLiteral(" available");
}

std::optional<QString> StorageWidgetData::compactFormattedValue() const
{
    const auto format = widgetStatistic::format(statistic());
    if (history_.empty() || !history_.elements.back().value || !format)
        return std::nullopt;
    // Passes the used fraction where formattedValue passes bytes, with the same statistic's
    // format; the final true asks for the compact form.
    return widgetDataFormat::format(*format, static_cast<double>(history_.elements.back().value->fraction), true);
}

void StorageWidgetData::update(Reading reading)
{
    // Only this drive is announced and extended; its volumes receive their readings through their
    // own update.
    sendWillChange();
    history_.push(std::move(reading));
}

void StorageWidgetData::clear()
{
    sendWillChange();
    // The child list, the map and the drive type are kept, so the tree stays intact while the
    // drive's figures return none.
    history_.elements.clear();
}

} // namespace mavrel
