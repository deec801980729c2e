#include "mavrel/monitor/widgets/WidgetItems.h"

#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/support/AssetTypes.h"

#include <QPainter>

#include <cmath>

namespace mavrel {

namespace {

using S = WidgetStatistic;
using T = WidgetItem::Type;

const QString dash = QStringLiteral("-");

std::vector<float> historyOf(const WidgetValueData& entry)
{
    std::vector<float> out;
    out.reserve(entry.readings().size());
    for (const auto& r : entry.readings()) {
        float f = r.fraction.value_or(r.value ? static_cast<float>(*r.value) : 0.f);
        out.push_back(std::isfinite(f) ? std::clamp(f, 0.f, 1.f) : 0.f);
    }
    return out;
}

WidgetItem bar(const WidgetValueData& e, std::optional<QString> text, bool showValue)
{
    WidgetItem i;
    i.type = T::bar;
    i.title = e.title();
    i.fraction = e.fraction();
    i.value = std::move(text);
    i.showValue = showValue;
    return i;
}

WidgetItem valueRow(QString title, std::optional<QString> value, std::optional<QImage> icon = std::nullopt)
{
    WidgetItem i;
    i.type = T::valueRow;
    i.title = std::move(title);
    i.value = std::move(value);
    i.icon = std::move(icon);
    return i;
}

WidgetItem statusIndicator(std::optional<float> fraction, std::optional<QString> text)
{
    WidgetItem i;
    i.type = T::statusIndicator;
    i.fraction = fraction;
    i.value = std::move(text);
    return i;
}

WidgetItem statusLabel(QString text)
{
    WidgetItem i;
    i.type = T::statusLabel;
    i.value = std::move(text);
    return i;
}

// A value row draws nothing without a value.
void addRow(std::vector<WidgetItem>& out, QString title, std::optional<QString> value)
{
    if (value)
        out.push_back(valueRow(std::move(title), std::move(value)));
}

QColor blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t), static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor adjustedBrightness(const QColor& c, double offset)
{
    float h, s, v, a;
    c.getHsvF(&h, &s, &v, &a);
    return QColor::fromHsvF(std::max(h, 0.f), s, std::clamp(v + static_cast<float>(offset), 0.f, 1.f), a);
}

QColor systemBlue(bool dark) { return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); }
QColor systemGreen(bool dark) { return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor systemYellow(bool dark) { return dark ? QColor(255, 214, 10) : QColor(255, 204, 0); }
QColor systemOrange(bool dark) { return dark ? QColor(255, 159, 10) : QColor(255, 149, 0); }
QColor systemRed(bool dark) { return dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }
QColor systemPurple(bool dark) { return dark ? QColor(191, 90, 242) : QColor(175, 82, 222); }

std::vector<QColor> gradient(std::optional<float> fraction, bool dark, const float (&limits)[4])
{
    if (!fraction || !std::isfinite(*fraction))
        return {};
    const float f = *fraction;
    QColor c;
    if (f < limits[0])
        c = systemRed(dark);
    else if (f < limits[1])
        c = systemOrange(dark);
    else if (f < limits[2])
        c = systemYellow(dark);
    else if (f < limits[3])
        c = blend(systemYellow(dark), systemGreen(dark), 0.5);
    else
        c = systemGreen(dark);
    const double b = static_cast<double>(f * 0.1f);
    return {adjustedBrightness(c, dark ? 4 * b : b), c};
}

// ---- Panel views ----

void panelCPUUsage(const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    if (auto e = g[S::cpuUsage]) {
        WidgetItem chart;
        chart.type = T::chart;
        chart.title = e->title();
        chart.history = historyOf(*e);
        chart.readings = e->readings();
        out.push_back(std::move(chart));
    }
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
    if (!model.detailed())
        return;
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

void panelUptime(const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    for (S s : {S::uptime, S::sleepTime, S::wakeTime, S::sleepReason, S::wakeReason})
        if (auto e = g[s])
            addRow(out, e->title(), e->formattedValue());
}

void panelGPU(const TimestampedObservableArray<WidgetDataGroup>& groups, std::vector<WidgetItem>& out)
{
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
        case WidgetKind::processUsage: out.push_back(valueRow(e->title(), e->formattedValue().value_or(dash), e->icon())); break;
        case WidgetKind::cpuCores:
            out.push_back(bar(*e, e->formattedValue().value_or(dash), static_cast<const CPUCoresWidget&>(model).showValue));
            break;
        case WidgetKind::temperatureSensor: {
            WidgetItem i;
            i.type = T::gradientBar;
            i.title = e->title();
            i.number = e->value();
            i.value = e->formattedValue();
            i.colors = temperatureColors(dark);
            out.push_back(std::move(i));
            break;
        }
        case WidgetKind::fanSensor: {
            const auto v = e->value();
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

void panelStorageVolume(const DiskWidgetData& v, const StorageUsageWidget& model, int level, std::vector<WidgetItem>& out)
{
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

void panelStorage(const TimestampedObservableArray<StorageWidgetData>& drives, const StorageUsageWidget& model, std::vector<WidgetItem>& out)
{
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
        out.push_back(std::move(i));
        if (model.showVolumes)
            for (const auto& c : d->children())
                if (c)
                    panelStorageVolume(*c, model, 1, out);
    }
}

QString interfaceSymbol(MonitorNetworkInterfaceType t)
{
    switch (t) {
    case MonitorNetworkInterfaceType::wifi: return QStringLiteral("wifi");
    case MonitorNetworkInterfaceType::ethernet: return QStringLiteral("rectangle.connected.to.line.below");
    case MonitorNetworkInterfaceType::bluetooth: return QStringLiteral("antenna.radiowaves.left.and.right");
    case MonitorNetworkInterfaceType::other: return QStringLiteral("network");
    }
    return QStringLiteral("network");
}

void panelNetworkInterface(const TimestampedObservableArray<NetworkInterfaceWidgetData>& list, std::vector<WidgetItem>& out)
{
    for (const auto& e : list.items()) {
        const auto last = e->lastReading();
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
        addRow(out, QStringLiteral("Channel"), last ? last->channel : std::nullopt);
        addRow(out, QStringLiteral("BSSID"), last ? last->bssid : std::nullopt);
        addRow(out, QStringLiteral("RSSI"), e->rssi());
        addRow(out, QStringLiteral("Noise"), e->noise());
        addRow(out, QStringLiteral("Signal-Noise Ratio"), e->signalNoiseRatio());
    }
}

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
        addRow(out, QStringLiteral("Public IP"), last->publicIP);
        addRow(out, QStringLiteral("Local IP"), last->localIP);
        addRow(out, QStringLiteral("Subnet Mask"), last->subnetMask);
        addRow(out, QStringLiteral("Router"), last->router);
    }
}

// ---- Status views ----

void statusGrouped(WidgetKind kind, const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    switch (kind) {
    case WidgetKind::cpuUsage:
        if (auto e = g[S::cpuUsage]) {
            WidgetItem i;
            i.type = T::statusChart;
            i.history = historyOf(*e);
            i.entry = e;
            out.push_back(std::move(i));
        }
        break;
    case WidgetKind::ramUsage:
        if (auto e = g[S::memoryPressure])
            out.push_back(statusIndicator(e->fraction(), e->compactFormattedValue()));
        break;
    case WidgetKind::batteryUsage:
        if (auto e = g[S::batteryCharge])
            out.push_back(statusIndicator(e->fraction(), e->compactFormattedValue()));
        break;
    default: break; // uptime has no status view
    }
}

// Processes here carry no picture of their own (a program file's icon is the same generic one for all): the top
// process is shown with that one, in the strip's text colour, rather than not at all.
QImage programPicture(bool dark)
{
    auto make = [](bool onDark) {
        QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (const auto icon = assets::imageNamed(QStringLiteral("command-tool-icon"))) {
            QPainter p(&image);
            icon->paint(&p, image.rect());
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), onDark ? QColor(Qt::white) : QColor(Qt::black));
        }
        return image;
    };
    static const QImage light = make(false);
    static const QImage darkImage = make(true);
    return dark ? darkImage : light;
}

