// A program that starts the cleaner's scan on a root and returns from main after a number of milliseconds, as a
// quit right after a scan starts: clean-quit-helper <root> <milliseconds>.
#include "mavrel/clean/CleanScanner.h"

#include <mavrel/filescan/MetadataQuery.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QCoreApplication app(argc, argv);
    using namespace mavrel::clean;
    auto scanner = std::make_shared<CleanScanner>(CleanPaths::underRoot(QString::fromLocal8Bit(argv[1])),
                                                  [] { return std::make_shared<mavrel::filescan::WalkMetadataQuery>(); });
    scanner->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
}
