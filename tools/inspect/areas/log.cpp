// Where this program's log lines go, its identity, and (with "fetch [hours] [max] [MATCH …]") recent lines.
#include "Inspect.h"

#include "tolvane/Bundle.h"
#include "tolvane/Log.h"

#include <stdexcept>

using tolvane::Json;

// Registers a command that reports the program's identity and log destination, and adds log lines
// when the first argument is "fetch". The numbers are checked before anything is fetched, and a
// bad one ends the command with an exception.
void inspectArea_log(InspectRegistry& r)
{
    r["log"] = InspectArea{"log destination and identity; 'fetch [hours] [max] [FIELD=value …]' reads recent lines",
                           [](const QStringList& args) -> Json {
        using tolvane::AppLogger;
        Json out = Json::object();
        const auto info = tolvane::Bundle::main().info();
        out["bundle"] = info;
        out["fullVersion"] = info.fullVersion();
        out["subsystem"] = AppLogger::subsystem();
        out["category"] = AppLogger::category();
        out["journalAvailable"] = tolvane::journalAvailable();
        out["logFile"] = tolvane::defaultLogFilePath();
        if (!args.isEmpty() && args.front() == QLatin1String("fetch")) {
            bool ok = true;
            // The flag starts out true so that the default of one hour passes the check below.
            const int hours = args.size() > 1 ? args.at(1).toInt(&ok) : 1;
            if (!ok || hours < 0)
                throw std::runtime_error("hours must be a whole number");
            std::optional<int> max;
            if (args.size() > 2) {
                max = args.at(2).toInt(&ok);
                if (!ok || *max < 0)
                    throw std::runtime_error("max must be a whole number");
            }
            // The filter can only follow both numbers: "fetch 6 50 A=x B=y" gives 6 hours, at most
            // 50 and the filter "A=x B=y", while fewer arguments leave it empty.
            const QString predicate = args.mid(3).join(QLatin1Char(' '));
            Json lines = Json::array();
            for (const QString& l : AppLogger::fetchLogs(predicate, hours, max))
                lines.push_back(l);
            out["lines"] = std::move(lines);
        }
        return out;
    }};
}
