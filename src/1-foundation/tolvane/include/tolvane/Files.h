#pragma once
// File operations on paths: file tests, replacing and removing files, temporary locations, and the per-user
// application data and cache folders of the running program.
#include "tolvane/AtomicFile.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tolvane {

class AppSupportError : public std::runtime_error {
public:
    enum class Kind { unableToCreateAppSupportDir, missingDir };
    AppSupportError(Kind kind, const QString& text);
    Kind kind() const noexcept { return kind_; }
    const QString& text() const noexcept { return text_; }
    QString description() const;

private:
    Kind kind_;
    QString text_;
};

// A file-system failure of the operations below, with the system's reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& description) : std::runtime_error(description.toStdString()) {}
};

inline const QString missingBundleText = QStringLiteral("Missing Bundle identifier or support directory");

namespace files {
bool isWebScheme(const QString& url);                    // scheme exactly "http", "https" or "ftp"
bool fileExists(const QString& path);
// Makes the file at `target` a copy of `source` through the atomic writer (AtomicFile.h): a new target takes the
// source's mode, an existing one keeps its own; on failure (FileError) the old target is left as it was. The source
// is kept. Same path: nothing.
void replaceFile(const QString& target, const QString& source);
// Writes `bytes` to a file at a destination the user chose (every export) through the atomic writer. A link on
// the way to its folder is followed as the resolver's usersOwnLinks follows it (mavrel/paths/Ownership.h: root's own
// links, and the user's where every step to a folder of the user's is one no one else may change), so the user's
// own "~/Documents" link works and a folder swapped for a link by another user is refused; the file itself is
// never reached through a link.
atomicfile::Result writeUserDestination(const QString& path, const QByteArray& bytes);
void removeAllFiles(const QString& directory);            // every entry; stops at the first failure
void removeFile(const QString& path);                    // nothing when absent
QString filenameWithoutExtension(const QString& path);   // "report.tar.gz" → "report.tar"
bool isMediaFile(const QString& path);                   // image or video content; false when unreadable
void makeDirectory(const QString& path);                 // with parents; nothing when the path exists

QString temporaryURL(const std::optional<QString>& name = std::nullopt);
QString uniqueTemporaryURL(const std::optional<QString>& folder = std::nullopt);

// The program's name, as the folder name below the per-user folders; none when the program has none.
std::optional<QString> bundleName();
QString userCacheDirectory();                                    // the per-user cache folder, created when missing
QString makeUserCacheDirectory(const std::optional<QString>& name = std::nullopt);
QString userAppSupportDirectory(const std::optional<QString>& subfolder = std::nullopt);
QString makeUserAppSupportDirectory(const std::optional<QString>& subfolder = std::nullopt);
} // namespace files

} // namespace tolvane
