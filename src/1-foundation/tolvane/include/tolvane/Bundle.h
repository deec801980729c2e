#pragma once
// Identity of a program (or any other bundle of resources): identifier, version and build number.
#include "tolvane/Json.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace tolvane {

class Bundle {
public:
    struct Info {
        std::optional<QString> id;
        std::optional<QString> version;
        std::optional<QString> build;

        // "2.1 (415)"; "-" stands for an absent part.
        QString fullVersion() const;
        QString debugDescription() const;
        // Texts compare by canonical equivalence.
        bool operator==(const Info& other) const;
        size_t hash() const;
    };

    Bundle(std::optional<QString> identifier, Json infoDictionary);

    // The running program: identifier as registered by the program, version and build of this build,
    // name from the application object.
    static Bundle main();
    // Set it before the first log line: the log subsystem is fixed at first use.
    static void setMainIdentifier(const QString& identifier);

    const std::optional<QString>& identifier() const { return identifier_; }
    const Json& infoDictionary() const { return info_; }

    // Each field absent when its source is missing or not text.
    Info info() const;
    // "CFBundleName" when it is text.
    std::optional<QString> name() const;

private:
    std::optional<QString> textEntry(const char* key) const;
    std::optional<QString> identifier_;
    Json info_;
};

void to_json(Json& j, const Bundle::Info& info);
void from_json(const Json& j, Bundle::Info& info);

} // namespace tolvane

template <>
struct std::hash<tolvane::Bundle::Info> {
    size_t operator()(const tolvane::Bundle::Info& i) const noexcept { return i.hash(); }
};
