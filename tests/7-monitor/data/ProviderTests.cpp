/*
 * Checks how a WidgetDataProvider answers widgets from tables that the tests fill by hand. Tables
 * go in through setTable(), readings are appended to entries through update(), and queries pick
 * entries or groups by statistic and index. Everything is synchronous, so results are checked
 * straight after each call without draining an event loop. Many queries tell "no data" (no value)
 * from "data, but none of the wanted class" (an empty result), and the tests hold both apart.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/WidgetDataProvider.h"

using namespace mavrel;
using R = WidgetValueReading;
using S = WidgetStatistic;

namespace {

// The English locale keeps titles comparable with fixed text, and each test starts with a provider
// without tables.
class ProviderTest : public data_test::EnglishLocale {
protected:
    WidgetDataProvider provider;

    std::shared_ptr<WidgetValueData> value(S s, const QString& title = {})
    {
        // An empty title is passed on as no title at all, so that the entry falls back to its own
        // naming.
        return WidgetValueData::create(s, title.isEmpty() ? std::nullopt : std::optional<QString>(title));
    }
    // Titles each entry with its index, so a list of titles shows which entries a query picked and
    // in what order.
    void table(S s, int count)
    {
        WidgetDataProvider::Table t;
        for (int i = 0; i < count; ++i)
            t[i] = value(s, QStringLiteral("%1").arg(i));
        provider.setTable(s, std::move(t));
    }
    std::shared_ptr<WidgetValueData> entry(S s, int index)
    {
        // Throws if the table or the index is missing, and gives null if the entry there is not a
        // value entry.
        return std::dynamic_pointer_cast<WidgetValueData>(provider.data().at(s).at(index));
    }
};

// Turns "no result" into an empty list, so a test that cares about the difference has to check the
// optional itself.
std::vector<QString> titles(const std::optional<std::vector<WidgetDataPtr>>& items)
{
    std::vector<QString> t;
    if (items)
        for (const auto& i : *items)
            t.push_back(i->title());
    return t;
}

// Starts from the kind's default model and then overrides statistics and context, which allows
// pairings of kind and statistic that do not belong together.
std::shared_ptr<MonitorWidget> widget(WidgetKind kind, WidgetStatisticsSet statistics, WidgetContext context)
{
    auto model = StoredWidgetModel::makeDefault(kind);
    model->setStatistics(std::move(statistics));
    model->setContext(context);
    return MonitorWidget::create(std::move(model));
}

} // namespace

TEST_F(ProviderTest, CountsAndSelections)
{
    EXPECT_EQ(provider.dataCount(S::cpuCore), 0);
    table(S::cpuCore, 15);
    EXPECT_EQ(provider.dataCount(S::cpuCore), 15);
    table(S::gpuUsage, 3);
    // The result follows table order, not the order in which the indexes were written: asking for
    // 2 and 0 gives "0", "2".
    EXPECT_EQ(titles(provider.dataItems(WidgetStatisticsSet({{S::gpuUsage, {2, 0}}}))), (std::vector<QString>{"0", "2"}));
    EXPECT_EQ(titles(provider.dataItems(WidgetStatisticsSet::of({S::gpuUsage}))), (std::vector<QString>{"0", "1", "2"}));

    // Statistics without tables give nothing from any query.
    const auto none = WidgetStatisticsSet::of({S::fanSpeed, S::uptime});
    EXPECT_FALSE(provider.dataItems(none));
    EXPECT_FALSE(provider.data<WidgetValueData>(none));
    EXPECT_FALSE(provider.dataGroups(none));
    EXPECT_FALSE(provider.dataGroup(none));
    // The table exists, but index 7 is beyond its three entries; a selection that hits nothing
    // gives no value, not an empty list.
    EXPECT_FALSE(provider.dataItems(WidgetStatisticsSet({{S::gpuUsage, {7}}})));

    // A class none of the entries has: an empty array, not nothing.
    const auto storage = provider.data<StorageWidgetData>(WidgetStatisticsSet::of({S::gpuUsage}));
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage->items().empty());
    EXPECT_EQ(provider.data<WidgetValueData>(WidgetStatisticsSet::of({S::gpuUsage}))->items().size(), 3u);
}

TEST_F(ProviderTest, Groups)
{
    table(S::gpuUsage, 2);
    table(S::gpuMemoryUsage, 1);
    // Groups are formed per index across the tables. Index 0 is in both, giving a group of two;
    // index 1 is in gpuUsage only, giving a group of one.
    const auto groups = provider.dataGroups(WidgetStatisticsSet::of({S::gpuUsage, S::gpuMemoryUsage}));
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->items().size(), 2u);
    EXPECT_EQ(groups->items()[0]->data().size(), 2u);
    EXPECT_EQ(groups->items()[1]->data().size(), 1u);
    // Index sets apply to the groups.
    const auto second = provider.dataGroups(WidgetStatisticsSet({{S::gpuUsage, {1}}, {S::gpuMemoryUsage, {1}}}));
    // Only gpuUsage has an entry at index 1, and one table having it is enough to form the group.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->items().size(), 1u);
    // An index of an entry of another class is still a group, without that member.
    provider.setTable(S::storageUsage, {{4, StorageWidgetData::create(S::storageUsage, std::nullopt, {}, std::nullopt, QStringLiteral("d"),
                                                                      Drive::DriveType::solidState, {})}});
    // The table's only key is 4, so groups follow the indexes actually present and need not start
    // at 0.
    const auto odd = provider.dataGroups(WidgetStatisticsSet::of({S::storageUsage}));
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->items().size(), 1u);
    EXPECT_TRUE(odd->items()[0]->data().empty());

    // The single group takes the first entry of each table, whatever the index sets say.
    table(S::cpuUsage, 1);
    // The index sets ask for nothing from cpuUsage and for entry 1 of gpuUsage, yet entry 0 of
    // each is expected.
    const auto single = provider.dataGroup(WidgetStatisticsSet({{S::cpuUsage, {}}, {S::gpuUsage, {1}}}));
    ASSERT_TRUE(single);
    EXPECT_EQ((*single)[S::gpuUsage], entry(S::gpuUsage, 0));
    EXPECT_EQ((*single)[S::cpuUsage], entry(S::cpuUsage, 0));
}

TEST_F(ProviderTest, AppendsReachOnlyExistingValueEntries)
{
    int announced = 0;
    auto token = provider.objectWillChange().sink([&](const tolvane::Unit&) { ++announced; });
    table(S::cpuCore, 2);
    // Setting a table announces once on the provider; the later checks use this as their baseline.
    EXPECT_EQ(announced, 1);
    // A vector is matched to entries by position, so with three readings and two entries the last
    // one is dropped.
    provider.update(S::cpuCore, std::vector<R>{R(1.0, std::nullopt, std::nullopt, 1), R(2.0, std::nullopt, std::nullopt, 1),
                                               R(3.0, std::nullopt, std::nullopt, 1)});
    EXPECT_EQ(entry(S::cpuCore, 0)->value(), 1.0);
    EXPECT_EQ(entry(S::cpuCore, 1)->value(), 2.0);
    EXPECT_EQ(provider.dataCount(S::cpuCore), 2); // the third reading made no entry
    EXPECT_EQ(announced, 1);                      // appends announce on the entries only

    // A map is matched by key: 1 has an entry, 9 has none and is ignored, and entry 0 keeps just
    // its first reading.
    provider.update(S::cpuCore, std::map<int, R>{{1, R(5.0, std::nullopt, std::nullopt, 2)}, {9, R(6.0, std::nullopt, std::nullopt, 2)}});
    EXPECT_EQ(entry(S::cpuCore, 1)->value(), 5.0);
    EXPECT_EQ(entry(S::cpuCore, 0)->readings().size(), 1u);

    // No index 0, or a storage entry there: nothing changes.
    provider.setTable(S::cpuUsage, {{1, value(S::cpuUsage)}});
    // A single reading is meant for index 0 only. It does not move on to the entry at index 1.
    provider.update(S::cpuUsage, R(1.0, std::nullopt, std::nullopt, 1));
    EXPECT_TRUE(entry(S::cpuUsage, 1)->readings().empty());
    auto drive = StorageWidgetData::create(S::storageUsage, std::nullopt, {}, std::nullopt, QStringLiteral("d"), Drive::DriveType::solidState, {});
    provider.setTable(S::storageUsage, {{0, drive}});
    // Index 0 exists here but holds a storage entry, which does not take value readings and so
    // stays untouched.
    provider.update(S::storageUsage, R(1.0, std::nullopt, std::nullopt, 1));
    EXPECT_TRUE(drive->readings().empty());
    provider.update(S::fanSpeed, R(1.0, std::nullopt, std::nullopt, 1)); // no table at all

    // The caller's function sees each element with its entry.
    std::vector<std::pair<int, QString>> seen;
    // The function form follows the same matching rules, so it is not called for 30, which has no
    // entry at index 2.
    provider.update(S::cpuCore, std::vector<int>{10, 20, 30}, [&](const int& v, WidgetValueData& e) { seen.emplace_back(v, e.title()); });
    EXPECT_EQ(seen, (std::vector<std::pair<int, QString>>{{10, "0"}, {20, "1"}}));
    seen.clear();
    provider.update(S::cpuCore, std::map<int, int>{{1, 7}, {4, 8}}, [&](const int& v, WidgetValueData& e) { seen.emplace_back(v, e.title()); });
    EXPECT_EQ(seen, (std::vector<std::pair<int, QString>>{{7, "1"}}));
}

TEST_F(ProviderTest, WidgetTitlesSymbolsAndFirstEntries)
{
    table(S::cpuUsage, 1);
    table(S::cpuUserUsage, 1);
    auto cpu = widget(WidgetKind::cpuUsage, WidgetStatisticsSet::of({S::cpuUsage, S::cpuUserUsage}), WidgetContext::status);
    // With two statistics that both have entries, the one for overall CPU usage is picked.
    EXPECT_EQ(provider.firstDataItem(*cpu), entry(S::cpuUsage, 0));
    EXPECT_EQ(provider.title(*cpu), "CPU"); // the entry's short title
    EXPECT_EQ(provider.symbol(*cpu), "squareshape.dashed.squareshape");

    // A custom title overrides everything; an empty one gives none.
    cpu->setTitleSettings(WidgetTitleSettings(true, QStringLiteral("Mine"), true));
    EXPECT_EQ(provider.title(*cpu), "Mine");
    // An empty custom title is a choice in itself: it hides the title and does not fall back to
    // the entry's or the kind's.
    cpu->setTitleSettings(WidgetTitleSettings(true, QString(), true));
    EXPECT_FALSE(provider.title(*cpu));

    // A status widget whose first entry has no short title gets none, not the kind's title.
    provider.setTable(S::uptime, {{0, value(S::uptime)}});
    auto up = widget(WidgetKind::uptime, WidgetStatisticsSet::of({S::uptime}), WidgetContext::status);
    EXPECT_FALSE(provider.title(*up));
    // In a panel (no title of its own) and without entries: the kind's title.
    auto panel = widget(WidgetKind::uptime, WidgetStatisticsSet::of({S::uptime}), WidgetContext::panel);
    EXPECT_EQ(provider.title(*panel), "Uptime");
    // With no table for the fans there is no entry to ask for a short title, so even a status
    // widget uses the kind's title.
    auto empty = widget(WidgetKind::fanSensor, WidgetStatisticsSet::of({S::fanSpeed}), WidgetContext::status);
    EXPECT_EQ(provider.title(*empty), "Fans");
    EXPECT_FALSE(provider.firstDataItem(*empty));

    // Shortcuts have no data whatever the table holds.
    auto shortcuts = widget(WidgetKind::shortcuts, WidgetStatisticsSet::of({S::cpuUsage}), WidgetContext::panel);
    // The cpuUsage table does have an entry at this point, so the missing result comes from the
    // widget's kind.
    EXPECT_FALSE(provider.firstDataItem(*shortcuts));

    table(S::gpuUsage, 2);
    auto gpu = widget(WidgetKind::gpuUsage, WidgetStatisticsSet::of({S::gpuUsage}), WidgetContext::panel);
    EXPECT_EQ(provider.firstDataItem(*gpu), entry(S::gpuUsage, 0));

    auto drive = StorageWidgetData::create(S::storageUsage, std::nullopt, {}, std::nullopt, QStringLiteral("d"), Drive::DriveType::solidState, {});
    provider.setTable(S::storageUsage, {{0, drive}});
    auto storage = widget(WidgetKind::storageUsage, WidgetStatisticsSet::of({S::storageUsage}), WidgetContext::status);
    // Storage and network widgets get entries of their own classes, so the first entry is not
    // limited to value entries.
    EXPECT_EQ(provider.firstDataItem(*storage), drive);
    EXPECT_EQ(provider.title(*storage), "SSD");

    auto service = NetworkServiceWidgetData::create(QStringLiteral("Home"), {}, std::nullopt, QStringLiteral("wlan0"), MonitorNetworkInterfaceType::wifi);
    provider.setTable(S::networkService, {{0, service}});
    auto net = widget(WidgetKind::networkService, WidgetStatisticsSet::of({S::networkService}), WidgetContext::status);
    EXPECT_EQ(provider.firstDataItem(*net), service);
    // The statistic leads to a table with an entry, but its class does not fit the kind of widget,
    // so nothing is returned.
    auto netInterface = widget(WidgetKind::networkInterface, WidgetStatisticsSet::of({S::networkService}), WidgetContext::panel);
    EXPECT_FALSE(provider.firstDataItem(*netInterface)); // a service entry does not stand for an interface widget
}
