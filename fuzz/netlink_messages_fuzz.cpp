// Feeds arbitrary receive buffers to the rtnetlink and nl80211 readers and to the beacon-element reader:
// every input must give parsed records or skipped messages, never a crash or an out-of-bounds read.
#include "mavrel/platform/network/NetlinkMessages.h"
#include "mavrel/platform/network/NetworkPlatform.h"
#include "tolvane/Log.h"

#include <cstddef>
#include <cstdint>

namespace {
// The readers log one line per skipped message; the fuzzer drops them.
class NullSink : public tolvane::LogSink {
public:
    void write(const tolvane::LogRecord&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        tolvane::AppLogger::setSink(std::make_shared<NullSink>());
        return true;
    }();
    (void)quiet;
    const QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    mavrel::platform::netlink::RouteMessages route;
    mavrel::platform::netlink::parseRouteMessages(buffer, route);

    // The family id the fixtures use; messages of other types are passed over as the kernel's would be.
    mavrel::platform::netlink::Nl80211Messages wifi;
    mavrel::platform::netlink::parseNl80211Messages(buffer, 28, wifi);
    (void)mavrel::platform::netlink::mergeWiphys(wifi.wiphys);
    for (const auto& bss : wifi.bsses)
        (void)mavrel::platform::cw::securityFromElements(bss.informationElements, bss.capability.value_or(0));
    (void)mavrel::platform::cw::securityFromElements(buffer, 0x0411);
    (void)mavrel::platform::netlink::judgeAnswer(buffer, 1, size % 2 == 0);
    return 0;
}
