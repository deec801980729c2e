/*
 * Sifts the nodes handed to it and keeps those that pass a test. process() calls evaluate(), which
 * the subclasses override with tests on name, type or path, and appends accepted nodes to files_
 * under mutex_, the lock that readers take as well. The free functions at the end turn an option
 * into text and back, and build the collector that belongs to it.
 */
#include "mavrel/filescan/FileCollector.h"

namespace mavrel::filescan {

namespace {

bool collectorHasExtension(const QString& name, std::initializer_list<const char*> extensions)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Catches both no dot (-1) and a leading dot (0): a file called just ".deb" has no extension
    // here, while "tool.1.deb" yields "deb".
    if (dot <= 0)
        return false;
    const QStringView ext = QStringView(name).mid(dot + 1);
    for (const char* e : extensions) {
        if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void FileCollector::process(const FileNode::Ptr& node)
{
    if (!node)
        return;
    // On this path the node is not stored and the callback stays silent. The answer of evaluate()
    // is dropped, so a lock-free collector has to gather its result inside evaluate() and cope
    // with concurrent calls.
    if (isLockFree()) {
        evaluate(*node);
        return;
    }
    std::lock_guard lock(mutex_);
    if (!evaluate(*node))
        return;
    files_.push_back(node);
    // Runs with mutex_ still held and passes the whole list so far, so a slow callback holds up
    // other threads in process() or files().
    if (callback_)
        callback_(files_);
}

std::vector<FileNode::Ptr> FileCollector::files() const
{
    std::lock_guard lock(mutex_);
    return files_;
}

void FileCollector::setFiles(std::vector<FileNode::Ptr> files)
{
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
}

void FileCollector::setDidCollectFileCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

bool NonDSStoreFileCollector::evaluate(const FileNode& n)
{
    return n.type() != NodeType::directory && n.name() != QLatin1String(".DS_Store");
}

bool isInstallerName(const QString& name)
{
    // An AppImage is no installer: it is the program itself, kept where the user runs it from.
    return collectorHasExtension(name, {"pkg", "deb", "rpm", "flatpak", "flatpakref", "snap"});
}

bool isDiskImageName(const QString& name)
{
    return collectorHasExtension(name, {"dmg", "iso", "img"});
}

bool PackageCollector::evaluate(const FileNode& n)
{
    // Goes by name alone: a directory called "Tools.pkg" is accepted too.
    return isInstallerName(n.name());
}

bool DiskImageCollector::evaluate(const FileNode& n)
{
    return isDiskImageName(n.name());
}

bool MailAttachmentCollector::evaluate(const FileNode& n)
{
    if (n.type() == NodeType::directory || n.name() == QLatin1String(".DS_Store"))
        return false;
    const QStringList parts = n.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Compares whole path components, case included: "/m/Attachments/a.pdf" passes,
    // "/m/MyAttachments/a.pdf" does not.
    return parts.contains(QStringLiteral("Attachments"));
}

bool SearchFileCollector::evaluate(const FileNode& n)
{
    // Counts before the tests, so rejected nodes are included. Relaxed order is enough because the
    // number guards no other data.
    evaluated_.fetch_add(1, std::memory_order_relaxed);
    // The predicates are joined by AND, and the first refusal ends the loop. With no predicates
    // every node passes.
    for (const auto& p : evaluators_) {
        if (!p(n))
            return false;
    }
    return true;
}

QString rawValue(FileCollectorOption option)
{
    switch (option) {
    case FileCollectorOption::files: return QStringLiteral("files");
    case FileCollectorOption::filesIgnoringDsStore: return QStringLiteral("filesIgnoringDsStore");
    case FileCollectorOption::directories: return QStringLiteral("directories");
    case FileCollectorOption::filesAndDirectories: return QStringLiteral("filesAndDirectories");
    case FileCollectorOption::packages: return QStringLiteral("packages");
    case FileCollectorOption::diskImages: return QStringLiteral("diskImages");
    case FileCollectorOption::xcodeArchives: return QStringLiteral("xcodeArchives");
    }
    return {};
}

std::optional<FileCollectorOption> fileCollectorOptionFromRaw(const QString& raw)
{
    // Searches through rawValue() so each spelling exists once. A new option must join this list
    // as well, or its text will not be recognised.
    for (auto o : {FileCollectorOption::files, FileCollectorOption::filesIgnoringDsStore, FileCollectorOption::directories,
                   FileCollectorOption::filesAndDirectories, FileCollectorOption::packages, FileCollectorOption::diskImages,
                   FileCollectorOption::xcodeArchives}) {
        if (rawValue(o) == raw)
            return o;
    }
    return std::nullopt;
}

std::shared_ptr<FileCollector> makeCollector(FileCollectorOption option)
{
    switch (option) {
    case FileCollectorOption::files: return std::make_shared<NonDirectoryCollector>();
    case FileCollectorOption::filesIgnoringDsStore: return std::make_shared<NonDSStoreFileCollector>();
    case FileCollectorOption::directories: return std::make_shared<DirectoryCollector>();
    case FileCollectorOption::filesAndDirectories: return std::make_shared<FileCollector>();
    case FileCollectorOption::packages: return std::make_shared<PackageCollector>();
    case FileCollectorOption::diskImages: return std::make_shared<DiskImageCollector>();
    case FileCollectorOption::xcodeArchives: return std::make_shared<XcodeArchiveCollector>();
    }
    return std::make_shared<FileCollector>();
}

} // namespace mavrel::filescan
