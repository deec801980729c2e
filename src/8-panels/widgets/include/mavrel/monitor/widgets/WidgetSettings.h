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

// The kind's own pane for the edited widget; an empty widget for kinds without settings. The pane rebuilds
// when the widget's model changes, so rows that depend on other fields appear and disappear.
QWidget* makeWidgetSettings(std::shared_ptr<MonitorWidget> widget, QWidget* parent = nullptr);

} // namespace mavrel
