/*
 * Holds the entries for network interfaces and network services, and turns their newest reading
 * into display text. The accessors look at that reading alone; older ones in the history don't
 * fill in for a missing value. An accessor gives no text when there is no reading or the field is
 * unset. The interface entry sends its fields through the shared formatted() helper, while the
 * service entry formats its link quality itself.
 */
#include "mavrel/monitor/data/NetworkWidgetData.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

namespace mavrel {

namespace {

// A field of the newest reading in the plain form of a format.
template <class Reading, class T>
std::optional<QString> formatted(const Reading* newest, std::optional<T> Reading::*field, WidgetDataFormat format)
{
    // Tests the pointer before the field, as an entry may have no reading yet. An unset field
    // gives no text, while a measured 0 is still formatted.
    if (!newest || !(newest->*field))
        return std::nullopt;
    // The widening to double lets one helper serve fields of different number types.
    return widgetDataFormat::format(format, static_cast<double>(*(newest->*field)));
}

} // namespace

// ---- NetworkInterfaceWidgetData ----

NetworkInterfaceWidgetData::NetworkInterfaceWidgetData(std::optional<QString> name, std::vector<Reading> readings,
                                                       std::optional<QImage> icon, QString identifier,
                                                       MonitorNetworkInterfaceType interfaceType, std::optional<QString> macAddress)
    : WidgetHistoryData(WidgetStatistic::networkInterface, std::move(name), std::nullopt, std::move(identifier), std::move(readings),
                        std::move(icon)),
      interfaceType_(interfaceType),
      macAddress_(std::move(macAddress))
{
}

// The statistic is fixed by the constructor, so callers can't choose another. Name, readings,
// icon, identifier and MAC address are moved into the entry.
std::shared_ptr<NetworkInterfaceWidgetData> NetworkInterfaceWidgetData::create(std::optional<QString> name, std::vector<Reading> readings,
                                                                               std::optional<QImage> icon, QString identifier,
                                                                               MonitorNetworkInterfaceType interfaceType,
                                                                               std::optional<QString> macAddress)
{
    return std::shared_ptr<NetworkInterfaceWidgetData>(new NetworkInterfaceWidgetData(
        std::move(name), std::move(readings), std::move(icon), std::move(identifier), interfaceType, std::move(macAddress)));
}

std::optional<QString> NetworkInterfaceWidgetData::transmitRate() const
{
    return formatted(newest(), &Reading::transmitRate, WidgetDataFormat::mbps);
}

std::optional<QString> NetworkInterfaceWidgetData::rssi() const { return formatted(newest(), &Reading::rssi, WidgetDataFormat::decibelMilliWatt); }

std::optional<QString> NetworkInterfaceWidgetData::noise() const { return formatted(newest(), &Reading::noise, WidgetDataFormat::decibelMilliWatt); }

// The ratio is read from its own field, not worked out from rssi and noise. It is in decibels
// because the difference of two dBm levels is a plain ratio: -50 dBm over -90 dBm is 40 dB.
std::optional<QString> NetworkInterfaceWidgetData::signalNoiseRatio() const
{
    return formatted(newest(), &Reading::signalNoiseRatio, WidgetDataFormat::decibel);
}

// Hands the stored number to the format unscaled, unlike the service's linkQuality, which divides
// by 100 before formatting.
std::optional<QString> NetworkInterfaceWidgetData::linkQuality() const
{
    return formatted(newest(), &Reading::linkQuality, WidgetDataFormat::roundedPercent);
}

// ---- NetworkServiceWidgetData ----

NetworkServiceWidgetData::NetworkServiceWidgetData(std::optional<QString> name, std::vector<Reading> readings,
                                                   std::optional<QImage> icon, QString identifier,
                                                   MonitorNetworkInterfaceType interfaceType)
    : WidgetHistoryData(WidgetStatistic::networkService, std::move(name), QStringLiteral("NET"), std::move(identifier), std::move(readings),
                        std::move(icon)),
      interfaceType_(interfaceType)
{
}

// Like the interface entry, but tied to the networkService statistic and without a MAC address.
std::shared_ptr<NetworkServiceWidgetData> NetworkServiceWidgetData::create(std::optional<QString> name, std::vector<Reading> readings,
                                                                           std::optional<QImage> icon, QString identifier,
                                                                           MonitorNetworkInterfaceType interfaceType)
{
    return std::shared_ptr<NetworkServiceWidgetData>(
        new NetworkServiceWidgetData(std::move(name), std::move(readings), std::move(icon), std::move(identifier), interfaceType));
}

std::optional<QString> NetworkServiceWidgetData::linkQuality() const
{
    const Reading* n = newest();
    if (!n || !n->linkQuality)
        return std::nullopt;
    // The stored quality is on a scale to 100 and the formatter takes a fraction: 72 becomes 0.72.
    // The division is done in float and only its result widened.
    const float fraction = static_cast<float>(*n->linkQuality) / 100.0f;
    return formatters::roundedPercentage().string(static_cast<double>(fraction));
}

} // namespace mavrel
