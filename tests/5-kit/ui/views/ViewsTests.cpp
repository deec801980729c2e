// The drawn views by their designed numbers: block chart columns and rounding, ring arcs, the device card's
// estimate and row reuse, the legend's identifier rule, the info table's columns and cells, the fan's speed and
// its deferred update, the storage row's texts, hashing and plain-text labels.
#include "mavrel/ui/views/Bars.h"
#include "mavrel/ui/views/DeviceOverview.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/InfoTable.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <cmath>
#include <memory>
#include <utility>

using namespace mavrel::ui;

namespace {

DataSetupableViewModel barRow(QString id, double fraction = 0.5)
{
    return DataSetupableViewModel::make<DeviceBarWidgetView>(std::move(id), DeviceBarWidgetView::Model{"T", "V", fraction});
}
DataSetupableViewModel bottomRow(QString id, QString left = "App")
{
    return DataSetupableViewModel::make<DeviceBottomEntryView>(std::move(id), DeviceBottomEntryView::Model{std::move(left), "1 %", nullptr});
}
DataSetupableViewModel chartRow(QString id)
{
    return DataSetupableViewModel::make<BlockChartWidgetView>(std::move(id), BlockChartWidgetView::Model{"Load", "5 %", {}, {{1, 2}, {}}});
}
DataSetupableViewModel legendRow(QString id)
{
    return DataSetupableViewModel::make<ChartEntriesEntryView>(std::move(id), ChartEntriesEntryView::Model{"User", "3 %", ColorRef::accent()});
}

} // namespace

TEST(BlockChart, ReadingsRoundToTensHalvesAwayFromZero)
{
    const std::pair<int64_t, int64_t> cases[] = {{14, 10}, {15, 20}, {-15, -20}, {-14, -10}, {4, 0}, {95, 100},
                                                 {INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN}};
    for (auto [in, out] : cases)
        EXPECT_EQ(NSBlockChartView::rounded(in), out) << in;
}

TEST(BlockChart, ColumnsFitTheStripAndNewestStandsRightmost)
{
    const auto grid = NSBlockChartView::gridColumns(100);
    ASSERT_EQ(grid.size(), 33u);
    EXPECT_EQ(grid.front().x, 98);
    EXPECT_EQ(grid.back().x, 2);
    EXPECT_TRUE(NSBlockChartView::gridColumns(2).empty());
    // 0–4 light nothing, 5–14 one block, 120 twelve; negatives nothing; oldest dropped at the left edge.
    std::vector<int64_t> values;
    for (int64_t v : {int64_t(4), int64_t(5), int64_t(14), int64_t(120), int64_t(-30)})
        values.push_back(NSBlockChartView::rounded(v));
    const auto lit = NSBlockChartView::litColumns(100, values);
    ASSERT_EQ(lit.size(), 3u);
    EXPECT_EQ(lit[0], (NSBlockChartView::Column{95, 12}));
    EXPECT_EQ(lit[1], (NSBlockChartView::Column{92, 1}));
    EXPECT_EQ(lit[2], (NSBlockChartView::Column{89, 1}));
    const std::vector<int64_t> many(200, 100);
    EXPECT_EQ(NSBlockChartView::litColumns(30, many).size(), 10u);
    NSBlockChartView view;
    EXPECT_FALSE(view.values().has_value());
    view.setup({{}, ColorRef::accent()});
    ASSERT_TRUE(view.values().has_value());
    EXPECT_TRUE(view.values()->empty());
}

TEST(CircularBar, ArcsRunEndToEndAndStopAtTheFullTurn)
{
    using E = NSCircularBar::BarEntry;
    using A = NSCircularBar::Arc;
    auto arcs = NSCircularBar::arcs({E{0.25, ColorRef::accent()}, E{0.5, ColorRef::accent()}});
    EXPECT_EQ(arcs[0], (A{0, 0.25}));
    EXPECT_EQ(arcs[1], (A{0.25, 0.75}));
    arcs = NSCircularBar::arcs({E{0.8, {}}, E{0.5, {}}, E{0.2, {}}});
    EXPECT_EQ(arcs[1], (A{0.8, 1.0}));
    EXPECT_FALSE(arcs[2].has_value());
    arcs = NSCircularBar::arcs({E{0.5, {}}, E{-0.2, {}}, E{0.1, {}}, E{0, {}}, E{std::nan(""), {}}});
    EXPECT_FALSE(arcs[1].has_value());
    EXPECT_EQ(arcs[2], (A{0.3, 0.4}));
    EXPECT_FALSE(arcs[3].has_value());
    EXPECT_FALSE(arcs[4].has_value());
}

