/*
 * Turns a status widget's readings into WidgetItem records and appends them to the caller's vector
 * in display order. statusGrouped reads a single entry out of a group; statusList works on a list
 * of entries and passes the shared list on where a chart needs it. Kinds without a case and
 * missing readings append nothing, so the result may be empty. statusComponent in WidgetViews.cpp
 * makes the widgets for these records.
 */
#include "WidgetItemParts.h"

#include "mavrel/support/AssetTypes.h"

#include <QPainter>

namespace mavrel::widgetitems {

void statusGrouped(WidgetKind kind, const WidgetDataGroup& g, std::vector<WidgetItem>& out)
{
    switch (kind) {
    case WidgetKind::cpuUsage:
        if (auto e = g[S::cpuUsage]) {
            WidgetItem i;
            i.type = T::statusChart;
            i.history = historyOf(*e);
            // The chart view is built on this entry, and updateStatusComponent keeps that view
            // only while the pointer stays the same.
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
            // SourceIn keeps the alpha already in the image and replaces the colour, so the fill
            // tints the drawn icon and leaves its transparent surroundings clear.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), onDark ? QColor(Qt::white) : QColor(Qt::black));
        }
        return image;
    };
    // Each tint is drawn once, on first use; later calls return copies that share its pixels, so
    // sameIcon can match them by cacheKey.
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
        // The first entry stands for the whole list. Icon and label are added together or not at
        // all, so the icon never stands without a value.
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

} // namespace mavrel::widgetitems
