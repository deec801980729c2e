/*
 * Checks the observable entries behind the monitor widgets: single values, groups of them, disks
 * with volumes, and network interfaces and services. Readings are appended through update, which
 * trims the history to 100, and the text getters work from the newest reading, giving no text or a
 * placeholder when there is none. Changes are announced to subscribers, and a group passes on the
 * announcements of the members it was created with. Expected texts assume the en_US locale that
 * the base fixture sets.
 */
#include "DataTestSupport.h"

#include "mavrel/monitor/data/NetworkWidgetData.h"
#include "mavrel/monitor/data/StorageWidgetData.h"

#include <QThread>

#include <cmath>
#include <limits>

using namespace mavrel;
using R = WidgetValueReading;

namespace {
class EntryTest : public data_test::EnglishLocale {};

// Value and timestamp both equal the index, so the timestamp at the front of a history tells how
// many old readings were dropped.
std::vector<R> readings(int n)
{
    std::vector<R> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(double(i), std::nullopt, std::nullopt, double(i));
    return v;
}

// Counts the change announcements of an observable object.
struct Announcements {
    // The callback captures this, so the counter must stay where it was built. Members are
    // initialised in declaration order, so count is already 0 when the subscription starts, and
    // the token is destroyed before the count it writes to.
    explicit Announcements(const ObservableObject& o) : token(o.objectWillChange().sink([this](const tolvane::Unit&) { ++count; })) {}
    int count = 0;
    tolvane::Cancellable token;
};
} // namespace

TEST_F(EntryTest, ReadingTakesTheFractionAsValue)
{
    // With no value given, the fraction stands in for it; 0.5f is exact in binary, so the
    // comparison can be exact. An explicit value wins, as 3.0 does over 0.25 below.
    const R half(std::nullopt, 0.5f, std::nullopt, 1);
    EXPECT_EQ(half.value, 0.5);
    const R none(std::nullopt, std::nullopt, std::nullopt, 1);
    EXPECT_FALSE(none.value);
    EXPECT_FALSE(none.fraction);
    EXPECT_EQ(R(3.0, 0.25f, std::nullopt, 4).value, 3.0);
    // A reading is identified by its timestamp, here 7, and not by its value.
    EXPECT_EQ(R(1.0, std::nullopt, std::nullopt, 7).id(), 7.0);
}

TEST_F(EntryTest, HistoryKeepsTheNewestHundred)
{
    auto e = WidgetValueData::create(WidgetStatistic::cpuUsage);
    Announcements a(*e);
    for (const auto& r : readings(100))
        e->update(r);
    EXPECT_EQ(e->readings().size(), 100u);
    // Timestamps 0 to 99 fill the history; adding 100 makes 101 and pushes out 0. The trimming
    // announces nothing of its own, so 101 updates give 101 announcements.
    e->update(R(100.0, std::nullopt, std::nullopt, 100));
    ASSERT_EQ(e->readings().size(), 100u);
    EXPECT_EQ(e->readings().front().timestamp, 1); // the second reading appended is now the oldest
    EXPECT_EQ(a.count, 101);

    // An initial history beyond 100 stays whole until the next append.
    auto big = WidgetValueData::create(WidgetStatistic::cpuUsage, std::nullopt, readings(150));
    EXPECT_EQ(big->readings().size(), 150u);
    // The append makes 151 readings, so the 51 oldest, 0 to 50, go at once and 51 is left at the
    // front.
    big->update(R(999.0, std::nullopt, std::nullopt, 999));
    ASSERT_EQ(big->readings().size(), 100u);
    EXPECT_EQ(big->readings().front().timestamp, 51);
    EXPECT_EQ(big->value(), 999.0);
}

