/*
 * Turns a widget and its data into the flat list of items that a panel or a status item draws.
 * widgetItems picks the data shape for the widget's kind, fetches the data by the widget's
 * statistics and passes it to a helper, which appends to one output vector through the panel or
 * status functions. The helpers that return a bool tell whether there was data at all, not whether
 * an item was added. The closing fallback needs both facts to choose between a measuring text and
 * one for absent hardware. The small builders and colour functions keep no state between calls.
 */
#include "WidgetItemParts.h"

#include <cmath>

namespace mavrel {

namespace widgetitems {

std::vector<float> historyOf(const WidgetValueData& entry)
{
    std::vector<float> out;
    out.reserve(entry.readings().size());
    for (const auto& r : entry.readings()) {
        float f = r.fraction.value_or(r.value ? static_cast<float>(*r.value) : 0.f);
        // The finite test is needed because std::clamp lets NaN through. Infinity also becomes 0
        // here, not a full point.
        out.push_back(std::isfinite(f) ? std::clamp(f, 0.f, 1.f) : 0.f);
    }
    return out;
}

// The text comes from the caller, not from the entry, because callers differ on a missing value:
// some pass a dash, others leave it empty.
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

WidgetItem valueRow(QString title, std::optional<QString> value, std::optional<QImage> icon)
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

void addRow(std::vector<WidgetItem>& out, QString title, std::optional<QString> value)
{
    if (value)
        out.push_back(valueRow(std::move(title), std::move(value)));
}

} // namespace widgetitems

using namespace widgetitems;

namespace {

// Mixes channel by channel: t = 0 gives a, t = 1 gives b and 0.5 the midpoint. Alpha is not
// carried over, so the result is opaque.
QColor blend(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t), static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Shifts only the HSV value by the offset and holds it to 0 to 1; hue, saturation and alpha stay
// as they were.
QColor adjustedBrightness(const QColor& c, double offset)
{
    float h, s, v, a;
    c.getHsvF(&h, &s, &v, &a);
    // Qt reports a hue of -1 for greys, which have none. Raising it to 0 changes nothing visible,
    // as their saturation is 0.
    return QColor::fromHsvF(std::max(h, 0.f), s, std::clamp(v + static_cast<float>(offset), 0.f, 1.f), a);
}

QColor systemBlue(bool dark) { return dark ? QColor(10, 132, 255) : QColor(0, 122, 255); }
QColor systemGreen(bool dark) { return dark ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor systemYellow(bool dark) { return dark ? QColor(255, 214, 10) : QColor(255, 204, 0); }
QColor systemOrange(bool dark) { return dark ? QColor(255, 159, 10) : QColor(255, 149, 0); }
QColor systemRed(bool dark) { return dark ? QColor(255, 69, 58) : QColor(255, 59, 48); }
QColor systemPurple(bool dark) { return dark ? QColor(191, 90, 242) : QColor(175, 82, 222); }

// Picks a base colour by the first limit that lies above the fraction, so the limits must ascend
// and a fraction equal to a limit falls in the next band. The result is a brightened shade
// followed by the base colour, or no colours when the fraction is missing or not finite.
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
    // The brightening grows with the fraction and is four times stronger in dark mode. At a
    // fraction of 1 the offset is 0.1 in light mode and 0.4 in dark: the light green goes from
    // about 0.78 to 0.88, while the dark green, at about 0.82, is held at 1.
    const double b = static_cast<double>(f * 0.1f);
    return {adjustedBrightness(c, dark ? 4 * b : b), c};
}


// What a widget says while its data is still being read.
QString measuringText() { return QStringLiteral("Measuring…"); }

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
    case WidgetKind::processUsage: return measuringText();
    // Kinds without a text of their own stay blank when they have nothing to show.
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

// Builds a fixed palette of eleven colours running from cold to hot. It depends on the mode alone,
// not on a reading, and the first three entries are the same dark blue, so the low end stays one
// colour.
std::vector<QColor> temperatureColors(bool dark)
{
    const QColor blue = systemBlue(dark);
    const QColor darkBlue = blend(blue, Qt::black, 0.5);
    const QColor cyanBlue = blend(QColor(Qt::cyan), blue, 0.5);
    // Light mode lowers the brightness of both cyan shades by 0.15. The later mix in five starts
    // from the adjusted cyan, so it follows the mode too.
    const QColor four = dark ? cyanBlue : adjustedBrightness(cyanBlue, -0.15);
    const QColor cyan = dark ? QColor(Qt::cyan) : adjustedBrightness(QColor(Qt::cyan), -0.15);
    const QColor five = blend(blend(cyan, systemGreen(dark), 0.5), systemYellow(dark), 0.3);
    return {darkBlue, darkBlue, darkBlue, blue, four, five, blend(systemYellow(dark), systemOrange(dark), 0.2),
            systemOrange(dark), systemRed(dark), blend(systemRed(dark), Qt::black, 0.5), systemPurple(dark)};
}

// Bands for a charge level: 0.6 lies between 0.55 and 0.75 and gives the yellow and green mix.
std::vector<QColor> chargeGradient(std::optional<float> fraction, bool dark)
{
    static const float limits[4] = {0.15f, 0.35f, 0.55f, 0.75f};
    return gradient(fraction, dark, limits);
}

// Stricter bands than for charge: the same 0.6 lies between 0.5 and 0.65 here and gives orange.
std::vector<QColor> healthGradient(std::optional<float> fraction, bool dark)
{
    static const float limits[4] = {0.5f, 0.65f, 0.8f, 0.9f};
    return gradient(fraction, dark, limits);
}

namespace {

// Each kind of data, as the items of a panel or a status item; false when there is no data to show.
bool singleGroupedItems(const BaseWidget& widget, const WidgetModel& model, const WidgetDataGroup* group, bool panel, bool dark,
                        std::vector<WidgetItem>& out)
{
    if (!group || group->data().empty())
        return false;
    // Status items are chosen by kind, panels by the model's actual type, because panelRAM also
    // needs the model's own settings.
    if (!panel)
        statusGrouped(widget.kind(), *group, out);
    else if (dynamic_cast<const CPUUsageWidget*>(&model))
        panelCPUUsage(*group, out);
    else if (const auto* r = dynamic_cast<const RAMUsageWidget*>(&model))
        panelRAM(*group, *r, out);
    else if (dynamic_cast<const BatteryUsageWidget*>(&model))
        panelBattery(*group, dark, out);
    else if (dynamic_cast<const UptimeWidget*>(&model))
        panelUptime(*group, out);
    // True even if no branch matched or no item was added. widgetItems then sees an empty list
    // with data present and says it is still measuring, if the kind has a text for absent
    // hardware.
    return true;
}

bool gpuGroupItems(const TimestampedObservableArray<WidgetDataGroup>* groups, bool panel, std::vector<WidgetItem>& out)
{
    if (!groups || groups->items().empty())
        return false;
    if (panel) {
        panelGPU(*groups, out);
        return true;
    }
    // A group without a usage entry is skipped, so there may be fewer indicators than groups.
    for (const auto& g : groups->items())
        if (auto e = (*g)[S::gpuUsage])
            out.push_back(statusIndicator(e->fraction(), e->compactFormattedValue()));
    return true;
}

bool storageItems(const StorageUsageWidget* model, const TimestampedObservableArray<StorageWidgetData>* drives, bool panel, std::vector<WidgetItem>& out)
{
    // A machine whose drives are not listed (a container) says so rather than draw an empty card.
    if (!model || !drives || drives->items().empty())
        return false;
    if (panel) {
        panelStorage(*drives, *model, out);
        return true;
    }
    for (const auto& d : drives->items())
        out.push_back(statusIndicator(d->fraction(), d->compactFormattedValue()));
    return true;
}

bool networkServiceItems(const NetworkServiceWidget* model, const TimestampedObservableArray<NetworkServiceWidgetData>* list, bool panel, std::vector<WidgetItem>& out)
{
    // A machine without a network service (a cable alone, loopback) says so rather than draw an empty card.
    if (!model || !list || list->items().empty())
        return false;
    if (panel) {
        panelNetworkService(*list, model->detailed, out);
        return true;
    }
    for (const auto& e : list->items()) {
        const auto last = e->lastReading();
        // An entry with neither a link quality nor an ethernet type adds nothing. If that holds
        // for the whole list, the result is still true with no items, which reads as measuring and
        // not as "Not connected".
        if (last && last->linkQuality)
            out.push_back(statusIndicator(static_cast<float>(*last->linkQuality) / 100.f, e->linkQuality()));
        else if (e->interfaceType() == MonitorNetworkInterfaceType::ethernet)
            out.push_back(statusLabel(QStringLiteral("Wired"))); // a cable has no signal to show
    }
    return true;
}

// Adds exactly one item in either case: a text when there are no shortcuts, otherwise one item
// that holds all the urls in their stored order.
void shortcutItems(const ShortcutWidget& shortcuts, std::vector<WidgetItem>& out)
{
    WidgetItem i;
    if (shortcuts.urls().empty()) {
        i.type = T::text;
        i.value = QStringLiteral("No shortcuts.");
    } else {
        i.type = T::shortcuts;
        for (const auto& o : shortcuts.urls())
            i.shortcuts.push_back(o.url);
        i.center = shortcuts.center;
    }
    out.push_back(std::move(i));
}

} // namespace

std::vector<WidgetItem> widgetItems(const BaseWidget& widget, const WidgetDataProvider& data, WidgetItemsOptions options)
{
    std::vector<WidgetItem> out;
    const auto* mw = dynamic_cast<const MonitorWidget*>(&widget);
    // A widget that is not a MonitorWidget has no model to read, so it yields no items and no
    // fallback text.
    if (!mw)
        return out;
    const WidgetModel& model = mw->model();
    const bool panel = widget.context() == WidgetContext::panel;
    const auto statistics = widget.statistics();
    // Stays true for the interface and none cases below, which never report missing data.
    bool hasData = true;
    switch (widgetKind::dataKind(widget.kind())) {
    case WidgetDataKind::singleGrouped:
        // The raw pointer is lent for this statement only. The helper must not keep it, since its
        // owner may be gone once the call ends.
        hasData = singleGroupedItems(widget, model, data.dataGroup(statistics).get(), panel, options.dark, out);
        break;
    case WidgetDataKind::list: {
        const auto list = data.data<WidgetValueData>(statistics);
        hasData = list && !list->items().empty();
        if (hasData && panel)
            panelList(widget, model, *list, options.dark, out);
        else if (hasData)
            statusList(widget.kind(), list, options.dark, out);
        break;
    }
    case WidgetDataKind::multipleGrouped:
        hasData = gpuGroupItems(data.dataGroups(statistics).get(), panel, out);
        break;
    case WidgetDataKind::storage: {
        // If the model is of another type, the data is not fetched, and the null pointers make the
        // helper report no data.
        const auto* m = dynamic_cast<const StorageUsageWidget*>(&model);
        hasData = storageItems(m, m ? data.data<StorageWidgetData>(statistics).get() : nullptr, panel, out);
        break;
    }
    case WidgetDataKind::networkService: {
        const auto* m = dynamic_cast<const NetworkServiceWidget*>(&model);
        hasData = networkServiceItems(m, m ? data.data<NetworkServiceWidgetData>(statistics).get() : nullptr, panel, out);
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
        if (const auto* s = dynamic_cast<const ShortcutWidget*>(&model); s && panel)
            shortcutItems(*s, out);
        break;
    }
    // A widget with nothing to show says why rather than leave a blank.
    if (!hasData || (out.empty() && !options.preview)) {
        // When hasData is false the helpers have added nothing, so the item pushed here is the
        // only one. A preview that has data but produced no items does not get here and stays
        // empty.
        if (options.preview) {
            out.push_back(missingData());
        } else if (const auto absent = absentHardwareText(widget.kind())) {
            // Absent only when its device list was read and is empty: no table yet (a list not read yet) or
            // entries without readings are still being measured, the hardware may well be there.
            WidgetItem i;
            i.type = T::text;
            i.value = !hasData && data.isLaidOut(statistics) ? *absent : measuringText();
            out.push_back(std::move(i));
        }
    }
    return out;
}

} // namespace mavrel
