/*
 * Builds the two kinds of network entry, records their readings and formats the newest one for
 * display. Both constructors cap the history at widgetReadingHistoryLength and fix the statistic;
 * the service entry also gets the short title NET, while the interface entry has none. Each update
 * or clear announces first and changes the history second, so code that reads the entry during the
 * announcement still finds the old readings.
 */
#include "mavrel/monitor/data/NetworkWidgetData.h"

#include "mavrel/NumberFormatting.h"
#include "mavrel/monitor/data/WidgetDataFormat.h"

namespace mavrel {

namespace {

// Lets integer and floating-point fields share one path by widening to double. An absent field
// stays none and does not turn into a formatted zero.
template <class T>
std::optional<QString> formatted(const std::optional<T>& field, WidgetDataFormat format)
{
    if (!field)
        return std::nullopt;
    return widgetDataFormat::format(format, static_cast<double>(*field));
}

} // namespace

// ---- NetworkInterfaceWidgetData ----

NetworkInterfaceWidgetData::NetworkInterfaceWidgetData(std::optional<QString> name, std::vector<Reading> readings,
                                                       std::optional<QImage> icon, QString identifier,
                                                       MonitorNetworkInterfaceType interfaceType, std::optional<QString> macAddress)
    : WidgetData(WidgetStatistic::networkInterface, std::move(name), std::nullopt, std::move(identifier)),
      icon_(std::move(icon)),
      interfaceType_(interfaceType),
      macAddress_(std::move(macAddress)),
      history_(std::move(readings), widgetReadingHistoryLength)
{
}

// The constructor is private, which rules out std::make_shared, so the object is created with new
// and handed straight to the shared pointer that owns it.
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
    // The empty test has to come first, since back() on an empty vector is undefined. The
    // accessors below follow the same pattern.
    return history_.empty() ? std::nullopt : formatted(history_.elements.back().transmitRate, WidgetDataFormat::mbps);
}

std::optional<QString> NetworkInterfaceWidgetData::rssi() const
{
    return history_.empty() ? std::nullopt : formatted(history_.elements.back().rssi, WidgetDataFormat::decibelMilliWatt);
}

std::optional<QString> NetworkInterfaceWidgetData::noise() const
{
    return history_.empty() ? std::nullopt : formatted(history_.elements.back().noise, WidgetDataFormat::decibelMilliWatt);
}

std::optional<QString> NetworkInterfaceWidgetData::signalNoiseRatio() const
{
    // Uses plain decibels, unlike the two levels above, because a ratio has no milliwatt
    // reference.
    return history_.empty() ? std::nullopt : formatted(history_.elements.back().signalNoiseRatio, WidgetDataFormat::decibel);
}

std::optional<QString> NetworkInterfaceWidgetData::linkQuality() const
{
    // The field is already a fraction from 0 to 1, so it goes to the percent format unscaled.
    return history_.empty() ? std::nullopt : formatted(history_.elements.back().linkQuality, WidgetDataFormat::roundedPercent);
}

void NetworkInterfaceWidgetData::update(Reading reading)
{
    // Must precede the push: the announcement says that a change is coming, and observers may
    // still want the state before it.
    sendWillChange();
    history_.push(std::move(reading));
}

void NetworkInterfaceWidgetData::clear()
{
    sendWillChange();
    // Drops the readings only; icon, interface type and MAC address stay, and the text accessors
    // return none until the next update.
    history_.elements.clear();
}

// ---- NetworkServiceWidgetData ----

NetworkServiceWidgetData::NetworkServiceWidgetData(std::optional<QString> name, std::vector<Reading> readings,
                                                   std::optional<QImage> icon, QString identifier,
                                                   MonitorNetworkInterfaceType interfaceType)
    : WidgetData(WidgetStatistic::networkService, std::move(name), QStringLiteral("NET"), std::move(identifier)),
      icon_(std::move(icon)),
      interfaceType_(interfaceType),
      history_(std::move(readings), widgetReadingHistoryLength)
{
}

std::shared_ptr<NetworkServiceWidgetData> NetworkServiceWidgetData::create(std::optional<QString> name, std::vector<Reading> readings,
                                                                           std::optional<QImage> icon, QString identifier,
                                                                           MonitorNetworkInterfaceType interfaceType)
{
    return std::shared_ptr<NetworkServiceWidgetData>(
        new NetworkServiceWidgetData(std::move(name), std::move(readings), std::move(icon), std::move(identifier), interfaceType));
}

std::optional<QString> NetworkServiceWidgetData::linkQuality() const
{
    if (history_.empty() || !history_.elements.back().linkQuality)
        return std::nullopt;
    // The cast comes before the division because whole-number division would turn 87 / 100 into 0;
    // this way the formatter receives 0.87.
    const float fraction = static_cast<float>(*history_.elements.back().linkQuality) / 100.0f;
    return formatters::roundedPercentage().string(static_cast<double>(fraction));
}

void NetworkServiceWidgetData::update(Reading reading)
{
    sendWillChange();
    // The reading is taken by value and moved in, so its strings are not copied a second time.
    history_.push(std::move(reading));
}

void NetworkServiceWidgetData::clear()
{
    sendWillChange();
    // The interface type and icon survive, so the entry can go on receiving readings as the same
    // object.
    history_.elements.clear();
}

} // namespace mavrel
