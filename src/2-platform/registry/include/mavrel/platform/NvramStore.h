#pragma once
// Firmware variables. The Linux store never writes EFI variables: writes go to a root-owned file store
// (/var/lib/mavrel/nvram.json under the system root), reads look there first and then read efivarfs.
// Only the variables in writableNames() may be set or removed; every other write is refused.
// Values are Json: text (string), Boolean, byte string (binary); anything else is what a store may hold but the
// NVRAM interface reports as absent.
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace mavrel::platform {

class NvramStore {
public:
    virtual ~NvramStore() = default;
    virtual std::optional<tolvane::Json> get(const QString& name) const = 0;
    virtual bool set(const QString& name, const tolvane::Json& value) = 0;
    virtual bool remove(const QString& name) = 0;
    // Every variable of the store (not the firmware's), for the options entry and diagnostics.
    virtual tolvane::Json all() const = 0;

    static const QStringList& writableNames(); // {"EnableTRIM"}
    // A variable name as firmware allows it: 1–128 characters of letters, digits, '-', '_', '.', ':'.
    static bool isValidName(const QString& name);
};

// A store that cannot be read (damaged, too large, not a plain file) is reported and left as it is: reads see
// no store variables and writes are refused, so its other variables are never lost to a rewrite.
class FileNvramStore final : public NvramStore {
public:
    static constexpr qint64 maximumStoreBytes = 1 << 20;

    explicit FileNvramStore(SystemRoot root,
                            QString storePath = QStringLiteral("/var/lib/mavrel/nvram.json"),
                            QString efivarsDir = QStringLiteral("/sys/firmware/efi/efivars"));
    std::optional<tolvane::Json> get(const QString& name) const override;
    bool set(const QString& name, const tolvane::Json& value) override;
    bool remove(const QString& name) override;
    tolvane::Json all() const override;

private:
    // nullopt when a store exists but cannot be read; an empty object when there is none.
    std::optional<tolvane::Json> load() const;
    bool save(const tolvane::Json& object);
    std::optional<tolvane::Json> readEfiVariable(const QString& name) const;

    SystemRoot root_;
    QString storePath_;
    QString efivarsDir_;
    mutable std::mutex mutex_;
};

// In memory, for tests and snapshots; the same write policy as the file store.
class MemoryNvramStore final : public NvramStore {
public:
    explicit MemoryNvramStore(tolvane::Json variables = tolvane::Json::object());
    std::optional<tolvane::Json> get(const QString& name) const override;
    bool set(const QString& name, const tolvane::Json& value) override;
    bool remove(const QString& name) override;
    tolvane::Json all() const override;

private:
    mutable std::mutex mutex_;
    tolvane::Json variables_;
};

} // namespace mavrel::platform
