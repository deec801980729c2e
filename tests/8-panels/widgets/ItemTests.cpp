/*
 * Checks how a widget and a table of readings turn into display items, painted views and status
 * strips, and separately how a desktop entry yields a command line and an icon. Most widget tests
 * build a provider by hand or from a named sample, pass it with a widget to widgetItems and
 * compare the types and texts that come back. The last ones keep hold of a reading entry, update
 * it, and watch the live view or the display key that reads the same provider. The widget tests
 * share a fixture that fills a registry before a test and empties it afterwards; the desktop entry
 * tests need no registry and write only into temporary folders.
 */
#include "mavrel/monitor/components/Components.h"
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/widgets/DesktopEntry.h"
#include "mavrel/monitor/widgets/WidgetItems.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QCoreApplication>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace mavrel;
using S = WidgetStatistic;
using T = WidgetItem::Type;

namespace {

// The model registry is reached through free calls, not through an object the fixture owns, so
// what SetUp registers would outlast the test if TearDown did not reset it.
class WidgetItemsTest : public ::testing::Test {
protected:
    void SetUp() override { registerWidgetKindModels(); }
    void TearDown() override { widgetModelRegistry::reset(); }

    // The context is a request, not a promise: a kind without a status form can keep another one.
    // Tests whose expectations depend on the context therefore read context() back from the
    // widget.
    static std::shared_ptr<MonitorWidget> widget(WidgetKind kind, WidgetContext context = WidgetContext::panel)
    {
        auto w = MonitorWidget::makeDefault(kind);
        w->apply(context);
        return w;
    }
    // Keeps the order and the repeats, so comparing against a list of types checks how many items
    // there are and their sequence at once.
    static std::vector<T> types(const std::vector<WidgetItem>& items)
    {
        std::vector<T> out;
        for (const auto& i : items)
            out.push_back(i.type);
        return out;
    }
};

// The table maps a statistic to its entries by index, and the entries are held through shared
// pointers. Moving the table in does not cut a test off from them: one that kept an entry can
// update it later and the provider's readers see the new reading.
std::shared_ptr<WidgetDataProvider> providerOf(WidgetDataProvider::Data data)
{
    auto p = std::make_shared<WidgetDataProvider>();
    p->setData(std::move(data));
    return p;
}

// The tables of a widget's statistics laid out empty: its device lists were read and list nothing.
std::shared_ptr<WidgetDataProvider> readEmpty(const BaseWidget& widget)
{
    // A statistic present with an empty table is not the same as a missing statistic. The first
    // means the list was read and holds no device, the second that it was not read yet, and the
    // tests below expect different texts for the two.
    WidgetDataProvider::Data data;
    for (const auto& [statistic, indexes] : widget.statistics().entries)
        data[statistic] = {};
    return providerOf(std::move(data));
}

} // namespace

TEST_F(WidgetItemsTest, CPUUsageSkipsMissingEntriesAndShowsADashWithoutReadings)
{
    // Only the user and system entries, the user one without readings.
    auto data = providerOf({{S::cpuUserUsage, {{0, WidgetValueData::create(S::cpuUserUsage)}}},
                            {S::cpuSystemUsage, {{0, WidgetValueData::create(S::cpuSystemUsage, std::nullopt, {WidgetValueReading(0.1, 0.1f, std::nullopt, 1)})}}}});
    // Items come only from the entries that exist: with user and system in the table and nothing
    // else, exactly two bars are expected and no dashes stand in for the other CPU statistics.
    const auto panel = widgetItems(*widget(WidgetKind::cpuUsage), *data);
    ASSERT_EQ(types(panel), (std::vector<T>{T::bar, T::bar}));
    EXPECT_EQ(panel[0].title, QStringLiteral("User"));
    EXPECT_EQ(panel[0].value, QStringLiteral("-"));
    // No reading means no fraction at all rather than a fraction of 0, which would look like a
    // measured idle processor.
    EXPECT_FALSE(panel[0].fraction);
    // The same two entries give the status form nothing to show; its chart comes from the usage
    // entry tried next.
    EXPECT_TRUE(widgetItems(*widget(WidgetKind::cpuUsage, WidgetContext::status), *data).empty());

    // A usage entry without readings still gives its chart, in both contexts.
    auto usage = providerOf({{S::cpuUsage, {{0, WidgetValueData::create(S::cpuUsage)}}}});
    EXPECT_EQ(types(widgetItems(*widget(WidgetKind::cpuUsage), *usage)), std::vector<T>{T::chart});
    EXPECT_EQ(types(widgetItems(*widget(WidgetKind::cpuUsage, WidgetContext::status), *usage)), std::vector<T>{T::statusChart});
}

