// The folders the user named outside the home, held to the rule of the user's link to them.
#include "mavrel/clean/CleanPaths.h"

#include <mavrel/paths/Resolve.h>
#include <mavrel/platform/UniqueFd.h>

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::clean {

struct OutsideFolders::Held {
    OutsideFolder folder;
    platform::UniqueFd fd; // usersEntriesOnly: the folder as the rule reached it, whose entries are looked at
    bool entriesRemovable = false; // usersEntriesOnly: the user may remove entries of it (write and search)
};

namespace {

QString wordsOf(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

} // namespace

OutsideFolders::OutsideFolders(const CleanPaths& paths)
{
    for (const QString& root : paths.userRoots())
        if (root != paths.home)
            paths_.push_back(root);
    held_.resize(paths_.size());
}

OutsideFolders::~OutsideFolders() = default;

const OutsideFolders::Held& OutsideFolders::decided(std::size_t index) const
{
    if (held_[index])
        return *held_[index];
    auto held = std::make_unique<Held>();
    OutsideFolder& f = held->folder;
    f.path = paths_[index];
    paths::Refusal refusal;
    held->fd.reset(paths::resolveOpen(AT_FDCWD, QFile::encodeName(f.path).toStdString(), O_RDONLY | O_DIRECTORY,
                                      paths::usersOwnLinks | paths::everyStep | paths::orStickyEnd, ::geteuid(), &refusal));
    struct stat st {};
    if (held->fd.get() < 0 || ::fstat(held->fd.get(), &st) != 0) {
        f.standing = OutsideFolder::Standing::notRead;
        f.error = errno;
        f.why = wordsOf(paths::describe(refusal));
        if (f.why.isEmpty() && f.error == ELOOP)
            f.why = QStringLiteral("the links on the way to \"%1\" lead round in a loop, so it is not read").arg(f.path);
        held->fd.reset();
    } else if (st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX)) {
        f.standing = OutsideFolder::Standing::read;
        held->fd.reset();
    } else {
        f.standing = OutsideFolder::Standing::usersEntriesOnly;
        held->entriesRemovable = ::faccessat(held->fd.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    }
    held_[index] = std::move(held);
    return *held_[index];
}

std::optional<QString> OutsideFolders::refusal(const QString& path) const
{
    // The deepest of them holding the path: a Downloads folder inside a cache folder named outside is its own.
    std::optional<std::size_t> holding;
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if (cleanIsBelow(path, paths_[i]) && (!holding || paths_[i].size() > paths_[*holding].size()))
            holding = i;
    if (!holding)
        return std::nullopt;
    const Held& held = decided(*holding);
    const OutsideFolder& f = held.folder;
    switch (f.standing) {
    case OutsideFolder::Standing::read:
        return std::nullopt;
    case OutsideFolder::Standing::notRead:
        // Where nothing is, nothing is offered, and the removal finds nothing either.
        if (f.error == ENOENT || f.error == ENOTDIR)
            return std::nullopt;
        return f.why.isEmpty() ? QString::fromLocal8Bit(std::strerror(f.error)) : f.why;
    case OutsideFolder::Standing::usersEntriesOnly:
        break;
    }
    const QString entry = path.mid(f.path.size() + 1).section(QLatin1Char('/'), 0, 0);
    struct stat st {};
    if (::fstatat(held.fd.get(), QFile::encodeName(entry).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QString entryPath = f.path + QLatin1Char('/') + entry;
    if (st.st_uid == 0 && ::geteuid() != 0)
        return QStringLiteral("\"%1\" is root's, not the user's").arg(entryPath);
    if (st.st_uid != ::geteuid()) {
        const paths::Refusal others{paths::Refusal::Reason::othersMayChange, QFile::encodeName(entryPath).toStdString(),
                                    S_ISDIR(st.st_mode)   ? paths::Refusal::Item::folder
                                        : S_ISLNK(st.st_mode) ? paths::Refusal::Item::link
                                                              : paths::Refusal::Item::other,
                                    st.st_uid};
        return wordsOf(paths::describe(others));
    }
    // The user's own entry goes only where the user may remove it: unlinking needs write and search on the folder
    // (a root-owned folder that is not sticky seldom gives them), and a folder is emptied first. What lies deeper is
    // the user's own folder's.
    if (path != entryPath)
        return std::nullopt;
    if (!held.entriesRemovable)
        return QStringLiteral("the user may not remove entries of the folder \"%1\"").arg(f.path);
    if (S_ISDIR(st.st_mode) && ::faccessat(held.fd.get(), QFile::encodeName(entry).constData(), R_OK | W_OK | X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("the user may not empty the folder \"%1\"").arg(entryPath);
    return std::nullopt;
}

filescan::ScanGaps OutsideFolders::gaps() const
{
    filescan::ScanGaps out;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const OutsideFolder& f = decided(i).folder;
        if (f.standing != OutsideFolder::Standing::notRead || f.error == ENOENT || f.error == ENOTDIR)
            continue;
        if (f.error == ELOOP) {
            // A cache folder inside a Downloads folder refused for the same folder on the way is told once.
            if (f.why.isEmpty() || !out.notFollowed.contains(f.why))
                ++out.foldersBehindLinks;
            if (!f.why.isEmpty() && !out.notFollowed.contains(f.why))
                out.notFollowed << f.why;
        } else if (f.error == EACCES || f.error == EPERM) {
            ++out.foldersDenied;
        } else {
            ++out.foldersFailed;
        }
    }
    return out;
}

CleanPaths OutsideFolders::readable(const CleanPaths& paths) const
{
    CleanPaths out = paths;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (decided(i).folder.standing != OutsideFolder::Standing::notRead)
            continue;
        const QString& folder = paths_[i];
        for (const auto member : cleanedFolderMembers)
            if (out.*member == folder || cleanIsBelow(out.*member, folder))
                (out.*member).clear();
        std::erase_if(out.developerCaches, [&](const DeveloperCache& d) { return d.folder == folder || cleanIsBelow(d.folder, folder); });
    }
    return out;
}

} // namespace mavrel::clean
