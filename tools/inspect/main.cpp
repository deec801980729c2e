/*
 * Turns the first command line argument into a lookup in a registry of areas, runs the area found
 * with the remaining arguments and prints its JSON to stdout. Errors go to stderr, and the exit
 * code tells them apart: 2 for a missing or unknown area, 1 for an exception thrown by the area, 0
 * otherwise.
 */
#include "Inspect.h"

#include "tolvane/Bundle.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tolvane::Bundle::setMainIdentifier(QStringLiteral("org.tolvane.Mavrel"));
    InspectRegistry areas;
    registerInspectAreas(areas);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        std::printf("usage: mavrel-inspect <area> [arguments]\n\nareas:\n");
        for (const auto& [name, area] : areas)
            std::printf("  %-12s %s\n", name.c_str(), area.summary.c_str());
        return args.isEmpty() ? 2 : 0;
    }
    const std::string name = args.takeFirst().toStdString();
    auto it = areas.find(name);
    if (it == areas.end()) {
        std::fprintf(stderr, "mavrel-inspect: unknown area \"%s\"\n", name.c_str());
        return 2;
    }
    // Has to come before run, since an area such as sysctl takes its source from the platform
    // context.
    if (it->second.needsPlatform)
        mavrel::platform::installDefaults(mavrel::platform::SystemRoot());
    try {
        // An area that printed its own output (line by line) answers with a discarded value.
        const tolvane::Json result = it->second.run(args);
        if (!result.is_discarded())
            std::printf("%s\n", result.dump(2).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mavrel-inspect: %s\n", e.what());
        return 1;
    }
    return 0;
}