TEST_F(EntryTest, FormattedTexts)
{
    auto empty = WidgetValueData::create(WidgetStatistic::ramWired);
    EXPECT_FALSE(empty->value());
    EXPECT_FALSE(empty->fraction());
    EXPECT_FALSE(empty->lastReading());
    EXPECT_FALSE(empty->formattedValue());
    // Naming a format does not help when there is no reading to format.
    EXPECT_FALSE(empty->formattedValue(WidgetDataFormat::integer));
    EXPECT_FALSE(empty->compactFormattedValue());
    EXPECT_FALSE(empty->formattedFraction());
    EXPECT_EQ(empty->symbol(), "memorychip");
    EXPECT_EQ(empty->title(), "Wired");
    EXPECT_EQ(empty->shortTitle(), "RAM");

    auto e = WidgetValueData::create(WidgetStatistic::batteryCycles, std::nullopt, {R(3.0, 0.423f, QStringLiteral("three"), 1)});
    EXPECT_EQ(e->formattedValue(), "three");
    // The plain form prefers the reading's own text, but the compact form formats the number 3.
    EXPECT_EQ(e->compactFormattedValue(), "3"); // the text does not reach the compact form
    EXPECT_EQ(e->formattedFraction(), "42%");

    // A statistic without a format shows only texts, unless a format is given.
    auto reason = WidgetValueData::create(WidgetStatistic::sleepReason, std::nullopt, {R(5.0, std::nullopt, std::nullopt, 1)});
    EXPECT_FALSE(reason->formattedValue());
    EXPECT_FALSE(reason->compactFormattedValue());
    EXPECT_EQ(reason->formattedValue(WidgetDataFormat::integer), "5");

    // Broken readings never reach a text.
    auto broken = WidgetValueData::create(WidgetStatistic::fanSpeed, std::nullopt,
                                          {R(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::infinity(), std::nullopt, 1)});
    EXPECT_FALSE(broken->formattedValue());
    EXPECT_FALSE(broken->compactFormattedValue());
    EXPECT_FALSE(broken->formattedFraction());
}

TEST_F(EntryTest, ReplacingARankedRow)
{
    auto e = WidgetValueData::create(WidgetStatistic::processCPUUsage, QStringLiteral("old"), readings(5), QImage(4, 4, QImage::Format_ARGB32),
                                     QStringLiteral("ID-1"));
    Announcements a(*e);
    // An absent icon and an absent id mean different things: the icon is cleared, while the id
    // ID-1 is kept. The five old readings are dropped so that the row does not mix two processes
    // in one history.
    e->update(R(0.5, std::nullopt, QStringLiteral("proc"), 9), QStringLiteral("Proc"), WidgetDataFormat::percent, std::nullopt, std::nullopt);
    EXPECT_EQ(e->readings().size(), 1u);
    EXPECT_EQ(e->title(), "Proc");
    EXPECT_EQ(e->id(), "ID-1");
    EXPECT_FALSE(e->icon());
    // The new title is set without an announcement of its own.
    EXPECT_EQ(a.count, 3); // emptied, appended, icon set
    e->update(R(0.1, std::nullopt, std::nullopt, 10), QStringLiteral("Other"), WidgetDataFormat::percent, QImage(2, 2, QImage::Format_ARGB32),
              QStringLiteral("ID-2"));
    EXPECT_EQ(e->id(), "ID-2");
    EXPECT_TRUE(e->icon());
}

TEST_F(EntryTest, Equality)
{
    auto a = WidgetValueData::create(WidgetStatistic::cpuUsage);
    auto b = WidgetValueData::create(WidgetStatistic::cpuUsage);
    // The cast selects the comparison of the base class, which looks at less than the one for
    // value entries used further down.
    EXPECT_FALSE(static_cast<const WidgetData&>(*a) == static_cast<const WidgetData&>(*b)); // each has its own random id
    // A UUID without braces has 32 hex digits and 4 hyphens, 36 characters in all; the letters are
    // upper case.
    EXPECT_EQ(a->id().size(), 36);
    EXPECT_EQ(a->id(), a->id().toUpper());
    auto c = WidgetValueData::create(WidgetStatistic::cpuUsage, QStringLiteral("One"), {}, std::nullopt, QStringLiteral("X"));
    auto d = WidgetValueData::create(WidgetStatistic::cpuUsage, QStringLiteral("Two"), {}, std::nullopt, QStringLiteral("X"));
    EXPECT_TRUE(static_cast<const WidgetData&>(*c) == static_cast<const WidgetData&>(*d)); // titles are not compared
    EXPECT_FALSE(*c == *d);                                                                  // the value entry compares them
    auto e = WidgetValueData::create(WidgetStatistic::cpuUsage, QStringLiteral("One"), {}, std::nullopt, QStringLiteral("X"));
    EXPECT_TRUE(*c == *e);
    e->update(R(1.0, std::nullopt, std::nullopt, 1));
    // The histories now differ by one reading, which is enough to make the value entries unequal.
    EXPECT_FALSE(*c == *e);
}