TEST_F(WidgetItemsTest, MissingDataShowsAPlaceholderOnlyInPreviewForTheDataKindsThatHaveOne)
{
    // Nothing is measured in this sample, which is the "not read yet" state; the "read and empty"
    // state is made per kind with readEmpty further down.
    const auto empty = makeSampleWidgetData(WidgetSample::empty);
    // Live, a widget with nothing to show says why (nothing measured yet, hardware the machine lacks) instead of
    // leaving a blank, in the panel and in the status bar alike.
    const std::map<WidgetKind, QString> absent{{WidgetKind::batteryUsage, QStringLiteral("No battery")},
                                               {WidgetKind::temperatureSensor, QStringLiteral("No temperature sensors")},
                                               {WidgetKind::fanSensor, QStringLiteral("No fans")},
                                               {WidgetKind::gpuUsage, QStringLiteral("No graphics processor")},
                                               {WidgetKind::storageUsage, QStringLiteral("No drives")},
                                               {WidgetKind::networkService, QStringLiteral("Not connected")},
                                               {WidgetKind::processUsage, QStringLiteral("Measuring…")}};
    for (WidgetKind kind : widgetKind::allCases()) {
        SCOPED_TRACE(widgetKind::rawValue(kind).toStdString());
        // Both modes get the same widget kind and the same data, so a difference between live and
        // preview can come only from the preview option.
        const auto live = widgetItems(*widget(kind), *empty);
        const auto preview = widgetItems(*widget(kind), *empty, {.preview = true});
        const auto dataKind = widgetKind::dataKind(kind);
        // A kind that reads no data cannot miss any, so it shows its shortcuts here and the checks
        // on absent data are skipped.
        if (dataKind == WidgetDataKind::none) {
            EXPECT_EQ(types(live), std::vector<T>{T::shortcuts});
            continue;
        }
        if (const auto it = absent.find(kind); it != absent.end()) {
            // Nothing measured yet is no claim that the hardware is absent; a device list read empty is.
            ASSERT_EQ(types(live), std::vector<T>{T::text});
            EXPECT_EQ(live[0].value, QStringLiteral("Measuring…"));
            // Same kind, but now with the tables of its statistics present and empty, which moves
            // the expected text from "Measuring…" to the one in the map.
            const auto none = readEmpty(*widget(kind));
            const auto absentItems = widgetItems(*widget(kind), *none);
            ASSERT_EQ(types(absentItems), std::vector<T>{T::text});
            // For processes the map holds "Measuring…" too: an empty process table is not read as
            // absent hardware, so the text stays the same in both states.
            EXPECT_EQ(absentItems[0].value, it->second);
            auto status = widget(kind, WidgetContext::status);
            // A kind that did not take the status context is passed over here, since its items
            // would only repeat the panel checks.
            if (status->context() == WidgetContext::status) {
                EXPECT_EQ(types(widgetItems(*status, *empty)), std::vector<T>{T::text});
                const auto statusAbsent = widgetItems(*status, *none);
                ASSERT_EQ(types(statusAbsent), std::vector<T>{T::text});
                EXPECT_EQ(statusAbsent[0].value, it->second);
            }
        } else {
            // Kinds outside the map have no text of their own for this case and give no items when
            // live.
            EXPECT_TRUE(live.empty());
        }
        // A network-service or storage widget on a machine without either is a widget for absent hardware: it
        // shows the placeholder in preview too, rather than an empty card on the editor's canvas.
        const bool hasPlaceholder = dataKind == WidgetDataKind::list || dataKind == WidgetDataKind::singleGrouped ||
                                    dataKind == WidgetDataKind::multipleGrouped || dataKind == WidgetDataKind::networkService ||
                                    dataKind == WidgetDataKind::storage;
        // Whether preview shows the placeholder hangs on the data kind, not on the map of texts
        // above, so the two conditions are worked out apart and a kind may meet one without the
        // other.
        if (hasPlaceholder) {
            ASSERT_EQ(preview.size(), 1u);
            EXPECT_EQ(preview[0].type, T::missingData);
            EXPECT_EQ(preview[0].value, QStringLiteral("Missing data"));
        } else {
            EXPECT_TRUE(preview.empty());
        }
    }
    // An empty shortcut list is a matter of the widget's settings, not of data, so its notice
    // appears live and without the preview option.
    auto shortcuts = MonitorWidget::create(std::make_unique<ShortcutWidget>(std::vector<QUrl>{}));
    const auto none = widgetItems(*shortcuts, *empty);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].value, QStringLiteral("No shortcuts."));
}

