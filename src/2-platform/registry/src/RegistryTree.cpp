/*
 * Merges the entries of several providers into one table and answers lookups by path, class, entry
 * id and handle. A refresh builds a new table aside and swaps it in under the mutex, so a reader
 * holding the previous one can finish with it undisturbed. Lookups that find entries may trigger a
 * refresh, while those that start from a handle use the table as it stands. Handles survive
 * refreshes as long as the entry's first path does. The rest converts between registry values,
 * snapshots and JSON text.
 */
#include "mavrel/platform/RegistryTree.h"

#include "mavrel/platform/NvramStore.h"

#include "tolvane/CodableDictionary.h"
#include "tolvane/Log.h"

#include <QFile>

#include <algorithm>

#include <cstdlib>

namespace mavrel::platform {

using tolvane::CodingError;
using tolvane::Json;

std::shared_ptr<Registry> makeLinuxRegistry(const SystemRoot& root, std::shared_ptr<NvramStore> nvram); // LinuxRegistry.cpp

// Starts with an empty table not marked as enumerated, so the first path or class lookup runs the
// providers.
Registry::Registry(std::vector<std::shared_ptr<const RegistryProvider>> providers)
    : providers_(std::move(providers)), table_(std::make_shared<Table>())
{
    allFixed_ = std::all_of(providers_.begin(), providers_.end(), [](const auto& p) { return p && p->isFixed(); });
}

// Negative ages count as zero, and zero makes each path or class lookup rebuild the table unless
// all providers are fixed.
void Registry::setMaximumAge(std::chrono::milliseconds age)
{
    std::lock_guard lock(mutex_);
    maximumAge_ = std::max(age, std::chrono::milliseconds(0));
}

namespace {
// Linux registries alive now, so a provider added later reaches them too.
std::mutex& linuxRegistriesMutex()
{
    // A function-local static is built on first use, so registration also works from code that
    // runs during static initialisation.
    static std::mutex m;
    return m;
}
// Weak pointers, so being listed here does not keep a registry alive. Access needs
// linuxRegistriesMutex.
std::vector<std::weak_ptr<Registry>>& linuxRegistries()
{
    static std::vector<std::weak_ptr<Registry>> v;
    return v;
}
} // namespace

std::shared_ptr<Registry> Registry::makeLinux(const SystemRoot& root, std::shared_ptr<NvramStore> nvram)
{
    if (!nvram)
        nvram = std::make_shared<FileNvramStore>(root);
    auto registry = makeLinuxRegistry(root, std::move(nvram));
    // Must be set before the registry is listed below, because addLinuxProvider dereferences
    // linuxRoot_ of the registries it finds there.
    registry->linuxRoot_ = root;
    std::lock_guard lock(linuxRegistriesMutex());
    auto& live = linuxRegistries();
    // Dead entries are cleared on each creation, which keeps the list from growing with every
    // registry ever made.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(registry);
    return registry;
}

// Ignores null, so the result of a factory that declines can be passed straight in. The two
// mutexes are taken one after the other and never nested.
void Registry::addProvider(std::shared_ptr<const RegistryProvider> provider)
{
    if (!provider)
        return;
    // Asked before the move below, which leaves the pointer empty.
    const bool fixed = provider->isFixed();
    {
        std::lock_guard lock(providersMutex_);
        providers_.push_back(std::move(provider));
    }
    std::lock_guard lock(mutex_);
    // A single provider that is not fixed is enough to make the table age again.
    allFixed_ = allFixed_ && fixed;
}

namespace {
std::mutex& factoriesMutex()
{
    static std::mutex m;
    return m;
}
std::vector<Registry::ProviderFactory>& factories()
{
    static std::vector<Registry::ProviderFactory> f;
    return f;
}
} // namespace

// Returns a copy, so the caller runs the factories without holding their mutex.
std::vector<Registry::ProviderFactory> addedProviderFactories()
{
    std::lock_guard lock(factoriesMutex());
    return factories();
}

// Remembers the factory for registries made later and also runs it at once for those alive now.
void Registry::addLinuxProvider(ProviderFactory factory)
{
    if (!factory)
        return;
    {
        std::lock_guard lock(factoriesMutex());
        factories().push_back(factory);
    }
    // Strong pointers keep the registries alive through the loop below. The factories run after
    // the mutex is released, so one that itself creates a Linux registry does not deadlock on it.
    std::vector<std::shared_ptr<Registry>> live;
    {
        std::lock_guard lock(linuxRegistriesMutex());
        for (const auto& w : linuxRegistries())
            if (auto r = w.lock())
                live.push_back(std::move(r));
    }
    for (const auto& registry : live)
        registry->addProvider(factory(*registry->linuxRoot_));
}

namespace {

// Being fixed, its entries are enumerated once and then served without ageing, as long as no other
// kind of provider joins.
class SnapshotProvider final : public RegistryProvider {
public:
    explicit SnapshotProvider(std::vector<RegistryNode> nodes) : nodes_(std::move(nodes)) {}
    // Hands out a copy because refresh moves the nodes out of what it receives, and a snapshot may
    // be enumerated again.
    std::vector<RegistryNode> enumerate() const override { return nodes_; }
    bool isFixed() const override { return true; }

private:
    std::vector<RegistryNode> nodes_;
};

// A missing key means an empty list, but a present value of the wrong type throws: ["a", 1] is
// rejected as a whole.
QStringList stringList(const Json& j, const char* key)
{
    QStringList out;
    if (!j.contains(key))
        return out;
    const Json& list = j.at(key);
    if (!list.is_array())
        throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected a list of texts for ") + key);
    for (const Json& item : list) {
        if (!item.is_string())
            throw CodingError(CodingError::Kind::typeMismatch, std::string("Expected a list of texts for ") + key);
        out.append(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

} // namespace

// Reads the layout that dump writes. The first malformed entry throws, so there is no partly
// loaded registry.
std::shared_ptr<Registry> Registry::makeFromSnapshot(const Json& snapshot)
{
    if (!snapshot.is_object() || !snapshot.contains("entries") || !snapshot.at("entries").is_array())
        throw CodingError(CodingError::Kind::keyNotFound, "A registry snapshot needs a list \"entries\"");
    std::vector<RegistryNode> nodes;
    for (const Json& e : snapshot.at("entries")) {
        if (!e.is_object())
            throw CodingError(CodingError::Kind::typeMismatch, "A registry entry must be an object");
        RegistryNode node;
        node.className = tolvane::coding::decode<QString>(e, "class");
        node.superclasses = stringList(e, "superclasses");
        // Only the class and a path are required; a missing name falls back to the class name.
        node.name = tolvane::coding::decodeIfPresent<QString>(e, "name").value_or(node.className);
        node.paths = stringList(e, "paths");
        // Checked here because refresh drops entries without a path silently.
        if (node.paths.isEmpty())
            throw CodingError(CodingError::Kind::keyNotFound, "A registry entry needs at least one path");
        node.parentPath = tolvane::coding::decodeIfPresent<QString>(e, "parent").value_or(QString());
        // Zero stands for "no entry id", and servicesWithEntryID does not search for it.
        node.entryID = tolvane::coding::decodeIfPresent<quint64>(e, "entryID").value_or(0);
        if (e.contains("properties")) {
            // Turns data markers back into binary values and throws on a broken one.
            const Json decoded = decodeValue(e.at("properties"));
            if (!decoded.is_object())
                throw CodingError(CodingError::Kind::typeMismatch, "Registry properties must be an object");
            node.properties = decoded;
        }
        nodes.push_back(std::move(node));
    }
    std::vector<std::shared_ptr<const RegistryProvider>> providers{std::make_shared<SnapshotProvider>(std::move(nodes))};
    return std::make_shared<Registry>(std::move(providers));
}

// An unreadable file and invalid JSON each throw CodingError; an error in the layout comes from
// makeFromSnapshot.
std::shared_ptr<Registry> Registry::makeFromSnapshotFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw CodingError(CodingError::Kind::dataCorrupted, "Cannot read the snapshot " + file.toStdString());
    const QByteArray bytes = f.readAll();
    Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (j.is_discarded())
        throw CodingError(CodingError::Kind::dataCorrupted, "The snapshot " + file.toStdString() + " is not JSON");
    return makeFromSnapshot(j);
}

// Works in three steps: collect nodes from the providers, give them handles and indexes, then link
// parents. Neither mutex is held while providers run, so slow ones do not block readers of the
// current table.
void Registry::refresh()
{
    std::vector<std::shared_ptr<const RegistryProvider>> providers;
    {
        std::lock_guard lock(providersMutex_);
        providers = providers_;
    }
    std::vector<RegistryNode> nodes;
    for (const auto& provider : providers) {
        try {
            auto more = provider->enumerate();
            for (auto& n : more)
                if (!n.paths.isEmpty())
                    nodes.push_back(std::move(n));
        } catch (const std::exception& e) {
            // One failing provider must not empty the whole registry.
            logWarn(QStringLiteral("Registry provider failed: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    auto table = std::make_shared<Table>();
    table->enumerated = true;
    // Taken after the providers have finished, so their running time does not count towards the
    // table's age.
    table->builtAt = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    std::map<QString, int> indexByPath;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const QString& key = nodes[i].paths.front();
        // The check covers secondary paths as well: a node whose first path is already an alias of
        // an earlier entry is dropped too.
        if (indexByPath.count(key))
            continue; // a duplicate path: the first entry wins
        RegistryHandle h;
        // A first path seen in the previous table keeps its handle, which is what lets clients
        // hold handles across refreshes.
        auto it = handleByKey_.find(key);
        if (it != handleByKey_.end()) {
            h = it->second;
        } else {
            h = nextHandle_++;
            // On wrap-around the counter skips 0.
            if (nextHandle_ == 0)
                nextHandle_ = 1;
            handleByKey_.emplace(key, h);
        }
        const int index = int(table->nodes.size());
        // emplace does not overwrite, so an alias shared by two entries resolves to the earlier
        // one when parents are linked.
        for (const QString& p : nodes[i].paths)
            indexByPath.emplace(p, index);
        table->nodes.push_back(std::move(nodes[i]));
        table->handles.push_back(h);
        table->byHandle.emplace(h, index);
    }
    // Entries that are gone give up their handles for good (a returning device gets a new one), so the map
    // stays as small as the registry.
    for (auto it = handleByKey_.begin(); it != handleByKey_.end();) {
        // A path that survives only as another entry's alias does not keep its old handle; it has
        // to be that entry's first path.
        if (indexByPath.count(it->first) && table->nodes[indexByPath.at(it->first)].paths.front() == it->first)
            ++it;
        else
            it = handleByKey_.erase(it);
    }
    // Linked in a second pass because a parent may come from a later provider than its child. -1
    // marks an entry without a parent, which also covers an unknown parent path and an entry
    // naming itself.
    table->parents.assign(table->nodes.size(), -1);
    for (size_t i = 0; i < table->nodes.size(); ++i) {
        const QString& parentPath = table->nodes[i].parentPath;
        if (parentPath.isEmpty())
            continue;
        auto it = indexByPath.find(parentPath);
        if (it != indexByPath.end() && it->second != int(i))
            table->parents[i] = it->second;
    }
    table_ = std::move(table);
}

// Returns the latest table without checking its age. The shared pointer keeps that table valid for
// the caller even if a refresh replaces it meanwhile.
std::shared_ptr<const Registry::Table> Registry::table() const
{
    std::lock_guard lock(mutex_);
    return table_;
}

// Reuses the table if it is younger than maximumAge_, or at any age when all providers are fixed.
// The lock ends before refresh is called, since refresh takes the same mutex.
std::shared_ptr<const Registry::Table> Registry::freshTable()
{
    {
        std::lock_guard lock(mutex_);
        if (table_->enumerated && (allFixed_ || std::chrono::steady_clock::now() - table_->builtAt < maximumAge_))
            return table_;
    }
    refresh();
    return table();
}

namespace {
// Text made only of slashes shrinks to nothing, which entryAtPath treats as no match.
QString normalisedPath(const QString& path)
{
    QString p = path.trimmed();
    // "IOService:/a/b/" and "IOService:/a/b" name the same entry; the plane root keeps its slash.
    while (p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1String(":/")))
        p.chop(1);
    return p;
}
} // namespace

std::optional<RegistryHandle> Registry::entryAtPath(const QString& path)
{
    const auto t = freshTable();
    const QString wanted = normalisedPath(path);
    if (wanted.isEmpty())
        return std::nullopt;
    // Aliases count as much as first paths, and both sides are normalised. If two entries share an
    // alias, the earlier one is returned.
    for (size_t i = 0; i < t->nodes.size(); ++i)
        for (const QString& p : t->nodes[i].paths)
            if (normalisedPath(p) == wanted)
                return t->handles[i];
    return std::nullopt;
}

// Results are remembered inside the table itself, so a refresh discards them along with it and
// nothing has to be invalidated.
std::vector<RegistryHandle> Registry::servicesMatching(const QString& className)
{
    if (className.isEmpty())
        return {};
    const auto t = freshTable();
    std::lock_guard lock(t->classMutex);
    auto it = t->byClass.find(className);
    if (it != t->byClass.end())
        return it->second;
    std::vector<RegistryHandle> out;
    for (size_t i = 0; i < t->nodes.size(); ++i)
        if (t->nodes[i].isA(className))
            out.push_back(t->handles[i]);
    // Outside text names the class: keep the memory bounded whatever a client asks for.
    if (t->byClass.size() < 256)
        t->byClass.emplace(className, out);
    return out;
}

// Searches the current table first and refreshes once only if nothing was found, so a newly
// attached device is seen without waiting for the table to age. More than one entry may carry the
// same id.
std::vector<RegistryHandle> Registry::servicesWithEntryID(quint64 entryID)
{
    std::vector<RegistryHandle> out;
    if (entryID == 0)
        return out;
    auto find = [&] {
        const auto t = table();
        for (size_t i = 0; i < t->nodes.size(); ++i)
            if (t->nodes[i].entryID == entryID)
                out.push_back(t->handles[i]);
    };
    find();
    if (out.empty()) {
        refresh();
        find();
    }
    return out;
}

// Live properties are computed at the moment of the call, outside the lock, and can therefore be
// newer than the table. A live result that is missing or not an object gives nullopt, the same as
// an unknown handle.
std::optional<Json> Registry::properties(RegistryHandle handle) const
{
    const auto t = table();
    auto it = t->byHandle.find(handle);
    if (it == t->byHandle.end())
        return std::nullopt;
    const RegistryNode& node = t->nodes[it->second];
    if (node.liveProperties) {
        auto live = node.liveProperties();
        if (!live || !live->is_object())
            return std::nullopt;
        return live;
    }
    return std::optional<Json>(std::in_place, node.properties);
}

std::optional<QString> Registry::name(RegistryHandle handle) const
{
    const auto t = table();
    auto it = t->byHandle.find(handle);
    if (it == t->byHandle.end())
        return std::nullopt;
    return t->nodes[it->second].name;
}

std::optional<QString> Registry::className(RegistryHandle handle) const
{
    const auto t = table();
    auto it = t->byHandle.find(handle);
    if (it == t->byHandle.end())
        return std::nullopt;
    return t->nodes[it->second].className;
}

// Gives nullopt both for an unknown handle and for an entry at the top.
std::optional<RegistryHandle> Registry::parent(RegistryHandle handle) const
{
    const auto t = table();
    auto it = t->byHandle.find(handle);
    if (it == t->byHandle.end() || t->parents[it->second] < 0)
        return std::nullopt;
    return t->handles[t->parents[it->second]];
}

std::vector<RegistryHandle> Registry::children(RegistryHandle handle) const
{
    const auto t = table();
    std::vector<RegistryHandle> out;
    auto it = t->byHandle.find(handle);
    if (it == t->byHandle.end())
        return out;
    // Only direct children, in table order; the relation is stored on the child side, hence the
    // scan.
    for (size_t i = 0; i < t->nodes.size(); ++i)
        if (t->parents[i] == it->second)
            out.push_back(t->handles[i]);
    return out;
}

// Refreshes regardless of the table's age and writes the layout makeFromSnapshot reads, so a dump
// can be loaded again.
Json Registry::dump()
{
    refresh();
    const auto t = table();
    Json entries = Json::array();
    for (size_t i = 0; i < t->nodes.size(); ++i) {
        const RegistryNode& n = t->nodes[i];
        Json e = Json::object();
        e["class"] = n.className;
        if (!n.superclasses.isEmpty()) {
            Json s = Json::array();
            for (const auto& c : n.superclasses)
                s.push_back(c);
            e["superclasses"] = s;
        }
        e["name"] = n.name;
        Json paths = Json::array();
        for (const auto& p : n.paths)
            paths.push_back(p);
        e["paths"] = paths;
        // Written as the parent's first path, since handles mean nothing outside this registry. An
        // entry whose parent was not found gets no such key.
        if (t->parents[i] >= 0)
            e["parent"] = t->nodes[t->parents[i]].paths.front();
        if (n.entryID != 0)
            e["entryID"] = n.entryID;
        auto props = properties(t->handles[i]);
        // An entry whose live properties cannot be had is still listed, with an empty object.
        e["properties"] = encodeValue(props.value_or(Json::object()));
        entries.push_back(std::move(e));
    }
    return Json{{"entries", entries}};
}

const QStringList& Registry::sensitiveKeys()
{
    static const QStringList keys{
        QStringLiteral("IOPlatformSerialNumber"), QStringLiteral("IOPlatformUUID"),
        QStringLiteral("mlb-serial-number"),      QStringLiteral("serial-number"),
        QStringLiteral("BatterySerialNumber"),    QStringLiteral("Serial"),
        QStringLiteral("USB Serial Number"),      QStringLiteral("kUSBSerialNumberString"),
    };
    return keys;
}

// A listed key is dropped together with its value, whatever that holds. Names match exactly, so
// another spelling or case is kept.
Json Registry::withoutSensitiveKeys(const Json& properties)
{
    if (!properties.is_object())
        return properties;
    Json out = Json::object();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (sensitiveKeys().contains(QString::fromStdString(it.key())))
            continue;
        out[it.key()] = withoutSensitiveKeys(it.value());
    }
    return out;
}

// Walks objects and arrays and replaces each binary value by its text marker; other values pass
// unchanged. decodeValue is the way back.
Json Registry::encodeValue(const Json& value)
{
    if (const auto bytes = tolvane::CodableDictionary::bytes(value))
        return tolvane::CodableDictionary::dataMarker(*bytes);
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = encodeValue(it.value());
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(encodeValue(v));
        return out;
    }
    return value;
}

Json Registry::decodeValue(const Json& value)
{
    // Snapshots and the NVRAM store come from files: the walk below recurses, so the depth is checked first.
    tolvane::requireDepthWithin(value);
    return decodeChecked(value);
}

// Recurses without a depth check of its own, so outside callers go through decodeValue.
Json Registry::decodeChecked(const Json& value)
{
    // Tested before the general branches, so that a marker is converted as a whole instead of
    // being walked like an ordinary value. Bad Base64 throws; the NVRAM store catches that, while
    // loading a snapshot passes it on.
    if (tolvane::CodableDictionary::hasDataMarkerShape(value)) {
        const auto bytes = tolvane::CodableDictionary::fromDataMarker(value);
        if (!bytes)
            throw CodingError(CodingError::Kind::dataCorrupted, "Encountered Data is not valid Base64.");
        return registryData(*bytes);
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = decodeChecked(it.value());
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value)
            out.push_back(decodeChecked(v));
        return out;
    }
    return value;
}

Json registryData(const QByteArray& bytes)
{
    Json::binary_t::container_type v(bytes.begin(), bytes.end());
    return Json::binary(std::move(v));
}

// The terminating NUL is part of the value: "P" becomes the two bytes 50 00, and empty text
// becomes a single NUL.
Json registryCString(const QString& text)
{
    QByteArray b = text.toUtf8();
    b.append('\0');
    return registryData(b);
}

// Returns a copy of the bytes, including any terminating NUL. Plain text is not converted and
// gives nullopt.
std::optional<QByteArray> registryBytes(const Json& value)
{
    if (!value.is_binary())
        return std::nullopt;
    const auto& bin = value.get_binary();
    return QByteArray(reinterpret_cast<const char*>(bin.data()), qsizetype(bin.size()));
}

} // namespace mavrel::platform
