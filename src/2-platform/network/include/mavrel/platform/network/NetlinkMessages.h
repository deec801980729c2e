#pragma once
// Bounds-checked readers of rtnetlink (NETLINK_ROUTE) and nl80211 (generic netlink) messages, as the kernel
// sends them in a receive buffer. The same code reads live socket buffers and recorded fixture bytes.
//
// Every header and attribute length is checked before its bytes are read. A message that is truncated or
// malformed (a length that runs past its message, a known attribute of the wrong size) is skipped whole and
// logged with one line; the messages around it are still read. Unknown attributes are ignored.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mavrel::platform::netlink {

// ---- rtnetlink ----

struct Link {
    int index = 0;
    QString name;
    uint16_t arpType = 0;          // ifi_type (ARPHRD_*)
    uint32_t flags = 0;            // ifi_flags (IFF_*)
    std::optional<QByteArray> address; // IFLA_ADDRESS (hardware address bytes)
    std::optional<uint32_t> mtu, minMtu, maxMtu;
    std::optional<uint8_t> operState;   // IF_OPER_*
    std::optional<QString> kind;        // IFLA_LINKINFO / IFLA_INFO_KIND ("bridge", "wireguard", "tun", ...)
    std::optional<int> master;          // IFLA_MASTER
};

struct Address {
    int index = 0;
    uint8_t family = 0;    // AF_INET or AF_INET6
    uint8_t prefixLength = 0;
    uint8_t scope = 0;     // RT_SCOPE_*
    QString address;       // IFA_LOCAL (IPv4) or IFA_ADDRESS, as text
    std::optional<QString> label;
};

struct Route {
    uint8_t family = 0;
    uint8_t destinationLength = 0;
    uint8_t type = 0;      // RTN_*
    uint8_t protocol = 0;
    uint8_t scope = 0;
    uint32_t table = 0;    // RTA_TABLE when present, else rtm_table
    std::optional<QString> destination;
    std::optional<QString> gateway;
    std::optional<QString> preferredSource;
    std::optional<int> outputInterface; // RTA_OIF, or the first hop of RTA_MULTIPATH
    uint32_t priority = 0;              // RTA_PRIORITY (metric); 0 when absent
};

// What changed, for the monitor socket's notifications.
enum class RouteChange : uint8_t { none = 0, link = 1, address = 2, route = 4, ipv4 = 8 };

struct RouteMessages {
    std::vector<Link> links;
    std::vector<Link> removedLinks;   // RTM_DELLINK
    std::vector<Address> addresses;
    std::vector<Route> routes;
    uint8_t changes = 0;              // RouteChange bits of every well-formed message read
    bool done = false;                // NLMSG_DONE seen
    bool interrupted = false;         // NLM_F_DUMP_INTR seen: the dump is inconsistent
    std::optional<int> error;         // errno of an NLMSG_ERROR with a non-zero code
    int skipped = 0;                  // malformed or truncated messages
};

// Reads every message of one receive buffer into `out` (appending).
void parseRouteMessages(const QByteArray& buffer, RouteMessages& out);

// ---- nl80211 ----

struct RateInfo {
    std::optional<double> mbps;        // BITRATE32 (else BITRATE), 100 kbit/s units turned into Mbit/s
    bool ht = false, vht = false, he = false, eht = false;
    int widthMHz = 20;                 // from the 40/80/160/320 MHz flags
};

struct Nl80211Interface {
    int index = 0;
    QString name;
    std::optional<uint32_t> wiphy;
    std::optional<uint32_t> type;      // NL80211_IFTYPE_*
    std::optional<QByteArray> mac;
    std::optional<QByteArray> ssid;
    std::optional<uint32_t> frequency; // MHz of the operating channel
    std::optional<uint32_t> channelWidth; // NL80211_CHAN_WIDTH_*
    std::optional<int32_t> txPowerMbm;    // mBm, signed: a weak radio goes below 0 dBm
};

