/*
 * Takes a one-time reading of a Wi-Fi interface and serves its live signal afterwards. Both
 * readWiFi and NetlinkWiFiInterface::signal build their requests with query and send them through
 * ask, so they share one rule for failed queries. The handle keeps the readings it was constructed
 * with and goes back to the kernel only for the signal. Noise comes from the nl80211 survey first
 * and from /proc/net/wireless second, through a ProcReader that several handles can share.
 */
#pragma once
// Wi-Fi reading of the network snapshot: nl80211 queries, /proc/net/wireless, rfkill and the live interface handle.
#include "mavrel/platform/network/NetworkPlatform.h"

#include <QFile>

#include <memory>
#include <mutex>
#include <optional>

namespace mavrel::platform::wifistate {

// Administratively up (IFF_UP); it does not say that the radio is associated.
inline constexpr uint32_t iffUp = 0x1;

struct LinkFacts {
    netlink::Link link;
    // The interface's sysfs directory; "/device" and "/phy80211" are appended to it.
    QString sysPath;
    QString devType;
    bool wireless = false;
    bool builtIn = false;
    QString type;
    QString displayBase;
};

struct WirelessProcEntry {
    std::optional<int> link;
    // Holds a value only between -149 and -1 dBm.
    std::optional<int> noise;
};

std::optional<netlink::Nl80211Messages> ask(NetlinkTransport& transport, uint16_t family, const Nl80211Query& q);
// Dumps by default; readWiFi turns this off for the regulatory query, which wants a single answer.
Nl80211Query query(uint8_t command, std::optional<int> index = std::nullopt, std::optional<uint32_t> wiphy = std::nullopt, bool dump = true);
std::optional<QString> hardwareVersion(const SystemRoot& root, const QString& sysPath);
std::optional<WirelessProcEntry> procWireless(const QByteArray& content, const QString& name);

struct WiFiRead {
    WiFiReadings readings;
    // Address of the first station listed; empty when there is none or the query failed.
    std::optional<QByteArray> stationMac;
    std::optional<int> nlIndex;
};

// /proc/net/wireless stays open between reads: it is read on every beat of the signal monitor.
struct ProcReader {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
    QString openedPath;
    std::optional<QByteArray> read(const SystemRoot& root)
    {
        // Held through the seek and the read, because callers share one file position.
        std::lock_guard lock(mutex);
        const QString path = root.path(QStringLiteral("/proc/net/wireless"));
        // A failed open or seek resets file, so the next call opens it again.
        if (!file || openedPath != path) {
            file = std::make_unique<QFile>(path);
            openedPath = path;
            if (!file->open(QIODevice::ReadOnly)) {
                file.reset();
                return std::nullopt;
            }
        }
        // Without the rewind a second read would start where the last one ended.
        if (!file->seek(0)) {
            file.reset();
            return std::nullopt;
        }
        return file->readAll();
    }
};



class NetlinkWiFiInterface final : public WiFiInterfaceHandle {
public:
    NetlinkWiFiInterface(std::shared_ptr<NetlinkTransport> transport, std::optional<uint16_t> family, SystemRoot root,
                         std::shared_ptr<ProcReader> proc, int index, QString name, WiFiReadings readings)
        : transport_(std::move(transport)), family_(family), root_(std::move(root)), proc_(std::move(proc)), index_(index),
          name_(std::move(name)), readings_(std::move(readings))
    {
    }

    QString interfaceName() const override { return name_; }
    const WiFiReadings& readings() const override { return readings_; }

    std::optional<WiFiSignal> signal() override
    {
        if (!family_)
            return std::nullopt;
        const auto st = ask(*transport_, *family_, query(NL80211_CMD_GET_STATION, index_));
        if (!st || st->stations.empty())
            return std::nullopt; // down, gone or not associated
        const auto& s = st->stations.front();
        // The current signal wins over the average; with neither there is no signal to report.
        const auto rssi = s.signal ? s.signal : s.signalAverage;
        if (!rssi)
            return std::nullopt;
        WiFiSignal out;
        out.rssi = *rssi;
        if (s.txRate && s.txRate->mbps)
            out.transmitRate = *s.txRate->mbps;
        if (const auto sv = ask(*transport_, *family_, query(NL80211_CMD_GET_SURVEY, index_))) {
            // A survey lists many channels; only the one in use describes the noise at this radio.
            for (const auto& entry : sv->surveys)
                if (entry.inUse && entry.noise) {
                    out.noise = *entry.noise;
                    break;
                }
        }
        // Zero stands for "not measured". If /proc has no usable value either, it stays zero and
        // the signal is still returned.
        if (out.noise == 0) {
            if (const auto content = proc_->read(root_))
                if (const auto e = procWireless(*content, name_); e && e->noise)
                    out.noise = *e->noise;
        }
        return out;
    }

private:
    std::shared_ptr<NetlinkTransport> transport_;
    std::optional<uint16_t> family_;
    SystemRoot root_;
    std::shared_ptr<ProcReader> proc_;
    int index_;
    QString name_;
    WiFiReadings readings_;
};

// The ten readings of a Wi-Fi interface, from nl80211, rfkill and the interface flags.
WiFiRead readWiFi(NetlinkTransport& transport, std::optional<uint16_t> family, const SystemRoot& root, const LinkFacts& facts,
                  const std::optional<netlink::Nl80211Interface>& iface);

} // namespace mavrel::platform::wifistate