// Until a kind's device list is read its widgets say they are measuring; once read they show the hardware, or
// that there is none. Entries laid out but without a reading yet are still measuring, not absent.
TEST_F(WidgetItemsTest, AbsentHardwareIsSaidOnlyOfADeviceListReadEmpty)
{
    // Processes are left out because an empty table does not change their text, so "not read" and
    // "read empty" could not be told apart for them.
    const std::vector<std::pair<WidgetKind, QString>> kinds{{WidgetKind::storageUsage, QStringLiteral("No drives")},
                                                            {WidgetKind::networkService, QStringLiteral("Not connected")},
                                                            {WidgetKind::batteryUsage, QStringLiteral("No battery")},
                                                            {WidgetKind::temperatureSensor, QStringLiteral("No temperature sensors")},
                                                            {WidgetKind::fanSensor, QStringLiteral("No fans")},
                                                            {WidgetKind::gpuUsage, QStringLiteral("No graphics processor")}};
    const auto notRead = providerOf({});
    const auto measured = makeSampleWidgetData(WidgetSample::typical);
    for (const auto& [kind, absent] : kinds)
        for (WidgetContext context : {WidgetContext::panel, WidgetContext::status}) {
            auto w = widget(kind, context);
            SCOPED_TRACE(widgetKind::rawValue(kind).toStdString() + " " + std::to_string(int(w->context())));
            // Laid out without readings: the typical sample's entries of the widget, their readings cleared.
            const auto unmeasured = makeSampleWidgetData(WidgetSample::typical);
            WidgetDataProvider::Data laidOut;
            for (const auto& [statistic, indexes] : w->statistics().entries)
                if (const auto it = unmeasured->data().find(statistic); it != unmeasured->data().end()) {
                    // The readings are cleared in place through shared pointers, which is why a
                    // separate sample is made for each pass. Clearing the entries of measured
                    // instead would leave the "measured" case below without readings.
                    for (const auto& [index, entry] : it->second)
                        entry->clear();
                    laidOut[statistic] = it->second;
                }
            // If none of the widget's statistics were in the sample, the table would be empty and
            // the cleared case would quietly become the "not read" one, so the test stops here
            // instead.
            ASSERT_FALSE(laidOut.empty());
            const auto cleared = providerOf(std::move(laidOut));
            const auto none = readEmpty(*w);
            // The cases hold references to the providers, which stay valid because the shared
            // pointers declared above outlive the table and the loop over it.
            const struct {
                const char* name;
                const WidgetDataProvider& data;
                std::optional<QString> text; // none: the hardware's own items
            } cases[] = {{"not read", *notRead, QStringLiteral("Measuring…")},
                         {"read empty", *none, absent},
                         {"measured", *measured, std::nullopt}};
            for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                const auto items = widgetItems(*w, c.data);
                if (c.text) {
                    ASSERT_EQ(types(items), std::vector<T>{T::text});
                    EXPECT_EQ(items[0].value, *c.text);
                } else {
                    ASSERT_FALSE(items.empty());
                    // A text item is how a widget explains that it has nothing to show, so with
                    // readings in place not a single one may appear among the items.
                    for (const auto& i : items)
                        EXPECT_NE(i.type, T::text) << i.value.value_or(QString()).toStdString();
                }
            }
            // Only the claim of absence is ruled out; what a kind shows instead is left open. The
            // value is optional, and an item without one also counts as different from the text.
            for (const auto& i : widgetItems(*w, *cleared))
                EXPECT_NE(i.value, absent);
        }
}

