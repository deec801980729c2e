/*
 * Keeps NVRAM variables as a JSON object, either in a file or in memory, behind one interface with
 * a process-wide shared instance. The shared store is made on first use, from a platform snapshot
 * if there is one and otherwise as a file store. The file store loads its file again for each
 * operation, and a single lookup falls back to the EFI variables when the file lacks the name.
 * Changes are limited to a short list of writable names in both stores, and each store guards its
 * operations with its own mutex.
 */
#include "mavrel/platform/NvramStore.h"

#include "PlatformSnapshot.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SysFs.h"
#include "tolvane/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace mavrel::platform {

using tolvane::Json;

namespace {

// The mutex and the slot are function-local statics, made on first use, so code running during
// static initialisation can call shared() too. Touch the slot only while holding this mutex.
std::mutex& sharedMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<NvramStore>& sharedSlot()
{
    static std::shared_ptr<NvramStore> s;
    return s;
}

// Numbers, arrays, objects and null are refused by set in both stores.
bool isStorableValue(const Json& v) { return v.is_string() || v.is_boolean() || v.is_binary(); }

} // namespace

// The gate for both set and remove. A name missing here can still be read, but a change to it
// returns false.
const QStringList& NvramStore::writableNames()
{
    static const QStringList names{QStringLiteral("EnableTRIM")};
    return names;
}

// The pattern admits no slash but would let "." and ".." through, hence the two extra tests. The
// length is 1 to 128 characters.
bool NvramStore::isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,128}$"));
    return pattern.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

// The lock is held while the store is built, so two threads asking at once get the same instance.
// A snapshot value that is not an object yields null and leads on to the file store.
std::shared_ptr<NvramStore> NvramStore::shared()
{
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) {
        slot = fromPlatformSnapshot<NvramStore>("nvram", QStringLiteral("NVRAM"), [](const Json& v) -> std::shared_ptr<NvramStore> {
            if (!v.is_object())
                return nullptr;
            return std::make_shared<MemoryNvramStore>(Registry::decodeValue(v));
        });
        if (!slot)
            slot = std::make_shared<FileNvramStore>(SystemRoot::current());
    }
    return slot;
}

// Callers that already hold the old store keep it. Passing null empties the slot, and the next
// shared() call builds a store again.
void NvramStore::setShared(std::shared_ptr<NvramStore> store)
{
    std::lock_guard lock(sharedMutex());
    sharedSlot() = std::move(store);
}

// ---- file store --------------------------------------------------------------------------------------------

FileNvramStore::FileNvramStore(SystemRoot root, QString storePath, QString efivarsDir)
    : root_(std::move(root)), storePath_(std::move(storePath)), efivarsDir_(std::move(efivarsDir))
{
}

// Takes no lock; the callers hold mutex_. The result is always an object when the file is missing
// or does not parse, so callers can look up keys without a type test.
Json FileNvramStore::load() const
{
    auto bytes = sysfs::readBytes(root_, storePath_);
    if (!bytes)
        return Json::object();
    // The last argument turns parse exceptions off; bad input comes back as a discarded value
    // instead.
    Json j = Json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        logWarn(QStringLiteral("NVRAM store %1 is not readable; treated as empty").arg(root_.path(storePath_)));
        return Json::object();
    }
    try {
        return Registry::decodeValue(j);
    } catch (const std::exception&) {
        return Json::object();
    }
}

bool FileNvramStore::save(const Json& object)
{
    const QString file = root_.path(storePath_);
    // A link needs its own test because exists() follows links and is false for one whose target
    // is gone.
    const QFileInfo info(file);
    // Never write through a link or over something that is not a plain file.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so any return before
    // that leaves the old contents untouched.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const std::string text = Registry::encodeValue(object).dump(2) + "\n";
    if (out.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return false;
    if (!out.commit())
        return false;
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

std::optional<Json> FileNvramStore::readEfiVariable(const QString& name) const
{
    // efivarfs names are "<name>-<GUID>"; the first four bytes of a file are its attributes.
    static const QRegularExpression guid(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    // The rest after "name-" must be exactly a GUID. Names may contain dashes themselves, so
    // looking for "Boot" must not match "Boot-Extra-" followed by a GUID.
    for (const QString& entry : sysfs::listDir(root_, efivarsDir_)) {
        if (!entry.startsWith(name + QLatin1Char('-')) || !guid.match(entry.mid(name.size() + 1)).hasMatch())
            continue;
        auto bytes = sysfs::readBytes(root_, efivarsDir_ + QLatin1Char('/') + entry, 64 * 1024);
        // The first matching entry decides. With fewer than four bytes there is no attribute
        // header and the variable counts as absent; with exactly four the result is empty data.
        if (!bytes || bytes->size() < 4)
            return std::nullopt;
        return registryData(bytes->mid(4));
    }
    return std::nullopt;
}

std::optional<Json> FileNvramStore::get(const QString& name) const
{
    if (!isValidName(name))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const Json object = load();
    const std::string key = name.toStdString();
    // The file takes precedence over an EFI variable of the same name. std::in_place names the
    // Json constructor outright, so Json's implicit conversions play no part in building the
    // optional.
    if (object.contains(key))
        return std::optional<Json>(std::in_place, object.at(key));
    return readEfiVariable(name);
}

bool FileNvramStore::set(const QString& name, const Json& value)
{
    if (!writableNames().contains(name) || !isStorableValue(value))
        return false;
    // One hold of the lock spans load, change and save, so a parallel set on this store cannot
    // overwrite the change with an older object.
    std::lock_guard lock(mutex_);
    Json object = load();
    object[name.toStdString()] = value;
    return save(object);
}

bool FileNvramStore::remove(const QString& name)
{
    if (!writableNames().contains(name))
        return false;
    std::lock_guard lock(mutex_);
    Json object = load();
    const std::string key = name.toStdString();
    // An absent name is already the wanted state: success, without rewriting the file.
    if (!object.contains(key))
        return true;
    object.erase(key);
    return save(object);
}

// Lists the file's variables only. EFI variables are reachable through get by name but do not
// appear here.
Json FileNvramStore::all() const
{
    std::lock_guard lock(mutex_);
    return load();
}

// ---- memory store ------------------------------------------------------------------------------------------

MemoryNvramStore::MemoryNvramStore(Json variables)
    : variables_(variables.is_object() ? std::move(variables) : Json::object())
{
}

std::optional<Json> MemoryNvramStore::get(const QString& name) const
{
    std::lock_guard lock(mutex_);
    const std::string key = name.toStdString();
    if (!variables_.contains(key))
        return std::nullopt;
    return std::optional<Json>(std::in_place, variables_.at(key));
}

bool MemoryNvramStore::set(const QString& name, const Json& value)
{
    if (!writableNames().contains(name) || !isStorableValue(value))
        return false;
    std::lock_guard lock(mutex_);
    variables_[name.toStdString()] = value;
    return true;
}

// Erasing an absent key does nothing, so the result is true either way, as in the file store.
bool MemoryNvramStore::remove(const QString& name)
{
    if (!writableNames().contains(name))
        return false;
    std::lock_guard lock(mutex_);
    variables_.erase(name.toStdString());
    return true;
}

// Returns a copy made under the lock, so the caller can read it while others change the store.
Json MemoryNvramStore::all() const
{
    std::lock_guard lock(mutex_);
    return variables_;
}

} // namespace mavrel::platform
