// mavrel-scan-tree <folder>: the directory scanner alone in a small program, so that timing it as a whole
// process compares like with like against `du -s` (no application start-up in the figure).
#include "mavrel/filescan/DiskScanner.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mavrel-scan-tree <folder>\n");
        return 2;
    }
    mavrel::filescan::DiskScanSettings settings;
    settings.searchBundles = true;
    auto size = std::make_shared<mavrel::filescan::SizeCollector>();
    mavrel::filescan::DiskScanner scanner;
    const auto result = scanner.scan(QString::fromLocal8Bit(argv[1]), {size}, settings);
    std::printf("{\"nodes\": %lld, \"fileBytes\": %lld, \"seconds\": %.6f, \"threads\": %d}\n", static_cast<long long>(result.totalFilesScanned),
                static_cast<long long>(size->totalSize()), static_cast<double>(result.elapsed), static_cast<int>(mavrel::filescan::DiskScanner::threadCap()));
    return 0;
}
