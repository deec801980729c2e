/*
 * Builds the panel items for each data shape, appending to the caller's vector in display order.
 * Each function looks up entries by statistic or walks a list, and fills items through bar,
 * valueRow and addRow or field by field. Missing data is handled in three ways: an absent entry is
 * skipped, addRow drops a row without a value, and a dash holds the place where a row should stay
 * visible. Storage is the one nested shape and is flattened by recursion, with the depth kept as
 * an indent.
 */
#include "WidgetItemParts.h"

#include <cmath>

namespace mavrel::widgetitems {

void panelCPUUsage(const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    if (auto e = g[S::cpuUsage]) {
        WidgetItem chart;
        chart.type = T::chart;
        chart.title = e->title();
        // The chart carries both the points held to 0 to 1 and the untouched readings, so the
        // original values are not lost.
        chart.history = historyOf(*e);
        chart.readings = e->readings();
        out.push_back(std::move(chart));
    }
    // The dash keeps both bars in place while an entry exists but has no value yet.
    for (S s : {S::cpuUserUsage, S::cpuSystemUsage})
        if (auto e = g[s])
            out.push_back(bar(*e, e->formattedValue().value_or(dash), true));
}

void panelRAM(const WidgetDataGroup& g, const RAMUsageWidget& model, std::vector<WidgetItem>& out)
{
    if (auto e = g[S::memoryPressure]) {
        WidgetItem i;
        i.type = T::largeBar;
        i.bottomLeft = e->title();
        i.bottomRight = e->formattedValue();
        i.fraction = e->fraction();
        out.push_back(std::move(i));
    }
    // Matches RAMUsageWidget::statisticsFor, which asks for the further statistics only for a
    // detailed panel.
    if (!model.detailed())
        return;
    // The order of this list is the order of the rows. Entries without a value vanish through
    // addRow instead of showing a dash.
    for (S s : {S::ramActive, S::ramWired, S::ramAvailable, S::ramCompressed})
        if (auto e = g[s])
            addRow(out, e->title(), e->formattedValue());
    // No reading means no swap on this machine: the row is left out, like the compressed one.
    if (auto e = g[S::memorySwapFile]; e && e->lastReading())
        out.push_back(bar(*e, e->formattedValue(), true));
}

void panelBattery(const WidgetDataGroup& g, bool dark, std::vector<WidgetItem>& out)
{
    if (auto e = g[S::batteryCharge]) {
        auto i = bar(*e, e->formattedValue(), true);
        // The colours come from the same fraction as the bar's length. Without a fraction the list
        // is empty and the bar has no colours of its own.
        i.colors = chargeGradient(e->fraction(), dark);
        out.push_back(std::move(i));
    }
    if (auto e = g[S::batteryHealth]) {
        auto i = bar(*e, e->formattedValue(), true);
        i.colors = healthGradient(e->fraction(), dark);
        out.push_back(std::move(i));
    }
    if (auto e = g[S::batteryCycles])
        addRow(out, e->title(), e->formattedValue());
}

// Shows the times first and then the reasons; a reason that has no value leaves no empty row.
void panelUptime(const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    for (S s : {S::uptime, S::sleepTime, S::wakeTime, S::sleepReason, S::wakeReason})
        if (auto e = g[s])
            addRow(out, e->title(), e->formattedValue());
}

void panelGPU(const TimestampedObservableArray<WidgetDataGroup>& groups, std::vector<WidgetItem>& out)
{
    // Each group gives up to two items in a row, usage and then memory, so the items of one
    // processor stay together.
    for (const auto& g : groups.items()) {
        if (auto e = (*g)[S::gpuUsage]) {
            WidgetItem i;
            i.type = T::largeBar;
            i.icon = e->icon();
            i.title = e->title();
            i.bottomLeft = e->formattedValue();
            i.bottomRight = e->formattedFraction();
            i.fraction = e->fraction();
            out.push_back(std::move(i));
        }
        if (auto e = (*g)[S::gpuMemoryUsage]) {
            auto i = bar(*e, e->formattedValue(), true);
            const auto last = e->lastReading();
            // Replaces the fraction that bar() took from the entry with the one in the last
            // reading. Without a reading, or with a reading that has no fraction, the bar keeps
            // its text but has no fraction.
            i.fraction = last ? last->fraction : std::nullopt;
            out.push_back(std::move(i));
        }
    }
}

void panelList(const BaseWidget& widget, const WidgetModel& model, const TimestampedObservableArray<WidgetValueData>& list, bool dark,
               std::vector<WidgetItem>& out)
{
    for (const auto& e : list.items()) {
        switch (widget.kind()) {
        // A process without a value keeps its row, with a dash and its icon.
        case WidgetKind::processUsage: out.push_back(valueRow(e->title(), e->formattedValue().value_or(dash), e->icon())); break;
        case WidgetKind::cpuCores:
            // The cast is unchecked: it relies on a widget of this kind holding a CPUCoresWidget
            // model.
            out.push_back(bar(*e, e->formattedValue().value_or(dash), static_cast<const CPUCoresWidget&>(model).showValue));
            break;
        case WidgetKind::temperatureSensor: {
            WidgetItem i;
            i.type = T::gradientBar;
            i.title = e->title();
            // The item carries the raw number beside the formatted text, since the palette is the
            // same for every sensor and does not tell how warm this one is.
            i.number = e->value();
            i.value = e->formattedValue();
            i.colors = temperatureColors(dark);
            out.push_back(std::move(i));
            break;
        }
        case WidgetKind::fanSensor: {
            const auto v = e->value();
            // A fan that reads 0 or has no value gets a plain row instead of a bar, and addRow
            // drops even that when there is no text.
            if (!v || *v == 0)
                addRow(out, e->title(), e->formattedValue());
            else
                out.push_back(bar(*e, e->formattedValue(), true));
            break;
        }
        default: break;
        }
    }
}

namespace {

// Adds a volume and then its children depth first, so each child follows its parent in the flat
// list.
void panelStorageVolume(const DiskWidgetData& v, const StorageUsageWidget& model, int level, std::vector<WidgetItem>& out)
{
    // A volume without a fraction is left out, but its children are still visited one level
    // deeper. If such a volume sits at level 1, its child appears with an indent of 2 and no
    // parent above it.
    if (v.fraction()) {
        WidgetItem i;
        if (model.compactStyle) {
            i.type = T::bar;
            i.title = v.title();
            i.icon = v.icon();
            i.fraction = v.fraction();
            i.value = v.formattedFraction();
            i.showValue = model.showValue;
        } else {
            // The full style shows the value and the fraction at the bottom and ignores showValue,
            // which matters only in the compact style.
            i.type = T::largeBar;
            i.icon = v.icon();
            i.title = v.title();
            i.bottomLeft = v.formattedValue();
            i.bottomRight = v.formattedFraction();
            i.fraction = v.fraction();
        }
        i.indent = level;
        out.push_back(std::move(i));
    }
    for (const auto& c : v.children())
        if (c)
            panelStorageVolume(*c, model, level + 1, out);
}
} // namespace

void panelStorage(const TimestampedObservableArray<StorageWidgetData>& drives, const StorageUsageWidget& model, std::vector<WidgetItem>& out)
{
    // Unlike a volume, a drive is added even without a fraction, so its volumes have a heading
    // above them.
    for (const auto& d : drives.items()) {
        WidgetItem i;
        i.icon = d->icon();
        i.title = d->title();
        i.fraction = d->fraction();
        if (model.compactStyle) {
            i.type = T::bar;
            i.value = d->formattedFraction();
            i.showValue = model.showValue;
        } else {
            i.type = T::largeBar;
            i.topRightSymbol = QStringLiteral("heart.fill");
            i.topRight = d->formattedHealth();
            i.bottomLeft = d->formattedValue();
            i.bottomRight = d->formattedFraction();
        }
        // The drive goes in before its volumes, which start at indent 1 while the drive keeps the
        // item's default.
        out.push_back(std::move(i));
        if (model.showVolumes)
            for (const auto& c : d->children())
                if (c)
                    panelStorageVolume(*c, model, 1, out);
    }
}

namespace {

QString interfaceSymbol(MonitorNetworkInterfaceType t)
{
    switch (t) {
    case MonitorNetworkInterfaceType::wifi: return QStringLiteral("wifi");
    case MonitorNetworkInterfaceType::ethernet: return QStringLiteral("rectangle.connected.to.line.below");
    case MonitorNetworkInterfaceType::bluetooth: return QStringLiteral("antenna.radiowaves.left.and.right");
    case MonitorNetworkInterfaceType::other: return QStringLiteral("network");
    }
    // Covers a value outside the listed types, so each path returns a symbol.
    return QStringLiteral("network");
}
} // namespace

void panelNetworkInterface(const TimestampedObservableArray<NetworkInterfaceWidgetData>& list, std::vector<WidgetItem>& out)
{
    for (const auto& e : list.items()) {
        const auto last = e->lastReading();
        // Wi-Fi gets a large bar with signal details; any other type gets a plain header and at
        // most the MAC address row.
        const bool wifi = e->interfaceType() == MonitorNetworkInterfaceType::wifi;
        WidgetItem head;
        if (wifi) {
            head.type = T::largeBar;
            head.topRightSymbol = interfaceSymbol(e->interfaceType());
            head.title = e->title();
            head.bottomLeft = QStringLiteral("Signal Strength");
            head.bottomRight = e->linkQuality();
            head.fraction = last ? last->linkQuality : std::nullopt;
        } else {
            head.type = T::header;
            head.title = e->title();
            head.symbol = interfaceSymbol(e->interfaceType());
        }
        out.push_back(std::move(head));
        addRow(out, QStringLiteral("MAC Address"), e->macAddress());
        if (!wifi)
            continue;
        addRow(out, QStringLiteral("Transmit Rate"), e->transmitRate());
        // last can be null when nothing has been read yet. The row then gets no value and addRow
        // leaves it out.
        addRow(out, QStringLiteral("Channel"), last ? last->channel : std::nullopt);
        addRow(out, QStringLiteral("BSSID"), last ? last->bssid : std::nullopt);
        addRow(out, QStringLiteral("RSSI"), e->rssi());
        addRow(out, QStringLiteral("Noise"), e->noise());
        addRow(out, QStringLiteral("Signal-Noise Ratio"), e->signalNoiseRatio());
    }
}

// Adds one large item per service even before its first reading, with the fields taken from the
// reading left empty until then. The address rows need both the detailed setting and a reading.
void panelNetworkService(const TimestampedObservableArray<NetworkServiceWidgetData>& list, bool detailed, std::vector<WidgetItem>& out)
{
    for (const auto& e : list.items()) {
        const auto last = e->lastReading();
        WidgetItem i;
        i.type = T::largeValue;
        i.title = e->title();
        i.subtitle = last ? last->ssid : std::nullopt;
        i.topRight = e->linkQuality();
        i.bottomRight = last ? last->mode : std::nullopt;
        i.symbol = interfaceSymbol(e->interfaceType());
        out.push_back(std::move(i));
        if (!detailed || !last)
            continue;
        // Each address is dropped on its own when missing, so a service without a public address
        // still shows its local one.
        addRow(out, QStringLiteral("Public IP"), last->publicIP);
        addRow(out, QStringLiteral("Local IP"), last->localIP);
        addRow(out, QStringLiteral("Subnet Mask"), last->subnetMask);
        addRow(out, QStringLiteral("Router"), last->router);
    }
}

} // namespace mavrel::widgetitems