struct Nl80211Station {
    int index = 0;
    QByteArray mac;                    // the peer (the access point for a client)
    std::optional<int> signal;         // dBm
    std::optional<int> signalAverage;  // dBm
    std::optional<RateInfo> txRate, rxRate;
};

struct Nl80211Survey {
    int index = 0;
    std::optional<uint32_t> frequency;
    std::optional<int> noise;          // dBm
    bool inUse = false;
};

struct Nl80211Bss {
    int index = 0;
    QByteArray bssid;
    std::optional<uint32_t> frequency;
    std::optional<uint32_t> status;    // NL80211_BSS_STATUS_*
    std::optional<uint16_t> capability;
    QByteArray informationElements;
};

struct Nl80211Frequency {
    uint32_t frequency = 0;
    bool disabled = false;
};

struct Nl80211Band {
    int band = 0;                      // NL80211_BAND_*
    std::vector<Nl80211Frequency> frequencies;
    bool ht = false, vht = false, he = false, eht = false;
};

struct Nl80211Wiphy {
    uint32_t index = 0;
    std::optional<QString> name;
    std::vector<Nl80211Band> bands;
};

struct Nl80211Messages {
    std::vector<Nl80211Interface> interfaces;
    std::vector<Nl80211Station> stations;
    std::vector<Nl80211Survey> surveys;
    std::vector<Nl80211Bss> bsses;
    std::vector<Nl80211Wiphy> wiphys;  // a split dump gives one part per message; merge with mergeWiphys
    std::optional<QString> regulatoryCountry; // NL80211_ATTR_REG_ALPHA2
    bool done = false;
    bool interrupted = false;
    std::optional<int> error;
    int skipped = 0;
};

// Reads every message of the nl80211 family `familyId` in one receive buffer into `out` (appending).
void parseNl80211Messages(const QByteArray& buffer, uint16_t familyId, Nl80211Messages& out);

// Joins the parts of a split wiphy dump by wiphy index (bands and frequencies merged in order).
std::vector<Nl80211Wiphy> mergeWiphys(const std::vector<Nl80211Wiphy>& parts);

// Whether a receive buffer answers the request `seq` (a message of it is in the buffer), and whether the
// answer is complete (DONE or ERROR for a dump; any message for a plain request). Headers only, each checked.
struct AnswerState {
    bool ours = false;
    bool finished = false;
};
AnswerState judgeAnswer(const QByteArray& buffer, uint32_t seq, bool dump);

// ---- helpers shared by the readers ----

// IPv4 or IPv6 address bytes as text; nothing for another length.
std::optional<QString> addressText(const QByteArray& bytes);
// Hardware address as lower-case "aa:bb:..." text.
QString macText(const QByteArray& bytes);
// A transmit power in mBm (hundredths of dBm) as whole milliwatts.
int64_t milliwattsFromMbm(int32_t mbm);
// The dotted IPv4 mask of a prefix length (0 to 32).
QString ipv4Mask(int prefixLength);

// ---- message building (requests, fixtures and tests) ----

// Appends one attribute (header, payload, padding) to `out`.
void appendAttribute(QByteArray& out, uint16_t type, const QByteArray& payload);
void appendU8(QByteArray& out, uint16_t type, uint8_t v);
void appendU16(QByteArray& out, uint16_t type, uint16_t v);
void appendU32(QByteArray& out, uint16_t type, uint32_t v);
void appendFlag(QByteArray& out, uint16_t type);
void appendString(QByteArray& out, uint16_t type, const QString& text); // NUL-terminated
// A whole message: header (length filled in), then `body`.
QByteArray message(uint16_t type, uint16_t flags, uint32_t seq, const QByteArray& body, uint32_t pid = 0);
// A generic netlink body: the genl header (command, version 1) followed by `attributes`.
QByteArray genlBody(uint8_t command, const QByteArray& attributes);

} // namespace mavrel::platform::netlink