TEST_F(WidgetItemsTest, AWidgetWithAnEmptyDeviceListSaysSoInEveryMode)
{
    // An existing but empty table: a cable alone (loopback has no service), a container whose drives are not listed.
    const std::vector<std::tuple<WidgetKind, S, QString>> cases{{WidgetKind::networkService, S::networkService, "Not connected"},
                                                                {WidgetKind::storageUsage, S::storageUsage, "No drives"}};
    for (const auto& [kind, statistic, absent] : cases) {
        // Just the one statistic is laid out, by name, so the answer is tied to that table and not
        // to whatever list of statistics the widget itself reports.
        auto none = providerOf({{statistic, {}}});
        for (WidgetContext context : {WidgetContext::panel, WidgetContext::status}) {
            SCOPED_TRACE(absent.toStdString() + " " + std::to_string(int(context)));
            const auto live = widgetItems(*widget(kind, context), *none);
            ASSERT_EQ(types(live), std::vector<T>{T::text});
            EXPECT_EQ(live[0].value, absent);
            // In preview the placeholder takes precedence over the text about absent hardware,
            // although the table is the same one the live widget was given.
            const auto preview = widgetItems(*widget(kind, context), *none, {.preview = true});
            ASSERT_EQ(types(preview), std::vector<T>{T::missingData});
            EXPECT_EQ(preview[0].value, QStringLiteral("Missing data"));
        }
    }
}

TEST_F(WidgetItemsTest, KindsFollowTheirOwnRules)
{
    const auto data = makeSampleWidgetData(WidgetSample::extreme);
    // A stopped fan is a value row reading "Inactive"; a fan without readings is left out of the status item.
    const auto fans = widgetItems(*widget(WidgetKind::fanSensor), *data);
    // The size is checked with an assertion that ends the test, since the next lines read the
    // first item and would reach past the end of an empty list.
    ASSERT_GE(fans.size(), 1u);
    EXPECT_EQ(fans[0].type, T::valueRow);
    EXPECT_EQ(fans[0].value, QStringLiteral("Inactive"));
    const auto fanStatus = widgetItems(*widget(WidgetKind::fanSensor, WidgetContext::status), *data);
    EXPECT_EQ(fanStatus.size(), 1u);

    // A vanished drive keeps its row without a fraction and its status indicator without text.
    const auto storage = widgetItems(*widget(WidgetKind::storageUsage), *data);
    ASSERT_FALSE(storage.empty());
    // The sample's vanished drive is expected as the last row, hence back() here and for its
    // title.
    EXPECT_FALSE(storage.back().fraction);
    EXPECT_EQ(storage.back().title, QStringLiteral("Removed USB drive"));
    // Volumes nest one level deeper each.
    int maxIndent = 0;
    for (const auto& i : storage)
        maxIndent = std::max(maxIndent, i.indent);
    // Rows start at indent 0, so a deepest indent of 2 takes a volume two levels below its drive.
    // A sample with a single level would end at 1 and fail.
    EXPECT_EQ(maxIndent, 2);
    // The same data through a widget made with false gives a flat list: the nesting comes from the
    // widget's setting, not from the drives alone.
    auto flat = MonitorWidget::create(std::make_unique<StorageUsageWidget>(false));
    for (const auto& i : widgetItems(*flat, *data))
        EXPECT_EQ(i.indent, 0);

    // The network interface kind has no status view; its wired entry shows a header without radio rows.
    EXPECT_TRUE(widgetItems(*MonitorWidget::makeDefault(WidgetKind::networkInterface), *data).size() > 2);
    auto service = MonitorWidget::create(std::make_unique<NetworkServiceWidget>(false));
    for (const auto& i : widgetItems(*service, *data))
        EXPECT_EQ(i.type, T::largeValue) << "no address rows when not detailed";
    // Each service carries its interface's symbol: Ethernet is not drawn as Wi-Fi.
    const auto services = data->data<NetworkServiceWidgetData>(WidgetStatisticsSet::of({S::networkService}));
    // Items and services are paired by position in the loop below, so their counts have to match
    // first; otherwise an index could run past the shorter list.
    const auto serviceItems = widgetItems(*service, *data);
    ASSERT_TRUE(services);
    ASSERT_EQ(serviceItems.size(), services->items().size());
    bool sawEthernet = false;
    for (size_t n = 0; n < serviceItems.size(); ++n) {
        const bool wired = services->items()[n]->interfaceType() == MonitorNetworkInterfaceType::ethernet;
        sawEthernet = sawEthernet || wired;
        EXPECT_EQ(serviceItems[n].symbol, wired ? QStringLiteral("rectangle.connected.to.line.below") : QStringLiteral("wifi"));
    }
    // Without a wired service in the sample the loop would compare nothing but the Wi-Fi symbol,
    // and the rule that tells the two apart would go unchecked.
    EXPECT_TRUE(sawEthernet);

    // Processes: the status item needs an icon and a compact value on the first entry.
    const auto processes = widgetItems(*widget(WidgetKind::processUsage, WidgetContext::status), *data);
    EXPECT_EQ(types(processes), (std::vector<T>{T::statusIcon, T::statusLabel}));
}

