#pragma once
// Codes an interface of either class together with its kind, so that decoding rebuilds the right class.
#include "mavrel/network/WirelessInterface.h"

namespace mavrel {

struct AnyNetworkInterface {
    std::shared_ptr<NetworkInterface> interface;

    AnyNetworkInterface() = default;
    explicit AnyNetworkInterface(std::shared_ptr<NetworkInterface> i) : interface(std::move(i)) {}
};

// {"kind": "standard" | "wireless", "interface": the interface's own coded form}
void to_json(tolvane::Json& j, const AnyNetworkInterface& any);
// Throws tolvane::CodingError (an unknown kind, a missing key, or a Wi-Fi interface the client lacks).
void from_json(const tolvane::Json& j, AnyNetworkInterface& any);

} // namespace mavrel
