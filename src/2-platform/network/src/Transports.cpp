// Netlink transports: the machine's sockets, a replayed recording and a recorder.
#include "mavrel/platform/network/NetworkPlatform.h"

#include "KernelSocket.h"

#include "tolvane/Log.h"

#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>

#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using tolvane::Json;

namespace mavrel::platform {

namespace {

// These names are the keys under "route" in a recording. Recorder and replay both use them, so
// renaming one makes existing recordings unreadable for that dump.
const char* dumpName(RouteDump what)
{
    switch (what) {
    case RouteDump::links: return "links";
    case RouteDump::addresses: return "addresses";
    case RouteDump::routes: return "routes";
    }
    return "links";
}

// Gives the first part of a recording key. Commands without a name here still get distinct keys,
// for example "cmd99" for 99.
QString commandName(uint8_t command)
{
    switch (command) {
    case NL80211_CMD_GET_INTERFACE: return QStringLiteral("interface");
    case NL80211_CMD_GET_STATION: return QStringLiteral("station");
    case NL80211_CMD_GET_SURVEY: return QStringLiteral("survey");
    case NL80211_CMD_GET_SCAN: return QStringLiteral("scan");
    case NL80211_CMD_GET_WIPHY: return QStringLiteral("wiphy");
    case NL80211_CMD_GET_REG: return QStringLiteral("reg");
    default: return QStringLiteral("cmd%1").arg(command);
    }
}

// Keeps a received buffer that answers `seq`; true once the answer is complete.
bool take(QByteArray got, uint32_t seq, bool dump, std::vector<QByteArray>& out, bool& finished)
{
    // The buffer is judged before it is moved into out. The return value says whether it was kept,
    // and completion is reported through finished, which is why callers test both.
    const auto verdict = netlink::judgeAnswer(got, seq, dump);
    if (verdict.ours)
        out.push_back(std::move(got));
    finished = verdict.finished;
    return verdict.ours;
}

// Limits each single wait, not the whole answer. ensureGenl turns it into whole seconds, so a
// value such as 2500 would wait only 2 seconds there.
constexpr int receiveTimeoutMs = 2000;
// Counts kept buffers. An answer that reaches the bound without finishing is given up as a whole,
// never returned in part.
constexpr int maxBuffers = 4096; // a bound on one answer, far above any real dump

// Route dumps open a socket of their own per call and need no lock. nl80211 queries share one
// libnl socket, opened on first use and guarded by mutex_ together with family_.
class LinuxNetlinkTransport final : public NetlinkTransport {
public:
    ~LinuxNetlinkTransport() override
    {
        if (genl_)
            nl_socket_free(genl_);
    }

    std::optional<std::vector<QByteArray>> routeDump(RouteDump what) override
    {
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0)
            return std::nullopt;
        // Closes the descriptor on every return below.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        // The port id is left at zero, so the kernel assigns a unique one and several dumps can
        // run at once.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0)
            return std::nullopt;

        // The atomic counter gives concurrent dumps different numbers; take uses the number to
        // tell this answer from other traffic.
        const uint32_t seq = nextSeq_.fetch_add(1);
        QByteArray body;
        uint16_t type = RTM_GETLINK;
        if (what == RouteDump::links) {
            ifinfomsg m{};
            m.ifi_family = AF_UNSPEC;
            body = QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
        } else if (what == RouteDump::addresses) {
            type = RTM_GETADDR;
            ifaddrmsg m{};
            m.ifa_family = AF_UNSPEC;
            body = QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
        } else {
            type = RTM_GETROUTE;
            rtmsg m{};
            // Unlike links and addresses, routes are requested for IPv4 only.
            m.rtm_family = AF_INET;
            body = QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
        }
        const QByteArray request = netlink::message(type, NLM_F_REQUEST | NLM_F_DUMP, seq, body);
        // A zero port id addresses the kernel.
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, request.constData(), static_cast<size_t>(request.size()), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            return std::nullopt;

        std::vector<QByteArray> out;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        while (static_cast<int>(out.size()) < maxBuffers) {
            pollfd pfd{fd, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, receiveTimeoutMs);
            if (ready <= 0)
                return std::nullopt;
            // The same buffer is reused for each receive, so take is handed a copy of just the
            // bytes received.
            const auto got = receiveFromKernel(fd, buffer);
            if (got.size < 0) {
                if (got.error == EINTR)
                    continue;
                return std::nullopt;
            }
            // A cut datagram has lost messages, and a dump with gaps must not pass for a full one.
            if (got.truncated)
                return std::nullopt;
            // Other processes can send to a netlink socket too; their datagrams are skipped and
            // the wait goes on.
            if (!got.fromKernel)
                continue;
            bool finished = false;
            if (take(buffer.left(got.size), seq, true, out, finished) && finished)
                return out;
        }
        return std::nullopt;
    }

