// mavrel-report <out.pdf> [--json]: collects this machine's system report, writes it as a PDF and, with --json,
// prints its records.
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/platform/PlatformContext.h"
#include "mavrel/report/ReportCoding.h"
#include "mavrel/report/SystemReportCollector.h"
#include "mavrel/report/SystemReportPDFGenerator.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: mavrel-report <out.pdf> [--json]\n");
        return 2;
    }
    mavrel::platform::installDefaults(mavrel::platform::SystemRoot());
    // The drives read at once (no event loop runs here to publish them later), so the storage section lists
    // the same drives with the same figures as the application's export.
    mavrel::HardwareModels::Makers makers;
    makers.storage = mavrel::HardwareModels::storageReadAtOnce();
    mavrel::HardwareModels hardware(std::move(makers));
    const auto report = mavrel::report::SystemReportCollector(mavrel::report::machineReportEnvironment(hardware)).collect();
    if (args.contains(QStringLiteral("--json")))
        std::printf("%s\n", mavrel::report::encode(report).dump(2).c_str());
    mavrel::report::SystemReportPDFGenerator generator;
    // The path on the command line is the user's choice: reached through the user's own links, as an export from the
    // application is.
    const auto written = generator.writePDF(report, args.first(), mavrel::report::SystemReportPDFGenerator::Destination::userChosen);
    if (!written.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error));
        return 1;
    }
    return 0;
}
