/*
 * Runs the widget settings panes, the shortcut list helpers and the missing data label as real Qt
 * widgets and checks them through their child controls. A test builds a MonitorWidget around a
 * model, gets its pane from makeWidgetSettings, operates the pickers, buttons or switches found in
 * it, then reads the model back. Panes may rebuild their controls after a change, so settle() runs
 * before the next look and controls are searched for again instead of kept. The later tests build
 * every kind's pane and send wheel events to each picker inside a scroll area.
 */
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSettings.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include "mavrel/ui/controls/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace mavrel;

namespace {
// Flushes what a change has queued. Deletions asked for with deleteLater() are sent explicitly,
// since processEvents() alone need not carry them out outside a running event loop; without that,
// findChildren would still count controls that have been replaced.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(WidgetSettingsTest, ControlsWriteThroughTheModelsSetters)
{
    auto widget = MonitorWidget::create(std::make_unique<ProcessUsageWidget>());
    std::unique_ptr<QWidget> pane(makeWidgetSettings(widget));
    auto combos = pane->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 2) << "type and count in a panel";
    // Emits the signal a user's choice gives; setCurrentIndex() would not emit activated. Index 2
    // is the third entry, so the count becomes 3 and the statistics cover process indices 0, 1 and
    // 2.
    combos[1]->activated(2); // three processes
    const auto& model = static_cast<const ProcessUsageWidget&>(widget->model());
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.statistics().entries.at(WidgetStatistic::processCPUUsage), (std::set<int>{0, 1, 2}));

    // The context change takes the count picker away, so the pointers in `combos` must not be used
    // from here on.
    widget->apply(WidgetContext::status);
    settle();
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 1) << "no count in a status item";
}

TEST(WidgetSettingsTest, TemperatureControlsFollowContextAndFilter)
{
    auto widget = MonitorWidget::create(std::make_unique<TemperatureSensorWidget>());
    std::unique_ptr<QWidget> pane(makeWidgetSettings(widget));
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 1);
    auto* filter = pane->findChild<QCheckBox*>();
    ASSERT_NE(filter, nullptr);
    filter->setChecked(true);
    settle();
    EXPECT_EQ(pane->findChildren<QComboBox*>().size(), 2) << "the group picker appears with the filter";

    widget->apply(WidgetContext::status);
    settle();
    for (auto* c : pane->findChildren<QComboBox*>())
        if (c->accessibleName() == QStringLiteral("Track")) {
            EXPECT_FALSE(c->isEnabled());
        }
    // Looked up anew after the context change. Disabling a parent disables its children in Qt, so
    // an enabled label also shows that the row itself was left enabled.
    auto* lockedRow = pane->findChild<QCheckBox*>();
    EXPECT_FALSE(lockedRow->findChild<ui::KeshSwitch*>()->isEnabled()) << "only the switch is disabled";
    EXPECT_TRUE(lockedRow->findChild<QLabel*>()->isEnabled());

    // Kinds without settings of their own give an empty pane.
    std::unique_ptr<QWidget> none(makeWidgetSettings(MonitorWidget::create(std::make_unique<CPUUsageWidget>())));
    EXPECT_TRUE(none->findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(none->findChildren<QComboBox*>().isEmpty());
}

