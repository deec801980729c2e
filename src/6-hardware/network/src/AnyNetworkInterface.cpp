#include "mavrel/network/AnyNetworkInterface.h"

using tolvane::Json;
namespace coding = tolvane::coding;

namespace mavrel {

void to_json(Json& j, const AnyNetworkInterface& any)
{
    j = Json::object();
    j["kind"] = any.interface->kind();
    Json inner;
    any.interface->encode(inner);
    j["interface"] = std::move(inner);
}

void from_json(const Json& j, AnyNetworkInterface& any)
{
    const auto kind = coding::decode<NetworkInterfaceKind>(j, "kind");
    const Json& inner = coding::require(j, "interface");
    if (kind == NetworkInterfaceKind::wireless)
        any.interface = WirelessInterface::decode(inner);
    else
        any.interface = NetworkInterface::decode(inner);
}

} // namespace mavrel
