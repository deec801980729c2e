/*
 * Builds a widget data provider filled with made-up readings for one of the sample variants. Small
 * helpers produce lists of readings, which are wrapped into entries and stored in a local map,
 * first by statistic and then by an integer key. The map goes to the provider in one call at the
 * end, so the provider holds either nothing or the complete set. The extreme variant swaps in
 * awkward input: NaN, values past full, entries without readings and very long names. Some values
 * are taken relative to the clock, so two calls differ there.
 */
#include "mavrel/monitor/widgets/WidgetSampleData.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace mavrel {

namespace {

using S = WidgetStatistic;
using R = WidgetValueReading;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Samples a sine wave around base, one reading per step of 0.37 radians, with the index as the
// last argument so that it rises through the list. The first reading equals base because sin(0) is
// 0.
std::vector<R> history(int count, double base, double swing, bool fractions)
{
    std::vector<R> out;
    for (int i = 0; i < count; ++i) {
        const double v = base + swing * std::sin(i * 0.37);
        // The value keeps its overshoot while the fraction is held to 0..1. With base 0.9 and
        // swing 0.4, step 4 gives a value of about 1.30 but a fraction of 1.0.
        out.emplace_back(v, fractions ? std::optional<float>(static_cast<float>(std::clamp(v, 0.0, 1.0))) : std::nullopt, std::nullopt, i);
    }
    return out;
}

// A list with exactly one reading. Pass nullopt as the fraction for quantities that have no full
// mark, such as a temperature, and as the value for readings that are text alone.
std::vector<R> one(std::optional<double> value, std::optional<float> fraction, std::optional<QString> text = std::nullopt)
{
    return {R(value, fraction, std::move(text), 1)};
}

QImage dotIcon(QColor color)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before the square is drawn;
    // the 3 pixel border around it stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 7, 7);
    return img;
}

// Statistics with a single source sit under key 0; cores, processes, GPUs and fans use their index
// as the key instead.
WidgetDataProvider::Table single(WidgetDataPtr entry) { return {{0, std::move(entry)}}; }

} // namespace