    std::optional<uint16_t> nl80211Family() override
    {
        std::lock_guard lock(mutex_);
        if (!ensureGenl())
            return std::nullopt;
        return family_;
    }

    std::optional<std::vector<QByteArray>> nl80211(const Nl80211Query& query) override
    {
        // Held for the whole exchange. On the shared socket, two overlapping queries could
        // otherwise read each other's answers.
        std::lock_guard lock(mutex_);
        if (!ensureGenl())
            return std::nullopt;
        nl_msg* msg = nlmsg_alloc();
        if (!msg)
            return std::nullopt;
        // Sending does not take over the message, so it is freed here on every path.
        struct Freer {
            nl_msg* m;
            ~Freer() { nlmsg_free(m); }
        } freer{msg};
        // Port and sequence number are left for libnl to fill in when sending. From here until the
        // send, a failure only means the message has no room, so the socket is kept.
        if (!genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, *family_, 0, query.dump ? NLM_F_DUMP : 0, query.command, 0))
            return std::nullopt;
        if (query.interfaceIndex && nla_put_u32(msg, NL80211_ATTR_IFINDEX, static_cast<uint32_t>(*query.interfaceIndex)) < 0)
            return std::nullopt;
        if (query.wiphy && nla_put_u32(msg, NL80211_ATTR_WIPHY, *query.wiphy) < 0)
            return std::nullopt;
        // Asks the kernel to split large wiphy descriptions over several messages, which
        // netlink::mergeWiphys puts together again.
        if (query.command == NL80211_CMD_GET_WIPHY && nla_put_flag(msg, NL80211_ATTR_SPLIT_WIPHY_DUMP) < 0)
            return std::nullopt;
        if (nl_send_auto(genl_, msg) < 0) {
            dropSocket();
            return std::nullopt;
        }
        // Readable only after the send, because that is when libnl replaces the automatic value
        // with the real number.
        const uint32_t seq = nlmsg_hdr(msg)->nlmsg_seq;

