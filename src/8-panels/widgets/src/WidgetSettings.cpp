/*
 * Builds the settings pane of a monitor widget out of titled cards with switches, pickers and an
 * application list. A host widget picks a pane by the model's kind, and addKindSettings appends
 * the cards that belong to that kind to a stack. A control never changes the model directly: it
 * calls an editor that finds the live model again and applies a small change to it. The model's
 * publisher then makes the host throw the pane away and build a new one, so rows can be built from
 * a one-time reading of the model and need no refresh code.
 */
#include "mavrel/monitor/widgets/WidgetSettings.h"

#include "mavrel/monitor/widgets/DesktopEntry.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Rules.h"
#include "mavrel/support/ViewScheme.h"
#include "mavrel/ui/controls/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QFileDialog>
#include <QPainter>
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
    // Shares its heading with the tracking kind; the two differ in their symbol.
    case WidgetSettingsSectionKind::sensor: return QStringLiteral("Tracking");
    case WidgetSettingsSectionKind::title: return QStringLiteral("Title");
    }
    // Reached only for a value outside the cases above. With no default label, compilers can warn
    // when a new kind is not handled here.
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

// The layout makes the section a child of this stack, so callers can pass an unparented widget and
// need not delete it.
void WidgetSettingsStack::add(QWidget* section) { layout_->addWidget(section); }

WidgetSettingsSection::WidgetSettingsSection(WidgetSettingsSectionKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(32);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(10, 2, 10, 0);
    h->setSpacing(4);
    auto* symbol = new QLabel;
    {
        // Drawn at twice the logical size, 28 by 28 pixels for a 14 point symbol, so it stays
        // sharp on high-density screens. The device pixel ratio lets the painter keep working in
        // points.
        QPixmap pm(QSize(14, 14) * 2);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        viewkit::paintSymbol(p, QRectF(0, 0, 14, 14), 13, settingsSectionSymbol(kind), palette().color(QPalette::Highlight), viewkit::SymbolWeight::semibold);
        symbol->setPixmap(pm);
    }
    h->addWidget(symbol);
    auto* title = new QLabel(settingsSectionTitle(kind));
    // Plain text keeps QLabel from guessing at rich text and interpreting markup in the title.
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    h->addWidget(title, 1);
    layout_->addWidget(header);
}

// Adds a row below the header and takes it over as a child. Other rows are wrapped in a container
// that provides the side margins, while a divider goes straight into the layout.
void WidgetSettingsSection::add(QWidget* row)
{
    // Rows sit 10 points in from the card's sides; a divider runs across the whole card.
    if (row->objectName() == QLatin1String("settingsDivider")) {
        layout_->addWidget(row);
        return;
    }
    auto* inset = new QWidget;
    auto* v = new QVBoxLayout(inset);
    v->setContentsMargins(10, 0, 10, 0);
    v->addWidget(row);
    layout_->addWidget(inset);
}

// Paints the rounded card behind the rows. The colour is worked out from the palette on each
// paint, so a change of scheme shows at the next repaint.
void WidgetSettingsSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto look = viewkit::overlayBackgroundLook(colorScheme(palette()), true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(look.gray, look.gray, look.gray, look.alpha));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

