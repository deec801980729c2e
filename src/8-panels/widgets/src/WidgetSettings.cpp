#include "mavrel/monitor/widgets/WidgetSettings.h"

#include "mavrel/monitor/widgets/DesktopEntry.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mavrel {

QString settingsSectionTitle(WidgetSettingsSectionKind kind)
{
    switch (kind) {
    case WidgetSettingsSectionKind::tracking: return QStringLiteral("Tracking");
    case WidgetSettingsSectionKind::appearance: return QStringLiteral("Appearance");
    case WidgetSettingsSectionKind::link: return QStringLiteral("Link");
    case WidgetSettingsSectionKind::apps: return QStringLiteral("Apps");
    case WidgetSettingsSectionKind::sensor: return QStringLiteral("Tracking");
    case WidgetSettingsSectionKind::title: return QStringLiteral("Title");
    }
    return {};
}

QString settingsSectionSymbol(WidgetSettingsSectionKind kind)
{
    switch (kind) {
    case WidgetSettingsSectionKind::tracking: return QStringLiteral("chart.bar.xaxis");
    case WidgetSettingsSectionKind::appearance: return QStringLiteral("paintpalette.fill");
    case WidgetSettingsSectionKind::link: return QStringLiteral("link");
    case WidgetSettingsSectionKind::apps: return QStringLiteral("arrow.up.forward.app");
    case WidgetSettingsSectionKind::sensor: return QStringLiteral("thermometer");
    case WidgetSettingsSectionKind::title: return QStringLiteral("textformat");
    }
    return {};
}

WidgetSettingsStack::WidgetSettingsStack(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
}

void WidgetSettingsStack::add(QWidget* section) { layout_->addWidget(section); }

WidgetSettingsSection::WidgetSettingsSection(WidgetSettingsSectionKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(4);
    auto* title = new QLabel(settingsSectionTitle(kind));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout_->addWidget(title);
}

void WidgetSettingsSection::add(QWidget* row) { layout_->addWidget(row); }

QWidget* widgetSettingsDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

QCheckBox* widgetToggleSetting(const QString& title, bool value, std::function<void(bool)> write, bool isEnabled)
{
    auto* box = new QCheckBox(title);
    box->setChecked(value);
    box->setEnabled(isEnabled);
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool on) { write(on); });
    return box;
}

QComboBox* widgetPickerSetting(const QString& title, const QStringList& options, int selected, std::function<void(int)> write, bool isEnabled)
{
    auto* combo = new QComboBox;
    combo->setAccessibleName(title);
    combo->addItems(options);
    combo->setCurrentIndex(selected);
    combo->setEnabled(isEnabled);
    QObject::connect(combo, &QComboBox::activated, combo, [write = std::move(write)](int index) { write(index); });
    return combo;
}

namespace {

QWidget* titled(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(title));
    h->addStretch();
    h->addWidget(control);
    return row;
}

template <class M>
std::function<void(const std::function<void(M&)>&)> editorOf(const std::shared_ptr<MonitorWidget>& widget)
{
    std::weak_ptr<MonitorWidget> weak = widget;
    return [weak](const std::function<void(M&)>& change) {
        if (auto w = weak.lock())
            w->modifyModel([&](WidgetModel& m) {
                if (auto* typed = dynamic_cast<M*>(&m))
                    change(*typed);
            });
    };
}

void addCPUCoresSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const CPUCoresWidget& m)
{
    auto edit = editorOf<CPUCoresWidget>(widget);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::appearance);
    s->add(widgetToggleSetting(QStringLiteral("Show value label"), m.showValue, [edit](bool v) { edit([v](CPUCoresWidget& x) { x.showValue = v; }); }));
    stack->add(s);
}

void addRAMUsageSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const RAMUsageWidget& m, bool panel)
{
    if (!panel)
        return;
    auto edit = editorOf<RAMUsageWidget>(widget);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::tracking);
    s->add(widgetToggleSetting(QStringLiteral("Detailed"), m.detailed(), [edit](bool v) { edit([v](RAMUsageWidget& x) { x.setDetailed(v); }); }));
    stack->add(s);
}

void addProcessUsageSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const ProcessUsageWidget& m, bool panel)
{
    auto edit = editorOf<ProcessUsageWidget>(widget);
    using K = ProcessUsageWidget::Kind;
    const K kinds[] = {K::cpu, K::ram, K::realRam, K::energy};
    QStringList names;
    for (K k : kinds)
        names << ProcessUsageWidget::pickerTitle(k);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::tracking);
    s->add(titled(QStringLiteral("Type"), widgetPickerSetting(QStringLiteral("Type"), names, static_cast<int>(m.processKind()), [edit](int i) {
                      edit([i](ProcessUsageWidget& x) { x.setProcessKind(static_cast<K>(std::clamp(i, 0, 3))); });
                  })));
    if (panel) {
        QStringList counts;
        for (int n = 1; n <= ProcessUsageWidget::panelMaxCount; ++n)
            counts << QString::number(n);
        s->add(widgetSettingsDivider());
        s->add(titled(QStringLiteral("# of processes"), widgetPickerSetting(QStringLiteral("# of processes"), counts, m.count() - 1, [edit](int i) {
                          edit([i](ProcessUsageWidget& x) { x.setCount(i + 1); });
                      })));
    }
    stack->add(s);
}

void addTemperatureSensorSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const TemperatureSensorWidget& m,
                                  bool panel)
{
    auto edit = editorOf<TemperatureSensorWidget>(widget);
    using TT = TemperatureSensorWidget::TrackingType;
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::sensor);
    s->add(titled(QStringLiteral("Track"),
                  widgetPickerSetting(QStringLiteral("Track"),
                                      {TemperatureSensorWidget::localizedName(TT::individual), TemperatureSensorWidget::localizedName(TT::group)},
                                      m.trackingType() == TT::individual ? 0 : 1,
                                      [edit](int i) { edit([i](TemperatureSensorWidget& x) { x.setTrackingType(i == 0 ? TT::individual : TT::group); }); },
                                      panel)));
    s->add(widgetSettingsDivider());
    s->add(widgetToggleSetting(QStringLiteral("Filter"), m.filter(), [edit](bool v) { edit([v](TemperatureSensorWidget& x) { x.setFilter(v); }); }, panel));
    if (m.filter()) {
        QStringList groups;
        int selected = 0, k = 0;
        for (SensorGroup g : sensorGroup::allCases()) {
            groups << sensorGroup::localizedName(g);
            if (g == m.group())
                selected = k;
            ++k;
        }
        s->add(widgetSettingsDivider());
        s->add(titled(QStringLiteral("Group"), widgetPickerSetting(QStringLiteral("Group"), groups, selected, [edit](int i) {
                          const auto& all = sensorGroup::allCases();
                          edit([&all, i](TemperatureSensorWidget& x) { x.setGroup(all[static_cast<size_t>(std::clamp(i, 0, 14))]); });
                      })));
    }
    stack->add(s);
}

void addStorageUsageSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const StorageUsageWidget& m, bool panel)
{
    if (!panel)
        return;
    auto edit = editorOf<StorageUsageWidget>(widget);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::appearance);
    s->add(widgetToggleSetting(QStringLiteral("Show volumes"), m.showVolumes, [edit](bool v) { edit([v](StorageUsageWidget& x) { x.showVolumes = v; }); }));
    s->add(widgetToggleSetting(QStringLiteral("Compact style"), m.compactStyle, [edit](bool v) { edit([v](StorageUsageWidget& x) { x.compactStyle = v; }); }));
    if (m.compactStyle) {
        s->add(widgetSettingsDivider());
        s->add(widgetToggleSetting(QStringLiteral("Show value label"), m.showValue, [edit](bool v) { edit([v](StorageUsageWidget& x) { x.showValue = v; }); }));
    }
    stack->add(s);
}

void addNetworkServiceSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const NetworkServiceWidget& m, bool panel)
{
    if (!panel)
        return;
    auto edit = editorOf<NetworkServiceWidget>(widget);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::tracking);
    s->add(widgetToggleSetting(QStringLiteral("Show details"), m.detailed, [edit](bool v) { edit([v](NetworkServiceWidget& x) { x.detailed = v; }); }));
    stack->add(s);
}

