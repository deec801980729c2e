#pragma once
// What the panel and status views of the widget kinds share while turning a widget's readings into items; the
// panel views, the status views and the kind dispatch each live in a file of their own.
#include "mavrel/monitor/widgets/WidgetItems.h"

#include "mavrel/monitor/widgets/WidgetKindModels.h"

#include <memory>
#include <optional>
#include <vector>

namespace mavrel::widgetitems {

using S = WidgetStatistic;
using T = WidgetItem::Type;

inline const QString dash = QStringLiteral("-");

std::vector<float> historyOf(const WidgetValueData& entry);
WidgetItem bar(const WidgetValueData& e, std::optional<QString> text, bool showValue);
WidgetItem valueRow(QString title, std::optional<QString> value, std::optional<QImage> icon = std::nullopt);
WidgetItem statusIndicator(std::optional<float> fraction, std::optional<QString> text);
WidgetItem statusLabel(QString text);
// A value row draws nothing without a value.
void addRow(std::vector<WidgetItem>& out, QString title, std::optional<QString> value);

// Panel views (WidgetPanelItems.cpp).
void panelCPUUsage(const WidgetDataGroup& g, std::vector<WidgetItem>& out);
void panelRAM(const WidgetDataGroup& g, const RAMUsageWidget& model, std::vector<WidgetItem>& out);
void panelBattery(const WidgetDataGroup& g, bool dark, std::vector<WidgetItem>& out);
void panelUptime(const WidgetDataGroup& g, std::vector<WidgetItem>& out);
void panelGPU(const TimestampedObservableArray<WidgetDataGroup>& groups, std::vector<WidgetItem>& out);
void panelList(const BaseWidget& widget, const WidgetModel& model, const TimestampedObservableArray<WidgetValueData>& list, bool dark,
               std::vector<WidgetItem>& out);
void panelStorage(const TimestampedObservableArray<StorageWidgetData>& drives, const StorageUsageWidget& model, std::vector<WidgetItem>& out);
void panelNetworkInterface(const TimestampedObservableArray<NetworkInterfaceWidgetData>& list, std::vector<WidgetItem>& out);
void panelNetworkService(const TimestampedObservableArray<NetworkServiceWidgetData>& list, bool detailed, std::vector<WidgetItem>& out);

// Status views (WidgetStatusItems.cpp).
void statusGrouped(WidgetKind kind, const WidgetDataGroup& g, std::vector<WidgetItem>& out);
void statusList(WidgetKind kind, const std::shared_ptr<TimestampedObservableArray<WidgetValueData>>& shared, bool dark, std::vector<WidgetItem>& out);

} // namespace mavrel::widgetitems
