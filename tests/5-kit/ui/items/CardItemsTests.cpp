// The hardware cards: fan speed text and drawing ownership, sensor card rows and reuse, the line chart's
// series and labels, pill badges, the header's accessories and the benchmark tiles.
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/items/OverviewItems.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointer>

#include <cmath>

using namespace mavrel::ui;

namespace {

// Builds a sensor chart model with a fixed title and series, so that the tests vary just the
// identifier and the value text.
DataSetupableViewModel sensor(QString id, QString value = "40 °C")
{
    return DataSetupableViewModel::make<BlockChartWidgetView>(std::move(id), BlockChartWidgetView::Model{"Core", std::move(value), {}, {{1}, {}}});
}

} // namespace

TEST(FanItem, SpeedTextAndOneDrawingInOneContainer)
{
    // Zero is a real reading and gets its own wording, while a missing reading becomes "Unknown".
    // The two must not be merged.
    EXPECT_EQ(FanViewItem::speedText(0), QString("0 RPM (inactive)"));
    EXPECT_EQ(FanViewItem::speedText(2400), QString("2400 RPM"));
    EXPECT_EQ(FanViewItem::speedText(std::nullopt), QString("Unknown"));
    QWidget owner;
    // The drawing starts under `owner` and is moved by setup(). The QPointer would turn null if
    // one of the moves deleted it.
    QPointer<FanView> fan = new FanView(&owner);
    FanViewItem first, second;
    first.setup({fan, "Exhaust", 1200, {}});
    // Repeating the setup with the same drawing must leave one copy in the container, not stack a
    // second.
    first.setup({fan, "Exhaust", 1200, {}});
    EXPECT_EQ(first.fanViewContainer->findChildren<FanView*>().size(), 1);
    EXPECT_EQ(first.speedLabel->textFormat(), Qt::RichText);   // only digits and a fixed unit, escaped
    second.setup({fan, "Exhaust", std::nullopt, {}});
    // A widget has one parent, so giving the drawing to the second card takes it out of the first.
    // Two cards cannot show the same FanView at once.
    EXPECT_EQ(fan->parentWidget(), second.fanViewContainer);
    EXPECT_TRUE(first.fanViewContainer->findChildren<FanView*>().isEmpty());
    EXPECT_EQ(second.speedLabel->text(), QString("Unknown"));
    // The format has to be set again on each setup: a card that showed a speed as rich text must
    // go back to plain text for "Unknown".
    EXPECT_EQ(second.speedLabel->textFormat(), Qt::PlainText);
    // Pending events run first, so a start of the animation left in the queue would have happened
    // before the check. The last setup had no speed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fan->isTurning());
    FanViewItem::Model a{fan, "x", 1, {}}, b{fan, "x", std::nullopt, {}};
    EXPECT_NE(a, b);
    EXPECT_EQ(estimatedHeightOf<FanViewItem>(1, nullptr), FanViewItem::fittedHeight());
    EXPECT_GE(FanViewItem::fittedHeight(), 164);
}