TEST(BarView, FillFollowsTheFractionWithinTheTrack)
{
    EXPECT_EQ(BarView::fillRect({200, 10}, 0.5), QRectF(0, 0, 100, 10));
    EXPECT_EQ(BarView::fillRect({200, 10}, 1.4).width(), 200);
    EXPECT_EQ(BarView::fillRect({200, 10}, std::nan("")).width(), 0);
    EXPECT_EQ(BarView::fillRect({200, 10}, -1).width(), 0);
}

TEST(DeviceOverviewView, EstimateAddsTheDesignedParts)
{
    DeviceOverviewView::Model m;
    // With rows of 41 (bar), 63 (chart) and 16 (bottom) and a title of 22: 262, 260, 192 and 262. A taller font's
    // rows and title add what they grow by; the ring's 120 stays the least the column takes.
    const double bar = DeviceBarWidgetView::fittedHeight(), chart = BlockChartWidgetView::fittedHeight();
    const double bottom = DeviceBottomEntryView::fittedHeight(), title = DeviceOverviewView::titleLine() - 22;
    m.widgetViewModels = {barRow("a"), barRow("b")};
    m.bottomWidgetModels = {bottomRow("1"), bottomRow("2"), bottomRow("3")};
    EXPECT_EQ(*DeviceOverviewView::estimatedHeight(300, m), 262 + title + (std::max(120.0, 2 * bar + 8) - 120) + 3 * (bottom - 16));
    m.widgetViewModels = {barRow("a"), barRow("b"), barRow("c"), barRow("d")};
    m.bottomWidgetModels.clear();
    EXPECT_EQ(*DeviceOverviewView::estimatedHeight(300, m), 260 + title + 4 * (bar - 41));
    m.widgetViewModels.clear();
    EXPECT_EQ(*DeviceOverviewView::estimatedHeight(300, m), 192 + title);
    m.widgetViewModels = {chartRow("u"), barRow("t")};
    m.bottomWidgetModels = {bottomRow("1"), bottomRow("2"), bottomRow("3")};
    EXPECT_EQ(*DeviceOverviewView::estimatedHeight(300, m), 262 + title + (std::max(120.0, chart + bar + 8) - 120) + 3 * (bottom - 16));
}

TEST(DeviceOverviewView, RowsStayWhileTheirTypesStayAndTheSeparatorFollowsTheBottomEntries)
{
    DeviceOverviewView view;
    view.resize(360, 300);
    DeviceOverviewView::Model m{QString("GPU"), nullptr, {}, {chartRow("u"), barRow("t")}, {bottomRow("1")}};
    view.setup(m);
    const std::vector<QWidget*> first = view.widgetViews();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(view.separatorShown());
    m.widgetViewModels = {chartRow("other"), barRow("ids-do-not-matter", 0.9)};
    m.bottomWidgetModels.clear();
    view.setup(m);
    EXPECT_EQ(view.widgetViews(), first);
    EXPECT_EQ(static_cast<DeviceBarWidgetView*>(view.widgetViews()[1])->barView->model()->fraction, 0.9);
    EXPECT_FALSE(view.separatorShown());
    EXPECT_TRUE(view.bottomViews().empty());
    m.widgetViewModels = {barRow("t"), chartRow("u")};
    view.setup(m);
    EXPECT_NE(view.widgetViews()[0], first[0]);
    EXPECT_TRUE(qobject_cast<DeviceBarWidgetView*>(view.widgetViews()[0]));
    m.title.reset();
    view.setup(m);
    EXPECT_EQ(view.titleLabel()->text(), QString());
}