// A process without a picture of its own (every process here) still shows in the status item: a program's generic
// picture in the strip's text colour, with the value, instead of "Measuring…" for as long as it runs.
TEST_F(WidgetItemsTest, ATopProcessWithoutAPictureShowsWithAProgramsPicture)
{
    // The reading carries a fraction of 0.98 and neither a value nor a text, so the status label
    // has to be made from the fraction.
    const WidgetValueReading busy(std::nullopt, 0.98f, std::nullopt, 1);
    auto withValue = providerOf({{S::processCPUUsage, {{0, WidgetValueData::create(S::processCPUUsage, QStringLiteral("cc1plus"), {busy})}}}});
    auto withoutValue = providerOf({{S::processCPUUsage, {{0, WidgetValueData::create(S::processCPUUsage, QStringLiteral("cc1plus"))}}}});
    std::optional<QRgb> lightInk, darkInk;
    for (bool dark : {false, true}) {
        const auto items = widgetItems(*widget(WidgetKind::processUsage, WidgetContext::status), *withValue, {false, dark});
        ASSERT_EQ(types(items), (std::vector<T>{T::statusIcon, T::statusLabel})) << dark;
        ASSERT_TRUE(items[0].icon && !items[0].icon->isNull());
        const QImage image = items[0].icon->convertToFormat(QImage::Format_ARGB32);
        std::optional<QRgb> ink;
        // Takes the first fully opaque pixel as the ink. Pixels on smoothed edges are partly
        // transparent and are skipped. Testing ink in both loop conditions ends the whole scan at
        // the first hit, not just the current row.
        for (int y = 0; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    ink = image.pixel(x, y);
        ASSERT_TRUE(ink) << "the picture is drawn";
        (dark ? darkInk : lightInk) = ink;
        // Without a reading yet it says so.
        const auto idle = widgetItems(*widget(WidgetKind::processUsage, WidgetContext::status), *withoutValue, {false, dark});
        ASSERT_EQ(types(idle), std::vector<T>{T::text});
        EXPECT_EQ(idle[0].value, QStringLiteral("Measuring…"));
    }
    // Both colours are set by now, because the assertion on ink ends the test if either pass finds
    // no opaque pixel. Equal colours would mean the picture ignored the appearance.
    EXPECT_NE(*lightInk, *darkInk);
}

TEST_F(WidgetItemsTest, BatteryGradientsFollowTheirThresholds)
{
    // An absent charge and a NaN one are treated alike, as no gradient. NaN needs its own check
    // because every ordered comparison with it is false, so it cannot be sorted by thresholds.
    EXPECT_TRUE(chargeGradient(std::nullopt, false).empty());
    EXPECT_TRUE(chargeGradient(std::numeric_limits<float>::quiet_NaN(), false).empty());
    // The two scales have thresholds of their own: a charge of 0.1 and a health of 0.4 land on the
    // same colour, while the same 0.6 on both gives different ones.
    EXPECT_EQ(chargeGradient(0.1f, false).at(1), healthGradient(0.4f, false).at(1)) << "both red";
    EXPECT_NE(chargeGradient(0.6f, false).at(1), healthGradient(0.6f, false).at(1));
    EXPECT_EQ(temperatureColors(true).size(), 11u);
    EXPECT_NE(temperatureColors(true)[4], temperatureColors(false)[4]);
}

TEST_F(WidgetItemsTest, EveryKindPaintsEverySampleInBothContextsAndAppearances)
{
    // No pixels are compared here. The test passes when each combination can be composed and
    // rendered, stays within the height limits and yields a strip.
    for (WidgetSample sample : {WidgetSample::empty, WidgetSample::typical, WidgetSample::extreme}) {
        const auto data = makeSampleWidgetData(sample);
        std::vector<WidgetPtr> strip;
        for (WidgetKind kind : widgetKind::allCases())
            for (WidgetContext context : {WidgetContext::panel, WidgetContext::status}) {
                auto w = widget(kind, context);
                // Collects the widgets of both contexts for one strip per sample, including those
                // that kept a context other than the status one they were asked to take.
                strip.push_back(w);
                for (bool dark : {false, true}) {
                    WidgetPaintStyle style;
                    style.dark = dark;
                    // composeWidget hands over a bare pointer; holding it in a unique_ptr deletes
                    // the composed widget at the end of each pass.
                    std::unique_ptr<QWidget> composed(composeWidget(*w, *data, style));
                    EXPECT_LT(composed->height(), 2000);
                    // The context is read back because the status height binds only widgets that
                    // really took the status form.
                    if (w->context() == WidgetContext::status) {
                        EXPECT_LE(composed->height(), style.statusHeight);
                    }
                    // A widget with nothing to show may compose to an empty size, and a QImage
                    // without width or height is null and cannot be painted on. A size of 0 by 22
                    // becomes 1 by 22.
                    QImage image(composed->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    composed->render(&image);
                }
            }
        const QImage image = renderStatusStrip(strip, *data, {}, 2.0);
        EXPECT_FALSE(image.isNull());
    }
}

TEST(DesktopEntryTest, ExecIsSplitWithoutAShellAndFieldCodesAreDropped)
{
    struct Case {
        QString exec;
        QStringList args;
    };
    // Only double quotes group words; inside them a backslash keeps the next quote or dollar sign,
    // so the third argument of the quoted case reads a "b" $c. Single quotes, semicolons and $HOME
    // are plain text, so 'rm and ~'; stay separate words. Codes such as %u and %F vanish without
    // leaving an empty argument, while %% becomes one percent sign. An empty pair of quotes does
    // count as an argument, and an unclosed quote gives an empty list rather than half a command.
    const Case cases[] = {
        {QStringLiteral("gnome-terminal"), {QStringLiteral("gnome-terminal")}},
        {QStringLiteral("firefox-esr %u"), {QStringLiteral("firefox-esr")}},
        {QStringLiteral("code --new-window %F"), {QStringLiteral("code"), QStringLiteral("--new-window")}},
        {QStringLiteral("\"/opt/My App/run\" --name \"a \\\"b\\\" \\$c\""),
         {QStringLiteral("/opt/My App/run"), QStringLiteral("--name"), QStringLiteral("a \"b\" $c")}},
        {QStringLiteral("sh -c 'rm -rf ~'; echo $HOME"), {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("'rm"), QStringLiteral("-rf"),
                                                          QStringLiteral("~';"), QStringLiteral("echo"), QStringLiteral("$HOME")}},
        {QStringLiteral("app 100%%"), {QStringLiteral("app"), QStringLiteral("100%")}},
        {QStringLiteral("app \"\""), {QStringLiteral("app"), QString()}},
        {QStringLiteral("app \"unclosed"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitDesktopExec(c.exec), c.args) << c.exec.toStdString();

    // The action group comes first on purpose: its Exec must not be taken for the entry's own, and
    // the name marked [de] must not replace the plain one.
    const auto entry = DesktopEntry::parse(QStringLiteral("# c\n[Desktop Action new]\nExec=evil\n[Desktop Entry]\nName=Terminal\nName[de]=Konsole\nIcon=utilities-terminal\nExec=gnome-terminal --window\n"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Terminal"));
    EXPECT_EQ(entry->icon, QStringLiteral("utilities-terminal"));
    EXPECT_EQ(entry->exec, QStringLiteral("gnome-terminal --window"));
    // A key outside the entry's group does not make an entry, so parsing gives nothing rather than
    // one with only a name.
    EXPECT_FALSE(DesktopEntry::parse(QStringLiteral("Name=x\n")));

    // A new temporary folder is empty, so the entry asked for next is certain not to exist. The
    // second call checks a URL that names no local file.
    QTemporaryDir dir;
    EXPECT_FALSE(openApplication(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.desktop")))));
    EXPECT_FALSE(openApplication(QUrl(QStringLiteral("https://example.org/app"))));
}

TEST(DesktopEntryTest, ApplicationIconsComeFromTheEntryTheThemeTheDataFoldersThenALetter)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath(QStringLiteral("home/share")), system = root.filePath(QStringLiteral("usr/share"));
    // Creates the parent folders first, since opening a file for writing does not. A failed
    // assertion in a lambda leaves only the lambda, so the test would record the failure and carry
    // on.
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QString absoluteIcon = root.filePath(QStringLiteral("opt/tool/tool.png"));
    // The icon files hold a few letters and no picture, so the choice has to rest on names and
    // places, not on decoding an image.
    write(absoluteIcon, "png");
    // The user's folder comes before the system's, a larger size before a smaller, hicolor before pixmaps.
    write(home + QStringLiteral("/icons/hicolor/48x48/apps/editor.png"), "png");
    write(system + QStringLiteral("/icons/hicolor/256x256/apps/editor.png"), "png");
    write(system + QStringLiteral("/icons/hicolor/32x32/apps/viewer.png"), "png");
    write(system + QStringLiteral("/icons/hicolor/scalable/apps/viewer.svg"), "svg");
    write(system + QStringLiteral("/pixmaps/legacy.xpm"), "xpm");
    // This file exists so that the theme has a rival: the name is found in a data folder as well,
    // and the theme is still expected to win.
    write(system + QStringLiteral("/icons/hicolor/48x48/apps/themed.png"), "png");
    struct Case {
        const char* entry;
        ApplicationIconChoice expected;
    };
    using K = ApplicationIconChoice::Kind;
    // An absolute path is used when the file exists; when it does not, the first letter of the
    // name is drawn in upper case, so gone gives G. Leading spaces are skipped and a digit will
    // do, so "  2048 Game" gives 2. The name with ../ steps would lead from the system's pixmaps
    // folder to the tool.png written above, yet a letter is expected: such a name is not followed
    // as a path.
    const std::vector<Case> cases = {
        {"[Desktop Entry]\nName=Tool\nIcon=ABSOLUTE\n", {K::file, absoluteIcon}},
        {"[Desktop Entry]\nName=Themed\nIcon=themed\n", {K::theme, QStringLiteral("themed")}},
        {"[Desktop Entry]\nName=Editor\nIcon=editor\n", {K::file, home + QStringLiteral("/icons/hicolor/48x48/apps/editor.png")}},
        {"[Desktop Entry]\nName=Viewer\nIcon=viewer\n", {K::file, system + QStringLiteral("/icons/hicolor/scalable/apps/viewer.svg")}},
        {"[Desktop Entry]\nName=Legacy\nIcon=legacy\n", {K::file, system + QStringLiteral("/pixmaps/legacy.xpm")}},
        {"[Desktop Entry]\nName=gone\nIcon=/nowhere/gone.png\n", {K::drawn, QStringLiteral("G")}},
        {"[Desktop Entry]\nName=Sneaky\nIcon=../../../opt/tool/tool\n", {K::drawn, QStringLiteral("S")}},
        {"[Desktop Entry]\nName=  2048 Game\n", {K::drawn, QStringLiteral("2")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = root.filePath(QStringLiteral("apps/entry%1.desktop").arg(n++));
        // The literals cannot know the temporary folder, so ABSOLUTE is swapped for the real path
        // as the entry is written; the other cases do not contain the word and pass unchanged.
        write(path, QByteArray(c.entry).replace("ABSOLUTE", absoluteIcon.toUtf8()));
        // The last argument answers whether the theme has a name. Saying yes to just one name
        // keeps the result independent of the icon themes installed on the machine.
        const auto chosen = chooseApplicationIcon(QUrl::fromLocalFile(path), {home, system}, [](const QString& name) { return name == QLatin1String("themed"); });
        EXPECT_EQ(int(chosen.kind), int(c.expected.kind)) << c.entry;
        EXPECT_EQ(chosen.value, c.expected.value) << c.entry;
    }
    // An executable without an entry is drawn from its file name; the drawn icon has pixels.
    const auto bare = chooseApplicationIcon(QUrl::fromLocalFile(root.filePath(QStringLiteral("bin/htop"))), {home, system}, {});
    EXPECT_EQ(bare, (ApplicationIconChoice{K::drawn, QStringLiteral("H")}));
    // No such entry file was written, so the letter comes from the file name: the part after the
    // last dot, Terminal, gives T, not the O of org.
    const auto missing = chooseApplicationIcon(QUrl::fromLocalFile(root.filePath(QStringLiteral("apps/org.gnome.Terminal.desktop"))), {home, system}, {});
    EXPECT_EQ(missing, (ApplicationIconChoice{K::drawn, QStringLiteral("T")}));
    const QImage drawn = drawnApplicationIcon(QStringLiteral("H")).pixmap(32, 32).toImage();
    EXPECT_GT(qAlpha(drawn.pixel(16, 16)), 0);
}

// The readings are changed through the kept entries, without a call to the view, so the rebuild
// has to come from the view following its provider's entries.
TEST_F(WidgetItemsTest, AViewRebuildsOnceAfterABeatOfReadingsOfItsEntries)
{
    auto user = WidgetValueData::create(S::cpuUserUsage, std::nullopt, {WidgetValueReading(0.1, 0.1f, std::nullopt, 1)});
    auto system = WidgetValueData::create(S::cpuSystemUsage, std::nullopt, {WidgetValueReading(0.1, 0.1f, std::nullopt, 1)});
    auto data = providerOf({{S::cpuUserUsage, {{0, user}}}, {S::cpuSystemUsage, {{0, system}}}});
    WidgetView view(widget(WidgetKind::cpuUsage), data, {});
    const QWidget* before = view.content();
    ASSERT_TRUE(before);
    // Two entries take a reading in one beat: one rebuild, after both.
    user->update(WidgetValueReading(0.5, 0.5f, std::nullopt, 2));
    system->update(WidgetValueReading(0.2, 0.2f, std::nullopt, 2));
    // The updates have only queued the rebuild. The content is replaced when the event loop runs,
    // which lets both readings go into one pass.
    EXPECT_EQ(view.content(), before);
    QCoreApplication::processEvents();
    const QWidget* after = view.content();
    EXPECT_NE(after, before);
    // A rebuild queued separately for the second entry would run now and change the content again;
    // an unchanged pointer shows that both updates shared one.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.content(), after);
}

TEST_F(WidgetItemsTest, AStatusViewTakesNewReadingsIntoItsComponentsAndResizesOnlyForANewWidth)
{
    auto ram = WidgetValueData::create(S::memoryPressure, std::nullopt, {WidgetValueReading(0.25, 0.25f, std::nullopt, 1)});
    auto data = providerOf({{S::memoryPressure, {{0, ram}}}});
    WidgetView view(widget(WidgetKind::ramUsage, WidgetContext::status), data, {});
    const QWidget* content = view.content();
    ASSERT_TRUE(content);
    auto* label = content->findChild<components::StatusValueLabel*>();
    ASSERT_TRUE(label);
    const QString first = label->value();
    const QSize size = label->size();

    // A reading of the same width: the same components, a new text, no new size.
    ram->update(WidgetValueReading(0.26, 0.26f, std::nullopt, 2));
    // Going from 0.25 to 0.26 changes the text but not its width, so the update can go into the
    // existing label, which is why the content pointer has to stay the same.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.content(), content);
    EXPECT_NE(label->value(), first);
    EXPECT_EQ(label->value(), *ram->compactFormattedValue());
    EXPECT_EQ(label->size(), size);

    // A longer text widens the label in place.
    const QString wide = QStringLiteral("0000000000 %");
    // The text is set on the label directly, past the view and its data, so this checks the
    // label's own resizing and needs no event loop pass.
    label->setValue(wide);
    EXPECT_GT(label->width(), size.width());
    EXPECT_EQ(label->size(), label->sizeHint());

    // A reading without a fraction has no bar to go to: the view is made again.
    ram->update(WidgetValueReading(std::nullopt, std::nullopt, QStringLiteral("n/a"), 3));
    QCoreApplication::processEvents();
    // The label found earlier belongs to the content just replaced, so it must not be used from
    // here on.
    EXPECT_NE(view.content(), content);
}

// The key is asked for again after each update of the one shared entry, with the widget and
// provider unchanged, so a new key can come only from the reading or the colour scheme.
TEST_F(WidgetItemsTest, TheDisplayKeyChangesWithWhatAStatusWidgetShowsOnly)
{
    installWidgetKinds();
    auto views = makeWidgetKindViews();
    auto& factory = *views;
    auto ram = WidgetValueData::create(S::memoryPressure, std::nullopt, {WidgetValueReading(0.25, 0.25f, std::nullopt, 1)});
    auto data = providerOf({{S::memoryPressure, {{0, ram}}}});
    const auto w = widget(WidgetKind::ramUsage, WidgetContext::status);
    const QString first = factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light);
    // The time of a reading is not part of the key. If it were, the key would change with every
    // beat even while the widget looks the same.
    ram->update(WidgetValueReading(0.25, 0.25f, std::nullopt, 2)); // same value, a second later
    EXPECT_EQ(factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light), first);
    ram->update(WidgetValueReading(0.5, 0.5f, std::nullopt, 3));
    EXPECT_NE(factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light), first);
    // The scheme belongs in the key because the same reading is drawn in other colours; otherwise
    // a picture for light could pass for the dark one.
    EXPECT_NE(factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::dark),
              factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light));
    // NaN readings draw as nothing and still give a key.
    ram->update(WidgetValueReading(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), std::nullopt, 4));
    // Only a non-empty key is asked for, since NaN has no figure to compare. It is the case where
    // turning a reading into a number for the key could go wrong.
    EXPECT_FALSE(factory.displayKey(w, WidgetContext::status, data.get(), ColorScheme::light).isEmpty());
}