namespace {
// A hairline in the scheme's separator colour.
class SettingsDividerLine : public QWidget {
public:
    SettingsDividerLine()
    {
        // WidgetSettingsSection::add recognises a divider by this exact name; change both
        // together, or the line gets inset like an ordinary row.
        setObjectName(QStringLiteral("settingsDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), viewkit::separatorColor(colorScheme(palette()), false));
    }
};
} // namespace

// Returned without a parent; the section it is added to takes ownership.
QWidget* widgetSettingsDivider() { return new SettingsDividerLine; }

namespace {
// The switch row keeps the check box's interface (toggled, setChecked, text) for its callers, but draws no box of
// its own: the title sits on the left and the kit's drawn switch on the right, which alone takes clicks.
class SettingsToggleRow : public QCheckBox {
public:
    SettingsToggleRow(const QString& title, bool value, bool isEnabled)
    {
        // Kept for callers that read the text; it is not drawn, because paintEvent is empty and
        // the label below shows the title.
        setText(title);
        // Set before any connection exists, so the initial value is not reported as a change.
        setChecked(value);
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(38);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("settingsToggleTitle"));
        label->setTextFormat(Qt::PlainText);
        QFont f = label->font();
        f.setPointSizeF(13);
        label->setFont(f);
        // An empty title hides the label, and the stretch still pushes the switch to the right
        // edge.
        label->setVisible(!title.isEmpty());
        line->addWidget(label);
        line->addStretch(1);
        auto* toggle = new ui::KeshSwitch(this);
        toggle->setObjectName(QStringLiteral("settingsToggleSwitch"));
        toggle->setFixedSize(ui::KeshSwitch::sizeOf(ui::KeshSwitch::Size::small));
        toggle->setOn(value, false);
        // Only the switch is disabled; the title keeps its look.
        toggle->setEnabled(isEnabled);
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        // A click on the switch sets the check state, which emits toggled, which in turn sets the
        // switch. The circle ends there, because setChecked emits nothing when the state is
        // unchanged. Code that calls setChecked on the row moves the switch through the second
        // connection.
        connect(toggle, &ui::KeshSwitch::action, this, [this, toggle] { setChecked(toggle->isOn); });
        connect(this, &QAbstractButton::toggled, toggle, [toggle](bool on) { toggle->setOn(on, true); });
    }
    // The size comes from the layout, since QCheckBox would measure its own box and text. The
    // height of 38 repeats the fixed height set in the constructor; keep the three in step.
    QSize sizeHint() const override { return {layout()->sizeHint().width(), 38}; }
    QSize minimumSizeHint() const override { return {layout()->minimumSize().width(), 38}; }

protected:
    // Suppresses the check box's own drawing, which would otherwise appear underneath the label
    // and the switch.
    void paintEvent(QPaintEvent*) override {}
    // No point of the row counts as the button, so clicking the title does nothing; the switch is
    // a child widget and gets its own mouse events.
    bool hitButton(const QPoint&) const override { return false; }
};
} // namespace

// Builds a switch row that passes each new state to write. The connection is made after
// construction, so write is not called for the starting value.
QCheckBox* widgetToggleSetting(const QString& title, bool value, std::function<void(bool)> write, bool isEnabled)
{
    auto* box = new SettingsToggleRow(title, value, isEnabled);
    // toggled also fires when code calls setChecked, so write runs for those changes too, unlike
    // in the picker below.
    QObject::connect(box, &QCheckBox::toggled, box, [write = std::move(write)](bool on) { write(on); });
    return box;
}

QComboBox* widgetPickerSetting(const QString& title, const QStringList& options, int selected, std::function<void(int)> write, bool isEnabled)
{
    auto* combo = new ui::PickerBox;
    combo->setAccessibleName(title);
    combo->addItems(options);
    combo->setCurrentIndex(selected);
    combo->setEnabled(isEnabled);
    // activated is sent for user choices only, not for setCurrentIndex. It also fires when the
    // current item is chosen again, so write has to cope with an unchanged index.
    QObject::connect(combo, &QComboBox::activated, combo, [write = std::move(write)](int index) { write(index); });
    return combo;
}

// Picks the first default that is not listed yet. With defaults A, B, C and A, C listed, the
// result is B. Once A, B and C are all listed the last one, C, is returned again, so duplicates
// are possible; without defaults the result is an empty URL.
QUrl shortcutURLToAdd(const std::vector<QUrl>& listed, const std::vector<QUrl>& defaults)
{
    for (const QUrl& u : defaults)
        if (std::find(listed.begin(), listed.end(), u) == listed.end())
            return u;
    return defaults.empty() ? QUrl() : defaults.back();
}

// Turns a picker tag back into a URL. Defaults take the tags from 0 and the custom ones follow on:
// with 3 defaults and 2 custom entries, tag 4 is custom[1] and tag 5 yields nothing.
std::optional<QUrl> shortcutURLForTag(int tag, const std::vector<QUrl>& defaults, const std::vector<QUrl>& custom)
{
    // Must come before the cast, which would turn -1 into a huge unsigned number.
    if (tag < 0)
        return std::nullopt;
    const auto t = static_cast<size_t>(tag);
    if (t < defaults.size())
        return defaults[t];
    // The subtraction cannot wrap, because tags below defaults.size() have already returned.
    if (t - defaults.size() < custom.size())
        return custom[t - defaults.size()];
    return std::nullopt;
}

// The inverse of shortcutURLForTag. A URL found in both lists gets the tag of the default, and one
// found in neither gets -1.
int shortcutTag(const QUrl& url, const std::vector<QUrl>& defaults, const std::vector<QUrl>& custom)
{
    if (const auto d = std::find(defaults.begin(), defaults.end(), url); d != defaults.end())
        return static_cast<int>(d - defaults.begin());
    if (const auto c = std::find(custom.begin(), custom.end(), url); c != custom.end())
        return static_cast<int>(defaults.size()) + static_cast<int>(c - custom.begin());
    return -1;
}

namespace {

QString shortcutAppName(const QUrl& u)
{
    const auto e = DesktopEntry::read(u.toLocalFile());
    // Without a readable entry the name comes from the path, every ".desktop" in it taken out.
    return e && !e->name.isEmpty() ? e->name : applicationFileName(u).remove(QStringLiteral(".desktop"));
}

// The application picker of one entry: the defaults (icon, name), a divider, the custom ones (name, icon), a
// closing divider, then "Other…", which asks for an application file.
QComboBox* shortcutAppPicker(const QUrl& current, std::function<void(ShortcutWidget::URLOption)> write)
{
    const auto& defaults = ShortcutWidget::defaultURLs();
    const auto custom = ShortcutWidget::customURLs();
    auto* combo = new ui::PickerBox;
    combo->setAccessibleName(QStringLiteral("App"));
    combo->setIconSize(QSize(16, 16));
    // Each item carries its tag as data because the separators take up rows too. With 3 defaults
    // and 2 custom entries, custom[0] has tag 3 but sits in row 4, and "Other…" is in row 7. Look
    // items up with findData or itemData, not by row.
    for (size_t i = 0; i < defaults.size(); ++i)
        combo->addItem(applicationIcon(defaults[i]), shortcutAppName(defaults[i]), static_cast<int>(i));
    combo->insertSeparator(combo->count());
    for (size_t j = 0; j < custom.size(); ++j)
        combo->addItem(applicationIcon(custom[j]), shortcutAppName(custom[j]), static_cast<int>(defaults.size() + j));
    combo->insertSeparator(combo->count());
    combo->addItem(QStringLiteral("Other…"), -1);
    const int tag = shortcutTag(current, defaults, custom);
    // An unknown application leaves the picker blank. It needs its own case, since findData(-1)
    // would select "Other…", which carries the same number.
    combo->setCurrentIndex(tag < 0 ? -1 : combo->findData(tag));
    // The lists are captured by value, so the tags keep the meaning they had when the items were
    // added, even if the custom applications change meanwhile.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, tag, defaults, custom, current, write = std::move(write)](int index) {
        const int picked = combo->itemData(index).toInt();
        if (picked == tag)
            return; // the same item again: no change
        if (picked == -1) {
            const QString file = QFileDialog::getOpenFileName(combo->window(), QStringLiteral("Choose an Application"), QStringLiteral("/usr/share/applications"),
                                                              QStringLiteral("Applications (*.desktop)"));
            if (file.isEmpty()) {
                // After a cancelled dialog the combo box already shows "Other…", so the previous
                // item is put back. This does not emit activated and therefore does not re-enter
                // the handler.
                combo->setCurrentIndex(tag < 0 ? -1 : combo->findData(tag));
                return;
            }
            // The chosen file keeps the entry's place; the list registers it as a custom application.
            write({QUuid(), QUrl::fromLocalFile(file)});
            return;
        }
        // A listed application is written with a fresh id, whereas the file branch above passes a
        // null id as the sign to keep the existing one.
        if (const auto url = shortcutURLForTag(picked, defaults, custom))
            write({QUuid::createUuid(), *url});
    });
    return combo;
}

