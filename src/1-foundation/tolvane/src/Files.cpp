/*
 * Checks, replaces, removes and creates files and folders, and works out temporary and per-user
 * paths. The file operations report failure by throwing FileError with the path and a reason; the
 * write from memory returns its result instead. Whole-file writes end in atomicfile::replace. The
 * per-user folders are built in steps: a standard location is looked up and created, the bundle
 * name is appended, and the make variants then create that folder and turn a FileError into an
 * AppSupportError.
 */
#include "tolvane/Files.h"

#include "tolvane/AtomicFile.h"
#include "tolvane/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {
QString describe(AppSupportError::Kind kind, const QString& text)
{
    return kind == AppSupportError::Kind::missingDir ? QStringLiteral("Directory not found: ") + text
                                                     : QStringLiteral("Unable to create Application Support directory: ") + text;
}
} // namespace

// The base class receives the full sentence for what(), while kind_ and text_ are kept so that
// description() can build the same sentence as a QString.
AppSupportError::AppSupportError(Kind kind, const QString& text)
    : std::runtime_error(describe(kind, text).toStdString()), kind_(kind), text_(text)
{
}

QString AppSupportError::description() const
{
    return describe(kind_, text_);
}

namespace files {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason));
}

} // namespace

bool isWebScheme(const QString& url)
{
    // The scheme as written (QUrl would lower-case it): the text before the first ":".
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0 || !QUrl(url).isValid())
        return false;
    const QString scheme = url.left(colon);
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp";
}