        std::vector<QByteArray> out;
        while (static_cast<int>(out.size()) < maxBuffers) {
            sockaddr_nl peer{};
            unsigned char* raw = nullptr;
            // nl_recv allocates raw and leaves freeing it to the caller, hence the copy into got
            // before the free.
            const int n = nl_recv(genl_, &peer, &raw, nullptr);
            if (n <= 0) {
                std::free(raw);
                // A timeout or a broken socket: start afresh next time so no late answer is taken for another.
                dropSocket();
                return std::nullopt;
            }
            QByteArray got(reinterpret_cast<const char*>(raw), n);
            std::free(raw);
            bool finished = false;
            if (take(std::move(got), seq, query.dump, out, finished) && finished)
                return out;
        }
        return std::nullopt;
    }

private:
    // Expects mutex_ to be held. On success both genl_ and family_ are set, so callers may
    // dereference family_. A failed allocation or connection is tried again on the next call.
    bool ensureGenl()
    {
        if (genl_)
            return family_.has_value();
        // This stays set for the life of the object, so a driver loaded later is noticed only by a
        // new transport.
        if (triedWithoutDriver_)
            return false;
        genl_ = nl_socket_alloc();
        if (!genl_)
            return false;
        if (genl_connect(genl_) < 0) {
            dropSocket();
            return false;
        }
        // libnl then peeks at the size of a message first and allocates enough for it, so large
        // answers are not cut.
        nl_socket_enable_msg_peek(genl_);
        // Without a receive timeout, nl_recv could block forever while mutex_ is held.
        timeval tv{receiveTimeoutMs / 1000, 0};
        ::setsockopt(nl_socket_get_fd(genl_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const int id = genl_ctrl_resolve(genl_, "nl80211");
        if (id < 0) {
            // No Wi-Fi driver is loaded: remember it rather than asking on every read.
            triedWithoutDriver_ = true;
            dropSocket();
            return false;
        }
        family_ = static_cast<uint16_t>(id);
        return true;
    }

    // Frees the socket, which also closes it, and forgets the family with it, so the next
    // ensureGenl connects and resolves afresh. Harmless when there is no socket.
    void dropSocket()
    {
        if (genl_)
            nl_socket_free(genl_);
        genl_ = nullptr;
        family_.reset();
    }

    std::atomic<uint32_t> nextSeq_{1};
    std::mutex mutex_;
    nl_sock* genl_ = nullptr;
    std::optional<uint16_t> family_;
    bool triedWithoutDriver_ = false;
};

Json hexList(const std::vector<QByteArray>& buffers)
{
    // Starting from an explicit array keeps an empty answer as [], which replays as an empty
    // answer and not as a failure.
    Json list = Json::array();
    for (const auto& b : buffers)
        list.push_back(b.toHex().toStdString());
    return list;
}

} // namespace

// Recorder and replay must build the same key for a query: a station query on interface 3 gives
// "station/3", a wiphy query for index 0 gives "wiphy/phy0". The dump flag is not part of it.
QString Nl80211Query::key() const
{
    QString k = commandName(command);
    if (interfaceIndex)
        k += QStringLiteral("/%1").arg(*interfaceIndex);
    if (wiphy)
        k += QStringLiteral("/phy%1").arg(*wiphy);
    return k;
}

std::shared_ptr<NetlinkTransport> makeLinuxNetlinkTransport()
{
    return std::make_shared<LinuxNetlinkTransport>();
}

// ---- recorded ----

RecordedNetlinkTransport::RecordedNetlinkTransport(Json recording) : recording_(std::move(recording)) {}

void RecordedNetlinkTransport::setRecording(Json recording)
{
    std::lock_guard lock(mutex_);
    recording_ = std::move(recording);
}

// Undoes hexList. A missing entry, something other than an array, or one item that is not a string
// gives nullopt. The list points into recording_, so the caller must hold mutex_ until this
// returns.
std::optional<std::vector<QByteArray>> RecordedNetlinkTransport::buffers(const Json* list) const
{
    if (!list || !list->is_array())
        return std::nullopt;
    std::vector<QByteArray> out;
    for (const auto& item : *list) {
        if (!item.is_string())
            return std::nullopt;
        out.push_back(QByteArray::fromHex(QByteArray::fromStdString(item.get<std::string>())));
    }
    return out;
}

std::optional<std::vector<QByteArray>> RecordedNetlinkTransport::routeDump(RouteDump what)
{
    std::lock_guard lock(mutex_);
    const auto route = recording_.find("route");
    if (route == recording_.end() || !route->is_object())
        return std::nullopt;
    const auto it = route->find(dumpName(what));
    return buffers(it == route->end() ? nullptr : &*it);
}

std::optional<uint16_t> RecordedNetlinkTransport::nl80211Family()
{
    std::lock_guard lock(mutex_);
    const auto it = recording_.find("nl80211Family");
    // The range is checked before narrowing, as 65536 would otherwise turn into 0. The null
    // written by the recorder for a missing family also ends here as nullopt.
    if (it == recording_.end() || !it->is_number_unsigned() || it->get<uint64_t>() > 0xffff)
        return std::nullopt;
    return static_cast<uint16_t>(it->get<uint64_t>());
}

std::optional<std::vector<QByteArray>> RecordedNetlinkTransport::nl80211(const Nl80211Query& query)
{
    std::lock_guard lock(mutex_);
    const auto answers = recording_.find("nl80211");
    if (answers == recording_.end() || !answers->is_object())
        return std::nullopt;
    const auto it = answers->find(query.key().toStdString());
    return buffers(it == answers->end() ? nullptr : &*it);
}

// ---- recorder ----

RecordingNetlinkTransport::RecordingNetlinkTransport(std::shared_ptr<NetlinkTransport> inner)
    : inner_(std::move(inner)), recording_({{"nl80211Family", nullptr}, {"route", Json::object()}, {"nl80211", Json::object()}})
{
}

Json RecordingNetlinkTransport::recording() const
{
    // Returns a copy taken under the lock, so later queries do not change what the caller holds.
    std::lock_guard lock(mutex_);
    return recording_;
}

std::optional<std::vector<QByteArray>> RecordingNetlinkTransport::routeDump(RouteDump what)
{
    // The inner transport is asked before the lock is taken, so a slow answer does not block
    // recording(). A failed dump leaves an earlier recorded answer untouched.
    auto answer = inner_->routeDump(what);
    if (answer) {
        std::lock_guard lock(mutex_);
        recording_["route"][dumpName(what)] = hexList(*answer);
    }
    return answer;
}

std::optional<uint16_t> RecordingNetlinkTransport::nl80211Family()
{
    auto family = inner_->nl80211Family();
    std::lock_guard lock(mutex_);
    // A missing family is recorded as well, as null, replacing an id stored before.
    recording_["nl80211Family"] = family ? Json(*family) : Json(nullptr);
    return family;
}

std::optional<std::vector<QByteArray>> RecordingNetlinkTransport::nl80211(const Nl80211Query& query)
{
    auto answer = inner_->nl80211(query);
    if (answer) {
        std::lock_guard lock(mutex_);
        // A repeated query overwrites its entry, so a replay returns the last successful answer
        // for that key.
        recording_["nl80211"][query.key().toStdString()] = hexList(*answer);
    }
    return answer;
}

} // namespace mavrel::platform
