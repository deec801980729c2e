// The folders the tools read from, each judged by what it is: held to the rule of the user's link to it.
#include "mavrel/clean/CleanPaths.h"

#include <mavrel/paths/Ownership.h>
#include <mavrel/paths/Resolve.h>
#include <mavrel/platform/UniqueFd.h>
#include <mavrel/strings/Localized.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mavrel::clean {

struct SourceFolders::Held {
    SourceFolder folder;
    platform::UniqueFd fd; // usersEntriesOnly, and the home read: the folder as the rule reached it
    bool entriesRemovable = false; // usersEntriesOnly: the user may remove entries of it (write and search)
    bool sticky = false; // usersEntriesOnly: others may add to it; else it is root's
    mutable bool leftOut = false; // usersEntriesOnly: the rule refused a path in it
    paths::Refusal refusal; // notRead: what the rule refused on the way, worded again for the scan's notice
};

namespace {

QString wordsOf(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// Why the entry at `path` (its facts `st`) is not the user's; nothing when it is.
std::optional<QString> notUsersEntry(const QString& path, const struct stat& st)
{
    if (st.st_uid == ::geteuid())
        return std::nullopt;
    if (st.st_uid == 0)
        return QStringLiteral("\"%1\" is root's, not the user's").arg(path);
    const paths::Refusal others{paths::Refusal::Reason::othersMayChange, QFile::encodeName(path).toStdString(),
                                S_ISDIR(st.st_mode)   ? paths::Refusal::Item::folder
                                    : S_ISLNK(st.st_mode) ? paths::Refusal::Item::link
                                                          : paths::Refusal::Item::other,
                                st.st_uid};
    return wordsOf(paths::describe(others));
}

// Why the user may not remove the entry `name` (its facts `st`) of the folder `folder` at `folderPath`: unlinking
// needs write and search on the folder (a root-owned folder that is not sticky seldom gives them), and a folder is
// emptied first. Nothing when the user may.
std::optional<QString> notRemovable(int folder, const QString& folderPath, bool folderWritable, const QByteArray& name, const struct stat& st)
{
    if (!folderWritable)
        return QStringLiteral("the user may not remove entries of the folder \"%1\"").arg(folderPath);
    if (S_ISDIR(st.st_mode) && ::faccessat(folder, name.constData(), R_OK | W_OK | X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("the user may not empty the folder \"%1\"").arg(folderPath + QLatin1Char('/') + QFile::decodeName(name));
    return std::nullopt;
}

QStringList developerCacheFolders(const CleanPaths& paths)
{
    QStringList out;
    for (const DeveloperCache& d : paths.developerCaches)
        out << d.folder;
    return out;
}

} // namespace

SourceFolders::SourceFolders(const CleanPaths& paths) : SourceFolders(paths.cleanedFolders() + developerCacheFolders(paths), paths.home) {}

SourceFolders::SourceFolders(const QStringList& folders, const QString& home)
{
    for (const QString& f : QStringList{home} + folders)
        if (!f.isEmpty() && std::find(paths_.begin(), paths_.end(), f) == paths_.end())
            paths_.push_back(f);
    if (!home.isEmpty())
        home_ = 0;
    held_.resize(paths_.size());
}

SourceFolders::~SourceFolders() = default;

const SourceFolders::Held& SourceFolders::decided(std::size_t index) const
{
    if (held_[index])
        return *held_[index];
    auto held = std::make_unique<Held>();
    SourceFolder& f = held->folder;
    f.path = paths_[index];
    constexpr unsigned rule = paths::usersOwnLinks | paths::everyStep | paths::orStickyEnd;
    paths::Refusal refusal;
    // The way to a folder in the home the user's own passes the home, judged already: the rest is judged from there.
    // What that refuses is judged again along the whole way, so that the words name it as the path does.
    bool judged = false;
    if (home_ && index != *home_ && cleanIsBelow(f.path, paths_[*home_])) {
        const Held& home = decided(*home_);
        if (home.folder.standing == SourceFolder::Standing::read) {
            const QString rest = f.path.mid(home.folder.path.size() + 1);
            held->fd.reset(paths::resolveOpen(home.fd.get(), QFile::encodeName(rest).toStdString(), O_RDONLY | O_DIRECTORY, rule, ::geteuid(), &refusal));
            judged = held->fd.get() >= 0 || (refusal.reason == paths::Refusal::Reason::none && (errno == ENOENT || errno == ENOTDIR));
        }
    }
    if (!judged)
        held->fd.reset(paths::resolveOpen(AT_FDCWD, QFile::encodeName(f.path).toStdString(), O_RDONLY | O_DIRECTORY, rule, ::geteuid(), &refusal));
    struct stat st {};
    if (held->fd.get() < 0 || ::fstat(held->fd.get(), &st) != 0) {
        f.standing = SourceFolder::Standing::notRead;
        f.error = errno;
        f.why = wordsOf(paths::describe(refusal));
        held->refusal = refusal;
        if (f.why.isEmpty() && f.error == ELOOP)
            f.why = QStringLiteral("the links on the way to \"%1\" lead round in a loop, so it is not read").arg(f.path);
        held->fd.reset();
    } else if (st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX)) {
        f.standing = SourceFolder::Standing::read;
        // The home is held open: the folders in it are judged from it.
        if (index != home_)
            held->fd.reset();
    } else {
        f.standing = SourceFolder::Standing::usersEntriesOnly;
        held->entriesRemovable = ::faccessat(held->fd.get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
        held->sticky = st.st_mode & S_ISVTX;
    }
    held_[index] = std::move(held);
    return *held_[index];
}

std::optional<std::size_t> SourceFolders::holding(const QString& path, bool orAt) const
{
    // The deepest of them holding the path: a Downloads folder inside a cache folder named outside is its own.
    std::optional<std::size_t> deepest;
    for (std::size_t i = 0; i < paths_.size(); ++i)
        if ((cleanIsBelow(path, paths_[i]) || (orAt && path == paths_[i])) && (!deepest || paths_[i].size() > paths_[*deepest].size()))
            deepest = i;
    return deepest;
}

bool SourceFolders::reads(const QString& folder) const
{
    const auto index = holding(folder, true);
    return !index || decided(*index).folder.standing != SourceFolder::Standing::notRead;
}

unsigned SourceFolders::wayRule(const QString& path) const
{
    return holding(path, true) ? paths::everyStep | paths::orStickyEnd : 0u;
}

std::optional<QString> SourceFolders::refusal(const QString& path) const
{
    const auto index = holding(path, false);
    if (!index)
        return std::nullopt;
    const Held& held = decided(*index);
    const SourceFolder& f = held.folder;
    switch (f.standing) {
    case SourceFolder::Standing::read:
        return std::nullopt;
    case SourceFolder::Standing::notRead:
        // Where nothing is, nothing is offered, and the removal finds nothing either.
        if (f.error == ENOENT || f.error == ENOTDIR)
            return std::nullopt;
        return f.why.isEmpty() ? QString::fromLocal8Bit(std::strerror(f.error)) : f.why;
    case SourceFolder::Standing::usersEntriesOnly:
        break;
    }
    auto refused = entryRefusal(held, path);
    if (refused)
        held.leftOut = true;
    return refused;
}

std::optional<QString> SourceFolders::entryRefusal(const Held& held, const QString& path) const
{
    const SourceFolder& f = held.folder;
    const QString below = path.mid(f.path.size() + 1);
    const QByteArray entry = QFile::encodeName(below.section(QLatin1Char('/'), 0, 0));
    struct stat st {};
    if (::fstatat(held.fd.get(), entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QString entryPath = f.path + QLatin1Char('/') + QFile::decodeName(entry);
    if (auto theirs = notUsersEntry(entryPath, st))
        return theirs;
    if (path == entryPath)
        return notRemovable(held.fd.get(), f.path, held.entriesRemovable, entry, st);
    // Deeper, the way from the user's entry on is held to the rule of every step, as the removal reaches it (no link,
    // no other mount), and the item must be one the user may remove from its folder.
    const QString folderPath = path.section(QLatin1Char('/'), 0, -2);
    const QByteArray way = QFile::encodeName(below.section(QLatin1Char('/'), 0, -2));
    const QByteArray name = QFile::encodeName(below.section(QLatin1Char('/'), -1));
    paths::Refusal refused;
    const platform::UniqueFd folder(paths::resolveOpen(held.fd.get(), way.toStdString(), O_RDONLY | O_DIRECTORY,
                                                       paths::noLinks | paths::everyStep | paths::orStickyEnd | paths::beneath | paths::noMountCrossing,
                                                       ::geteuid(), &refused));
    if (folder.get() < 0) {
        if (refused.reason == paths::Refusal::Reason::none)
            return QString::fromLocal8Bit(std::strerror(errno));
        refused.where = QFile::encodeName(f.path).toStdString() + '/' + refused.where;
        return wordsOf(paths::describe(refused));
    }
    struct stat folderSt {};
    if (::fstat(folder.get(), &folderSt) != 0 || ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // A folder others may change gives only the user's own entries, as the scan's walk takes them.
    const bool onlyOwn = paths::givesOnlyOwnEntries(paths::factsOf(folder.get(), folderSt), ::geteuid(), paths::systemGroups());
    if (!paths::walkTakesEntry(onlyOwn, st.st_uid, ::geteuid()))
        if (auto theirs = notUsersEntry(path, st))
            return theirs;
    return notRemovable(folder.get(), folderPath, ::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) == 0, name, st);
}

filescan::ScanGaps SourceFolders::gaps() const
{
    filescan::ScanGaps out;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const Held& held = decided(i);
        const SourceFolder& f = held.folder;
        if (f.standing != SourceFolder::Standing::notRead || f.error == ENOENT || f.error == ENOTDIR)
            continue;
        if (f.error == ELOOP) {
            // A folder refused is not read; a link is not followed.
            const QString why =
                held.refusal.reason == paths::Refusal::Reason::none ? f.why : wordsOf(paths::describe(held.refusal, paths::RefusedFor::scan));
            // A cache folder inside a Downloads folder refused for the same folder on the way is told once.
            if (why.isEmpty() || !out.notFollowed.contains(why))
                ++out.foldersBehindLinks;
            if (!why.isEmpty() && !out.notFollowed.contains(why))
                out.notFollowed << why;
        } else if (f.error == EACCES || f.error == EPERM) {
            ++out.foldersDenied;
        } else {
            ++out.foldersFailed;
        }
    }
    return out;
}

QStringList SourceFolders::entriesLeftOut() const
{
    QStringList out;
    for (const auto& held : held_)
        if (held && held->leftOut)
            out << (held->sticky ? Localized::cleanOnlyOwnEntriesShared(held->folder.path) : Localized::cleanOnlyOwnEntriesRoots(held->folder.path));
    return out;
}

CleanPaths SourceFolders::readable(const CleanPaths& paths) const
{
    CleanPaths out = paths;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (decided(i).folder.standing != SourceFolder::Standing::notRead)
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