TEST_F(EntryTest, GroupForwardsMemberChanges)
{
    auto cpu = WidgetValueData::create(WidgetStatistic::cpuUsage);
    auto user = WidgetValueData::create(WidgetStatistic::cpuUserUsage);
    auto group = WidgetDataGroup::create({{WidgetStatistic::cpuUsage, cpu}, {WidgetStatistic::cpuUserUsage, user}});
    EXPECT_EQ((*group)[WidgetStatistic::cpuUsage], cpu);
    EXPECT_FALSE((*group)[WidgetStatistic::fanSpeed]);
    Announcements a(*group);
    const double created = group->changeTimestamp().timeIntervalSinceReferenceDate;
    // The pause lets the clock move on, because the check below needs a strictly later time.
    QThread::msleep(5);
    user->update(R(1.0, std::nullopt, std::nullopt, 1));
    EXPECT_EQ(a.count, 1);
    EXPECT_GT(group->changeTimestamp().timeIntervalSinceReferenceDate, created);

    // Replacing the members stamps the time (even with the same map) but follows none of the new ones.
    const double before = group->changeTimestamp().timeIntervalSinceReferenceDate;
    QThread::msleep(5);
    auto fresh = WidgetValueData::create(WidgetStatistic::cpuUsage);
    // The swap itself is not announced, so the count stays at 1 although the time stamp moves.
    group->setData({{WidgetStatistic::cpuUsage, fresh}});
    EXPECT_GT(group->changeTimestamp().timeIntervalSinceReferenceDate, before);
    EXPECT_EQ(a.count, 1);
    fresh->update(R(1.0, std::nullopt, std::nullopt, 1));
    EXPECT_EQ(a.count, 1);

    // A member that outlives its group reaches nobody.
    group.reset();
    // There is nothing to assert here: the update only has to finish although the group that
    // followed this entry at its creation is gone.
    cpu->update(R(1.0, std::nullopt, std::nullopt, 2));
}

TEST_F(EntryTest, StorageTree)
{
    // The third number adds to the space available: 400 + 100 = 500, which leaves 1000 - 500 = 500
    // used.
    const DiskSpace space(400, 1000, 100); // used 500 → fraction 0.5; available 500
    auto volume = DiskWidgetData::create(WidgetStatistic::storageUsage, QStringLiteral("Data"), {}, std::nullopt, QStringLiteral("sda2"), {});
    EXPECT_FALSE(volume->lastReading());
    EXPECT_FALSE(volume->fraction());
    EXPECT_FALSE(volume->formattedFraction());
    // A volume without a reading still gives a text with a dash in place of the amount, unlike the
    // drive below, which gives none.
    EXPECT_EQ(volume->formattedValue(), "- available");
    volume->update({space, 1});
    EXPECT_EQ(volume->formattedValue(), "500 bytes available");
    EXPECT_EQ(volume->formattedFraction(), "50%");

    auto twin = DiskWidgetData::create(WidgetStatistic::storageUsage, QStringLiteral("Data 2"), {}, std::nullopt, QStringLiteral("sda2"), {});
    auto drive = StorageWidgetData::create(WidgetStatistic::storageUsage, QStringLiteral("Disk"), {}, std::nullopt, QStringLiteral("sda"),
                                           Drive::DriveType::rotational, {volume, twin});
    EXPECT_EQ(drive->shortTitle(), "HDD");
    EXPECT_EQ(drive->children().size(), 2u);
    // Both volumes carry the id sda2. The list of children keeps the two, but the map has one slot
    // per id and the later volume takes it.
    EXPECT_EQ(drive->mappedChildren.size(), 1u);
    EXPECT_EQ(drive->mappedChildren.at(QStringLiteral("sda2")), twin);
    EXPECT_FALSE(drive->formattedValue());
    EXPECT_FALSE(drive->compactFormattedValue());
    EXPECT_FALSE(drive->health());
    EXPECT_FALSE(drive->formattedHealth());

    // The three fields are space, health in percent and timestamp. The compact text shows the used
    // fraction instead of the free bytes.
    drive->update({space, 87, 2});
    EXPECT_EQ(drive->formattedHealth(), "87%");
    EXPECT_EQ(drive->formattedValue(), "500 bytes available");
    EXPECT_EQ(drive->compactFormattedValue(), "50%");
    // Used space is 10000 - 5763 = 4237, so the fraction is 0.4237 and shows as 42%. Health is
    // taken from the newest reading alone, so the earlier 87 does not linger.
    drive->update({DiskSpace(5763, 10000, 0), std::nullopt, 3}); // fraction 0.4237
    EXPECT_EQ(drive->formattedFraction(), "42%");
    EXPECT_FALSE(drive->formattedHealth());

    drive->clear();
    EXPECT_TRUE(drive->readings().empty());
    EXPECT_EQ(volume->readings().size(), 1u); // the volumes keep theirs
    // A reading without space still enters the history; it just has no fraction to offer.
    drive->update({std::nullopt, std::nullopt, 4});
    EXPECT_EQ(drive->readings().size(), 1u);
    EXPECT_FALSE(drive->fraction());

    auto ssd = StorageWidgetData::create(WidgetStatistic::storageUsage, std::nullopt, {}, std::nullopt, QStringLiteral("nvme0n1"),
                                         Drive::DriveType::solidState, {});
    EXPECT_EQ(ssd->shortTitle(), "SSD");
    EXPECT_EQ(ssd->title(), "Storage");

    std::vector<StorageWidgetData::Reading> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({std::nullopt, i, double(i)});
    auto full = StorageWidgetData::create(WidgetStatistic::storageUsage, std::nullopt, many, std::nullopt, QStringLiteral("x"),
                                          Drive::DriveType::solidState, {});
    EXPECT_EQ(full->readings().size(), 150u);
    full->update({std::nullopt, 1, 150});
    ASSERT_EQ(full->readings().size(), 100u);
    EXPECT_EQ(full->readings().front().timestamp, 51); // the newest 99 given ones and the appended one
    // The ids agree because both timestamps are 5, though space and health differ.
    EXPECT_EQ(StorageWidgetData::Reading({std::nullopt, 1, 5}).id(), StorageWidgetData::Reading({space, 2, 5}).id());
}