std::shared_ptr<WidgetDataProvider> makeSampleWidgetData(WidgetSample sample)
{
    auto provider = std::make_shared<WidgetDataProvider>();
    // The empty variant returns before setData is called, so the provider stays as it was
    // constructed.
    if (sample == WidgetSample::empty)
        return provider;
    const bool extreme = sample == WidgetSample::extreme;
    WidgetDataProvider::Data d;
    const auto value = [](S s, std::vector<R> r, std::optional<QString> title = std::nullopt, std::optional<QImage> icon = std::nullopt) {
        return WidgetValueData::create(s, std::move(title), std::move(r), std::move(icon));
    };

    d[S::cpuUsage] = single(value(S::cpuUsage, history(extreme ? 100 : 40, extreme ? 0.9 : 0.35, extreme ? 0.4 : 0.2, true)));
    d[S::cpuUserUsage] = single(value(S::cpuUserUsage, extreme ? one(nan, std::numeric_limits<float>::quiet_NaN()) : one(0.22, 0.22f)));
    // An empty list differs from a missing statistic: the entry exists but carries no reading. The
    // NaN one line up is a third case, a reading whose number is unusable.
    d[S::cpuSystemUsage] = single(value(S::cpuSystemUsage, extreme ? std::vector<R>{} : one(0.09, 0.09f)));
    const int cores = extreme ? 64 : 8;
    for (int i = 0; i < cores; ++i) {
        // The extreme cores alternate between 1.5, which is past full, and 0: indices 0, 3, 6 and
        // so on up to 63 get 1.5. The normal cores climb from 0.1 to 0.7, and core 7 wraps back to
        // 0.1.
        const float f = extreme ? (i % 3 == 0 ? 1.5f : 0.f) : static_cast<float>(0.1 + 0.1 * (i % 7));
        d[S::cpuCore][i] = value(S::cpuCore, one(f, f), widgetStatistic::indexedTitle(S::cpuCore, i));
    }

    d[S::memoryPressure] = single(value(S::memoryPressure, one(extreme ? 1.0 : 0.42, extreme ? 1.f : 0.42f)));
    // Memory sizes are in binary units, 1024 cubed; the drives further down use decimal terabytes.
    const double gib = 1024.0 * 1024 * 1024;
    d[S::ramActive] = single(value(S::ramActive, one(5.2 * gib, std::nullopt)));
    d[S::ramWired] = single(value(S::ramWired, one(1.9 * gib, std::nullopt)));
    d[S::ramAvailable] = single(value(S::ramAvailable, extreme ? std::vector<R>{} : one(8.4 * gib, std::nullopt)));
    d[S::ramCompressed] = single(value(S::ramCompressed, one(0.6 * gib, std::nullopt)));
    d[S::memorySwapFile] = single(value(S::memorySwapFile, one(extreme ? 64 * gib : 0.5 * gib, extreme ? 1.f : 0.06f)));

    const char* names[] = {"firefox-esr", "gnome-shell", "Xwayland", "pipewire", "mavrel", "code", "evolution", "tracker-miner-fs-3",
                           "systemd-journald", "NetworkManager", "gvfsd", "dbus-daemon", "bash", "ssh-agent", "cupsd"};
    // Must not exceed the number of entries in names, which is 15, since the loop indexes that
    // array directly.
    const int processes = extreme ? 15 : 6;
    for (int i = 0; i < processes; ++i) {
        const QString name = extreme && i == 0 ? QStringLiteral("a-process-with-a-very-long-name-that-never-fits-the-row")
                                               : QString::fromLatin1(names[i]);
        // Falls with the index, 0.6, 0.3, 0.2, 0.15, so the list is already in descending order,
        // except that the extreme variant puts a NaN in second place.
        const double use = extreme && i == 1 ? nan : 0.6 / (i + 1);
        // Odd rows get no icon, so both cases appear side by side. The modulo keeps the hue within
        // the 0..359 that fromHsv accepts: row 10 gives 400, which becomes 40.
        d[S::processCPUUsage][i] = value(S::processCPUUsage, one(use, std::nullopt), name,
                                          i % 2 == 0 ? std::optional<QImage>(dotIcon(QColor::fromHsv((i * 40) % 360, 160, 220))) : std::nullopt);
    }

    const int gpus = extreme ? 3 : 1;
    for (int i = 0; i < gpus; ++i) {
        // In the extreme variant the third adapter has no usage reading, yet it still gets a
        // memory entry below.
        d[S::gpuUsage][i] = value(S::gpuUsage, extreme && i == 2 ? std::vector<R>{} : one(0.31 + 0.3 * i, static_cast<float>(0.31 + 0.3 * i)),
                                  extreme ? QStringLiteral("Graphics adapter %1 with a long product name").arg(i + 1) : std::optional<QString>());
        d[S::gpuMemoryUsage][i] = value(S::gpuMemoryUsage, one(1.4 * 1024 * 1024 * 1024, 0.18f));
    }

    d[S::batteryCharge] = single(value(S::batteryCharge, one(extreme ? 0.04 : 0.76, extreme ? 0.04f : 0.76f)));
    d[S::batteryHealth] = single(value(S::batteryHealth, one(extreme ? 0.41 : 0.93, extreme ? 0.41f : 0.93f)));
    d[S::batteryCycles] = single(value(S::batteryCycles, one(extreme ? 99999 : 212, std::nullopt)));

    // The uptime, sleep and wake values are points in time in seconds since 1970, not durations.
    // The normal uptime lies 3 days and 5000 seconds back, and waking comes an hour after falling
    // asleep.
    const double now = tolvane::Date::now().timeIntervalSince1970();
    d[S::uptime] = single(value(S::uptime, one(now - (extreme ? 400 * 86400.0 : 3 * 86400.0 + 5000), std::nullopt)));
    d[S::sleepTime] = single(value(S::sleepTime, one(now - 7200, std::nullopt)));
    d[S::wakeTime] = single(value(S::wakeTime, extreme ? std::vector<R>{} : one(now - 3600, std::nullopt)));
    d[S::sleepReason] = single(value(S::sleepReason, one(std::nullopt, std::nullopt, QStringLiteral("Idle sleep"))));
    d[S::wakeReason] = single(value(S::wakeReason, one(std::nullopt, std::nullopt, QStringLiteral("Power button"))));

    const SensorGroup groups[] = {SensorGroup::cpu, SensorGroup::gpu, SensorGroup::storage, SensorGroup::battery};
    int g = 0;
    for (SensorGroup group : groups) {
        // Normal groups read 38, 47, 56 and 65. The extreme ones cover a very high value, a
        // negative one, NaN and exactly 0.
        const double t = extreme ? (g == 0 ? 118.0 : g == 1 ? -12.0 : g == 2 ? nan : 0.0) : 38.0 + 9 * g;
        d[groupTemperatureStatistic(group)][0] = value(groupTemperatureStatistic(group), one(t, std::nullopt));
        // The single sensor reads 2 above its group, so the two can be told apart; for the NaN
        // group the sum is NaN as well.
        d[temperatureStatistic(group)][0] = value(temperatureStatistic(group), one(t + 2, std::nullopt), QStringLiteral("Sensor %1").arg(g + 1));
        ++g;
    }

    // In the extreme variant this fan has a real reading of 0, while the second has no reading at
    // all.
    d[S::fanSpeed][0] = value(S::fanSpeed, one(extreme ? 0 : 1840, extreme ? 0.f : 0.38f), QStringLiteral("Fan 1"));
    d[S::fanSpeed][1] = value(S::fanSpeed, extreme ? std::vector<R>{} : one(2210, 0.46f), QStringLiteral("Fan 2"));

    // Drives: one with volumes (a nested one among them); in the extreme sample a drive that vanished.
    using DR = StorageWidgetReading;
    using VR = DiskWidgetReading;
    const double tb = 1000.0 * 1000 * 1000 * 1000;
    // Takes the total first, whereas DiskSpace takes the free bytes first; the swap happens here,
    // so callers should keep to this order.
    const auto space = [](double total, double freeBytes) { return DiskSpace(static_cast<uint64_t>(freeBytes), static_cast<uint64_t>(total), 0); };
    // Volumes are built from the inside out, because a parent receives its finished children as an
    // argument. The drive lists boot and root, and home is reached through root.
    auto nested = DiskWidgetData::create(S::storageUsage, QStringLiteral("home"), {VR{space(0.3 * tb, 0.1 * tb), 1}}, std::nullopt, QStringLiteral("nvme0n1p3-home"), {});
    auto root = DiskWidgetData::create(S::storageUsage, QStringLiteral("root"), {VR{space(0.45 * tb, 0.2 * tb), 1}}, std::nullopt,
                                       QStringLiteral("nvme0n1p2"), {nested});
    auto boot = DiskWidgetData::create(S::storageUsage, QStringLiteral("EFI"), {VR{space(0.0005 * tb, 0.0004 * tb), 1}}, std::nullopt,
                                       QStringLiteral("nvme0n1p1"), {});
    d[S::storageUsage][0] = StorageWidgetData::create(S::storageUsage, QStringLiteral("Samsung SSD 980"), {DR{space(tb, 0.38 * tb), 97, 1}},
                                                      std::nullopt, QStringLiteral("nvme0n1"), Drive::DriveType::solidState, {boot, root});
    if (extreme)
        d[S::storageUsage][1] = StorageWidgetData::create(S::storageUsage, QStringLiteral("Removed USB drive"), {}, std::nullopt,
                                                          QStringLiteral("sdb"), Drive::DriveType::rotational, {});

    NetworkInterfaceWidgetReading wifi;
    wifi.transmitRate = 866.7;
    wifi.channel = QStringLiteral("44 (5 GHz, 80 MHz)");
    wifi.bssid = QStringLiteral("a4:2b:b0:11:22:33");
    wifi.rssi = -54;
    wifi.noise = -92;
    // Agrees with the two levels above: -54 - (-92) = 38.
    wifi.signalNoiseRatio = 38;
    wifi.linkQuality = extreme ? std::numeric_limits<float>::quiet_NaN() : 0.78f;
    wifi.timestamp = 1;
    d[S::networkInterface][0] = NetworkInterfaceWidgetData::create(QStringLiteral("wlp2s0"), {wifi}, std::nullopt, QStringLiteral("wlp2s0"),
                                                                   MonitorNetworkInterfaceType::wifi, QStringLiteral("3c:22:fb:aa:bb:cc"));
    // An interface without readings. The extreme variant also leaves out its hardware address.
    d[S::networkInterface][1] = NetworkInterfaceWidgetData::create(QStringLiteral("enp0s31f6"), {}, std::nullopt, QStringLiteral("enp0s31f6"),
                                                                   MonitorNetworkInterfaceType::ethernet,
                                                                   extreme ? std::nullopt : std::optional<QString>(QStringLiteral("54:e1:ad:01:02:03")));
    NetworkServiceWidgetReading service;
    service.ssid = extreme ? QStringLiteral("A network name that is far too long to fit") : QStringLiteral("Home");
    service.mode = QStringLiteral("802.11ac");
    // On a 0 to 100 scale here, unlike the interface reading above, where 0.78 stands for the same
    // quality.
    service.linkQuality = extreme ? 100 : 78;
    service.localIP = QStringLiteral("192.168.1.23");
    service.subnetMask = QStringLiteral("255.255.255.0");
    service.router = QStringLiteral("192.168.1.1");
    service.timestamp = 1;
    d[S::networkService][0] = NetworkServiceWidgetData::create(QStringLiteral("Home"), {service}, std::nullopt, QStringLiteral("wlp2s0"),
                                                               MonitorNetworkInterfaceType::wifi);
    d[S::networkService][1] = NetworkServiceWidgetData::create(QStringLiteral("Wired connection 1"), {}, std::nullopt, QStringLiteral("enp0s31f6"),
                                                               MonitorNetworkInterfaceType::ethernet);
    // Has to stay last, since d is moved from and must not be used afterwards.
    provider->setData(std::move(d));
    return provider;
}

} // namespace mavrel
