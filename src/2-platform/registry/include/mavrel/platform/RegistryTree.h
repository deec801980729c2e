#pragma once
// The registry stand-in: a tree of entries, each with a class (and the classes it derives from), a name, one or
// more registry paths ("IOService:/AppleARMPE/product", "IODeviceTree:/options"), a parent, children and a
// property dictionary.
//
// Entries come only from providers compiled into the program (DMI, power_supply, USB, CPUs on Linux; a snapshot
// in tests). Lookups compare outside text with the entries' own classes and paths in memory, so a class or path
// asked for by a client never becomes a file path: only what a provider synthesised can be answered.
//
// Property values use the property-list kinds in a tolvane::Json: text (string), integers, reals, Booleans,
// byte strings (Json binary), arrays and objects.
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace mavrel::platform {

// A registry entry handle; 0 means none. Handles stay valid while the entry (its first path) exists and are
// never reused after it goes; they are not reference counted, so there is nothing to release.
using RegistryHandle = quint32;

class NvramStore;

struct RegistryNode {
    QString className;
    QStringList superclasses; // a class lookup also matches these
    QString name;             // the entry's name in the "IOService" plane
    QStringList paths;        // at least one; the first identifies the entry
    QString parentPath;       // any path of the parent; empty for a top entry
    quint64 entryID = 0;      // a stable 64-bit registry entry id; 0 = none given
    tolvane::Json properties = tolvane::Json::object();
    // Re-reads the properties at each request (values that change, such as a battery's); nullopt = unreadable.
    std::function<std::optional<tolvane::Json>()> liveProperties;

    bool isA(const QString& cls) const { return className == cls || superclasses.contains(cls); }
};

// Synthesises entries. A registry enumerates its providers again once its last enumeration is older than its
// maximum age (or when refreshed).
class RegistryProvider {
public:
    virtual ~RegistryProvider() = default;
    virtual std::vector<RegistryNode> enumerate() const = 0;
    // True when enumerate() always gives the same entries (a snapshot): such providers are read once.
    virtual bool isFixed() const { return false; }
};

class Registry {
public:
    explicit Registry(std::vector<std::shared_ptr<const RegistryProvider>> providers);

    // The Linux providers over `root`: the built-in ones, then those added with addLinuxProvider. The options
    // entry shows the variables of `nvram` (a file store over `root` when none is given).
    static std::shared_ptr<Registry> makeLinux(const SystemRoot& root, std::shared_ptr<NvramStore> nvram = nullptr);
    // Lets another area (graphics, storage) contribute entries to every Linux registry: those made afterwards
    // and those alive now.
    using ProviderFactory = std::function<std::shared_ptr<const RegistryProvider>(const SystemRoot&)>;
    static void addLinuxProvider(ProviderFactory factory);
    // Fixed entries from a snapshot: {"entries": [{"class", "superclasses", "name", "paths", "parent", "entryID",
    // "properties"}...]}; byte strings are written {"type":"data","base64":"..."}. Throws CodingError when malformed.
    static std::shared_ptr<Registry> makeFromSnapshot(const tolvane::Json& snapshot);
    static std::shared_ptr<Registry> makeFromSnapshotFile(const QString& file);

    // Lookups over the latest enumeration of the providers, made again first when it is older than the maximum age
    // (devices come and go). Class lookups are remembered per enumeration.
    std::optional<RegistryHandle> entryAtPath(const QString& path);
    std::vector<RegistryHandle> servicesMatching(const QString& className);
    // Entries carrying a registry entry id. Answers from the current table when the id is there (a per-beat
    // lookup re-enumerates nothing) and re-enumerates only when it is not.
    std::vector<RegistryHandle> servicesWithEntryID(quint64 entryID);

    // How long one enumeration answers lookups; zero enumerates at every lookup. Registries whose providers are all
    // fixed enumerate once, whatever the age.
    static constexpr std::chrono::milliseconds defaultMaximumAge{1000};
    void setMaximumAge(std::chrono::milliseconds age);

    // Reads of an entry found before; none when the handle is unknown or the entry is gone.
    std::optional<tolvane::Json> properties(RegistryHandle handle) const;
    std::optional<QString> name(RegistryHandle handle) const;
    std::optional<QString> className(RegistryHandle handle) const;
    std::optional<RegistryHandle> parent(RegistryHandle handle) const;
    std::vector<RegistryHandle> children(RegistryHandle handle) const;

    void refresh();

    // Every entry with its properties, in the snapshot layout (the inverse of makeFromSnapshot).
    tolvane::Json dump();

    // Keys that identify a machine or a person's device (serials, UUIDs): a server gives them only to an
    // authenticated peer.
    static const QStringList& sensitiveKeys();
    static tolvane::Json withoutSensitiveKeys(const tolvane::Json& properties);

    // Property-value coding of snapshots: byte strings as {"type":"data","base64":...}, the rest unchanged.
    static tolvane::Json encodeValue(const tolvane::Json& value);
    // Throws CodingError when nested deeper than tolvane::maximumJsonDepth or when a byte string is malformed.
    static tolvane::Json decodeValue(const tolvane::Json& value);

private:
    static tolvane::Json decodeChecked(const tolvane::Json& value);
    struct Table {
        std::vector<RegistryNode> nodes;            // index = position in enumeration order
        std::vector<RegistryHandle> handles;        // per node
        std::vector<int> parents;                   // per node, -1 at the top
        std::unordered_map<RegistryHandle, int> byHandle;
        std::chrono::steady_clock::time_point builtAt;
        bool enumerated = false;                    // false only for the empty table before the first enumeration
        // Class lookups answered from this enumeration; filled on demand.
        mutable std::mutex classMutex;
        mutable std::map<QString, std::vector<RegistryHandle>> byClass;
    };
    std::shared_ptr<const Table> table() const;
    // The table, enumerated again first when it is too old.
    std::shared_ptr<const Table> freshTable();

    void addProvider(std::shared_ptr<const RegistryProvider> provider);

    mutable std::mutex providersMutex_;
    std::vector<std::shared_ptr<const RegistryProvider>> providers_;
    bool allFixed_ = false;
    std::chrono::milliseconds maximumAge_ = defaultMaximumAge;
    std::optional<SystemRoot> linuxRoot_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Table> table_;
    std::map<QString, RegistryHandle> handleByKey_; // first path → handle of present entries
    RegistryHandle nextHandle_ = 1;
};

// Byte-string helpers for providers and readers.
tolvane::Json registryData(const QByteArray& bytes);
// Text as a NUL-terminated byte string, the form device-tree properties take.
tolvane::Json registryCString(const QString& text);
std::optional<QByteArray> registryBytes(const tolvane::Json& value);

} // namespace mavrel::platform
