/*
 * Describes the catalogue of widgets that can be added and tracks which entry the pointer is over.
 * Groups list their items, and each item maps to a title, a widget kind and a way to build the
 * widget. The coordinator turns a point into an item through itemFrames, then has makeWidget
 * create the widget for it. The item, not the kind, is the key throughout, because several items
 * share one kind.
 */
#include "mavrel/monitor/editor/WidgetBuilder.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"

namespace mavrel {

namespace widgetLibrary {

std::vector<WidgetLibraryGroup> groups()
{
    using G = WidgetLibraryGroup;
    return {G::cpu, G::memory, G::gpu, G::storage, G::network, G::sensors, G::power, G::utility};
}

QString title(WidgetLibraryGroup g)
{
    switch (g) {
    case WidgetLibraryGroup::cpu: return QStringLiteral("CPU");
    case WidgetLibraryGroup::memory: return QStringLiteral("Memory");
    case WidgetLibraryGroup::gpu: return QStringLiteral("GPU");
    case WidgetLibraryGroup::storage: return QStringLiteral("Storage");
    case WidgetLibraryGroup::network: return QStringLiteral("Network");
    case WidgetLibraryGroup::sensors: return QStringLiteral("Sensors");
    case WidgetLibraryGroup::power: return QStringLiteral("Power");
    case WidgetLibraryGroup::utility: return QStringLiteral("Utility");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new group lacks a title.
    return {};
}

QString symbol(WidgetLibraryGroup g)
{
    // Most groups borrow the symbol of one representative kind, so a change to that kind's symbol
    // changes the group's too. Network and utility name theirs directly.
    switch (g) {
    case WidgetLibraryGroup::cpu: return widgetKind::symbol(WidgetKind::cpuUsage);
    case WidgetLibraryGroup::memory: return widgetKind::symbol(WidgetKind::ramUsage);
    case WidgetLibraryGroup::gpu: return widgetKind::symbol(WidgetKind::gpuUsage);
    case WidgetLibraryGroup::storage: return widgetKind::symbol(WidgetKind::storageUsage);
    case WidgetLibraryGroup::network: return QStringLiteral("antenna.radiowaves.left.and.right");
    case WidgetLibraryGroup::sensors: return widgetKind::symbol(WidgetKind::temperatureSensor);
    case WidgetLibraryGroup::power: return widgetKind::symbol(WidgetKind::batteryUsage);
    case WidgetLibraryGroup::utility: return QStringLiteral("gearshape.fill");
    }
    return {};
}

std::vector<WidgetLibraryItem> items(WidgetLibraryGroup g, bool portable)
{
    using I = WidgetLibraryItem;
    switch (g) {
    case WidgetLibraryGroup::cpu: return {I::cpuUsage, I::cpuCores, I::processCPUUsage};
    case WidgetLibraryGroup::memory: return {I::ramUsage, I::processRAMUsage};
    case WidgetLibraryGroup::gpu: return {I::gpuUsage};
    case WidgetLibraryGroup::storage: return {I::storageUsage};
    case WidgetLibraryGroup::network: return {I::networkService, I::networkInterface};
    case WidgetLibraryGroup::sensors: return {I::temperatureSensor, I::fanSensor};
    case WidgetLibraryGroup::power:
        // The battery entry is offered only on a portable machine: power has three items there and
        // two otherwise, in the same order.
        if (portable)
            return {I::batteryUsage, I::processEnergyUsage, I::uptime};
        return {I::processEnergyUsage, I::uptime};
    case WidgetLibraryGroup::utility: return {I::shortcut};
    }
    return {};
}

QString title(WidgetLibraryItem i)
{
    using I = WidgetLibraryItem;
    switch (i) {
    case I::cpuUsage: return QStringLiteral("CPU Usage");
    case I::cpuCores: return QStringLiteral("CPU Cores");
    case I::processCPUUsage: return QStringLiteral("Task CPU Usage");
    case I::ramUsage: return QStringLiteral("RAM Usage");
    case I::storageUsage: return QStringLiteral("Storage");
    case I::processRAMUsage: return QStringLiteral("Task RAM Usage");
    case I::gpuUsage: return QStringLiteral("GPU Usage");
    case I::batteryUsage: return QStringLiteral("Battery");
    case I::uptime: return QStringLiteral("Uptime");
    case I::processEnergyUsage: return QStringLiteral("Task Energy Usage");
    case I::temperatureSensor: return QStringLiteral("Temperature");
    case I::fanSensor: return QStringLiteral("Fan");
    case I::shortcut: return QStringLiteral("Shortcuts");
    case I::networkService: return QStringLiteral("Network Service");
    case I::networkInterface: return QStringLiteral("Network Interface");
    }
    return {};
}

WidgetKind kind(WidgetLibraryItem i)
{
    using I = WidgetLibraryItem;
    switch (i) {
    case I::cpuUsage: return WidgetKind::cpuUsage;
    case I::cpuCores: return WidgetKind::cpuCores;
    // Three items fold into one kind, so the kind alone cannot tell which usage was meant.
    // makeWidget must therefore handle these items before it falls back on kind().
    case I::processCPUUsage:
    case I::processRAMUsage:
    case I::processEnergyUsage: return WidgetKind::processUsage;
    case I::ramUsage: return WidgetKind::ramUsage;
    case I::storageUsage: return WidgetKind::storageUsage;
    case I::gpuUsage: return WidgetKind::gpuUsage;
    case I::batteryUsage: return WidgetKind::batteryUsage;
    case I::uptime: return WidgetKind::uptime;
    case I::temperatureSensor: return WidgetKind::temperatureSensor;
    case I::fanSensor: return WidgetKind::fanSensor;
    case I::shortcut: return WidgetKind::shortcuts;
    case I::networkService: return WidgetKind::networkService;
    case I::networkInterface: return WidgetKind::networkInterface;
    }
    return WidgetKind::cpuUsage;
}

// Items whose kind does not say enough are built by hand, the rest by their kind's default. A new
// item that shares a kind with another needs its own case here, or it would come out as that
// kind's plain default.
WidgetPtr makeWidget(WidgetLibraryItem i)
{
    using I = WidgetLibraryItem;
    switch (i) {
    case I::processCPUUsage: return MonitorWidget::create(std::make_unique<ProcessUsageWidget>(ProcessUsageWidget::Kind::cpu));
    case I::processRAMUsage: return MonitorWidget::create(std::make_unique<ProcessUsageWidget>(ProcessUsageWidget::Kind::ram));
    case I::processEnergyUsage: return MonitorWidget::create(std::make_unique<ProcessUsageWidget>(ProcessUsageWidget::Kind::energy));
    // The shortcut widget is spelled out with a fresh id because its title settings, the argument
    // after the id, differ from what the shorter calls above leave to the default.
    case I::shortcut: return MonitorWidget::create(std::make_unique<ShortcutWidget>(), QUuid::createUuid(), WidgetTitleSettings(false));
    default: return MonitorWidget::makeDefault(kind(i));
    }
}

} // namespace widgetLibrary

std::optional<WidgetLibraryItem> WidgetLibraryCoordinator::item(QPointF p) const
{
    // The first frame that contains the point wins, so where frames overlap the order of
    // itemFrames decides.
    for (const auto& [item, frame] : itemFrames)
        if (editor::containsPoint(frame, p))
            return item;
    return std::nullopt;
}

WidgetPtr WidgetLibraryCoordinator::widget(QPointF p) const
{
    const auto i = item(p);
    // Each hit builds a new widget, so two calls at the same point give two separate objects. An
    // id the panel's store does not hold is what makes beginDrag treat the drag as an add.
    return i ? widgetLibrary::makeWidget(*i) : nullptr;
}

void WidgetLibraryCoordinator::hover(QPointF p)
{
    for (const auto& [item, frame] : itemFrames)
        if (editor::containsPoint(frame, p)) {
            const QPointF h = editor::hoverPoint(frame, p);
            // Both values are compared, so moving within one item announces a new hover point,
            // while a repeat of the same point announces nothing.
            if (hoveredItem_ != item || hoverPoint_ != h) {
                sendWillChange();
                hoveredItem_ = item;
                hoverPoint_ = h;
            }
            // Returning here keeps the clearing below for points that lie in no frame.
            return;
        }
    // Leaving the items clears the point and the item under one announcement; further moves over
    // empty space find no hovered item and stay silent.
    if (hoveredItem_) {
        sendWillChange();
        hoverPoint_ = {};
        hoveredItem_.reset();
    }
}

} // namespace mavrel