TEST(DeviceOverviewView, ARepaintOfPartOfTheCardDrawsWhatAWholeRepaintDraws)
{
    // A changed figure repaints only its own rectangle; the card's kept look is copied for that part alone.
    DeviceOverviewView view;
    view.resize(300, 262);
    view.setup({QString("CPU"), nullptr, {}, {chartRow("u"), barRow("t")}, {bottomRow("1")}});
    QImage whole(view.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    view.render(&whole);
    for (const QRect part : {QRect(0, 0, 40, 30), QRect(151, 97, 57, 23), QRect(250, 230, 50, 32), QRect(1, 120, 298, 1)}) {
        QImage partial(view.size(), QImage::Format_ARGB32_Premultiplied);
        partial.fill(Qt::white);
        view.render(&partial, part.topLeft(), QRegion(part)); // the part lands where it lies in the card
        EXPECT_EQ(partial.copy(part), whole.copy(part)) << part.x() << "," << part.y();
        // Outside the part nothing was drawn.
        const QRect outside(QPoint(0, 0), view.size());
        bool untouched = true;
        for (int y = 0; y < outside.height() && untouched; y += 7)
            for (int x = 0; x < outside.width() && untouched; x += 7)
                if (!part.contains(x, y))
                    untouched = partial.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_TRUE(untouched) << part.x() << "," << part.y();
    }
    // Two figures far apart: a region of two rectangles, each copied where it lies, taller than a copy band.
    const QRegion two = QRegion(10, 40, 120, 140) + QRegion(200, 150, 80, 20);
    QImage partial(view.size(), QImage::Format_ARGB32_Premultiplied);
    partial.fill(Qt::white);
    view.render(&partial, two.boundingRect().topLeft(), two);
    for (const QRect& r : two)
        EXPECT_EQ(partial.copy(r), whole.copy(r)) << r.x() << "," << r.y();
    EXPECT_EQ(partial.pixel(150, 100), qRgb(255, 255, 255)); // between the two
}

TEST(ChartEntriesWidget, RowsAreRebuiltOnlyWhenTheIdentifierSequenceChanges)
{
    ChartEntriesWidgetView view;
    ChartEntriesWidgetView::Model m{{legendRow("a"), legendRow("b"), legendRow("c")}};
    // Rows of 16 (more where the font needs it) and 2 between them.
    EXPECT_EQ(*ChartEntriesWidgetView::estimatedHeight(100, m), 3 * ChartEntriesEntryView::fittedHeight() + 4);
    EXPECT_GE(ChartEntriesEntryView::fittedHeight(), 16);
    EXPECT_EQ(*ChartEntriesWidgetView::estimatedHeight(100, {}), 0);
    view.setup(m);
    const auto rows = view.rows();
    const QPointer<QWidget> firstRow = rows[0];
    view.setup(m);
    EXPECT_EQ(view.rows(), rows);
    std::swap(m.entries[0], m.entries[1]);
    view.setup(m);
    EXPECT_TRUE(firstRow.isNull());   // made anew
    EXPECT_EQ(view.rows()[0]->objectName(), "b");
}

TEST(InfoTable, HeightsColumnsAndCells)
{
    using T = InfoTableView;
    T::Model compact{{{{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}}, {{{"f", "6"}}}}, T::Style::compact};
    EXPECT_EQ(*T::estimatedHeight(0, compact), 90);
    T::Model standard{{{std::vector<T::Entry>(8, {"x", "y"})}, {}}, T::Style::standard};
    EXPECT_EQ(*T::estimatedHeight(0, standard), 256);
    EXPECT_EQ(*T::estimatedHeight(0, {}), 0);
    EXPECT_EQ(T::updatedColumns({}, compact), (std::vector<QString>{"0", "empty", "1"}));
    EXPECT_EQ(T::updatedColumns({}, standard), (std::vector<QString>{"0", "1"}));
    // Only the style changed: the columns stay as they are.
    EXPECT_EQ(T::updatedColumns({"0", "empty", "1"}, standard), (std::vector<QString>{"0", "empty", "1"}));
    EXPECT_FALSE(T::cell(compact, "empty", 0));
    EXPECT_FALSE(T::cell(compact, "x", 0));
    EXPECT_FALSE(T::cell(compact, "2", 0));
    EXPECT_FALSE(T::cell(compact, "1", 1));
    EXPECT_EQ(*T::cell(compact, "0", 0), (InfoTableEntryCellView::Model{QString("a"), QString("1"), false, true}));
    T::Model repeated{{{{{"k", "v"}, {"m", "n"}, {"k", "v"}}}}, T::Style::standard};
    EXPECT_FALSE(T::cell(repeated, "0", 0)->showSeparator);   // equal to the column's last entry
    EXPECT_TRUE(T::cell(repeated, "0", 1)->showSeparator);
    EXPECT_FALSE(T::cell(repeated, "0", 2)->isFaded);
    // One separator between two data columns, standing between them.
    const auto centres = T::separatorCenters(300, {"0", "empty", "1"}, T::Style::compact);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_NEAR(centres[0], 150, 0.01);
    EXPECT_EQ(T::separatorCenters(300, {"0", "1", "2"}, T::Style::standard).size(), 2u);
    EXPECT_EQ(T::Model::styleFromRaw(0), T::Style::standard);
    EXPECT_EQ(T::Model::styleFromRaw(1), T::Style::compact);
    EXPECT_FALSE(T::Model::styleFromRaw(2));
    EXPECT_FALSE(T::Model::styleFromRaw(-1));
}

TEST(FanView, TurnTimeFollowsTheHeldSpeed)
{
    const std::pair<int64_t, double> cases[] = {{1000, 4.5}, {500, 4.5}, {-7, 4.5}, {2000, 3.5}, {3000, 2.5}, {4500, 1.0}, {10000, 1.0}};
    for (auto [rpm, s] : cases)
        EXPECT_DOUBLE_EQ(FanView::secondsPerTurn(rpm), s) << rpm;
}

TEST(FanView, SpeedIsAppliedLaterAndNeverAfterTheViewIsGone)
{
    auto fan = std::make_unique<FanView>();
    fan->setup({2000});
    EXPECT_FALSE(fan->isTurning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(fan->isTurning());
    EXPECT_EQ(fan->turnDurationMs(), 3500);
    fan->setup({0});
    QCoreApplication::processEvents();
    EXPECT_FALSE(fan->isTurning());
    fan->setup({4500});
    fan.reset();                        // the pending update goes with the view
    QCoreApplication::processEvents();  // would touch freed memory otherwise (caught under the sanitizers)
    SUCCEED();
}

TEST(StorageEntry, FractionAndTextsTruncate)
{
    EXPECT_EQ(StorageOverviewEntryView::usedFraction(5, 0), 0);
    EXPECT_EQ(StorageOverviewEntryView::percentText(0.999), QString("99\u2008%"));
    EXPECT_EQ(StorageOverviewEntryView::percentText(0.4567), QString("45\u2008%"));
    // A drive's share is given as df's whole percent over 100: each must print as that percent (0.29 once gave 28).
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(StorageOverviewEntryView::percentText(percent / 100.0), QString::number(percent) + QString("\u2008%")) << percent;
    EXPECT_EQ(StorageOverviewEntryView::percentText(StorageOverviewEntryView::usedFraction(30, 20)), QString("150\u2008%"));
    StorageOverviewEntryView row;
    row.setup({"<b>Data</b>", nullptr, 0, 0});
    EXPECT_EQ(row.rightDetailLabel->text(), QString("0\u2008%"));
    EXPECT_TRUE(row.leftDetailLabel->text().contains("used out of"));
    EXPECT_EQ(row.barView->model()->fraction, 0);
    EXPECT_EQ(row.titleLabel->textFormat(), Qt::PlainText);
}

TEST(ViewModels, EqualModelsHashAlikeAndImagesCompareByReference)
{
    QImage pixels(4, 4, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    const ImageRef a = makeImage(pixels), b = makeImage(pixels);
    const DeviceBottomEntryView::Model one{"x", "y", a}, same{"x", "y", a}, other{"x", "y", b};
    EXPECT_EQ(one, same);
    EXPECT_EQ(qHash(one, 3), qHash(same, 3));
    EXPECT_NE(one, other);   // same pixels, another image
    // Row descriptions: equal by type and data whatever their identifiers, so they hash alike too.
    EXPECT_EQ(barRow("one"), barRow("two"));
    EXPECT_EQ(qHash(barRow("one"), 1), qHash(barRow("two"), 1));
    DeviceOverviewView::Model m1{QString("A"), a, {}, {barRow("p")}, {}}, m2{QString("A"), a, {}, {barRow("q")}, {}};
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(qHash(m1, 0), qHash(m2, 0));
    EXPECT_EQ(EmptyStateView::Model(), EmptyStateView::Model(QString("Empty Collection"), QString("There is nothing to show here right now.")));
}

TEST(ViewLabels, OutsideTextIsNeverRichText)
{
    DeviceBottomEntryView entry;
    entry.setup({"<img src=\"/etc/passwd\">proc", "1 %", nullptr});
    EXPECT_EQ(entry.leftLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(entry.iconHidden());
    BlockChartWidgetView chart;
    EXPECT_EQ(chart.titleLabel->textFormat(), Qt::PlainText);
    EmptyStateView empty;
    empty.setup({});
    EXPECT_EQ(empty.titleLabel->text(), QString("Empty Collection"));
    EXPECT_EQ(empty.descriptionLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(empty.imageHidden());
}

namespace {
// Counts the font changes a label goes through: each one lays the label out again.
class FontChanges : public QObject {
public:
    explicit FontChanges(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            ++count;
        return false;
    }
};

double textWidthAt(const QLabel& label, double points)
{
    QFont f = label.font();
    f.setPointSizeF(points);
    return QFontMetricsF(f).horizontalAdvance(label.text());
}

// A title and a value label on one line, both in plain 12 point text.
std::pair<QLabel*, QLabel*> titleAndValue(QWidget* parent, const QString& titleText, const QString& valueText)
{
    QLabel* title = makePlainLabel(parent, 12);
    QLabel* value = makePlainLabel(parent, 12);
    title->setText(titleText);
    value->setText(valueText);
    return {title, value};
}
} // namespace

// The pair steps down in half points to the largest size at which both fit across the line (8 points at the
// least), and each label's font is set once, to that size.
TEST(FitTitleAndValue, TheLargestFittingSizeIsSetOnce)
{
    const struct {
        const char* title;
        int width;
    } cases[] = {{"Short", 300}, {"A rather long title of a drive", 150}, {"A title far too long to ever fit in so little room", 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget parent;
        const auto [title, value] = titleAndValue(&parent, QString::fromLatin1(c.title), QStringLiteral("512 GB"));
        FontChanges titleChanges(title), valueChanges(value);
        fitTitleAndValue(title, 14, value, 14, QRect(0, 0, c.width, 40), 4);
        EXPECT_LE(titleChanges.count, 1);
        EXPECT_LE(valueChanges.count, 1);
        const double chosen = title->font().pointSizeF();
        EXPECT_EQ(value->font().pointSizeF(), chosen);
        auto fitsAt = [&](double points) { return textWidthAt(*title, points) + std::ceil(textWidthAt(*value, points)) + 1 + 4 <= c.width; };
        if (chosen > 8) {
            EXPECT_TRUE(fitsAt(chosen)) << chosen;
        }
        if (chosen < 14) {
            EXPECT_FALSE(fitsAt(chosen + 0.5)) << chosen;
        }
    }
}

// Fitting measures a text in a font once: the same pair fitted again (a card set up with the figures it shows)
// measures nothing and comes out the same, and a new value costs the measuring of that value alone.
TEST(FitTitleAndValue, MeasuresOnlyWhatItHasNotMeasured)
{
    const struct {
        const char* title;
        int width;
    } cases[] = {{"Memory Used Now", 300}, {"A rather long title of a drive here", 150}, {"A title far too long to ever fit in so little room", 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget parent;
        const auto [title, value] = titleAndValue(&parent, QString::fromLatin1(c.title), QStringLiteral("812.25 GB"));
        const QRect line(0, 0, c.width, 40);
        fitTitleAndValue(title, 14, value, 14, line, 4);
        const double points = title->font().pointSizeF();
        const QRect titleRect = title->geometry(), valueRect = value->geometry();
        const int64_t measured = fitMeasurements();
        fitTitleAndValue(title, 14, value, 14, line, 4);
        EXPECT_EQ(fitMeasurements(), measured);
        EXPECT_EQ(title->font().pointSizeF(), points);
        EXPECT_EQ(title->geometry(), titleRect);
        EXPECT_EQ(value->geometry(), valueRect);

        // A fresh pair of labels with the same texts is fitted from what was measured, to the same result.
        const auto [title2, value2] = titleAndValue(&parent, title->text(), value->text());
        fitTitleAndValue(title2, 14, value2, 14, line, 4);
        EXPECT_EQ(fitMeasurements(), measured);
        EXPECT_EQ(title2->font().pointSizeF(), points);
        EXPECT_EQ(title2->geometry(), titleRect);
        EXPECT_EQ(value2->geometry(), valueRect);

        // Another value that fits at the full size is one more text to measure; its width is the width measured
        // directly.
        value->setText(QStringLiteral("1.5 GB %1").arg(c.width));
        fitTitleAndValue(title, 14, value, 14, line, 4);
        if (points == 14 && title->font().pointSizeF() == 14) {
            EXPECT_EQ(fitMeasurements(), measured + 1);
        } else {
            EXPECT_GT(fitMeasurements(), measured);
        }
        EXPECT_EQ(value->width(), std::min(int(std::ceil(textWidthAt(*value, value->font().pointSizeF()))) + 1, c.width));
    }
}

// A paint records the texts it draws only while a reader asks for them.
TEST(DrawnTexts, RecordedOnlyWhileAsked)
{
    QWidget root;
    auto* ring = new NSCircularBar(&root);
    ring->resize(120, 120);
    ring->setup({QStringLiteral("Memory"), QStringLiteral("42 %"), {}});
    (void)ring->grab();
    EXPECT_TRUE(drawnTexts(ring).empty());
    recordDrawnTexts(&root, true);
    (void)ring->grab();
    ASSERT_EQ(drawnTexts(ring).size(), 2u);
    EXPECT_EQ(drawnTexts(ring)[0].text, QStringLiteral("42 %"));
    recordDrawnTexts(&root, false);
}