TEST(ModularChartItem, RowsOfTwoAndReuseOfEqualCounts)
{
    // Five charts make three rows, two of them full and the last with a single chart.
    ModularBlockChartViewItem::Model m{QString("CPU"), nullptr, {sensor("a"), sensor("b"), sensor("c"), sensor("d"), sensor("e")}, std::nullopt};
    // The heights for lines of 22 (title) and 19 and 16 (a row's); a taller font adds to the title and to each row.
    const std::pair<int, double> cases[] = {{0, 54}, {1, 129}, {2, 129}, {3, 204}, {4, 204}, {5, 279}};
    const double titleGrowth = ModularBlockChartViewItem::titleLineHeight() - 22;
    const double rowGrowth = BlockChartWidgetView::fittedHeight() - BlockChartWidgetView::height;
    for (auto [n, h] : cases) {
        ModularBlockChartViewItem::Model k = m;
        // The list starts with five charts and n is at most 5, so this shortens it or leaves it
        // alone; the second argument is the filler that this form of resize() takes.
        k.chartModels.resize(size_t(n), sensor("x"));
        EXPECT_EQ(*ModularBlockChartViewItem::estimatedHeight(1, k), h + titleGrowth + std::ceil(n / 2.0) * rowGrowth) << n;
    }
    ModularBlockChartViewItem item;
    item.resize(500, 279);
    item.setup(m);
    ASSERT_EQ(item.widgets().size(), 5u);
    // 500 - 32 = 468 is the whole inner width of the card. A chart without a neighbour takes it
    // all instead of half.
    EXPECT_EQ(item.widgets()[4]->width(), 500 - 32);   // the odd one fills its row
    const QPointer<QWidget> kept = item.widgets()[0];
    m.chartModels[0] = sensor("new id", "99 °C");
    item.setup(m);
    // The count is still five, so the widgets are reused by position even though the first chart's
    // identifier changed. The new value must then reach the old widget.
    EXPECT_EQ(item.widgets()[0], kept.data());
    EXPECT_EQ(static_cast<BlockChartWidgetView*>(item.widgets()[0])->valueLabel->text(), QString("99 °C"));
    m.chartModels.pop_back();
    item.setup(m);
    // A different count, four instead of five, rebuilds the widgets. The old one has to be gone
    // when setup() returns, because the test runs no event loop before looking.
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(item.titleLabel->text(), QString("CPU"));
}

TEST(LineChartItem, SeriesWindowLabelsAndEquality)
{
    // Label numbers are cut towards zero, not rounded: 99.99 gives 99 and -3.9 gives -3. The value
    // -0.5 must come out as "0", without a minus sign.
    EXPECT_EQ(LargeLineChartViewItem::wholeNumberText(99.99), QString("99"));
    EXPECT_EQ(LargeLineChartViewItem::wholeNumberText(-0.5), QString("0"));
    EXPECT_EQ(LargeLineChartViewItem::wholeNumberText(-3.9), QString("-3"));
    // NaN and numbers too large for an integer give an empty text. Converting such a double to an
    // integer type is undefined in C++, so they have to be caught before the conversion.
    EXPECT_EQ(LargeLineChartViewItem::wholeNumberText(std::nan("")), QString());
    EXPECT_EQ(LargeLineChartViewItem::wholeNumberText(1e30), QString());
    LargeLineChartViewItem item;
    item.setup({{1, 2, 3}, QString(), std::nullopt, true, 5});
    // The window holds five points but there are three values, so zeros fill the front and the
    // newest value stays at the right edge, at x = 4.
    EXPECT_EQ(item.chartView->points(), (std::vector<QPointF>{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}}));
    EXPECT_TRUE(item.titleLabel->isHidden());
    EXPECT_EQ(item.chartView->labelText(12.7), QString("12"));
    item.setup({{1, 2, 3, 4}, QString("Reads"), std::nullopt, true, 2});
    // With a window of two, the oldest values drop out: 3 and 4 remain and x starts again at 0.
    EXPECT_EQ(item.chartView->points(), (std::vector<QPointF>{{0, 3}, {1, 4}}));
    EXPECT_FALSE(item.titleLabel->isHidden());
    LargeLineChartViewItem::Model a{{1}, QString("t"), {}, false, {}, [](double) { return QString("a"); }};
    LargeLineChartViewItem::Model b{{1}, QString("t"), {}, false, {}, [](double) { return QString("b"); }};
    // The two models differ just in their label function. A std::function cannot be compared with
    // another, so it stays out of equality, and the hash has to leave it out as well.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a, 9), qHash(b, 9));
}

