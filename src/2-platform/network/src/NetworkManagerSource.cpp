// NetworkManager's connection profiles over the system bus, and the fixture form of the same answer.
#include "mavrel/platform/network/NetworkPlatform.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <map>

using tolvane::Json;

namespace mavrel::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString rootPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The limit holds for each blocking call, not for a whole read, which makes several calls for
// every profile and active connection in turn.
constexpr int callTimeoutMs = 1500;

using SettingsMap = QMap<QString, QVariantMap>;

// Builds its answer from many separate D-Bus calls. Only a missing bus, a missing service or a
// failed profile list makes the whole read fail; a later call that fails just leaves out what it
// would have added.
class DBusNetworkManagerSource final : public NetworkManagerSource {
public:
    // Nullopt means that no manager answered, while an empty NmState means one that has no
    // connections. Callers choose between managed and link-based services by this difference.
    std::optional<NmState> read() override
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected() || !bus.interface())
            return std::nullopt;
        // Asked first because a method call to a name nobody owns can make the bus try to start
        // that service.
        const auto registered = bus.interface()->isServiceRegistered(service);
        if (!registered.isValid() || !registered.value())
            return std::nullopt;

        NmState state;
        // Holds positions in state.connections rather than pointers, since positions stay right
        // when the list grows and moves its elements.
        std::map<QString, size_t> byUuid;

        // Every stored profile.
        QDBusMessage list = QDBusMessage::createMethodCall(service, rootPath + QStringLiteral("/Settings"),
                                                           QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                                           QStringLiteral("ListConnections"));
        const QDBusMessage listed = bus.call(list, QDBus::Block, callTimeoutMs);
        if (listed.type() != QDBusMessage::ReplyMessage || listed.arguments().isEmpty())
            return std::nullopt;
        for (const auto& path : objectPaths(listed.arguments().first())) {
            QDBusMessage get = QDBusMessage::createMethodCall(service, path.path(),
                                                              QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                                                              QStringLiteral("GetSettings"));
            const QDBusMessage got = bus.call(get, QDBus::Block, callTimeoutMs);
            if (got.type() != QDBusMessage::ReplyMessage || got.arguments().isEmpty())
                continue;
            SettingsMap settings;
            const QVariant arg = got.arguments().first();
            // The nested map of settings arrives as a raw QDBusArgument that has to be unpacked by
            // hand; any other shape is skipped along with its profile.
            if (!arg.canConvert<QDBusArgument>())
                continue;
            arg.value<QDBusArgument>() >> settings;
            const QVariantMap connection = settings.value(QStringLiteral("connection"));
            NmConnection c;
            c.uuid = connection.value(QStringLiteral("uuid")).toString();
            c.id = connection.value(QStringLiteral("id")).toString();
            c.type = connection.value(QStringLiteral("type")).toString();
            // The UUID is the key that joins profiles, active connections and the primary
            // connection, so a profile without one is of no use.
            if (c.uuid.isEmpty())
                continue;
            const QString bound = connection.value(QStringLiteral("interface-name")).toString();
            if (!bound.isEmpty())
                c.interfaceName = bound;
            // Without the key, the value NmConnection starts with stays in force.
            if (connection.contains(QStringLiteral("autoconnect")))
                c.autoconnect = connection.value(QStringLiteral("autoconnect")).toBool();
            bool ok = false;
            const qulonglong stamp = connection.value(QStringLiteral("timestamp")).toULongLong(&ok);
            // Zero counts as no timestamp. The upper bound of 2^40 seconds, about 34,800 years,
            // keeps the cast and a later conversion to a date in range.
            if (ok && stamp > 0 && stamp < (qulonglong(1) << 40))
                c.timestamp = static_cast<qint64>(stamp);
            // The size before the push is the position the new entry will get: 0 for the first
            // profile.
            byUuid[c.uuid] = state.connections.size();
            state.connections.push_back(std::move(c));
        }

        // Active connections and the devices they run on.
        const QVariant active = property(bus, rootPath, QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("ActiveConnections"));
        // A failed property call gives an invalid variant, which objectPaths turns into an empty
        // list, so the loop then does nothing.
        for (const auto& path : objectPaths(active)) {
            const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
            const QString uuid = property(bus, path.path(), activeInterface, QStringLiteral("Uuid")).toString();
            if (uuid.isEmpty())
                continue;
            std::optional<QString> device;
            // The first device with a name wins. If none has one, the connection is still marked
            // active below, but without a device.
            for (const auto& dev : objectPaths(property(bus, path.path(), activeInterface, QStringLiteral("Devices")))) {
                const QString name = property(bus, dev.path(), QStringLiteral("org.freedesktop.NetworkManager.Device"), QStringLiteral("Interface")).toString();
                if (!name.isEmpty()) {
                    device = name;
                    break;
                }
            }
            auto it = byUuid.find(uuid);
            if (it == byUuid.end()) {
                // A volatile connection without a stored profile.
                NmConnection c;
                c.uuid = uuid;
                c.id = property(bus, path.path(), activeInterface, QStringLiteral("Id")).toString();
                c.type = property(bus, path.path(), activeInterface, QStringLiteral("Type")).toString();
                // Entered in the index as well, so that a second active connection with the same
                // UUID updates this entry instead of adding another.
                it = byUuid.emplace(uuid, state.connections.size()).first;
                state.connections.push_back(std::move(c));
            }
            // The reference is taken only after the possible push_back above, which could have
            // left an earlier one dangling.
            auto& c = state.connections[it->second];
            c.active = true;
            c.device = device;
        }

        const QVariant primary = property(bus, rootPath, QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("PrimaryConnection"));
        const QString primaryPath = primary.value<QDBusObjectPath>().path();
        // D-Bus has no null path; "/" is how NetworkManager says there is no primary connection.
        if (!primaryPath.isEmpty() && primaryPath != QLatin1String("/")) {
            // The primary connection is given as the path of an active connection, so it takes one
            // more call to get the UUID that the rest of the state uses.
            const QString uuid = property(bus, primaryPath, QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"), QStringLiteral("Uuid")).toString();
            if (!uuid.isEmpty())
                state.primaryConnection = uuid;
        }
        return state;
    }

