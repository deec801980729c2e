#pragma once
#include "mavrel/smart/PluginInterface.h"
#include "mavrel/smart/SmartError.h"
#include "mavrel/smart/SmartReport.h"

#include <vector>

namespace mavrel::smart {

class NVMeSmartController {
public:
    // Owns the plug-in interface from the call on and gives back every reference it took on every path.
    // Throws SmartError.
    static SmartReport readSmartReport(IOCFPlugInInterface** plugInInterface);
    // 0…100; a percentage used above 100 gives 0 rather than wrapping.
    static std::uint8_t healthPercentage(const std::vector<SmartValue>& values);
};

} // namespace mavrel::smart