TEST(ShortcutListTest, AddAndTags)
{
    const QUrl a(QStringLiteral("file:///a.desktop")), b(QStringLiteral("file:///b.desktop")), c(QStringLiteral("file:///c.desktop"));
    const QUrl x(QStringLiteral("file:///x.desktop")), y(QStringLiteral("file:///y.desktop"));
    const std::vector<QUrl> defaults{a, b, c};
    // The first default the list lacks; with all present, the last default again.
    EXPECT_EQ(shortcutURLToAdd({a, x}, defaults), b);
    // The order of the list plays no part: c and b are present, so a, the earliest default
    // missing, is chosen.
    EXPECT_EQ(shortcutURLToAdd({c, b}, defaults), a);
    EXPECT_EQ(shortcutURLToAdd({a, b, c}, defaults), c);
    // With no defaults there is nothing to fall back on, and the result is an empty QUrl.
    EXPECT_EQ(shortcutURLToAdd({}, {}), QUrl());
    // Tags: defaults first, then the custom ones; nothing outside them.
    const std::vector<QUrl> custom{x, y};
    // The tag is a position in defaults followed by custom: a, b, c take 0 to 2, x is 3 and y is
    // 4. Hence 5 and -1 name no entry below, and an unknown URL gets -1.
    EXPECT_EQ(shortcutTag(b, defaults, custom), 1);
    EXPECT_EQ(shortcutTag(x, defaults, custom), 3);
    EXPECT_EQ(shortcutTag(QUrl(QStringLiteral("file:///z")), defaults, custom), -1);
    EXPECT_EQ(shortcutURLForTag(3, defaults, custom), x);
    EXPECT_EQ(shortcutURLForTag(4, defaults, custom), y);
    EXPECT_EQ(shortcutURLForTag(5, defaults, custom), std::nullopt);
    EXPECT_EQ(shortcutURLForTag(-1, defaults, custom), std::nullopt);
    // Without defaults the custom entries start at 0.
    EXPECT_EQ(shortcutURLForTag(0, {}, custom), x);
}

TEST(ShortcutListTest, RowsButtonsAndPicks)
{
    const auto& defaults = ShortcutWidget::defaultURLs();
    auto widget = MonitorWidget::create(std::make_unique<ShortcutWidget>(std::vector<QUrl>{defaults[0]}));
    // Reads the model at each call and returns a copy of the list, so a check sees the state after
    // the latest click.
    const auto urls = [&] { return static_cast<const ShortcutWidget&>(widget->model()).urls(); };
    std::unique_ptr<QWidget> pane(makeWidgetSettings(widget));
    auto buttons = [&](const QString& name) {
        int n = 0;
        for (auto* b : pane->findChildren<QPushButton*>())
            n += b->accessibleName() == name;
        return n;
    };
    // Presses only the first button of that name and leaves the loop at once: the click may
    // rebuild the rows, and the remaining pointers of the search could then be stale. For "Remove"
    // this means the first row.
    auto click = [&](const QString& name) {
        for (auto* b : pane->findChildren<QPushButton*>())
            if (b->accessibleName() == name) {
                b->click();
                break;
            }
        settle();
    };
    // One entry: no remove button, so the list cannot be emptied; the plus adds the first missing default.
    EXPECT_EQ(buttons(QStringLiteral("Remove")), 0);
    EXPECT_EQ(buttons(QStringLiteral("Add")), 1);
    click(QStringLiteral("Add"));
    ASSERT_EQ(urls().size(), 2u);
    EXPECT_EQ(urls()[1].url, defaults[1]);
    EXPECT_EQ(buttons(QStringLiteral("Remove")), 2);
    // Grows the list from two entries to the limit of eight, one settled click at a time, because
    // each click needs the current Add button.
    while (urls().size() < 8)
        click(QStringLiteral("Add"));
    EXPECT_EQ(buttons(QStringLiteral("Add")), 0) << "eight entries: no plus";
    EXPECT_EQ(urls()[6].url, defaults.back()) << "all defaults listed: the settings application again";
    click(QStringLiteral("Remove"));
    EXPECT_EQ(urls().size(), 7u);
    // The first row went, so the second default moved up to the front. Seven entries are below the
    // limit and the plus is back.
    EXPECT_EQ(urls()[0].url, defaults[1]);
    EXPECT_EQ(buttons(QStringLiteral("Add")), 1);

    // A pick replaces the entry with a new one; picking the shown item writes nothing.
    const QUuid before = urls()[0].id;
    auto* picker = pane->findChildren<QComboBox*>().front();
    picker->activated(picker->currentIndex());
    settle();
    EXPECT_EQ(urls()[0].id, before);
    picker = pane->findChildren<QComboBox*>().front();
    // The item is found by its data, the tag, not by its row in the picker. Tag 3 lies among the
    // defaults, so the entry becomes defaults[3].
    picker->activated(picker->findData(3));
    settle();
    EXPECT_EQ(urls()[0].url, defaults[3]);
    EXPECT_NE(urls()[0].id, before);
}

