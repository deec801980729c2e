/*
 * Stores named variables either in a JSON file, with the machine's EFI variables as a read-only
 * fallback, or purely in memory. The file store caches nothing: under its mutex each operation
 * loads the whole object, and a change writes the whole object back. Reading is wider than
 * writing, since both stores change only names on a fixed list. A file that exists but cannot be
 * read or decoded reads as empty, yet makes changes fail so that its contents survive.
 */
#include "mavrel/platform/NvramStore.h"

#include "tolvane/AtomicFile.h"
#include "mavrel/platform/RegistryTree.h"
#include "mavrel/platform/SysFs.h"
#include "tolvane/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace mavrel::platform {

using tolvane::Json;

namespace {

// Numbers, null, arrays and objects are refused. Binary values are fine although JSON text has no
// such type, because save encodes them first.
bool isStorableValue(const Json& v) { return v.is_string() || v.is_boolean() || v.is_binary(); }

} // namespace

// Both stores check set and remove against this list, with case mattering. A name that is not on
// it can still be read.
const QStringList& NvramStore::writableNames()
{
    static const QStringList names{QStringLiteral("EnableTRIM")};
    return names;
}

// Allows 1 to 128 characters and leaves out slashes and spaces. "." and ".." consist of permitted
// characters, so they need their own test.
bool NvramStore::isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,128}$"));
    return pattern.match(name).hasMatch() && name != QLatin1String(".") && name != QLatin1String("..");
}

// ---- file store --------------------------------------------------------------------------------------------

FileNvramStore::FileNvramStore(SystemRoot root, QString storePath, QString efivarsDir)
    : root_(std::move(root)), storePath_(std::move(storePath)), efivarsDir_(std::move(efivarsDir))
{
}

// Has three outcomes callers must keep apart: an empty object when there is no file yet, the
// decoded variables, or nullopt when a file exists but is unusable. Call it with mutex_ held.
std::optional<Json> FileNvramStore::load() const
{
    const QString file = QFileInfo(root_.path(storePath_)).absoluteFilePath();
    const auto read = tolvane::atomicfile::read(file, maximumStoreBytes);
    if (read.missing)
        return Json::object();
    if (!read.result.ok()) {
        logWarn(QStringLiteral("NVRAM store %1 cannot be read (%2); it is kept as it is and not written").arg(file, read.result.message));
        return std::nullopt;
    }
    // The last argument turns a syntax error into a discarded value instead of an exception.
    // Decoding can still throw, on a broken data marker or too deep nesting, and then falls
    // through to the same warning as bad syntax.
    Json j = Json::parse(read.bytes.constData(), read.bytes.constData() + read.bytes.size(), nullptr, false);
    if (!j.is_discarded() && j.is_object()) {
        try {
            return Registry::decodeValue(j);
        } catch (const std::exception&) {
        }
    }
    logWarn(QStringLiteral("NVRAM store %1 is damaged; it is kept as it is and not written").arg(file));
    return std::nullopt;
}

// Writes the complete object, so callers must pass everything they loaded and not just the changed
// variable. They hold mutex_ from load to save.
bool FileNvramStore::save(const Json& object)
{
    const QString file = QFileInfo(root_.path(storePath_)).absoluteFilePath();
    // The folders above the store's own are made as usual; the store's folder itself must not be a link.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    // Binary values become text markers here, and load reverses that through decodeValue.
    const std::string text = Registry::encodeValue(object).dump(2) + "\n";
    const auto result = tolvane::atomicfile::replace(file, QByteArray::fromStdString(text), {.newFileMode = 0644, .createFolder = true});
    if (!result.ok())
        logWarn(result.message);
    return result.ok();
}

std::optional<Json> FileNvramStore::readEfiVariable(const QString& name) const
{
    // efivarfs names are "<name>-<GUID>"; the first four bytes of a file are its attributes.
    static const QRegularExpression guid(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    for (const QString& entry : sysfs::listDir(root_, efivarsDir_)) {
        // Checking the whole remainder as a GUID keeps longer names apart: asked for "Boot", an
        // entry "Boot-Extra-<GUID>" leaves "Extra-<GUID>" and is passed over.
        if (!entry.startsWith(name + QLatin1Char('-')) || !guid.match(entry.mid(name.size() + 1)).hasMatch())
            continue;
        auto bytes = sysfs::readBytes(root_, efivarsDir_ + QLatin1Char('/') + entry, 64 * 1024);
        // The first matching entry decides; if it is unreadable or too short, later matches are
        // not tried. A file of exactly four bytes is valid and gives empty data.
        if (!bytes || bytes->size() < 4)
            return std::nullopt;
        return registryData(bytes->mid(4));
    }
    return std::nullopt;
}

// A variable in the store file hides an EFI variable of the same name. With an unusable store file
// the lookup goes on to the EFI variables as if the store were empty.
std::optional<Json> FileNvramStore::get(const QString& name) const
{
    if (!isValidName(name))
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const Json object = load().value_or(Json::object());
    const std::string key = name.toStdString();
    if (object.contains(key))
        return std::optional<Json>(std::in_place, object.at(key));
    return readEfiVariable(name);
}

bool FileNvramStore::set(const QString& name, const Json& value)
{
    if (!writableNames().contains(name) || !isStorableValue(value))
        return false;
    // One lock spans load, change and save, so two threads using this object cannot overwrite each
    // other's update.
    std::lock_guard lock(mutex_);
    auto object = load();
    if (!object) // never replace a store whose other variables could not be read
        return false;
    (*object)[name.toStdString()] = value;
    return save(*object);
}

bool FileNvramStore::remove(const QString& name)
{
    if (!writableNames().contains(name))
        return false;
    std::lock_guard lock(mutex_);
    auto object = load();
    if (!object)
        return false;
    const std::string key = name.toStdString();
    // Removing what is not there succeeds without touching the file. An EFI variable of that name
    // is unaffected and remains visible through get.
    if (!object->contains(key))
        return true;
    object->erase(key);
    return save(*object);
}

// Lists the store file's variables only; EFI variables have to be asked for by name through get.
Json FileNvramStore::all() const
{
    std::lock_guard lock(mutex_);
    return load().value_or(Json::object());
}

// ---- memory store ------------------------------------------------------------------------------------------

MemoryNvramStore::MemoryNvramStore(Json variables)
    : variables_(variables.is_object() ? std::move(variables) : Json::object())
{
}

// Does not check the name's form, as the file store does: an ill-formed name is simply not found.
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

// Succeeds whether or not the variable existed, as the file store does; false means only that the
// name is not writable.
bool MemoryNvramStore::remove(const QString& name)
{
    if (!writableNames().contains(name))
        return false;
    std::lock_guard lock(mutex_);
    variables_.erase(name.toStdString());
    return true;
}

// Returns a copy made under the lock, so later changes to the store do not reach the caller's
// object.
Json MemoryNvramStore::all() const
{
    std::lock_guard lock(mutex_);
    return variables_;
}

} // namespace mavrel::platform