bool fileExists(const QString& path)
{
    // lstat looks at the link itself, so a dangling symbolic link counts as existing. If lstat
    // fails for another reason, such as a parent that may not be searched, the answer is false
    // too.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void replaceFile(const QString& target, const QString& source)
{
    const QString to = QFileInfo(target).absoluteFilePath();
    // Compares the absolute paths as text, so a second name for the same file through a link is
    // not noticed here. Replacing a file with itself is a no-op.
    if (to == QFileInfo(source).absoluteFilePath())
        return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Unable to read"), source, in.errorString());
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got and signals no failure itself. Without this test a read that
    // broke off halfway would replace the target with a truncated copy.
    if (in.error() != QFileDevice::NoError)
        fail(QStringLiteral("Unable to read"), source, in.errorString());
    struct stat st {};
    // Asks the open handle, so the mode belongs to the file whose bytes were read even if the path
    // points elsewhere by now. The mask drops the file-type bits and keeps the permission bits.
    const mode_t mode = ::fstat(in.handle(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The one atomic writer: readers see the old or the new file, never a mix, and a failed write keeps the old.
    const auto result = atomicfile::replace(to, bytes, {.newFileMode = mode});
    if (!result.ok())
        throw FileError(result.message);
}

// Does not throw on a failed write, unlike replaceFile: the caller has to look at the returned
// Result.
atomicfile::Result writeUserDestination(const QString& path, const QByteArray& bytes)
{
    // Made absolute without resolving anything: the writer decides which links it follows, at the moment it opens.
    return atomicfile::replace(QFileInfo(path).absoluteFilePath(), bytes, {.followLinksOf = ::geteuid()});
}

// Empties the directory but keeps the directory itself. It stops at the first entry that cannot be
// removed, and what was removed before that stays removed.
void removeAllFiles(const QString& directory)
{
    QDir dir(directory);
    if (!dir.exists())
        fail(QStringLiteral("Unable to list"), directory, QStringLiteral("No such directory"));
    // Hidden brings in dot files, System brings in broken links, sockets and pipes. Without them
    // such entries would be left behind unnoticed.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        bool ok;
        // isDir follows links, so a link to a folder looks like a folder. The isSymLink test makes
        // sure that just the link goes and the contents of its target stay.
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(path).removeRecursively();
        else
            ok = QFile::remove(path);
        if (!ok)
            fail(QStringLiteral("Unable to remove"), path, QStringLiteral("Permission denied or busy"));
    }
}

void removeFile(const QString& path)
{
    // A path that is already gone is not an error. As fileExists sees dangling links, those are
    // removed as well.
    if (!fileExists(path))
        return;
    const QFileInfo info(path);
    const bool ok = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!ok)
        fail(QStringLiteral("Unable to remove"), path, QStringLiteral("Permission denied or busy"));
}

QString filenameWithoutExtension(const QString& path)
{
    // cleanPath drops a trailing slash; for "a/b.txt/" fileName() would otherwise be empty.
    QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Cuts the last extension: "a.tar.gz" gives "a.tar". A dot at index 0 starts a hidden name, so
    // ".profile" stays whole.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

bool isMediaFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    if (!type.isValid())
        return false;
    // The ancestors count too, so a type that derives from an image or video type is accepted even
    // if its own name starts differently.
    for (const QString& name : QStringList{type.name()} + type.allAncestors()) {
        if (name.startsWith(u"image/") || name.startsWith(u"video/"))
            return true;
    }
    return false;
}

void makeDirectory(const QString& path)
{
    if (fileExists(path))
        return;
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Unable to create the directory"), path, QStringLiteral("Permission denied"));
}

QString temporaryURL(const std::optional<QString>& name)
{
    const QString base = QDir::tempPath();
    return name ? QDir(base).filePath(*name) : base;
}

QString uniqueTemporaryURL(const std::optional<QString>& folder)
{
    QString base = QDir::tempPath();
    if (folder)
        base = QDir(base).filePath(*folder);
    // Composes a path and creates nothing, so a given folder has to be made by the caller before
    // the path is used.
    return QDir(base).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

std::optional<QString> bundleName()
{
    auto name = Bundle::main().name();
    // An empty name counts as none; appended to a base folder it would yield the shared base
    // folder itself.
    if (name && name->isEmpty())
        return std::nullopt;
    return name;
}

namespace {
QString standardFolder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        fail(QStringLiteral("Unable to find"), QStringLiteral("per-user folder"), QStringLiteral("No home directory"));
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Unable to create"), path, QStringLiteral("Permission denied"));
    return path;
}

QString ensureDirectory(const QString& path)
{
    if (!fileExists(path) && !QDir().mkpath(path))
        fail(QStringLiteral("Unable to create"), path, QStringLiteral("Permission denied"));
    return path;
}
} // namespace

QString userCacheDirectory()
{
    return standardFolder(QStandardPaths::GenericCacheLocation);
}

QString makeUserCacheDirectory(const std::optional<QString>&)
{
    const auto name = bundleName();
    if (!name)
        throw AppSupportError(AppSupportError::Kind::missingDir, missingBundleText);
    // Both calls inside can throw FileError, which is translated here so that callers deal with
    // AppSupportError.
    try {
        return ensureDirectory(QDir(userCacheDirectory()).filePath(*name));
    } catch (const FileError& e) {
        throw AppSupportError(AppSupportError::Kind::unableToCreateAppSupportDir, QString::fromStdString(e.what()));
    }
}

QString userAppSupportDirectory(const std::optional<QString>& subfolder)
{
    const QString base = standardFolder(QStandardPaths::GenericDataLocation);
    const auto name = bundleName();
    if (!name)
        throw AppSupportError(AppSupportError::Kind::missingDir, missingBundleText);
    const QString withName = QDir(base).filePath(*name);
    // An empty subfolder counts as none. The base folder exists by now, but the returned folder is
    // not created here.
    return subfolder && !subfolder->isEmpty() ? QDir::cleanPath(QDir(withName).filePath(*subfolder)) : withName;
}

QString makeUserAppSupportDirectory(const std::optional<QString>& subfolder)
{
    try {
        return ensureDirectory(userAppSupportDirectory(subfolder));
    } catch (const AppSupportError& e) {
        // A missing bundle name arrives as missingDir and leaves with the other kind, its whole
        // description becoming the text: "Unable to create Application Support directory:
        // Directory not found: ...".
        throw AppSupportError(AppSupportError::Kind::unableToCreateAppSupportDir, e.description());
    } catch (const FileError& e) {
        throw AppSupportError(AppSupportError::Kind::unableToCreateAppSupportDir, QString::fromStdString(e.what()));
    }
}

} // namespace files

} // namespace tolvane
