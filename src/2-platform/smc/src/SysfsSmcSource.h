#pragma once
// Key sources whose values live in sysfs files: each key is one value file, re-read on every read and
// re-encoded into the SMC's value format; the file list is built once.
#include "mavrel/platform/smc/SmcTransport.h"

#include <QByteArray>

#include <unordered_map>

namespace mavrel::platform::detail {

struct SysfsKey {
    enum class Kind { temperature, fanSpeed, constant };
    uint32_t code = 0;
    Kind kind = Kind::constant;
    SmcKeyValue constantValue; // for constants; info for all kinds is in `info`
    SmcKeyInfo info;
    QByteArray path;           // value file (temperature, fanSpeed)
    VirtualSmcEntry entry;     // description for diagnostics
};

// Reads a sysfs integer file; the status says why it failed.
SmcReadStatus readSysfsInteger(const QByteArray& path, long long& out);
QString readSysfsText(const QString& path); // trimmed; empty when unreadable

class SysfsSmcSource : public SmcKeySource {
public:
    SysfsSmcSource(QString backend, SmcEncoding encoding) : backend_(std::move(backend)), encoding_(encoding) {}

    std::vector<uint32_t> keys() const override;
    std::optional<SmcKeyInfo> info(uint32_t key) const override;
    SmcReadStatus read(uint32_t key, SmcKeyValue& out) const override;
    QString backendName() const override { return backend_; }

    bool has(uint32_t code) const { return index_.count(code) > 0; }
    // Adds a key unless its code is taken; returns whether it was added.
    bool addTemperature(const QString& key, const QString& file, VirtualSmcEntry entry);
    bool addFanSpeed(const QString& key, const QString& file, VirtualSmcEntry entry);
    bool addConstant(const QString& key, uint32_t type, const uint8_t* bytes, uint32_t size, VirtualSmcEntry entry);
    const std::vector<SysfsKey>& entries() const { return keys_; }

private:
    bool add(SysfsKey k);

    QString backend_;
    SmcEncoding encoding_;
    std::vector<SysfsKey> keys_;
    std::unordered_map<uint32_t, size_t> index_;
};

} // namespace mavrel::platform::detail
