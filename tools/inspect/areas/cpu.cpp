// Processor usage over a short interval, as the measuring loop reports it.
#include "Inspect.h"

#include "mavrel/system/CPUUsage.h"

#include <chrono>
#include <thread>

using namespace mavrel;
using tolvane::Json;

void inspectArea_cpu(InspectRegistry& r)
{
    r["cpu"] = InspectArea{"CPU usage report over one second [--interval <ms>]", [](const QStringList& args) -> Json {
        int ms = 1000;
        const qsizetype at = args.indexOf(QStringLiteral("--interval"));
        if (at >= 0 && at + 1 < args.size())
            ms = std::clamp(args[at + 1].toInt(), 10, 60000);
        CPUManager cpu;
        MonitorServicePropertiesCache cache;
        cpu.getUpdate(cache);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        auto report = cpu.getUpdate(cache);
        if (!report)
            throw std::runtime_error("processor counters are unreadable");
        return *report;
    }};
}