TEST(CardItem, PillOnlyForABadgeText)
{
    CardViewItem card;
    card.setup({QString("Drive"), std::nullopt, nullptr, std::nullopt});
    EXPECT_FALSE(card.badgeShown());
    card.setup({std::nullopt, std::nullopt, nullptr, QString("Benchmarking\u2026")});
    EXPECT_TRUE(card.badgeShown());
    // A present but empty text draws no pill, and the pill comes back with a text.
    card.setup({QString("Drive"), std::nullopt, nullptr, QString()});
    EXPECT_FALSE(card.badgeShown());
    card.setup({std::nullopt, std::nullopt, nullptr, QString("Benchmarking\u2026")});
    EXPECT_TRUE(card.badgeShown());
    // The card showed "Drive" before. An absent title must clear the label, or a reused card would
    // keep the name of its former entry.
    EXPECT_EQ(card.titleLabel->text(), QString());
    const ImageRef image = makeImage(QImage(2, 2, QImage::Format_ARGB32));
    EXPECT_EQ((CardViewItem::Model{QString("a"), {}, image, {}}), (CardViewItem::Model{QString("a"), {}, image, {}}));
    // An absent badge and an empty one are different models, although neither draws a pill.
    EXPECT_NE((CardViewItem::Model{QString("a"), {}, image, {}}), (CardViewItem::Model{QString("a"), {}, image, QString()}));
}

TEST(HeaderItem, AccessoriesByIdentifierAndConfiguredOnChange)
{
    // Counts the runs of the configure callback, which is how the test tells a view that was
    // reused untouched from one that was updated or rebuilt.
    int configured = 0;
    auto accessory = [&](QString id, double f) {
        return DataSetupableViewModel::make<DeviceBarWidgetView>(std::move(id), DeviceBarWidgetView::Model{"T", "V", f},
                                                                 [&](DeviceBarWidgetView&) { ++configured; });
    };
    LargeEntityHeaderViewItem header;
    // Subtitle and size text are both present but empty, and the header treats them differently:
    // the subtitle is hidden while the size box stays.
    LargeEntityHeaderViewItem::Model m{QString("GPU"), QString(), std::nullopt, nullptr, QString(), std::nullopt, {accessory("bar", 0.1)}};
    header.setup(m);
    EXPECT_TRUE(header.subtitleLabel->isHidden());
    EXPECT_TRUE(header.sizeBoxShown());   // an empty size text still shows the box
    EXPECT_TRUE(header.sizeDetailLabel->isHidden());
    EXPECT_EQ(configured, 1);
    // The QPointer shows later whether this view was deleted; a raw pointer could not tell that
    // from a new view at the same address.
    const QPointer<QWidget> first = header.accessories()[0];
    header.setup(m);
    EXPECT_EQ(configured, 1);   // same model: nothing to configure
    EXPECT_EQ(header.accessories()[0], first.data());
    m.accessoryViews = {accessory("bar", 0.7)};
    header.setup(m);
    // The identifier is the same and the fraction went from 0.1 to 0.7, so the existing view is
    // configured a second time and kept.
    EXPECT_EQ(configured, 2);
    EXPECT_EQ(header.accessories()[0], first.data());
    m.accessoryViews = {accessory("renamed", 0.7)};   // equal model, new identifier: a fresh view, configured
    header.setup(m);
    EXPECT_TRUE(first.isNull());
    // The count goes from 2 to 3 although the model's data is equal, because a fresh view has not
    // been configured yet.
    EXPECT_EQ(configured, 3);
}