TEST(MissingDataLabelTest, PanelSpansAndPadsStatusIsBare)
{
    std::unique_ptr<QWidget> panel(missingDataLabel(WidgetContext::panel));
    std::unique_ptr<QWidget> status(missingDataLabel(WidgetContext::status));
    // One set of metrics serves both labels, so the panel height check also relies on the two
    // having the same font. The 24 is the padding of 12 above plus 12 below.
    const QFontMetrics fm(status->font());
    // The status label is as large as its text; the panel one adds 12 above and below and takes any width.
    EXPECT_EQ(status->sizeHint().height(), fm.height());
    EXPECT_EQ(status->sizeHint().width(), fm.horizontalAdvance(QStringLiteral("Missing data")));
    EXPECT_EQ(panel->sizeHint().height(), fm.height() + 24);
    EXPECT_EQ(panel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(status->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    auto* label = dynamic_cast<QLabel*>(panel.get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
}

TEST(WidgetSettingsTest, SwitchRowShowsTitleLeftAndSwitchRight)
{
    // Declared before the row, whose callback holds a reference to it, so that it outlives the
    // row.
    std::vector<bool> written;
    std::unique_ptr<QCheckBox> row(widgetToggleSetting(QStringLiteral("A rather long title for a switch row"), true,
                                                       [&](bool on) { written.push_back(on); }));
    // Child geometry is only meaningful once the row has a size, is shown and its layout has run.
    row->resize(300, row->sizeHint().height());
    row->show();
    settle();
    EXPECT_EQ(row->height(), 38);
    auto* title = row->findChild<QLabel*>();
    auto* toggle = row->findChild<ui::KeshSwitch*>();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("A rather long title for a switch row"));
    EXPECT_LT(title->geometry().right(), toggle->geometry().left());
    // QRect::right() is left + width - 1, so in a row 300 wide the last pixel column is 299.
    EXPECT_EQ(toggle->geometry().right(), row->width() - 1) << "the switch sits at the trailing edge";
    EXPECT_TRUE(toggle->isOn);

    // Operating the switch writes through at once; the row itself takes no clicks.
    toggle->press();
    // The row began switched on, so one press and release writes a single false.
    toggle->release();
    EXPECT_EQ(written, (std::vector<bool>{false}));
    EXPECT_FALSE(row->isChecked());
    // Turns the setting back on, which adds the second write and moves the switch along with it.
    row->click();
    EXPECT_EQ(written.size(), 2u) << "click() on the row still toggles for code callers";
    EXPECT_TRUE(toggle->isOn) << "the switch follows the row's state";
}

namespace {
// By C++ type: these widgets have no meta-object of their own, so findChildren would match any widget.
template <class T>
int countOf(QWidget* host)
{
    // Searches all descendants but not `host` itself: a pane passed in directly is not counted,
    // only what lies inside it.
    int n = 0;
    for (auto* w : host->findChildren<QWidget*>())
        n += dynamic_cast<T*>(w) ? 1 : 0;
    return n;
}

// True only if makeWidgetSettings returns a container around the kind's pane, since the root is
// left out. As a plain function it fits the pointer in the Case table.
template <class Pane>
bool holdsPane(QWidget* host)
{
    return countOf<Pane>(host) > 0;
}
} // namespace

TEST(WidgetSettingsTest, EachKindGetsItsOwnPane)
{
    struct Case {
        const char* name;
        // std::function lets each lambda return a unique_ptr to its own model class, converted to
        // the base on the call.
        std::function<std::unique_ptr<WidgetModel>()> model;
        bool (*holds)(QWidget*);
        int sections; // in a panel
    };
    const Case cases[] = {
        {"cpuUsage", [] { return std::make_unique<CPUUsageWidget>(); }, holdsPane<CPUUsageSettings>, 0},
        {"cpuCores", [] { return std::make_unique<CPUCoresWidget>(); }, holdsPane<CPUCoresSettings>, 1},
        {"ramUsage", [] { return std::make_unique<RAMUsageWidget>(); }, holdsPane<RAMUsageSettings>, 1},
        {"storageUsage", [] { return std::make_unique<StorageUsageWidget>(); }, holdsPane<StorageUsageSettings>, 1},
        {"gpuUsage", [] { return std::make_unique<GPUUsageWidget>(); }, holdsPane<GPUUsageSettings>, 0},
        {"processUsage", [] { return std::make_unique<ProcessUsageWidget>(); }, holdsPane<ProcessUsageSettings>, 1},
        {"batteryUsage", [] { return std::make_unique<BatteryUsageWidget>(); }, holdsPane<BatteryUsageSettings>, 0},
        {"temperatureSensor", [] { return std::make_unique<TemperatureSensorWidget>(); }, holdsPane<TemperatureSensorSettings>, 1},
        {"fanSensor", [] { return std::make_unique<FanSensorWidget>(); }, holdsPane<FanSensorSettings>, 0},
        {"shortcuts", [] { return std::make_unique<ShortcutWidget>(); }, holdsPane<ShortcutSettings>, 2},
        {"uptime", [] { return std::make_unique<UptimeWidget>(); }, holdsPane<UptimeSettings>, 0},
        {"networkService", [] { return std::make_unique<NetworkServiceWidget>(); }, holdsPane<NetworkServiceSettings>, 1},
        {"networkInterface", [] { return std::make_unique<NetworkInterfaceWidget>(); }, holdsPane<NetworkInterfaceSettings>, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No context is applied here, so the section counts hold for the one a newly created
        // widget starts in.
        std::unique_ptr<QWidget> pane(makeWidgetSettings(MonitorWidget::create(c.model())));
        // Every case's probe runs against this one pane. A total of 1 together with the kind's own
        // probe being true rules out a pane of any other kind.
        int own = 0;
        for (const auto& other : cases)
            own += other.holds(pane.get()) ? 1 : 0;
        EXPECT_TRUE(c.holds(pane.get()));
        EXPECT_EQ(own, 1) << "one pane, of the widget's own kind";
        EXPECT_EQ(countOf<WidgetSettingsSection>(pane.get()), c.sections);
    }
}

// A storage widget has a section in its own pane, so the 0 here comes from the mismatch of kinds,
// not from a lack of settings. A null widget is accepted and also gives an empty pane.
TEST(WidgetSettingsTest, KindPaneBuiltForAnotherKindStaysEmpty)
{
    RAMUsageSettings matching(MonitorWidget::create(std::make_unique<RAMUsageWidget>()));
    RAMUsageSettings other(MonitorWidget::create(std::make_unique<StorageUsageWidget>()));
    RAMUsageSettings none(nullptr);
    EXPECT_EQ(countOf<WidgetSettingsSection>(&matching), 1);
    EXPECT_EQ(countOf<WidgetSettingsSection>(&other), 0);
    EXPECT_EQ(countOf<WidgetSettingsSection>(&none), 0);
}

namespace {
// One notch of the wheel over the middle of `target`, as the window system hands it to the widget under the pointer.
void wheelNotch(QWidget* target, int angle)
{
    // Angles are in eighths of a degree, so 120 is the usual notch of 15 degrees. A wheel event
    // the target ignores is passed on to its parents, which is how the scroll area gets it.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}
} // namespace

// Scrolling the settings past a picker changes no setting: the wheel scrolls the list around it, and "Other…"
// asks for no file. Every picker of every kind's settings, in a panel and in the strip.
TEST(WidgetSettingsTest, AWheelOverAPickerScrollsTheSettingsAndChangesNothing)
{
    installWidgetKinds();
    const auto& defaults = ShortcutWidget::defaultURLs();
    std::vector<std::shared_ptr<MonitorWidget>> widgets;
    for (WidgetKind k : widgetKind::allCases())
        widgets.push_back(MonitorWidget::makeDefault(k));
    // The last listed application: one notch down lands on "Other…".
    widgets.push_back(MonitorWidget::create(std::make_unique<ShortcutWidget>(std::vector<QUrl>{defaults.back(), defaults.front()})));
    // A file dialog that opens anyway is noted and closed, so the run goes on.
    QStringList dialogs;
    QTimer watch;
    // A modal dialog blocks its caller in an event loop of its own, where this timer still fires.
    QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs << modal->windowTitle();
            modal->close();
        }
    });
    watch.start(20);
    int pickers = 0;
    for (const auto& widget : widgets)
        for (WidgetContext context : {WidgetContext::panel, WidgetContext::status}) {
            // A kind that refuses the context is skipped.
            if (!widget->apply(context))
                continue;
            SCOPED_TRACE(widgetKind::rawValue(widget->kind()).toStdString() + " in " + widgetContext::rawValue(context).toStdString());
            QScrollArea area;
            area.setWidgetResizable(true);
            auto* column = new QWidget;
            auto* v = new QVBoxLayout(column);
            // With 400 above and below the pane and an area only 200 high, the column overflows by
            // at least 600, leaving room to scroll either way from any picker.
            v->addSpacing(400);
            v->addWidget(makeWidgetSettings(widget));
            v->addSpacing(400);
            // The scroll area takes ownership of the column, and with it the pane, so both go when
            // `area` leaves the scope.
            area.setWidget(column);
            area.resize(300, 200);
            area.show();
            settle();
            const auto combos = column->findChildren<QComboBox*>();
            for (int i = 0; i < combos.size(); ++i) {
                // The picker brought into view, the list free to scroll both ways.
                area.ensureWidgetVisible(column->findChildren<QComboBox*>().at(i));
                settle();
                QComboBox* picker = column->findChildren<QComboBox*>().at(i);
                // At either end of the range one of the two notches could not move the list, and
                // the scroll check would fail for the wrong reason.
                ASSERT_GT(area.verticalScrollBar()->value(), 0);
                ASSERT_LT(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
                for (int angle : {-120, 120}) {
                    // The whole encoded widget is compared, so a change to any stored setting
                    // shows, not just the one this picker edits.
                    const auto stored = widget->encode().dump();
                    const int index = picker->currentIndex();
                    const int scrolled = area.verticalScrollBar()->value();
                    int activated = 0;
                    QObject::connect(picker, &QComboBox::activated, picker, [&activated] { ++activated; });
                    wheelNotch(picker, angle);
                    settle();
                    ++pickers;
                    EXPECT_EQ(activated, 0) << picker->accessibleName().toStdString();
                    EXPECT_EQ(widget->encode().dump(), stored) << picker->accessibleName().toStdString();
                    // A disabled picker takes no wheel event at all: the window system's goes on to the list by itself.
                    if (picker->isEnabled()) {
                        EXPECT_NE(area.verticalScrollBar()->value(), scrolled) << "the wheel scrolls the settings";
                    }
                    picker = column->findChildren<QComboBox*>().at(i);
                    EXPECT_EQ(picker->currentIndex(), index);
                }
            }
        }
    // Each picker counts twice, once per direction, so this asks for at least 11 picker visits and
    // keeps the test from passing on empty panes.
    EXPECT_GT(pickers, 20);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QStringLiteral(", ")).toStdString();
}
