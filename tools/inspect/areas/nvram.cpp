// mavrel-inspect nvram [name…]: the variables of the NVRAM store, and the named ones as the program reads them.
#include "Inspect.h"

#include "mavrel/Nvram.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/RegistryTree.h"

// Registers a command that prints the whole variable store, the requested variables with their
// types, and the names the store lists as writable. Asking for a name twice still gives one entry,
// since results are keyed by name.
void inspectArea_nvram(InspectRegistry& r)
{
    r["nvram"] = InspectArea{
        "firmware variables: the program's store and named variables ([name...], default EnableTRIM)",
        [](const QStringList& arguments) -> tolvane::Json {
            const QStringList names = arguments.isEmpty() ? QStringList{QStringLiteral("EnableTRIM")} : arguments;
            tolvane::Json named = tolvane::Json::object();
            for (const QString& name : names) {
                auto v = mavrel::NVRAM::get(name);
                // Stays null when the variable cannot be read, so a requested name still appears
                // in the output.
                tolvane::Json value = nullptr;
                if (v) {
                    // The index of the held alternative picks the key, which tells the reader the
                    // type; raw bytes are shown as hex, so 01 00 becomes {"data": "0100"}.
                    switch (v->index()) {
                    case 0: value = {{"string", std::get<0>(*v).toStdString()}}; break;
                    case 1: value = {{"bool", std::get<1>(*v)}}; break;
                    case 2: value = {{"data", std::get<2>(*v).toHex().toStdString()}}; break;
                    }
                }
                named[name.toStdString()] = value;
            }
            tolvane::Json writable = tolvane::Json::array();
            for (const QString& n : mavrel::platform::NvramStore::writableNames())
                writable.push_back(n.toStdString());
            return tolvane::Json{{"store", mavrel::platform::Registry::encodeValue(mavrel::platform::platformContext()->nvram->all())},
                                 {"variables", named},
                                 {"writable", writable}};
        }};
}