// Makes a flat button that shows just a drawn symbol. With no text on it, the tip doubles as the
// accessible name. The button is 4 points larger than the symbol in both directions.
QPushButton* symbolButton(const QString& symbol, const QString& tip, QSize size)
{
    auto* b = new QPushButton;
    b->setFlat(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    QPixmap pm(size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        viewkit::paintSymbol(p, QRectF(QPointF(), QSizeF(size)), size.width(), symbol, b->palette().color(QPalette::ButtonText), viewkit::SymbolWeight::regular);
    }
    b->setIcon(QIcon(pm));
    b->setIconSize(size);
    b->setFixedSize(size + QSize(4, 4));
    return b;
}

// Builds one row per listed application from a snapshot of the model. The handlers remember the
// row's index k and read the list afresh inside edit, so they work on the current entries and not
// on the snapshot.
QWidget* shortcutList(const ShortcutWidget& model, const std::function<void(const std::function<void(ShortcutWidget&)>&)>& edit)
{
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 8, 0, 8);
    v->setSpacing(8);
    const auto urls = model.urls();
    for (size_t k = 0; k < urls.size(); ++k) {
        auto* row = new QWidget;
        auto* rv = new QVBoxLayout(row);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(6);
        auto* line = new QHBoxLayout;
        line->addWidget(shortcutAppPicker(urls[k].url, [edit, k](ShortcutWidget::URLOption picked) {
            edit([&](ShortcutWidget& x) {
                auto list = x.urls();
                // The list may have become shorter since this row was built; an index past its end
                // drops the pick.
                if (k >= list.size())
                    return;
                // A pick is a new entry; a file chosen through "Other…" keeps the entry.
                if (picked.id.isNull())
                    picked.id = list[k].id;
                list[k] = picked;
                x.setUrls(std::move(list));
            });
        }), 1);
        // The remove button appears only when another entry would remain. The handler checks this
        // again against the live list, which can differ from the one shown.
        if (urls.size() > 1) {
            auto* remove = symbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove"), QSize(16, 16));
            QObject::connect(remove, &QPushButton::clicked, remove, [edit, k] {
                edit([k](ShortcutWidget& x) {
                    auto list = x.urls();
                    if (k < list.size() && list.size() > 1)
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                    x.setUrls(std::move(list));
                });
            });
            line->addWidget(remove);
        }
        rv->addLayout(line);
        // The add button belongs to the last row and is left out once the list has reached
        // maxCount.
        if (k + 1 == urls.size() && urls.size() < static_cast<size_t>(ShortcutWidget::maxCount)) {
            auto* add = symbolButton(QStringLiteral("plus.square.fill"), QStringLiteral("Add"), QSize(20, 20));
            QObject::connect(add, &QPushButton::clicked, add, [edit] {
                edit([](ShortcutWidget& x) {
                    auto list = x.urls();
                    // Checked again at click time, because a second click can arrive before the
                    // pane has been rebuilt without the button.
                    if (list.size() >= static_cast<size_t>(ShortcutWidget::maxCount))
                        return;
                    std::vector<QUrl> listed;
                    for (const auto& o : list)
                        listed.push_back(o.url);
                    list.push_back({QUuid::createUuid(), shortcutURLToAdd(listed, ShortcutWidget::defaultURLs())});
                    x.setUrls(std::move(list));
                });
            });
            rv->addWidget(add, 0, Qt::AlignHCenter);
        }
        v->addWidget(row);
    }
    return list;
}