TEST_F(EntryTest, NetworkEntries)
{
    auto wifi = NetworkInterfaceWidgetData::create(std::nullopt, {}, std::nullopt, QStringLiteral("wlan0"), MonitorNetworkInterfaceType::wifi,
                                                   QStringLiteral("aa:bb"));
    EXPECT_EQ(wifi->title(), "Network Interface");
    // An interface has no short title, while a service below falls back to NET.
    EXPECT_FALSE(wifi->shortTitle());
    EXPECT_FALSE(wifi->lastReading());
    EXPECT_FALSE(wifi->transmitRate());
    NetworkInterfaceWidgetData::Reading r;
    r.transmitRate = 866.7;
    r.rssi = -67;
    r.noise = -90;
    r.signalNoiseRatio = 23;
    r.linkQuality = 0.5f;
    r.timestamp = 1;
    wifi->update(r);
    // The fraction of a rate is cut off, not rounded: 866.7 shows as 866.
    EXPECT_EQ(wifi->transmitRate(), "866 Mbps");
    EXPECT_EQ(wifi->rssi(), "-67 dBm");
    EXPECT_EQ(wifi->noise(), "-90 dBm");
    EXPECT_EQ(wifi->signalNoiseRatio(), "23 dB");
    EXPECT_EQ(wifi->linkQuality(), "50%");

    // A wired interface: every Wi-Fi text is absent, the service still has its addresses.
    wifi->update({.timestamp = 2});
    // Texts come from the newest reading only, so the Wi-Fi figures of the previous one do not
    // show through.
    EXPECT_FALSE(wifi->transmitRate());
    EXPECT_FALSE(wifi->rssi());
    EXPECT_FALSE(wifi->linkQuality());

    auto service = NetworkServiceWidgetData::create(std::nullopt, {}, std::nullopt, QStringLiteral("eth0"), MonitorNetworkInterfaceType::ethernet);
    EXPECT_EQ(service->title(), "Network Service");
    EXPECT_EQ(service->shortTitle(), "NET");
    service->update({.localIP = QStringLiteral("10.0.0.2"), .timestamp = 1});
    EXPECT_FALSE(service->linkQuality());
    EXPECT_EQ(service->lastReading()->localIP, "10.0.0.2");
    // A service takes link quality in percent, so 50 gives 50%, whereas the interface above takes
    // a fraction, where 0.5 gives the same text.
    service->update({.linkQuality = 50, .timestamp = 2});
    EXPECT_EQ(service->linkQuality(), "50%");

    // Timestamps 10 to 110 are 101 readings on top of the two before. Keeping the newest 100
    // leaves 11 to 110.
    for (int i = 0; i < 101; ++i)
        service->update({.timestamp = double(10 + i)});
    EXPECT_EQ(service->readings().size(), 100u);
    EXPECT_EQ(service->readings().front().timestamp, 11);
    service->clear();
    EXPECT_FALSE(service->lastReading());
    // Clearing leaves the entry usable: the next update starts a new history of one.
    service->update({.timestamp = 500});
    EXPECT_EQ(service->readings().size(), 1u);
}
