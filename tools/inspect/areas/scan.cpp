// mavrel-inspect scan [--tree] <folder>: walks the folder with the directory scanner and prints what it found.
#include "Inspect.h"

#include "mavrel/filescan/DiskScanner.h"

#include <stdexcept>

void inspectArea_scan(InspectRegistry& r)
{
    r["scan"] = InspectArea{
        "walks a folder with the directory scanner: files, bytes, seconds ([--tree] folder)",
        [](const QStringList& arguments) -> tolvane::Json {
            QStringList args = arguments;
            mavrel::filescan::DiskScanSettings settings;
            settings.searchBundles = true;
            if (args.size() >= 1 && args.first() == QStringLiteral("--tree")) {
                settings.buildTree = true;
                args.removeFirst();
            }
            if (args.size() != 1)
                throw std::runtime_error("scan needs one folder");
            auto size = std::make_shared<mavrel::filescan::SizeCollector>();
            mavrel::filescan::DiskScanner scanner;
            const auto result = scanner.scan(args.first(), {size}, settings);
            return tolvane::Json{{"folder", args.first().toStdString()},
                                 {"nodes", result.totalFilesScanned},
                                 {"fileBytes", size->totalSize()},
                                 {"allBytes", result.totalBytes},
                                 {"seconds", result.elapsed},
                                 {"threads", mavrel::filescan::DiskScanner::threadCap()}};
        },
        false};
}