void statusList(WidgetKind kind, const std::shared_ptr<TimestampedObservableArray<WidgetValueData>>& shared, bool dark, std::vector<WidgetItem>& out)
{
    const auto& list = *shared;
    const auto& items = list.items();
    switch (kind) {
    case WidgetKind::cpuCores: {
        WidgetItem i;
        i.type = T::statusBars;
        i.list = shared;
        for (const auto& e : items)
            i.bars.push_back(e->fraction());
        out.push_back(std::move(i));
        break;
    }
    case WidgetKind::processUsage:
        if (!items.empty() && items.front()->compactFormattedValue()) {
            WidgetItem icon;
            icon.type = T::statusIcon;
            icon.icon = items.front()->icon() ? items.front()->icon() : std::optional<QImage>(programPicture(dark));
            out.push_back(std::move(icon));
            out.push_back(statusLabel(*items.front()->compactFormattedValue()));
        }
        break;
    case WidgetKind::temperatureSensor:
        if (!items.empty())
            if (auto v = items.front()->compactFormattedValue())
                out.push_back(statusLabel(*v));
        break;
    case WidgetKind::fanSensor:
        for (const auto& e : items)
            if (auto v = e->compactFormattedValue())
                out.push_back(statusLabel(*v));
        break;
    default: break;
    }
}

