#include "mavrel/Nvram.h"

#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/RegistryTree.h"

namespace mavrel {

using tolvane::Json;

namespace {
// The store installed at the time of the call.
std::shared_ptr<platform::NvramStore> options() { return platform::platformContext()->nvram; }
} // namespace

std::optional<NVRAM::Value> NVRAM::get(const QString& name)
{
    auto store = options();
    if (!store)
        return std::nullopt;
    auto v = store->get(name);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return Value(std::in_place_index<0>, QString::fromStdString(v->get<std::string>()));
    if (v->is_boolean())
        return Value(std::in_place_index<1>, v->get<bool>());
    if (auto bytes = platform::registryBytes(*v))
        return Value(std::in_place_index<2>, *bytes);
    return std::nullopt;
}

bool NVRAM::set(const QString& name, const Value& value)
{
    auto store = options();
    if (!store)
        return false;
    Json j;
    switch (value.index()) {
    case 0: j = std::get<0>(value).toStdString(); break;
    case 1: j = std::get<1>(value); break;
    case 2: j = platform::registryData(std::get<2>(value)); break;
    }
    return store->set(name, j);
}

bool NVRAM::remove(const QString& name)
{
    auto store = options();
    return store && store->remove(name);
}

} // namespace mavrel
