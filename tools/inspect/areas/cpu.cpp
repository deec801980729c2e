// Processor usage over a short interval, as the measuring loop reports it.
#include "Inspect.h"

#include "mavrel/system/CPUUsage.h"

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace mavrel;
using tolvane::Json;

void inspectArea_cpu(InspectRegistry& r)
{
    r["cpu"] = InspectArea{"CPU usage report over one second [--interval <ms>]", [](const QStringList& args) -> Json {
        int ms = 1000;
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] != QLatin1String("--interval"))
                throw std::invalid_argument("unknown argument \"" + args[i].toStdString() + "\"");
            bool ok = false;
            ms = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || ms < 10 || ms > 60000)
                throw std::invalid_argument("--interval needs a whole number of milliseconds from 10 to 60000");
        }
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
