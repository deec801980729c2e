#pragma once
// Firmware variables of the options entry. On Linux the writable store is a root-owned file (never EFI
// variables; efivars are only read), and only "EnableTRIM" may be written or removed.
#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace mavrel {

class NVRAM {
public:
    // The three kinds a variable is read as, in this order: text, Boolean, byte string.
    using Value = std::variant<QString, bool, QByteArray>;

    // None when the variable is missing or holds any other kind (a number, a list).
    static std::optional<Value> get(const QString& name);
    // True when the variable was written.
    static bool set(const QString& name, const Value& value);
    // True when the variable was removed (removing a variable that is not there is a success).
    static bool remove(const QString& name);
};

} // namespace mavrel