// One shortcut row: the application picker, a remove button while two or more are listed, and an add button
// on the last row while there is room.
QWidget* shortcutSettingsRow(const std::function<void(const std::function<void(ShortcutWidget&)>&)>& edit, const std::vector<QUrl>& offered,
                             const QStringList& names, size_t k, size_t count, const QUrl& url)
{
    const auto at = std::find(offered.begin(), offered.end(), url);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(widgetPickerSetting(QStringLiteral("App"), names, at == offered.end() ? -1 : static_cast<int>(at - offered.begin()),
                                     [edit, offered, k](int i) {
                                         edit([&](ShortcutWidget& x) {
                                             auto list = x.urls();
                                             if (k < list.size() && i >= 0 && static_cast<size_t>(i) < offered.size())
                                                 list[k].url = offered[static_cast<size_t>(i)];
                                             x.setUrls(std::move(list));
                                         });
                                     }),
                 1);
    if (count >= 2) {
        auto* remove = new QPushButton(QStringLiteral("−"));
        QObject::connect(remove, &QPushButton::clicked, remove, [edit, k] {
            edit([k](ShortcutWidget& x) {
                auto list = x.urls();
                if (k < list.size() && list.size() >= 2)
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                x.setUrls(std::move(list));
            });
        });
        h->addWidget(remove);
    }
    if (k + 1 == count && count < static_cast<size_t>(ShortcutWidget::maxCount)) {
        auto* add = new QPushButton(QStringLiteral("+"));
        QObject::connect(add, &QPushButton::clicked, add, [edit, offered] {
            edit([&](ShortcutWidget& x) {
                auto list = x.urls();
                if (list.size() < static_cast<size_t>(ShortcutWidget::maxCount))
                    list.push_back({QUuid::createUuid(), offered.front()});
                x.setUrls(std::move(list));
            });
        });
        h->addWidget(add);
    }
    return row;
}

void addShortcutSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const ShortcutWidget& m)
{
    auto edit = editorOf<ShortcutWidget>(widget);
    auto* apps = new WidgetSettingsSection(WidgetSettingsSectionKind::apps);
    // Each row offers the known applications; the list holds one to eight shortcuts.
    std::vector<QUrl> offered = ShortcutWidget::defaultURLs();
    for (const QUrl& u : ShortcutWidget::customURLs())
        offered.push_back(u);
    QStringList names;
    for (const QUrl& u : offered) {
        const auto e = DesktopEntry::read(u.toLocalFile());
        names << (e && !e->name.isEmpty() ? e->name : applicationFileName(u));
    }
    const auto& urls = m.urls();
    for (size_t k = 0; k < urls.size(); ++k)
        apps->add(shortcutSettingsRow(edit, offered, names, k, urls.size(), urls[k].url));
    stack->add(apps);
    auto* look = new WidgetSettingsSection(WidgetSettingsSectionKind::appearance);
    look->add(widgetToggleSetting(QStringLiteral("Center"), m.center, [edit](bool v) { edit([v](ShortcutWidget& x) { x.center = v; }); }));
    stack->add(look);
}

QWidget* buildPane(const std::shared_ptr<MonitorWidget>& widget)
{
    const WidgetModel& model = widget->model();
    const bool panel = model.context() == WidgetContext::panel;
    auto* stack = new WidgetSettingsStack;
    if (const auto* m = dynamic_cast<const CPUCoresWidget*>(&model))
        addCPUCoresSettings(stack, widget, *m);
    else if (const auto* m = dynamic_cast<const RAMUsageWidget*>(&model))
        addRAMUsageSettings(stack, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const ProcessUsageWidget*>(&model))
        addProcessUsageSettings(stack, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const TemperatureSensorWidget*>(&model))
        addTemperatureSensorSettings(stack, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const StorageUsageWidget*>(&model))
        addStorageUsageSettings(stack, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const NetworkServiceWidget*>(&model))
        addNetworkServiceSettings(stack, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const ShortcutWidget*>(&model))
        addShortcutSettings(stack, widget, *m);
    // CPU usage, GPU usage, fans, battery, uptime and network interfaces have no settings of their own.
    return stack;
}

// Holds the pane and rebuilds it after each change of the model.
class SettingsHost : public QWidget {
public:
    SettingsHost(std::shared_ptr<MonitorWidget> widget, QWidget* parent) : QWidget(parent), widget_(std::move(widget))
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        subscription_ = widget_->modelPublisher().sink([this](const tolvane::Unit&) {
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        rebuild();
    }

private:
    void rebuild()
    {
        if (pane_) {
            layout()->removeWidget(pane_);
            pane_->deleteLater();
        }
        pane_ = buildPane(widget_);
        layout()->addWidget(pane_);
    }

    std::shared_ptr<MonitorWidget> widget_;
    QWidget* pane_ = nullptr;
    tolvane::Cancellable subscription_;
};

} // namespace

QWidget* makeWidgetSettings(std::shared_ptr<MonitorWidget> widget, QWidget* parent)
{
    if (!widget)
        return new QWidget(parent);
    return new SettingsHost(std::move(widget), parent);
}

} // namespace mavrel
