// The widget view components, in status-item and panel hosts, with empty, typical, full, over-range and
// not-a-number values.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/monitor/components/Components.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/viewkit/Environment.h"

#include <QVBoxLayout>

#include <cmath>

namespace gallery_components {

using namespace mavrel;
using namespace mavrel::components;
using mavrel::gallery::Context;
using mavrel::gallery::Sample;
using mavrel::gallery::SheetRow;

// Puts a widget into a box of exactly this size, which does not grow when its grid column is
// wider, so each sample is drawn at the size it is meant for. The layout makes the box the
// widget's parent, and so the one that deletes it.
QWidget* fixed(QWidget* w, int width, int height)
{
    auto* box = new QWidget;
    box->setFixedSize(width, height);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(w);
    return box;
}

// The environment values start from their defaults and only preview mode is chosen here; nothing
// is read from the widget's surroundings.
void preview_(QWidget* w, bool on)
{
    viewkit::RenderEnvValues env;
    env.previewMode = on;
    viewkit::setRenderEnv(w, env);
}

// The test for NaN has to come first, as std::lround has no defined result for it. Values are not
// clamped: 0.45 gives 45% and 1.35 gives 135%.
QString percent(double v) { return std::isnan(v) ? QStringLiteral("--") : QString::number(std::lround(v * 100)) + QLatin1Char('%'); }

// A history of n readings shaped by the sample: empty (none), typical (a wave), full (all 1), over (above 1),
// nan (fractions that are not numbers).
std::vector<Reading> history(const Sample& s, int n = 100)
{
    std::vector<Reading> out;
    // The shapes are chosen by the sample's name, so these strings have to match samples(). If
    // "empty" were renamed there, this would return n readings of 0 instead of no readings.
    if (s.name == QLatin1String("empty"))
        return out;
    for (int i = 0; i < n; ++i) {
        // The full and nan samples keep this value, so their readings are all 1 or all NaN. The
        // wave of the typical sample starts at 0.45 and stays between 0.1 and 0.8. The over sample
        // repeats 1.35, 0.95 and 0.55, so one reading in three lies above the range.
        double f = s.value;
        if (s.name == QLatin1String("typical"))
            f = 0.45 + 0.35 * std::sin(i / 6.0) * std::cos(i / 17.0);
        else if (s.name == QLatin1String("over"))
            f = 1.35 - 0.4 * (i % 3);
        // Only the second value of a reading is filled, and the last argument counts up by one
        // from 0, which keeps the readings in order.
        out.emplace_back(std::nullopt, std::optional<float>(float(f)), std::nullopt, double(i));
    }
    return out;
}

// Thirty readings instead of the usual hundred, for the chart only 36 pixels wide. The empty
// sample still gives a data object, but one without readings.
std::shared_ptr<WidgetValueData> valueData(const Sample& s)
{
    return WidgetValueData::create(WidgetStatistic::cpuUsage, QStringLiteral("CPU"), history(s, 30));
}

// Lets a sheet's rows be written as one braced list of label and builder pairs. The order of the
// list is the order of the rows.
std::vector<SheetRow> rowsFor(const std::vector<std::pair<QString, std::function<QWidget*(const Sample&)>>>& rows)
{
    std::vector<SheetRow> out;
    for (const auto& [label, make] : rows)
        out.push_back({label, make});
    return out;
}

// Returns the widget it was given, so that it can be used inside the call to fixed(). Like
// preview_(), it starts from default values and sets only what its arguments name.
QWidget* themed(QWidget* w, viewkit::PanelTheme theme, bool preview = false)
{
    viewkit::RenderEnvValues env;
    env.previewMode = preview;
    env.panelTheme = theme;
    viewkit::setRenderEnv(w, env);
    return w;
}

// The ramp runs from dark blue over green and yellow to red and ends in purple, so the order of
// the entries matters. QColor needs no running application, so the list can be built during static
// initialisation.
const std::vector<QColor> temperatureColors{QColor(10, 30, 110), QColor(20, 50, 150), QColor(30, 80, 190), QColor(0, 122, 255),
                                            QColor(40, 170, 220), QColor(90, 200, 140), QColor(230, 200, 40), QColor(255, 149, 0),
                                            QColor(255, 59, 48), QColor(170, 20, 30), QColor(175, 82, 222)};

// The outer lambda runs once at static initialisation. The inner ones run later, each time a view
// is rendered, and build their rows, widgets and pictures afresh for the appearance then set.
const bool registered = [] {
    using gallery::add;
    using gallery::sheet;
    const QString area = QStringLiteral("components");

    // ---------- Status items ----------
    add({area, QStringLiteral("components-status-vertical-bar"), QSize(420, 170), [] {
             std::vector<SheetRow> rows;
             // A style added to the enumeration gets a row here without further change, but the
             // view's size above is fixed and has to leave room for it. The style is captured by
             // value because sheet() calls the builders after this loop has ended, when a
             // reference to the loop variable would dangle.
             for (auto style : allCases<VerticalBarStyle>())
                 rows.push_back({rawValue(style), [style](const Sample& s) { return fixed(new VerticalBarView(float(s.value), style), 8, 18); }});
             return sheet(Context::statusItem, rows);
         }});
    add({area, QStringLiteral("components-status-circular-bar"), QSize(420, 110), [] {
             std::vector<SheetRow> rows;
             for (auto style : allCases<CircularBarStyle>())
                 rows.push_back({title(style), [style](const Sample& s) { return fixed(new CircularBarView(float(s.value), style), 16, 18); }});
             return sheet(Context::statusItem, rows);
         }});
    add({area, QStringLiteral("components-status-horizontal-and-arc-bar"), QSize(480, 90), [] {
             return sheet(Context::statusItem,
                          rowsFor({{QStringLiteral("Horizontal Bar"), [](const Sample& s) { return fixed(new HorizontalBarView(float(s.value)), 24, 18); }},
                                   {QStringLiteral("Arc Bar"), [](const Sample& s) { return fixed(new ArcBarView(float(s.value)), 24, 18); }}}));
         }});
    // The size has to hold the whole grid. Five hosts of 80 + 12 pixels and five gaps of 10 take
    // 510 of the 620 pixels, and the rest is for the row labels and the outer margins. Wider boxes
    // or more samples need a larger size here.
    add({area, QStringLiteral("components-status-indicator"), QSize(620, 260), [] {
             std::vector<SheetRow> rows;
             for (auto style : allCases<StatusIndicatorStyle>())
                 rows.push_back({title(style), [style](const Sample& s) {
                                     return fixed(new StatusIndicatorView(float(s.value), percent(s.value), style), 80, 18);
                                 }});
             // A missing fraction is not the same as the empty sample's 0: here the indicator gets
             // none in any column, while its text still goes from 0% to 135% and ends with "--".
             rows.push_back({QStringLiteral("no fraction"), [](const Sample& s) {
                                 return fixed(new StatusIndicatorView(std::nullopt, percent(s.value), StatusIndicatorStyle::rectangularBar), 80, 18);
                             }});
             // The reverse case: the fraction is given and the text is missing, which also differs
             // from passing an empty string.
             rows.push_back({QStringLiteral("no value"), [](const Sample& s) {
                                 return fixed(new StatusIndicatorView(float(s.value), std::nullopt, StatusIndicatorStyle::rectangularBar), 80, 18);
                             }});
             return sheet(Context::statusItem, rows);
         }});
    add({area, QStringLiteral("components-status-labels"), QSize(560, 120), [] {
             // Only the names of these samples are used, as the text to draw; the zeros have no
             // effect. A name is also its column's caption, so the last column, with its null
             // string, has neither caption nor text.
             const std::vector<Sample> texts{{QStringLiteral("RAM"), 0}, {QStringLiteral("1%"), 0}, {QStringLiteral("100%"), 0},
                                             {QStringLiteral("12.5G"), 0}, {QStringLiteral("123.45 MB"), 0}, {QString(), 0}};
             // Returns a row builder for one of the two modes. The inner lambda copies the flag,
             // since the parameter is gone by the time sheet() calls the builder.
             auto label = [](bool preview) {
                 return [preview](const Sample& s) {
                     auto* row = new QWidget;
                     auto* l = new QHBoxLayout(row);
                     l->setContentsMargins(0, 0, 0, 0);
                     l->setSpacing(0);
                     l->addWidget(new StatusTitleLabel(s.name));
                     l->addWidget(new StatusValueLabel(s.name));
                     // Set on the row that holds both labels, so that title and value are drawn in
                     // the same mode.
                     preview_(row, preview);
                     return fixed(row, 70, 22); // the status item's height, which the title takes whole
                 };
             };
             return sheet(Context::statusItem, rowsFor({{QStringLiteral("menu bar"), label(false)}, {QStringLiteral("preview"), label(true)}}), texts);
         }});
    add({area, QStringLiteral("components-status-charts"), QSize(520, 300), [] {
             std::vector<SheetRow> rows;
             rows.push_back({QStringLiteral("area chart"), [](const Sample& s) { return fixed(new StatusChartView(valueData(s)), 36, 18); }});
             // Each style gets two rows, with one item and with eight, in boxes of the same 60 by
             // 18 pixels, so the second shows how the bars share the width.
             for (auto style : allCases<StatusBarChartStyle>())
                 for (int count : {1, 8}) {
                     rows.push_back({title(style) + QStringLiteral(" ×") + QString::number(count), [style, count](const Sample& s) {
                                         std::vector<std::shared_ptr<WidgetValueData>> items;
                                         for (int i = 0; i < count; ++i) {
                                             Sample each = s;
                                             if (s.name == QLatin1String("typical"))
                                                 each.value = 0.1 + 0.8 * ((i * 37) % 10) / 10.0;
                                             // Three readings for each item. For the empty sample
                                             // the items exist but have no readings, which is a
                                             // different case from the row below that has no
                                             // items.
                                             items.push_back(WidgetValueData::create(WidgetStatistic::cpuUsage, std::nullopt, history(each, 3)));
                                         }
                                         return fixed(new StatusBarChartView(TimestampedObservableArray<WidgetValueData>::create(items), style), 60, 18);
                                     }});
                 }
             // The array itself is empty here, whatever the sample, so all five columns draw the
             // same thing.
             rows.push_back({QStringLiteral("grouped, none"), [](const Sample&) {
                                 return fixed(new StatusBarChartView(TimestampedObservableArray<WidgetValueData>::create(), StatusBarChartStyle::grouped), 60, 18);
                             }});
             return sheet(Context::statusItem, rows);
         }});

    // ---------- Panels ----------
    add({area, QStringLiteral("components-panel-bars"), QSize(980, 210), [] {
             const QGradientStops battery = evenStops({QColor(255, 59, 48), QColor(255, 149, 0)});
             // The row labels repeat the numbers passed to BarIndicator, as in "12/3.5" for the
             // arguments 12 and 3.5, so a changed argument needs a changed label.
             return sheet(Context::panel,
                          rowsFor({{QStringLiteral("BarIndicator 12/3.5"), [](const Sample& s) { return fixed(new BarIndicator(s.value, 12, QColor(0, 122, 255), 3.5), 150, 14); }},
                                   {QStringLiteral("BarIndicator 10/0"), [](const Sample& s) { return fixed(new BarIndicator(s.value, 10, QColor(52, 199, 89), 0), 150, 14); }},
                                   {QStringLiteral("GradientBar small"), [](const Sample& s) { return fixed(new GradientBar(s.value, accentGradient(), false), 150, 8); }},
                                   {QStringLiteral("GradientBar large"), [](const Sample& s) { return fixed(new GradientBar(s.value, accentGradient(), true), 150, 8); }},
                                   {QStringLiteral("GradientBar battery"), [battery](const Sample& s) { return fixed(new GradientBar(s.value, battery, false), 150, 8); }},
                                   {QStringLiteral("GradientBar preview"), [](const Sample& s) {
                                        // preview_() returns nothing, so the bar is held in a
                                        // variable, put into preview mode and only then boxed.
                                        auto* w = new GradientBar(s.value, accentGradient(), true);
                                        preview_(w, true);
                                        return fixed(w, 150, 8);
                                    }}}));
         }});
    add({area, QStringLiteral("components-panel-bar-indicator"), QSize(1220, 230), [] {
             // Rendered when the view is built and not at registration, because a QPixmap needs
             // the running application. At 32 pixels it is twice the height of the 16 pixel row it
             // is shown in.
             const QImage icon = assets::imageNamed(QStringLiteral("storage"))->pixmap(32, 32).toImage();
             // Gives a red to orange gradient below 0.2 and none otherwise. NaN also ends up with
             // none, because every comparison with it is false, and so does a missing value.
             auto battery = [](std::optional<float> v) -> std::optional<QGradientStops> {
                 if (v && *v < 0.2f)
                     return evenStops({QColor(255, 59, 48), QColor(255, 149, 0)});
                 return std::nullopt;
             };
             return sheet(Context::panel,
                          rowsFor({{QStringLiteral("title, value"), [](const Sample& s) {
                                        return fixed(new PanelBarIndicator(QStringLiteral("Memory"), std::nullopt, float(s.value), percent(s.value), true), 200, 16);
                                    }},
                                   {QStringLiteral("no value text"), [](const Sample& s) {
                                        // The text is still passed; the last argument alone
                                        // decides that it is not shown.
                                        return fixed(new PanelBarIndicator(QStringLiteral("Core 1"), std::nullopt, float(s.value), percent(s.value), false), 200, 16);
                                    }},
                                   {QStringLiteral("icon, long title"), [icon](const Sample& s) {
                                        return fixed(new PanelBarIndicator(QStringLiteral("Macintosh HD — Data volume"), icon, float(s.value), percent(s.value), true), 200, 16);
                                    }},
                                   {QStringLiteral("no title"), [](const Sample& s) {
                                        return fixed(new PanelBarIndicator(std::nullopt, std::nullopt, float(s.value), percent(s.value), true), 200, 16);
                                    }},
                                   {QStringLiteral("battery gradient"), [battery](const Sample& s) {
                                        // Scaled by 0.3 the samples become 0, 0.135, 0.3 and
                                        // 0.405. The first two lie below the limit of 0.2 and the
                                        // next two above it, so the row shows both outcomes of the
                                        // gradient function. Unscaled, only the empty sample would
                                        // fall below the limit.
                                        return fixed(new PanelBarIndicator(QStringLiteral("Battery"), std::nullopt, float(s.value * 0.3), percent(s.value * 0.3), true, battery), 200, 16);
                                    }},
                                   {QStringLiteral("minimal theme"), [](const Sample& s) {
                                        // The same widget as in the first row, but with the
                                        // minimal theme set on the widget itself before it is
                                        // boxed.
                                        return fixed(themed(new PanelBarIndicator(QStringLiteral("GPU"), std::nullopt, float(s.value), percent(s.value), true),
                                                            viewkit::PanelTheme::minimal),
                                                     200, 16);
                                    }}}));
         }});
    add({area, QStringLiteral("components-panel-continuous-gradient-bar"), QSize(1250, 150), [] {
             // In this sheet a sample's value is a temperature and not a fraction, and its name
             // serves as both column caption and value text. The value -1000 is a marker for "no
             // reading" and is never passed to the widget as a number.
             const std::vector<Sample> temps{{QStringLiteral("0 °C"), 0}, {QStringLiteral("45 °C"), 45}, {QStringLiteral("100 °C"), 100},
                                             {QStringLiteral("135 °C"), 135}, {QStringLiteral("nan"), std::nan("")}, {QStringLiteral("absent"), -1000}};
             auto row = [](bool showValue, bool hasTitle) {
                 return [showValue, hasTitle](const Sample& s) {
                     // The marker is a literal copied unchanged, so comparing for equality is
                     // exact. NaN equals nothing and is passed on as a value, which keeps "not a
                     // number" and "absent" apart as two cases.
                     const std::optional<double> v = s.value == -1000 ? std::nullopt : std::optional<double>(s.value);
                     return fixed(new PanelContinuousGradientBarIndicator(hasTitle ? std::optional<QString>(QStringLiteral("CPU Die")) : std::nullopt, v,
                                                                          s.name, showValue, temperatureColors),
                                  180, 16);
                 };
             };
             // The last argument replaces the default samples, so the captions are the six
             // temperatures instead of "empty" to "nan".
             return sheet(Context::panel,
                          rowsFor({{QStringLiteral("value shown"), row(true, true)},
                                   {QStringLiteral("value hidden"), row(false, true)},
                                   {QStringLiteral("no title"), row(true, false)}}),
                          temps);
         }});
    add({area, QStringLiteral("components-panel-blocks"), QSize(1320, 300), [] {
             return sheet(Context::panel,
                          rowsFor({{QStringLiteral("expanded bar"), [](const Sample& s) {
                                        return fixed(new PanelExpandedBar(QStringLiteral("Memory Pressure"), s.value, percent(s.value)), 200, 28);
                                    }},
                                   {QStringLiteral("large bar view"), [](const Sample& s) {
                                        return fixed(new LargeBarView(QStringLiteral("Title"), s.value, percent(s.value), QStringLiteral("Detail")), 200, 64);
                                    }},
                                   {QStringLiteral("large bar indicator"), [](const Sample& s) {
                                        // A new options object for each sample, so nothing set for
                                        // one column carries over to the next. This row fills both
                                        // upper corners, both lower corners and the leading
                                        // symbol.
                                        LargeBarOptions o;
                                        o.symbol = QStringLiteral("internaldrive");
                                        o.topLeftTitle = QStringLiteral("Macintosh HD");
                                        o.topRightSymbol = QStringLiteral("heart.fill");
                                        o.topRightSymbolColors = evenStops({QColor(255, 59, 48), QColor(255, 45, 85)});
                                        o.topRightTitle = QStringLiteral("Good");
                                        o.bottomLeftTitle = QStringLiteral("128 GB of 256 GB");
                                        o.bottomRightTitle = percent(s.value);
                                        o.fraction = float(s.value);
                                        return fixed(new PanelLargeBarIndicator(o), 220, 44);
                                    }},
                                   {QStringLiteral("large bar, thick, wifi"), [](const Sample& s) {
                                        // Leaves the leading symbol, the symbol colours and the
                                        // upper right title at their defaults, so the thick bar is
                                        // shown with sparse options in the same 220 by 44 box as
                                        // the full set above.
                                        LargeBarOptions o;
                                        o.topLeftTitle = QStringLiteral("en0");
                                        o.topRightSymbol = QStringLiteral("wifi");
                                        o.bottomLeftTitle = QStringLiteral("Signal Strength");
                                        o.bottomRightTitle = percent(s.value);
                                        o.fraction = float(s.value);
                                        o.thickBar = true;
                                        return fixed(new PanelLargeBarIndicator(o), 220, 44);
                                    }}}));
         }});
    add({area, QStringLiteral("components-panel-labels"), QSize(360, 470), [] {
             // These labels show fixed texts and do not depend on the samples, so they are stacked
             // in one column instead of going through sheet().
             auto* w = new QWidget;
             auto* l = new QVBoxLayout(w);
             // The values are given by position and so depend on the order of the fields in
             // LargeValueOptions. Each std::nullopt holds the place of a field that is left out.
             LargeValueOptions net{QStringLiteral("Wi-Fi"), QStringLiteral("Home Network"), QStringLiteral("Excellent"), QStringLiteral("802.11ax"),
                                   std::nullopt, QStringLiteral("wifi"), std::nullopt, QStringLiteral("dot.radiowaves.left.and.right")};
             l->addWidget(gallery::single(Context::panel, new PanelLargeValueLabel(net), 320));
             // The opposite case to the one above: all but the title stays at its default.
             LargeValueOptions bare;
             bare.title = QStringLiteral("Only a title");
             l->addWidget(gallery::single(Context::panel, new PanelLargeValueLabel(bare), 320));
             LargeValueOptions shortTitle;
             shortTitle.title = QStringLiteral("Processor");
             shortTitle.subtitle = QStringLiteral("8 cores");
             shortTitle.shortTitle = QStringLiteral("CPU");
             l->addWidget(gallery::single(Context::panel, new PanelLargeValueLabel(shortTitle), 320));
             l->addWidget(gallery::single(Context::panel, new ValueLabel(QStringLiteral("Temperature"), QStringLiteral("41 °C"), std::nullopt,
                                                                         QStringLiteral("thermometer")), 320));
             // Narrower than the other rows on purpose of the case: 240 pixels less the host's
             // margins leave 228 for a title and a value that do not fit side by side.
             l->addWidget(gallery::single(Context::panel, new ValueLabel(QStringLiteral("A title far too long for the row it sits in"),
                                                                         QStringLiteral("1,234.5 MB/s")), 240));
             // An empty string, not a missing value: the label is still given a value, with
             // nothing in it to draw.
             l->addWidget(gallery::single(Context::panel, new ValueLabel(QStringLiteral("Empty value"), QString()), 320));
             for (auto a : {PanelTitleAlignment::leading, PanelTitleAlignment::center, PanelTitleAlignment::trailing})
                 l->addWidget(gallery::single(Context::panel, new PanelTitleHeaderView(QStringLiteral("Memory überall"), QStringLiteral("memorychip"), a), 320));
             auto* preview = new PanelTitleHeaderView(QStringLiteral("Title (preview)"), std::nullopt, PanelTitleAlignment::leading);
             preview_(preview, true);
             l->addWidget(gallery::single(Context::panel, preview, 320));
             // Takes the height that is left over, so the labels stay together at the top instead
             // of spreading over the page.
             l->addStretch(1);
             return w;
         }});
    add({area, QStringLiteral("components-panel-icons"), QSize(700, 150), [] {
             auto* w = new QWidget;
             auto* grid = new QGridLayout(w);
             int c = 0;
             // The last name is there for the case of a symbol that is not known, beside nine
             // ordinary ones.
             for (const char* s : {"cpu", "memorychip", "internaldrive", "externaldrive", "thermometer", "wifi", "heart.fill", "bolt.circle",
                                   "dot.radiowaves.left.and.right", "no.such.symbol"}) {
                 // Each symbol fills one column, with the accent colours in row 0 and a gradient
                 // made from a single colour in row 1. The column number goes up only after both
                 // have been added.
                 grid->addWidget(gallery::single(Context::panel, new PanelSymbolIcon(QString::fromLatin1(s), accentSymbolColors())), 0, c);
                 grid->addWidget(gallery::single(Context::panel, new PanelSymbolIcon(QString::fromLatin1(s), evenStops({QColor(255, 59, 48)}))), 1, c);
                 ++c;
             }
             // Each label in this row spans two columns, starting at 0, 2, 4, 6 and 8, so five of
             // them line up with the ten symbols above. A symbol added to the list leaves this row
             // shorter than the others.
             grid->addWidget(gallery::single(Context::panel, new CircleLabelView(QStringLiteral("CPU"), std::nullopt, QColor(0, 122, 255), 40)), 2, 0, 1, 2);
             grid->addWidget(gallery::single(Context::panel, new CircleLabelView(QStringLiteral("CPU"), QStringLiteral("cpu"), QColor(0, 122, 255), 40)), 2, 2, 1, 2);
             // Neither text nor symbol, which leaves the circle with no content to draw.
             grid->addWidget(gallery::single(Context::panel, new CircleLabelView(std::nullopt, std::nullopt, QColor(0, 122, 255), 40)), 2, 4, 1, 2);
             grid->addWidget(gallery::single(Context::panel, new WidgetIconView(QStringLiteral("GPU"), std::nullopt, std::nullopt, 27)), 2, 6, 1, 2);
             // The picture is taken at 54 pixels for an icon of size 27, so it has twice the
             // pixels in each direction.
             grid->addWidget(gallery::single(Context::panel, new WidgetIconView(std::nullopt, std::nullopt,
                                                                                assets::imageNamed(QStringLiteral("graphics"))->pixmap(54, 54).toImage(), 27)),
                             2, 8, 1, 2);
             return w;
         }});
    add({area, QStringLiteral("components-panel-charts"), QSize(1750, 420), [] {
             // The first three rows draw the default hundred readings from history(), and the last
             // three draw the sample's value directly. The empty sample therefore means "no
             // readings" in the upper rows and the value 0 in the lower ones. The widest box sets
             // the width of each column: 300 pixels, or 312 with the host's margins.
             return sheet(Context::panel,
                          rowsFor({{QStringLiteral("bar chart"), [](const Sample& s) { return fixed(new PanelBarChart(history(s)), 250, 32); }},
                                   {QStringLiteral("block chart"), [](const Sample& s) { return fixed(new BlockChartView(history(s)), 300, 29); }},
                                   {QStringLiteral("block chart info 150"), [](const Sample& s) {
                                        return fixed(new BlockChartInfoView(QStringLiteral("CPU Usage"), history(s), percent(s.value)), 150, 49);
                                    }},
                                   {QStringLiteral("vertical bar"), [](const Sample& s) {
                                        return fixed(new PanelVerticalBar(float(s.value), evenStops({QColor(255, 59, 48), QColor(52, 199, 89)})), 3, 40);
                                    }},
                                   {QStringLiteral("circular bar"), [](const Sample& s) { return fixed(new CircularBar(s.value, 24, 4), 24, 24); }},
                                   {QStringLiteral("circular chart"), [](const Sample& s) {
                                        return fixed(new PanelCircularBarChart(s.value, percent(s.value), 40, 5, 1.2), 60, 50);
                                    }}}));
         }});
    return true;
}();

} // namespace gallery_components