// Puts a label on the left and the control on the right. The minimum height of 38 matches the
// switch rows, and the width cap stops pickers with long items from crowding out the label.
QWidget* titled(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    row->setMinimumHeight(38);
    control->setMaximumWidth(140);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(title));
    h->addStretch();
    h->addWidget(control);
    return row;
}

// Returns a function that applies a change to the widget's live model as type M. It holds the
// widget weakly, so the controls storing it do not keep the widget alive. If the widget is gone
// nothing happens, and if the model is of another type the change is skipped.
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
    // The pattern used by the cards below: the outer lambda receives the control's new value, and
    // the inner one writes it to the live model. The parameter m is read just while the row is
    // built and is not captured.
    s->add(widgetToggleSetting(QStringLiteral("Show value label"), m.showValue, [edit](bool v) { edit([v](CPUCoresWidget& x) { x.showValue = v; }); }));
    stack->add(s);
}

void addRAMUsageSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const RAMUsageWidget& m, bool panel)
{
    // This setting is offered in the panel alone; elsewhere no card is added, so no empty heading
    // appears.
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
    // The order has to match the numeric values of Kind, because the picker index is made by
    // casting the kind to int and cast back on selection.
    const K kinds[] = {K::cpu, K::ram, K::realRam, K::energy};
    QStringList names;
    for (K k : kinds)
        names << ProcessUsageWidget::pickerTitle(k);
    auto* s = new WidgetSettingsSection(WidgetSettingsSectionKind::tracking);
    s->add(titled(QStringLiteral("Type"), widgetPickerSetting(QStringLiteral("Type"), names, static_cast<int>(m.processKind()), [edit](int i) {
                      // Clamped to the four entries above before the cast; adding a kind means
                      // raising the 3 as well.
                      edit([i](ProcessUsageWidget& x) { x.setProcessKind(static_cast<K>(std::clamp(i, 0, 3))); });
                  })));
    if (panel) {
        QStringList counts;
        for (int n = 1; n <= ProcessUsageWidget::panelMaxCount; ++n)
            counts << QString::number(n);
        s->add(widgetSettingsDivider());
        // Index and count differ by one: a count of 3 selects index 2, and choosing index 4 stores
        // a count of 5.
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
    // Outside the panel this row and the filter row stay visible but are disabled through the
    // panel argument, unlike cards that are left out altogether.
    s->add(titled(QStringLiteral("Track"),
                  widgetPickerSetting(QStringLiteral("Track"),
                                      {TemperatureSensorWidget::localizedName(TT::individual), TemperatureSensorWidget::localizedName(TT::group)},
                                      m.trackingType() == TT::individual ? 0 : 1,
                                      [edit](int i) { edit([i](TemperatureSensorWidget& x) { x.setTrackingType(i == 0 ? TT::individual : TT::group); }); },
                                      panel)));
    s->add(widgetSettingsDivider());
    s->add(widgetToggleSetting(QStringLiteral("Filter"), m.filter(), [edit](bool v) { edit([v](TemperatureSensorWidget& x) { x.setFilter(v); }); }, panel));
    // The group row exists only while the filter is on. Switching the filter changes the model,
    // and the rebuild that follows adds or removes the row.
    if (m.filter()) {
        QStringList groups;
        // Finds the picker position of the model's group by walking the same list that supplies
        // the names; it stays 0 if the group is not in it.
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
                          // The index refers to the order of allCases. The bound of 14 requires at
                          // least 15 groups in that list, and an index above it would be stored as
                          // group 14.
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
    // The value label switch is shown for the compact style only, so turning that style on brings
    // it in with the next rebuild.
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

// Adds two cards, the application list and the alignment switch. Both share one editor, so list
// edits and the switch reach the model in the same way.
void addShortcutSettings(WidgetSettingsStack* stack, const std::shared_ptr<MonitorWidget>& widget, const ShortcutWidget& m)
{
    auto edit = editorOf<ShortcutWidget>(widget);
    auto* apps = new WidgetSettingsSection(WidgetSettingsSectionKind::apps);
    apps->add(shortcutList(m, edit));
    stack->add(apps);
    auto* look = new WidgetSettingsSection(WidgetSettingsSectionKind::appearance);
    look->add(widgetToggleSetting(QStringLiteral("Center"), m.center, [edit](bool v) { edit([v](ShortcutWidget& x) { x.center = v; }); }));
    stack->add(look);
}

// Creates the pane for the model's present kind, without a parent; the host's layout adopts it. A
// new kind needs a case here, or it ends up with the empty stack at the bottom.
QWidget* buildPane(const std::shared_ptr<MonitorWidget>& widget)
{
    switch (widget->model().kind()) {
    case WidgetKind::cpuUsage: return new CPUUsageSettings(widget);
    case WidgetKind::cpuCores: return new CPUCoresSettings(widget);
    case WidgetKind::ramUsage: return new RAMUsageSettings(widget);
    case WidgetKind::storageUsage: return new StorageUsageSettings(widget);
    case WidgetKind::gpuUsage: return new GPUUsageSettings(widget);
    case WidgetKind::processUsage: return new ProcessUsageSettings(widget);
    case WidgetKind::batteryUsage: return new BatteryUsageSettings(widget);
    case WidgetKind::temperatureSensor: return new TemperatureSensorSettings(widget);
    case WidgetKind::fanSensor: return new FanSensorSettings(widget);
    case WidgetKind::shortcuts: return new ShortcutSettings(widget);
    case WidgetKind::uptime: return new UptimeSettings(widget);
    case WidgetKind::networkService: return new NetworkServiceSettings(widget);
    case WidgetKind::networkInterface: return new NetworkInterfaceSettings(widget);
    }
    return new WidgetSettingsStack;
}

// Holds the pane and rebuilds it after each change of the model.
class SettingsHost : public QWidget {
public:
    SettingsHost(std::shared_ptr<MonitorWidget> widget, QWidget* parent) : QWidget(parent), widget_(std::move(widget))
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        subscription_ = widget_->modelPublisher().sink([this](const tolvane::Unit&) {
            // Queued, because the change usually starts in a signal handler of a control inside
            // the pane. The rebuild then runs after that handler has returned, and Qt drops the
            // call if the host has been destroyed by then.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        rebuild();
    }

private:
    // Replaces the whole pane, so state that lives only in the controls is lost. The first call,
    // from the constructor, finds no old pane and just adds one.
    void rebuild()
    {
        if (pane_) {
            layout()->removeWidget(pane_);
            // Deferred deletion lets events still under way for the old controls finish before
            // they disappear.
            pane_->deleteLater();
        }
        pane_ = buildPane(widget_);
        layout()->addWidget(pane_);
    }

    // Shared ownership: the widget lives at least as long as this host, although the editors
    // inside the pane hold it weakly.
    std::shared_ptr<MonitorWidget> widget_;
    QWidget* pane_ = nullptr;
    // Declared after widget_, and members are destroyed in reverse order, so the subscription goes
    // before the host lets go of the widget.
    tolvane::Cancellable subscription_;
};

} // namespace

// Appends the cards for one kind to an existing stack. A null widget, or a model whose kind is not
// the one asked for, adds nothing.
void addKindSettings(WidgetSettingsStack* pane, WidgetKind kind, const std::shared_ptr<MonitorWidget>& widget)
{
    if (!widget || widget->model().kind() != kind)
        return;
    const WidgetModel& model = widget->model();
    const bool panel = model.context() == WidgetContext::panel;
    // The concrete type selects the builder, and at most one branch runs. Each builder receives
    // the typed model for its starting values and the shared widget for later edits.
    if (const auto* m = dynamic_cast<const CPUCoresWidget*>(&model))
        addCPUCoresSettings(pane, widget, *m);
    else if (const auto* m = dynamic_cast<const RAMUsageWidget*>(&model))
        addRAMUsageSettings(pane, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const ProcessUsageWidget*>(&model))
        addProcessUsageSettings(pane, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const TemperatureSensorWidget*>(&model))
        addTemperatureSensorSettings(pane, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const StorageUsageWidget*>(&model))
        addStorageUsageSettings(pane, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const NetworkServiceWidget*>(&model))
        addNetworkServiceSettings(pane, widget, *m, panel);
    else if (const auto* m = dynamic_cast<const ShortcutWidget*>(&model))
        addShortcutSettings(pane, widget, *m);
    // CPU usage, GPU usage, fans, battery, uptime and network interfaces have no settings of their own.
}

// Returns a plain blank widget when there is nothing to configure, so callers get a valid pointer
// in either case.
QWidget* makeWidgetSettings(std::shared_ptr<MonitorWidget> widget, QWidget* parent)
{
    if (!widget)
        return new QWidget(parent);
    return new SettingsHost(std::move(widget), parent);
}

} // namespace mavrel