TEST(BenchmarkItem, TilesReadAndWrite)
{
    DiskBenchmarkResultViewItem item;
    item.setup({"Drive", nullptr, std::nullopt, 1'234'000'000, 0, DiskBenchmarkResultViewItem::Model::Rank::first});
    EXPECT_EQ(item.readView->titleLabel->text(), QString("Read"));
    EXPECT_TRUE(item.readView->valueLabel->text().endsWith("/s"));
    // The unit has to follow the size text directly, without a space before the slash.
    EXPECT_FALSE(item.readView->valueLabel->text().endsWith(" /s"));
    EXPECT_EQ(item.writeView->titleLabel->text(), QString("Write"));
    EXPECT_EQ(estimatedHeightOf<DiskBenchmarkResultViewItem>(1, nullptr), DiskBenchmarkResultViewItem::fittedHeight());
    EXPECT_GE(DiskBenchmarkResultViewItem::fittedHeight(), 58);
    DiskBenchmarkResultViewItem::Model a{"D", nullptr, {}, 1, 2, {}}, b = a;
    // The copy differs in its rank alone, which shows that the rank takes part in equality.
    b.rank = DiskBenchmarkResultViewItem::Model::Rank::third;
    EXPECT_NE(a, b);
    using Rank = DiskBenchmarkResultViewItem::Model::Rank;
    // Raw ranks count from zero, so raw 0 is first place and raw 2 is third.
    EXPECT_EQ(DiskBenchmarkResultViewItem::Model::rankFromRaw(0), Rank::first);
    EXPECT_EQ(DiskBenchmarkResultViewItem::Model::rankFromRaw(1), Rank::second);
    EXPECT_EQ(DiskBenchmarkResultViewItem::Model::rankFromRaw(2), Rank::third);
    // Values just outside the range on either side, 3 and -1, must give no rank rather than be
    // clamped to the nearest.
    for (int unknown : {3, -1, 100})
        EXPECT_FALSE(DiskBenchmarkResultViewItem::Model::rankFromRaw(unknown)) << unknown;
}

TEST(ThumbnailItems, EveryTextAndImageIsReplacedOnSetup)
{
    const ImageRef image = makeImage(QImage(8, 8, QImage::Format_ARGB32));
    LargeThumbnailViewItem thumb;
    // The tags are there on purpose: with the plain text format the label shows them as characters
    // instead of turning the name italic.
    thumb.setup({QString("Benchmark"), QString("<i>drive</i>"), image});
    EXPECT_EQ(thumb.image(), image);
    EXPECT_EQ(thumb.subtitleLabel->textFormat(), Qt::PlainText);
    // An empty model has to wipe the title and the image of the previous one, since items are set
    // up again for other entries.
    thumb.setup({});
    EXPECT_EQ(thumb.titleLabel->text(), QString());
    EXPECT_FALSE(thumb.image());
    HeroViewItem hero;
    hero.setup({QString("Title"), std::nullopt, QString("Text"), image});
    // The second model leaves out what the first one set and sets what it left out, so a label
    // that setup() skipped would still show its old text.
    hero.setup({std::nullopt, QString("Detail"), std::nullopt, image});
    EXPECT_EQ(hero.titleLabel->text(), QString());
    EXPECT_EQ(hero.detailLabel->text(), QString("Detail"));
    EXPECT_EQ(hero.descriptionLabel->text(), QString());
    // The copy has the same pixels but is another image object. Equality goes by the image
    // reference and does not compare pixels.
    EXPECT_NE((HeroViewItem::Model{{}, {}, {}, image}), (HeroViewItem::Model{{}, {}, {}, makeImage(*image)}));
}

namespace {

// Lines a line-limited label shows at its present width.
int shownLines(const LineLimitedLabel* label)
{
    // limitedLines() separates the lines with newlines, so the number of lines is the newlines
    // plus one. An empty text has no newline either and needs its own case to count as 0.
    const QString shown = limitedLines(label->text(), label->font(), label->width(), label->maxLines());
    return shown.isEmpty() ? 0 : int(shown.count(QLatin1Char('\n'))) + 1;
}

const QString longCardText = QString("Very long drive name that wraps over many lines of a narrow card, ").repeated(4);

} // namespace

TEST(CardItem, TitleAndSubtitleAreCutToTwoLinesWithAnEllipsis)
{
    CardViewItem card;
    // The narrow width is set before the text, because where the lines break depends on the
    // label's width.
    card.resize(180, 230);
    card.show();
    card.setup({longCardText, longCardText, nullptr, std::nullopt});
    for (const LineLimitedLabel* label : {card.titleLabel, card.subtitleLabel}) {
        EXPECT_EQ(shownLines(label), 2);
        const QString shown = limitedLines(label->text(), label->font(), label->width(), label->maxLines());
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The label may be as tall as two line spacings, rounded up, plus one pixel of slack. A
        // taller one would be keeping room for lines that are cut.
        EXPECT_LE(label->height(), int(std::ceil(2 * QFontMetricsF(label->font()).lineSpacing())) + 1);
        EXPECT_EQ(label->text(), longCardText);   // the full text stays the label's value
    }
    card.setup({QString("SSD"), std::nullopt, nullptr, std::nullopt});
    EXPECT_EQ(shownLines(card.titleLabel), 1);
    EXPECT_EQ(shownLines(card.subtitleLabel), 0);
    // A missing subtitle takes up no height at all, not the height of an empty line.
    EXPECT_EQ(card.subtitleLabel->height(), 0);
}

TEST(CardItem, SingleLineTitlesOfOutsideNamesEndInAnEllipsis)
{
    // Fan, sensor group and drive names come from the hardware: one line each, never a clipped half word.
    FanViewItem fan;
    fan.show();
    // The card also accepts a null drawing, which suits this test because just the name label is
    // read.
    fan.setup({nullptr, longCardText, 1200, {}});
    DiskBenchmarkResultViewItem bench;
    bench.resize(600, int(DiskBenchmarkResultViewItem::height));
    bench.show();
    bench.setup({longCardText, nullptr, longCardText, 1, 1, std::nullopt});
    ModularBlockChartViewItem sensors;
    sensors.resize(400, 200);
    sensors.show();
    // The value text stands on the same card as the long name, so the title has to be cut and not
    // push it away.
    sensors.setup({longCardText, nullptr, {}, QString("40 °C")});
    BatteryOverviewViewItem battery;
    battery.show();
    battery.setup({longCardText, 87, true, 92, longCardText});
    LargeEntityHeaderViewItem header;
    header.resize(700, 170);
    header.show();
    header.setup({longCardText, longCardText, longCardText, nullptr, QString("1 TB"), std::nullopt, {}});
    // Both checks are needed: maxLines() is the configured limit, and shownLines() is what comes
    // out at the width the label has now.
    for (const LineLimitedLabel* label : {fan.nameLabel, bench.titleLabel, bench.subtitleLabel, sensors.titleLabel, battery.titleLabel,
                                          battery.remainingLabel, header.titleLabel, header.subtitleLabel, header.detailLabel}) {
        EXPECT_EQ(label->maxLines(), 1);
        EXPECT_EQ(shownLines(label), 1);
    }
}

TEST(LineChartItem, ADescriptionOfThreeLinesShowsTwo)
{
    LargeLineChartViewItem item;
    item.resize(700, int(LargeLineChartViewItem::height));
    item.show();
    // Line breaks inside the text count as lines too, so "three" is dropped although each line is
    // short.
    item.setup({{1, 2, 3}, QString("Operations (Read)"), QString("one\ntwo\nthree"), false, 5});
    EXPECT_EQ(shownLines(item.descriptionLabel), 2);
    // The height is exactly two line spacings, so no strip of the third line can show.
    EXPECT_EQ(item.descriptionLabel->height(), 2 * item.descriptionLabel->fontMetrics().lineSpacing());
    item.setup({{1}, QString(), std::nullopt, false, 5});
    // An empty title and an absent description are both hidden, which clears what the previous
    // setup showed.
    EXPECT_TRUE(item.titleLabel->isHidden());
    EXPECT_TRUE(item.descriptionLabel->isHidden());
}

TEST(LineChartItem, TheTitleColumnWidensToTheTitleUpToHalfTheCard)
{
    struct Case {
        int card, title, column;
    };
    // The column starts at 40% of the card but at most 220, grows to the title's width, and stops
    // at half the card. For a card of 440: no title gives 176, a title of 200 gives 200, and one
    // of 400 stops at 220. In a card of 100, half the card, 50, wins over a title of 500.
    for (const Case c : {Case{440, 0, 176}, Case{440, 150, 176}, Case{440, 200, 200}, Case{440, 400, 220}, Case{1000, 0, 220},
                         Case{1000, 300, 300}, Case{1000, 900, 500}, Case{100, 500, 50}})
        EXPECT_EQ(LargeLineChartViewItem::textColumnWidth(c.card, c.title), c.column) << c.card << " " << c.title;

    // The statistics' titles show whole, on one line where half the card holds them, else on two; the
    // description stands under the title's last line; an outside name ends in an ellipsis.
    LargeLineChartViewItem item;
    item.show();
    struct Shown {
        int card;
        QString title;
        int lines;
    };
    // The same long title takes two lines in cards of 440 and 720 and one in a card of 1120, where
    // the column may grow to 560.
    for (const Shown& c : {Shown{440, "Operations (Read)", 1}, Shown{440, "Device Utilization At Current Power State", 2},
                           Shown{720, "Device Utilization At Current Power State", 2}, Shown{1120, "Device Utilization At Current Power State", 1}}) {
        item.resize(c.card, int(LargeLineChartViewItem::height));
        item.setup({{1, 2, 3}, c.title, QString("The number of read operations"), false, {}});
        // The label's own line limit is used here, so an ellipsis in the result would mean that
        // the title does not fit its column.
        const QString shown = limitedLines(c.title, item.titleLabel->font(), item.titleLabel->width(), LargeLineChartViewItem::titleLines);
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << c.card << " " << c.title.toStdString();
        EXPECT_EQ(shownLines(item.titleLabel), c.lines) << c.card << " " << c.title.toStdString();
        EXPECT_GE(item.titleLabel->height(), c.lines * item.titleLabel->fontMetrics().lineSpacing());
        // The description's place depends on the title's real height, so it must move down when
        // the title takes a second line. The next check keeps it 12 above the card's lower edge at
        // the same time.
        EXPECT_GE(item.descriptionLabel->y(), item.titleLabel->geometry().bottom());
        EXPECT_LE(item.descriptionLabel->geometry().bottom(), int(LargeLineChartViewItem::height) - 12);
        // 44 is the allowance for margins and gaps: a card of 440 must leave the chart at least
        // 220 - 44 = 176.
        EXPECT_GE(item.chartView->width(), c.card / 2 - 44);   // the chart keeps half the card
    }
    item.resize(440, int(LargeLineChartViewItem::height));
    item.setup({{1, 2, 3}, longCardText, std::nullopt, false, {}});
    EXPECT_EQ(shownLines(item.titleLabel), 2);
    EXPECT_TRUE(limitedLines(longCardText, item.titleLabel->font(), item.titleLabel->width(), 2).endsWith(QChar(0x2026)));
}

TEST(BadgeCardItem, DescriptionTakesTheWholeLinesTheCardHolds)
{
    BadgeCardViewItem card;
    card.show();
    card.setup({QString("Health"), longCardText, {}});
    // The heights below are built from the font's own line spacing, so the cases hold whatever
    // font the platform supplies.
    const int line = card.descriptionLabel->fontMetrics().lineSpacing();
    struct Case {
        int height;
        int lines;
    };
    // 40 points above the description and 12 below it.
    for (const Case c : {Case{52 + 3 * line, 3}, Case{52 + 3 * line - 1, 2}, Case{40, 1}}) {
        // The card is already shown, so resize() runs its resize handling at once and the limit
        // can be read on the next line.
        card.resize(360, c.height);
        EXPECT_EQ(card.descriptionLabel->maxLines(), c.lines) << c.height;
    }
}
