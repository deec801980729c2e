#pragma once
// The kinds' settings panes, built from the settings building blocks below. Every control writes the edited
// widget's model through its setters, so the statistics follow at once.
#include "mavrel/monitor/data/Widget.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace mavrel {

// ---- Building blocks ----

enum class WidgetSettingsSectionKind : uint8_t { tracking, appearance, link, apps, sensor, title };
QString settingsSectionTitle(WidgetSettingsSectionKind kind);
QString settingsSectionSymbol(WidgetSettingsSectionKind kind);

// A vertical stack of sections.
class WidgetSettingsStack : public QWidget {
public:
    explicit WidgetSettingsStack(QWidget* parent = nullptr);
    void add(QWidget* section);

private:
    QVBoxLayout* layout_;
};

// A rounded card: a 32-point header (the kind's symbol in the accent colour and its title), then the rows, inset
// 10 points at the sides; dividers run from edge to edge.
class WidgetSettingsSection : public QWidget {
public:
    explicit WidgetSettingsSection(WidgetSettingsSectionKind kind, QWidget* parent = nullptr);
    void add(QWidget* row);
    WidgetSettingsSectionKind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WidgetSettingsSectionKind kind_;
    QVBoxLayout* layout_;
};

// A rule between rows; inside a section it spans the whole card.
QWidget* widgetSettingsDivider();
// A labelled switch; `write` receives each change.
QCheckBox* widgetToggleSetting(const QString& title, bool value, std::function<void(bool)> write, bool isEnabled = true);
// A titled picker of options (display texts); `write` receives the chosen position.
QComboBox* widgetPickerSetting(const QString& title, const QStringList& options, int selected, std::function<void(int)> write,
                               bool isEnabled = true);

// ---- Shortcut list and application picker ----

// The application a plus button adds: the first default one the list lacks, in the defaults' order; when the
// list holds them all, the last default (the settings application) once more.
QUrl shortcutURLToAdd(const std::vector<QUrl>& listed, const std::vector<QUrl>& defaults);
// The application behind a picker tag: defaults first, then the custom ones; none for a tag outside both.
std::optional<QUrl> shortcutURLForTag(int tag, const std::vector<QUrl>& defaults, const std::vector<QUrl>& custom);
// A picker's tag for a URL: its first place among the defaults, then among the custom ones; -1 when in neither.
int shortcutTag(const QUrl& url, const std::vector<QUrl>& defaults, const std::vector<QUrl>& custom);

// ---- Panes ----

// Adds the sections of `kind`'s pane for `widget`; nothing when the widget is of another kind.
void addKindSettings(WidgetSettingsStack* pane, WidgetKind kind, const std::shared_ptr<MonitorWidget>& widget);

// The settings pane of one kind, as of the widget it was built for (kinds with nothing to set have no sections).
template <WidgetKind K>
class KindSettings : public WidgetSettingsStack {
public:
    explicit KindSettings(const std::shared_ptr<MonitorWidget>& widget, QWidget* parent = nullptr) : WidgetSettingsStack(parent)
    {
        addKindSettings(this, K, widget);
    }
};

class CPUUsageSettings final : public KindSettings<WidgetKind::cpuUsage> { using KindSettings::KindSettings; };
class CPUCoresSettings final : public KindSettings<WidgetKind::cpuCores> { using KindSettings::KindSettings; };
class RAMUsageSettings final : public KindSettings<WidgetKind::ramUsage> { using KindSettings::KindSettings; };
class StorageUsageSettings final : public KindSettings<WidgetKind::storageUsage> { using KindSettings::KindSettings; };
class GPUUsageSettings final : public KindSettings<WidgetKind::gpuUsage> { using KindSettings::KindSettings; };
class ProcessUsageSettings final : public KindSettings<WidgetKind::processUsage> { using KindSettings::KindSettings; };
class BatteryUsageSettings final : public KindSettings<WidgetKind::batteryUsage> { using KindSettings::KindSettings; };
class TemperatureSensorSettings final : public KindSettings<WidgetKind::temperatureSensor> { using KindSettings::KindSettings; };
class FanSensorSettings final : public KindSettings<WidgetKind::fanSensor> { using KindSettings::KindSettings; };
class ShortcutSettings final : public KindSettings<WidgetKind::shortcuts> { using KindSettings::KindSettings; };
class UptimeSettings final : public KindSettings<WidgetKind::uptime> { using KindSettings::KindSettings; };
class NetworkServiceSettings final : public KindSettings<WidgetKind::networkService> { using KindSettings::KindSettings; };
class NetworkInterfaceSettings final : public KindSettings<WidgetKind::networkInterface> { using KindSettings::KindSettings; };

// The pane of the edited widget's kind (an empty widget without a widget). It is built again when the widget's
// model changes, so rows that depend on other fields appear and disappear.
QWidget* makeWidgetSettings(std::shared_ptr<MonitorWidget> widget, QWidget* parent = nullptr);

} // namespace mavrel
