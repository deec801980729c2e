// mavrel-inspect sysctl [--root DIR] [name…]: every kernel variable the program reads, with its value.
#include "Inspect.h"

#include "mavrel/Sysctl.h"
#include "mavrel/platform/PlatformContext.h"

namespace {

// Null stands for a name the source can't read, so a requested name keeps its key in the output
// even when there is no value for it.
tolvane::Json valueJson(const mavrel::platform::SysctlSource& source, const QString& name)
{
    using K = mavrel::platform::SysctlValue::Kind;
    auto v = source.read(name);
    if (!v)
        return nullptr;
    switch (v->kind) {
    case K::int32:
    case K::int64: return v->integer;
    // The text comes from a second lookup by name, not from v. If that lookup gives nothing, the
    // result is an empty string, which keeps it distinct from the null of a failed read.
    case K::string: return mavrel::sysctlString(source, name).value_or(QString()).toStdString();
    case K::timeval: {
        // Seconds and microseconds are taken from v, while the date is looked up again by name and
        // leaves "utc" empty when there is none. Qt::ISODate writes whole seconds, so the fraction
        // shows only in "microseconds".
        const auto date = mavrel::sysctlTime(source, name);
        return tolvane::Json{{"seconds", v->integer}, {"microseconds", v->microseconds},
                             {"utc", date ? date->toQDateTime().toUTC().toString(Qt::ISODate).toStdString() : std::string()}};
    }
    }
    return nullptr;
}

} // namespace

void inspectArea_sysctl(InspectRegistry& r)
{
    r["sysctl"] = InspectArea{
        "kernel variables by name and the System facts ([--root DIR] [name...])",
        [](const QStringList& arguments) -> tolvane::Json {
            QStringList args = arguments;
            std::shared_ptr<const mavrel::platform::SysctlSource> source = mavrel::platform::platformContext()->sysctl;
            // The option counts only in first place and with a value after it: "--root /tmp/tree a
            // b" swaps the source for one on /tmp/tree and leaves a and b as the names.
            if (args.size() >= 2 && args.first() == "--root") {
                source = std::make_shared<mavrel::platform::LinuxSysctl>(mavrel::platform::SystemRoot(args.at(1)));
                args = args.mid(2);
            }
            // A name given twice still yields one entry, because the values are keyed by name.
            const QStringList names = args.isEmpty() ? source->knownNames() : args;
            tolvane::Json values = tolvane::Json::object();
            for (const QString& name : names)
                values[name.toStdString()] = valueJson(*source, name);

            // Read from the same source as the values, so --root applies here too; the names on
            // the command line don't narrow these facts.
            const auto facts = mavrel::System::read(*source);
            tolvane::Json levels = tolvane::Json::array();
            for (const auto& l : facts.performanceLevels)
                levels.push_back({{"name", l.name.toStdString()}, {"physicalCores", l.physicalCores}, {"logicalCores", l.logicalCores}});
            tolvane::Json system{{"isARM", facts.isARM},
                                 {"cpuName", facts.cpuName.toStdString()},
                                 {"logicalCores", facts.logicalCores},
                                 {"physicalCores", facts.physicalCores},
                                 {"ramSizeBytes", facts.ramSizeBytes},
                                 {"modelIdentifier", facts.modelIdentifier.toStdString()},
                                 {"cpuFamily", facts.cpuFamily},
                                 {"performanceLevels", levels}};
            return tolvane::Json{{"sysctl", values}, {"System", system}};
        }};
}
