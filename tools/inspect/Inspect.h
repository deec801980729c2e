#pragma once
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/platform/SystemRoot.h"
#include "tolvane/Json.h"

#include <QStringList>

#include <functional>
#include <map>
#include <string>

// An area answers with a JSON value for its arguments, or throws std::exception with a message.
struct InspectArea {
    std::string summary;
    std::function<tolvane::Json(const QStringList& args)> run;
    // Areas that read no machine description skip installing it (a start-up cost a timed run should not pay).
    bool needsPlatform = true;
};

using InspectRegistry = std::map<std::string, InspectArea>;

void registerInspectAreas(InspectRegistry& r);

// "--root <folder>" among the arguments: the platform objects of that fake tree are installed for the rest of the
// run (main installs the real machine's first).
inline void useRootArgument(const QStringList& args)
{
    const auto i = args.indexOf(QStringLiteral("--root"));
    if (i < 0 || i + 1 >= args.size())
        return;
    mavrel::platform::installDefaults(mavrel::platform::SystemRoot(args.at(i + 1)));
}
