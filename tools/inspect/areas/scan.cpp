// mavrel-inspect scan [--tree] <folder>: walks the folder with the directory scanner and prints what it found.
#include "Inspect.h"

#include "mavrel/filescan/DiskScanner.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

namespace {

// A node and everything below it, largest first (the walk's order is not fixed), names breaking ties.
tolvane::Json treeOf(const mavrel::filescan::FileNode& node)
{
    tolvane::Json out{{"name", node.name().toStdString()}, {"bytes", node.size()}};
    // A file has no children key at all, whereas an empty folder gets an empty array, so the two
    // can be told apart.
    if (!node.isDirectory())
        return out;
    // Pointers are sorted instead of the nodes, which leaves the scanned tree untouched; they are
    // valid only while that tree lives.
    std::vector<const mavrel::filescan::FileNode*> children;
    for (const auto& c : node.children())
        children.push_back(c.get());
    // Sizes 10, 30 and 10 named b, c and a come out as c, a, b, which keeps the output of repeated
    // runs comparable.
    std::sort(children.begin(), children.end(), [](const auto* a, const auto* b) {
        return a->size() != b->size() ? a->size() > b->size() : a->name() < b->name();
    });
    tolvane::Json list = tolvane::Json::array();
    for (const auto* c : children)
        list.push_back(treeOf(*c));
    out["children"] = std::move(list);
    return out;
}

} // namespace

void inspectArea_scan(InspectRegistry& r)
{
    r["scan"] = InspectArea{
        "walks a folder with the directory scanner: files, bytes, seconds; --tree adds every file and folder found, "
        "largest first ([--tree] folder)",
        [](const QStringList& arguments) -> tolvane::Json {
            QStringList args = arguments;
            mavrel::filescan::DiskScanSettings settings;
            settings.searchBundles = true;
            // The option counts only in first place; after the folder it makes two arguments and
            // fails the check below.
            if (args.size() >= 1 && args.first() == QStringLiteral("--tree")) {
                settings.buildTree = true;
                args.removeFirst();
            }
            if (args.size() != 1)
                throw std::runtime_error("scan needs one folder");
            const QString folder = args.first();
            // The walk answers an empty result for a root it cannot read: said here instead, with why.
            struct stat st {};
            // stat follows symbolic links, so a link that leads to a folder is accepted as the
            // root.
            if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
                throw std::runtime_error("cannot scan " + folder.toStdString() + ": " + std::strerror(errno));
            if (!S_ISDIR(st.st_mode))
                throw std::runtime_error("cannot scan " + folder.toStdString() + ": not a folder");
            // Shared with the scanner for the walk and read afterwards; its total is printed as
            // fileBytes, next to the scanner's own count in allBytes.
            auto size = std::make_shared<mavrel::filescan::SizeCollector>();
            mavrel::filescan::DiskScanner scanner;
            const auto result = scanner.scan(folder, {size}, settings);
            tolvane::Json out{{"folder", folder.toStdString()},
                              {"nodes", result.totalFilesScanned},
                              {"fileBytes", size->totalSize()},
                              {"allBytes", result.totalBytes},
                              {"seconds", result.elapsed},
                              {"threads", mavrel::filescan::DiskScanner::threadCap()}};
            // The tree is added only when it was asked for and the scan returned a root; otherwise
            // the key is left out.
            if (settings.buildTree && result.root)
                out["tree"] = treeOf(*result.root);
            return out;
        },
        false};
}
