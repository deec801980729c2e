// A program that starts a scan on a root and returns from main after a number of milliseconds, as a quit right
// after a scan starts: scan-quit-helper <cleaner|uninstaller> <root> <milliseconds>.
#include "mavrel/uninstall/ApplicationScanner.h"

#include <mavrel/clean/CleanScanner.h>
#include <mavrel/filescan/MetadataQuery.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QCoreApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[2]);
    const auto after = std::chrono::milliseconds(std::atoi(argv[3]));
    if (std::strcmp(argv[1], "cleaner") == 0) {
        using namespace mavrel::clean;
        auto scanner = std::make_shared<CleanScanner>(CleanPaths::underRoot(root), [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); });
        scanner->start();
        std::this_thread::sleep_for(after);
        return 0;
    }
    if (std::strcmp(argv[1], "uninstaller") == 0) {
        using namespace mavrel::uninstall;
        ApplicationScanner scanner(UninstallPaths::underRoot(root));
        scanner.start([](double, const QString&) {}, [](const UninstallScanResult&) {});
        std::this_thread::sleep_for(after);
        return 0;
    }
    return 2;
}