// What a widget of hardware the machine lacks says instead of blank rows.
std::optional<QString> absentHardwareText(WidgetKind kind)
{
    switch (kind) {
    case WidgetKind::batteryUsage: return QStringLiteral("No battery");
    case WidgetKind::temperatureSensor: return QStringLiteral("No temperature sensors");
    case WidgetKind::fanSensor: return QStringLiteral("No fans");
    case WidgetKind::gpuUsage: return QStringLiteral("No graphics processor");
    case WidgetKind::storageUsage: return QStringLiteral("No drives");
    case WidgetKind::networkService: return QStringLiteral("Not connected");
    // Process rows fill from the second sample on.
    case WidgetKind::processUsage: return QStringLiteral("Measuring…");
    default: return std::nullopt;
    }
}

WidgetItem missingData()
{
    WidgetItem i;
    i.type = T::missingData;
    i.value = QStringLiteral("Missing data");
    return i;
}

} // namespace

std::vector<QColor> temperatureColors(bool dark)
{
    const QColor blue = systemBlue(dark);
    const QColor darkBlue = blend(blue, Qt::black, 0.5);
    const QColor cyanBlue = blend(QColor(Qt::cyan), blue, 0.5);
    const QColor four = dark ? cyanBlue : adjustedBrightness(cyanBlue, -0.15);
    const QColor cyan = dark ? QColor(Qt::cyan) : adjustedBrightness(QColor(Qt::cyan), -0.15);
    const QColor five = blend(blend(cyan, systemGreen(dark), 0.5), systemYellow(dark), 0.3);
    return {darkBlue, darkBlue, darkBlue, blue, four, five, blend(systemYellow(dark), systemOrange(dark), 0.2),
            systemOrange(dark), systemRed(dark), blend(systemRed(dark), Qt::black, 0.5), systemPurple(dark)};
}

std::vector<QColor> chargeGradient(std::optional<float> fraction, bool dark)
{
    static const float limits[4] = {0.15f, 0.35f, 0.55f, 0.75f};
    return gradient(fraction, dark, limits);
}

std::vector<QColor> healthGradient(std::optional<float> fraction, bool dark)
{
    static const float limits[4] = {0.5f, 0.65f, 0.8f, 0.9f};
    return gradient(fraction, dark, limits);
}

