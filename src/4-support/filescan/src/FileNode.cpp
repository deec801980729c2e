/*
 * Describes one scanned file system entry by its path, size, type and parent, and keeps account of
 * what a scan could not read. Names, extensions and icons are worked out from the path on request,
 * while kind() also consults the disk. Hash and equality both rest on the path, so separate node
 * objects for one path count as the same. ScanGaps holds counters and lists of sentences that can
 * be added up or merged, and KeptScanGaps guards one such record with a mutex.
 */
#include "mavrel/filescan/FileNode.h"

#include <algorithm>

#include <QFileInfo>
#include <QStringList>
#include <QHash>
#include <QMimeDatabase>

namespace mavrel::filescan {

NodeType nodeTypeFromCode(int code)
{
    // Codes outside 0 to 10 become none, whereas nodeTypeFromRaw() reports them as nullopt. Both
    // ranges must follow the enum if it grows, since the cast itself checks nothing.
    return code >= 0 && code <= 10 ? static_cast<NodeType>(code) : NodeType::none;
}

std::optional<NodeType> nodeTypeFromRaw(int raw)
{
    if (raw < 0 || raw > 10)
        return std::nullopt;
    return static_cast<NodeType>(raw);
}

FileNode::Ptr FileNode::make(QString path, const Ptr& parent, qint64 size, NodeType type)
{
    return std::make_shared<FileNode>(std::move(path), parent, size, type);
}

FileNode::FileNode(QString path, const Ptr& parent, qint64 size, NodeType type)
    : path_(std::move(path)), size_(size), parent_(parent), type_(type)
{
}

QString FileNode::url() const
{
    // The slash is added to the returned text only and path_ stays as given. The root already ends
    // in one and is not doubled.
    if (type_ == NodeType::directory && !path_.endsWith(QLatin1Char('/')))
        return path_ + QLatin1Char('/');
    return path_;
}

QString FileNode::name() const
{
    // The root needs its own case: below, "/" would have its only slash at 0 and leave an empty
    // name.
    if (path_ == QLatin1String("/"))
        return path_;
    QStringView p(path_);
    // Trailing slashes would otherwise give an empty name: "/a/b//" shrinks to "/a/b", whose last
    // slash is at 2, leaving "b".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return p.mid(slash + 1).toString();
}

QString FileNode::fileExtension() const
{
    const QString n = name();
    // Only the last dot counts: "archive.tar.gz" has it at 11 and gives "gz", while "notes." gives
    // nothing.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || dot == n.size() - 1)
        return {};
    return n.mid(dot + 1);
}

std::vector<FileNode::Ptr> FileNode::allParents() const
{
    std::vector<Ptr> out;
    // Collects the nearest parent first and leaves the node itself out.
    for (Ptr p = parent(); p; p = p->parent())
        out.push_back(p);
    return out;
}

QString FileNode::kind() const
{
    const QFileInfo info(path_);
    // exists() follows links and is false for a dangling one, so the second test lets such a link
    // still get a description. Only a path with nothing there returns empty.
    if (!info.exists() && !info.isSymLink())
        return {};
    static const QMimeDatabase mimeDatabase;
    return mimeDatabase.mimeTypeForFile(info).comment();
}

QString FileNode::iconName() const
{
    if (type_ == NodeType::directory)
        return QStringLiteral("folder");
    static const QMimeDatabase iconMimeDatabase;
    // MatchExtension judges by the name alone, so no file content is read and the path need not
    // exist.
    return iconMimeDatabase.mimeTypeForFile(path_, QMimeDatabase::MatchExtension).iconName();
}

size_t FileNodeHash::operator()(const FileNode::Ptr& n) const
{
    // Must use the same key as FileNodeEqual, because equal nodes have to hash alike in unordered
    // containers.
    return n ? qHash(n->path()) : 0;
}

bool FileNodeEqual::operator()(const FileNode::Ptr& a, const FileNode::Ptr& b) const
{
    // With a null on either side only the pointers are compared, so two nulls are equal and a null
    // never equals a node.
    if (!a || !b)
        return a == b;
    return a->path() == b->path();
}

namespace {

// The gaps' sentences, each kept once.
void addNewWords(QStringList& to, const QStringList& from)
{
    for (const QString& why : from)
        if (!to.contains(why))
            to << why;
}

} // namespace

ScanGaps& ScanGaps::operator+=(const ScanGaps& other)
{
    // Counters are summed, 2 and 3 denied folders giving 5, while the lists are united without
    // repeats.
    foldersDenied += other.foldersDenied;
    foldersOutOfDescriptors += other.foldersOutOfDescriptors;
    foldersMoved += other.foldersMoved;
    foldersFailed += other.foldersFailed;
    undecodableNames += other.undecodableNames;
    foldersUnenterable += other.foldersUnenterable;
    foldersTooDeep += other.foldersTooDeep;
    foldersBehindLinks += other.foldersBehindLinks;
    addNewWords(notFollowed, other.notFollowed);
    addNewWords(setAside, other.setAside);
    addNewWords(onlyOwnEntries, other.onlyOwnEntries);
    addNewWords(otherMounts, other.otherMounts);
    return *this;
}

ScanGaps ScanGaps::widerOf(const ScanGaps& a, const ScanGaps& b)
{
    // Takes the larger counter where += would add: 2 and 3 denied folders give 3, so a folder seen
    // by both sides is not counted twice. Each counter is chosen separately, so the result may mix
    // figures from a and b.
    const auto w = [](qint64 x, qint64 y) { return std::max(x, y); };
    ScanGaps out;
    out.foldersDenied = w(a.foldersDenied, b.foldersDenied);
    out.foldersOutOfDescriptors = w(a.foldersOutOfDescriptors, b.foldersOutOfDescriptors);
    out.foldersMoved = w(a.foldersMoved, b.foldersMoved);
    out.foldersFailed = w(a.foldersFailed, b.foldersFailed);
    out.undecodableNames = w(a.undecodableNames, b.undecodableNames);
    out.foldersUnenterable = w(a.foldersUnenterable, b.foldersUnenterable);
    out.foldersTooDeep = w(a.foldersTooDeep, b.foldersTooDeep);
    out.foldersBehindLinks = w(a.foldersBehindLinks, b.foldersBehindLinks);
    out.notFollowed = a.notFollowed;
    addNewWords(out.notFollowed, b.notFollowed);
    out.setAside = a.setAside;
    addNewWords(out.setAside, b.setAside);
    out.onlyOwnEntries = a.onlyOwnEntries;
    addNewWords(out.onlyOwnEntries, b.onlyOwnEntries);
    out.otherMounts = a.otherMounts;
    addNewWords(out.otherMounts, b.otherMounts);
    return out;
}

bool keptPrivateByDesign(const QString& path)
{
    static const QLatin1String privateFolders[] = {
        QLatin1String("/var/log/private"), QLatin1String("/var/lib/private"), QLatin1String("/var/cache/private"),
        QLatin1String("/var/log/audit"),
    };
    // Compares the end of the path, so the same folder below another root, such as
    // "/mnt/old/var/log/audit", matches too. Entries inside these folders do not.
    return std::any_of(std::begin(privateFolders), std::end(privateFolders), [&](QLatin1String p) { return path.endsWith(p); });
}

ScanGaps KeptScanGaps::gaps() const
{
    std::lock_guard lock(gapsMutex_);
    return gaps_;
}

void KeptScanGaps::setGaps(const ScanGaps& gaps)
{
    std::lock_guard lock(gapsMutex_);
    gaps_ = gaps;
}

void KeptScanGaps::addGaps(const ScanGaps& more)
{
    // Reading and adding happen under one lock. A caller pairing gaps() with setGaps() instead
    // could overwrite what another thread added in between.
    std::lock_guard lock(gapsMutex_);
    gaps_ += more;
}

QString ScanGaps::description() const
{
    QStringList parts;
    // Zero counters leave no trace, so 2 denied folders alone read "2 folders unread (permission
    // denied)", and a scan without gaps gives an empty string.
    const auto add = [&](qint64 count, const char* what) {
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what));
    };
    add(foldersDenied, "folders unread (permission denied)");
    add(foldersOutOfDescriptors, "folders unread (out of file descriptors)");
    add(foldersMoved, "folders unread (moved or gone during the scan)");
    add(foldersFailed, "folders unread (read error)");
    add(undecodableNames, "names left out (not valid UTF-8)");
    add(foldersUnenterable, "folders listed but not entered (no search permission)");
    add(foldersTooDeep, "folders not read (nested too deeply)");
    add(foldersBehindLinks, "folders not read (behind a link that is not the user's)");
    // Of the four lists only this one enters the text; the others have to be read from their
    // fields.
    parts += notFollowed;
    return parts.join(QStringLiteral(", "));
}

} // namespace mavrel::filescan
