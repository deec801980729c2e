/*
 * Builds a key source from a JSON document, so that a transport can answer with prepared values
 * and staged failures. Loading from a path only reads and parses the file; the document then goes
 * through the same checks as one passed in directly. The first bad entry throws, so a partly
 * filled source is never returned. The finished map is moved into the source and not changed
 * afterwards, which is why its const methods can run on several threads without a lock.
 */
#include "mavrel/platform/smc/SmcTransport.h"

#include <QFile>

#include <map>
#include <stdexcept>

namespace mavrel::platform {
namespace {

// A failure status affects only read(): info() still gives the type and size. A "notReadable" key
// therefore answers the key info command normally and refuses the read command.
struct FixtureKey {
    SmcKeyValue value;
    SmcReadStatus status = SmcReadStatus::ok;
};

class FixtureSmcSource final : public SmcKeySource {
public:
    explicit FixtureSmcSource(std::map<uint32_t, FixtureKey> keys) : keys_(std::move(keys)) {}

    // The map iterates in ascending code order, so a given index means the same key on each call.
    std::vector<uint32_t> keys() const override
    {
        std::vector<uint32_t> out;
        out.reserve(keys_.size());
        for (const auto& [code, _] : keys_)
            out.push_back(code);
        return out;
    }
    std::optional<SmcKeyInfo> info(uint32_t key) const override
    {
        auto it = keys_.find(key);
        if (it == keys_.end())
            return std::nullopt;
        return it->second.value.info;
    }
    // Writes to out only when the result is ok; on the other results the caller's value is left as
    // it was.
    SmcReadStatus read(uint32_t key, SmcKeyValue& out) const override
    {
        auto it = keys_.find(key);
        if (it == keys_.end())
            return SmcReadStatus::notFound;
        if (it->second.status != SmcReadStatus::ok)
            return it->second.status;
        out = it->second.value;
        return SmcReadStatus::ok;
    }
    QString backendName() const override { return QStringLiteral("fixture"); }

private:
    std::map<uint32_t, FixtureKey> keys_;
};

// Gives -1 for a character that is not a hex digit, so callers must check the result before
// combining digits.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::shared_ptr<const SmcKeySource> makeFixtureSmcSource(const tolvane::Json& document)
{
    if (!document.is_object() || !document.contains("keys") || !document["keys"].is_object())
        throw std::runtime_error("SMC fixture: expected an object with \"keys\"");
    std::map<uint32_t, FixtureKey> keys;
    for (const auto& [name, entry] : document["keys"].items()) {
        const QString keyText = QString::fromStdString(name);
        const uint32_t code = smcFourCC(keyText);
        // Zero is the conversion's mark for text that is not four Latin-1 characters, so it cannot
        // serve as a key here.
        if (code == 0)
            throw std::runtime_error("SMC fixture: key \"" + name + "\" is not four characters");
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
            throw std::runtime_error("SMC fixture: key \"" + name + "\" needs a \"type\"");
        const QString typeText = QString::fromStdString(entry["type"].get<std::string>());
        const uint32_t type = smcFourCC(typeText);
        if (type == 0)
            throw std::runtime_error("SMC fixture: type of \"" + name + "\" is not four characters");
        FixtureKey k;
        k.value.info.type = type;
        const std::string hex = entry.value("bytes", std::string());
        // Must come before the decoding loop: the even length makes hex[i + 1] exist, and the
        // limit of 64 digits keeps i / 2 inside the 32-byte array.
        if (hex.size() % 2 != 0 || hex.size() / 2 > 32)
            throw std::runtime_error("SMC fixture: bytes of \"" + name + "\" must be at most 32 whole bytes in hex");
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                throw std::runtime_error("SMC fixture: bytes of \"" + name + "\" are not hex");
            // For "2a80" this stores 2 * 16 + 10 = 42 and 8 * 16 + 0 = 128, which is 42.5 when the
            // type is "sp78".
            k.value.bytes[i / 2] = uint8_t(hi * 16 + lo);
        }
        // A stated size may differ from the number of bytes given. With size 4 and bytes "2a80"
        // the key reports four bytes, of which the last two are the zeros the array starts with.
        k.value.info.size = entry.value("size", uint32_t(hex.size() / 2));
        const std::string status = entry.value("status", std::string("ok"));
        if (status == "notReadable")
            k.status = SmcReadStatus::notReadable;
        else if (status == "permissionDenied")
            k.status = SmcReadStatus::permissionDenied;
        else if (status != "ok")
            throw std::runtime_error("SMC fixture: unknown status \"" + status + "\"");
        keys[code] = k;
    }
    return std::make_shared<FixtureSmcSource>(std::move(keys));
}

std::shared_ptr<const SmcKeySource> loadFixtureSmcSource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("SMC fixture: cannot open " + path.toStdString());
    const QByteArray data = f.readAll();
    // The final false turns parse exceptions off, so bad text comes back as a discarded value and
    // is reported below as a std::runtime_error that names the path.
    tolvane::Json doc = tolvane::Json::parse(data.constData(), data.constData() + data.size(), nullptr, false);
    if (doc.is_discarded())
        throw std::runtime_error("SMC fixture: " + path.toStdString() + " is not JSON");
    return makeFixtureSmcSource(doc);
}

} // namespace mavrel::platform