std::vector<WidgetItem> widgetItems(const BaseWidget& widget, const WidgetDataProvider& data, WidgetItemsOptions options)
{
    std::vector<WidgetItem> out;
    const auto* mw = dynamic_cast<const MonitorWidget*>(&widget);
    if (!mw)
        return out;
    const WidgetModel& model = mw->model();
    const bool panel = widget.context() == WidgetContext::panel;
    const auto statistics = widget.statistics();
    const auto missing = [&] {
        if (options.preview) {
            out.push_back(missingData());
        } else if (const auto absent = absentHardwareText(widget.kind())) {
            WidgetItem i;
            i.type = T::text;
            i.value = *absent;
            out.push_back(std::move(i));
        }
    };

    switch (widgetKind::dataKind(widget.kind())) {
    case WidgetDataKind::singleGrouped: {
        const auto group = data.dataGroup(statistics);
        if (!group || group->data().empty()) {
            missing();
            break;
        }
        if (!panel) {
            statusGrouped(widget.kind(), *group, out);
            break;
        }
        if (const auto* m = dynamic_cast<const CPUUsageWidget*>(&model); m)
            panelCPUUsage(*group, out);
        else if (const auto* r = dynamic_cast<const RAMUsageWidget*>(&model))
            panelRAM(*group, *r, out);
        else if (dynamic_cast<const BatteryUsageWidget*>(&model))
            panelBattery(*group, options.dark, out);
        else if (dynamic_cast<const UptimeWidget*>(&model))
            panelUptime(*group, out);
        break;
    }
    case WidgetDataKind::list: {
        const auto list = data.data<WidgetValueData>(statistics);
        if (!list || list->items().empty()) {
            missing();
            break;
        }
        if (panel)
            panelList(widget, model, *list, options.dark, out);
        else
            statusList(widget.kind(), list, options.dark, out);
        break;
    }
    case WidgetDataKind::multipleGrouped: {
        const auto groups = data.dataGroups(statistics);
        if (!groups || groups->items().empty()) {
            missing();
            break;
        }
        if (panel) {
            panelGPU(*groups, out);
        } else {
            for (const auto& g : groups->items())
                if (auto e = (*g)[S::gpuUsage])
                    out.push_back(statusIndicator(e->fraction(), e->compactFormattedValue()));
        }
        break;
    }
    case WidgetDataKind::storage: {
        const auto* m = dynamic_cast<const StorageUsageWidget*>(&model);
        const auto drives = m ? data.data<StorageWidgetData>(statistics) : nullptr;
        // A machine whose drives are not listed (a container) says so rather than draw an empty card.
        if (!drives || drives->items().empty()) {
            missing();
            break;
        }
        if (panel)
            panelStorage(*drives, *m, out);
        else
            for (const auto& d : drives->items())
                out.push_back(statusIndicator(d->fraction(), d->compactFormattedValue()));
        break;
    }
    case WidgetDataKind::networkService: {
        const auto* m = dynamic_cast<const NetworkServiceWidget*>(&model);
        const auto list = m ? data.data<NetworkServiceWidgetData>(statistics) : nullptr;
        // A machine without a network service (a cable alone, loopback) says so rather than draw an empty card.
        if (!list || list->items().empty()) {
            missing();
            break;
        }
        if (panel) {
            panelNetworkService(*list, m->detailed, out);
        } else {
            for (const auto& e : list->items()) {
                const auto last = e->lastReading();
                if (last && last->linkQuality)
                    out.push_back(statusIndicator(static_cast<float>(*last->linkQuality) / 100.f, e->linkQuality()));
                else if (e->interfaceType() == MonitorNetworkInterfaceType::ethernet)
                    out.push_back(statusLabel(QStringLiteral("Wired"))); // a cable has no signal to show
            }
        }
        break;
    }
    case WidgetDataKind::networkInterface: {
        const auto* m = dynamic_cast<const NetworkInterfaceWidget*>(&model);
        const auto list = m ? data.data<NetworkInterfaceWidgetData>(statistics) : nullptr;
        if (list && panel)
            panelNetworkInterface(*list, out);
        break;
    }
    case WidgetDataKind::none:
        if (const auto* s = dynamic_cast<const ShortcutWidget*>(&model); s && panel) {
            if (s->urls().empty()) {
                WidgetItem i;
                i.type = T::text;
                i.value = QStringLiteral("No shortcuts.");
                out.push_back(std::move(i));
            } else {
                WidgetItem i;
                i.type = T::shortcuts;
                for (const auto& o : s->urls())
                    i.shortcuts.push_back(o.url);
                i.center = s->center;
                out.push_back(std::move(i));
            }
        }
        break;
    }
    // A widget with nothing to show says why rather than leave a blank.
    if (out.empty() && !options.preview)
        missing();
    return out;
}

} // namespace mavrel
