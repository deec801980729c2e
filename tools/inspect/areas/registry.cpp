// mavrel-inspect registry [--root DIR] [class]: the entries of a class with their properties, or, without a
// class, every class with its entries' paths.
#include "Inspect.h"

#include "mavrel/platform/RegistryTree.h"

#include <map>
#include <stdexcept>

namespace {

// Byte strings as hex, with their text when they hold printable NUL-terminated texts.
tolvane::Json readable(const tolvane::Json& v)
{
    // Binary values are turned into hex here because JSON text has no form for raw bytes; objects
    // and arrays below are rebuilt so that binaries nested at any depth are reached.
    if (v.is_binary()) {
        const QByteArray bytes = mavrel::platform::registryBytes(v).value_or(QByteArray());
        tolvane::Json out{{"data", bytes.toHex().toStdString()}};
        bool printable = !bytes.isEmpty();
        // NUL is allowed as a separator, while other control characters, tab and newline included,
        // rule the text out. The cast matters where char is signed: UTF-8 bytes from 0x80 up would
        // otherwise be negative and count as control characters.
        for (char c : bytes)
            if (c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f))
                printable = false;
        if (printable) {
            QStringList texts;
            // The bytes 61 62 00 63 00 give the data "6162006300" and the text "ab | c"; the empty
            // piece after the last NUL is dropped.
            for (const QByteArray& piece : bytes.split('\0'))
                if (!piece.isEmpty())
                    texts.append(QString::fromUtf8(piece));
            out["text"] = texts.join(QStringLiteral(" | ")).toStdString();
        }
        return out;
    }
    if (v.is_object()) {
        tolvane::Json out = tolvane::Json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[it.key()] = readable(it.value());
        return out;
    }
    if (v.is_array()) {
        tolvane::Json out = tolvane::Json::array();
        for (const auto& e : v)
            out.push_back(readable(e));
        return out;
    }
    // Strings, numbers, booleans and null need no conversion.
    return v;
}

} // namespace

void inspectArea_registry(InspectRegistry& r)
{
    r["registry"] = InspectArea{
        "registry entries of a class and their properties ([--root DIR] [class])",
        [](const QStringList& arguments) -> tolvane::Json {
            QStringList args = arguments;
            auto registry = mavrel::platform::platformContext()->registry;
            // The option is recognized only in first place and with a value; a lone "--root" is
            // taken as a class name further down.
            if (args.size() >= 2 && args.first() == "--root") {
                registry = mavrel::platform::Registry::makeLinux(mavrel::platform::SystemRoot(args.at(1)));
                args = args.mid(2);
            }
            if (args.isEmpty()) {
                const tolvane::Json dump = registry->dump();
                // An ordered map groups the entries, so classes are handled in name order whatever
                // the order of the dump.
                std::map<std::string, tolvane::Json> classes;
                for (const auto& e : dump.at("entries")) {
                    auto& list = classes[e.at("class").get<std::string>()];
                    if (list.is_null())
                        list = tolvane::Json::array();
                    // Only the first path of an entry is shown, even if it has several; an entry
                    // without one makes at() throw.
                    list.push_back(e.at("paths").at(0));
                }
                tolvane::Json out = tolvane::Json::object();
                for (auto& [cls, paths] : classes)
                    out[cls] = paths;
                return out;
            }
            tolvane::Json out = tolvane::Json::array();
            // A class that matches nothing gives an empty array, not an error, and missing names
            // become empty strings.
            for (auto handle : registry->servicesMatching(args.first())) {
                tolvane::Json children = tolvane::Json::array();
                for (auto child : registry->children(handle))
                    children.push_back(registry->name(child).value_or(QString()).toStdString());
                out.push_back({{"name", registry->name(handle).value_or(QString()).toStdString()},
                               {"class", registry->className(handle).value_or(QString()).toStdString()},
                               {"children", children},
                               {"properties", readable(registry->properties(handle).value_or(tolvane::Json::object()))}});
            }
            return out;
        }};
}