private:
    // Properties.Get answers with a variant inside the reply, hence the second unwrapping. Any
    // failure comes back as an invalid QVariant, which callers read as an empty string or an empty
    // list.
    static QVariant property(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
        m << interface << name;
        const QDBusMessage reply = bus.call(m, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Accepts both forms a path list can take: a raw argument still to be unpacked, or a list Qt
    // has already converted. The element type is checked before unpacking, and anything else
    // yields no paths.
    static QList<QDBusObjectPath> objectPaths(const QVariant& v)
    {
        QList<QDBusObjectPath> paths;
        if (v.canConvert<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            if (arg.currentType() == QDBusArgument::ArrayType)
                arg >> paths;
        } else if (v.canConvert<QList<QDBusObjectPath>>()) {
            paths = v.value<QList<QDBusObjectPath>>();
        }
        return paths;
    }
};

class FixtureNetworkManagerSource final : public NetworkManagerSource {
public:
    explicit FixtureNetworkManagerSource(Json document) : document_(std::move(document)) {}
    std::optional<NmState> read() override
    {
        // A null document plays the part of a machine without NetworkManager; an object without
        // connections is a manager with nothing configured.
        if (document_.is_null())
            return std::nullopt;
        return nmStateFromJson(document_);
    }

private:
    Json document_;
};

// A missing key and a value that is not a string both give nullopt, so callers need no type check
// of their own.
std::optional<QString> text(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::shared_ptr<NetworkManagerSource> makeDBusNetworkManagerSource()
{
    return std::make_shared<DBusNetworkManagerSource>();
}

std::shared_ptr<NetworkManagerSource> makeFixtureNetworkManagerSource(Json document)
{
    return std::make_shared<FixtureNetworkManagerSource>(std::move(document));
}

// Lenient about shape: a document that is not an object gives an empty state, and list items that
// are not objects are skipped.
NmState nmStateFromJson(const Json& document)
{
    NmState state;
    if (!document.is_object())
        return state;
    state.primaryConnection = text(document, "primaryConnection");
    const auto list = document.find("connections");
    if (list == document.end() || !list->is_array())
        return state;
    for (const auto& item : *list) {
        if (!item.is_object())
            continue;
        NmConnection c;
        c.uuid = text(item, "uuid").value_or(QString());
        c.id = text(item, "id").value_or(QString());
        c.type = text(item, "type").value_or(QString());
        c.interfaceName = text(item, "interfaceName");
        c.device = text(item, "device");
        c.active = item.value("active", false);
        // The defaults apply when the key is absent: a profile connects by itself unless told
        // otherwise, but is not active unless told so.
        c.autoconnect = item.value("autoconnect", true);
        if (const auto t = item.find("timestamp"); t != item.end() && t->is_number_integer())
            c.timestamp = t->get<qint64>();
        // Entries without a UUID are dropped, the same rule the D-Bus source follows.
        if (!c.uuid.isEmpty())
            state.connections.push_back(std::move(c));
    }
    return state;
}

// Writes the keys nmStateFromJson reads. Unset optionals are left out, and reading the result back
// leaves them unset again.
Json nmStateToJson(const NmState& state)
{
    Json out = Json::object();
    tolvane::coding::encodeIfPresent(out, "primaryConnection", state.primaryConnection);
    Json list = Json::array();
    for (const auto& c : state.connections) {
        Json item = {{"uuid", c.uuid}, {"id", c.id}, {"type", c.type}, {"active", c.active}, {"autoconnect", c.autoconnect}};
        tolvane::coding::encodeIfPresent(item, "interfaceName", c.interfaceName);
        tolvane::coding::encodeIfPresent(item, "device", c.device);
        tolvane::coding::encodeIfPresent(item, "timestamp", c.timestamp);
        list.push_back(std::move(item));
    }
    out["connections"] = std::move(list);
    return out;
}

} // namespace mavrel::platform
