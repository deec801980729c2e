#pragma once
// The icons of the installed applications for the uninstaller's intro: the entries of the user's application
// folders first, then as many of the system's as fill the list to 70 (the user's are never cut). Each icon is
// the file of the entry's Icon= key: an absolute file, or the name in the icon theme, hicolor or pixmaps.
#include <QImage>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace mavrel::uninstall {

inline constexpr int applicationIconsTarget = 70;

struct ApplicationIconSources {
    QStringList userEntryDirs;   // e.g. ~/.local/share/applications, the user's flatpak exports
    QStringList systemEntryDirs; // e.g. /usr/share/applications, the system's flatpak exports
    QStringList iconDataDirs;    // the data folders whose icons/ and pixmaps/ are searched
    QStringList themes;          // the user's icon theme, searched before hicolor
};

// The icon files of the entries of `dirs` (each folder's entries by file name; hidden and NoDisplay entries and
// those without a found icon left out; one per entry id, the first folder winning), the first `limit` of them when
// it is not negative. `stop` is looked at before each entry: once it answers true the list ends there.
QStringList applicationIconFilesIn(const QStringList& dirs, const ApplicationIconSources& sources, const std::function<bool()>& stop = {},
                                   qsizetype limit = -1);
// The scan of the intro's icons: the user's entries' icons, then the first (70 − their number) of the system's
// when they are fewer.
class ApplicationIconsScanProcedure {
public:
    explicit ApplicationIconsScanProcedure(ApplicationIconSources sources) : sources_(std::move(sources)) {}
    // `stop` as applicationIconFilesIn's.
    QStringList iconFiles(const std::function<bool()>& stop = {}) const;

private:
    ApplicationIconSources sources_;
};
// The images, read at most `side` pixels square (larger ones scaled down); unreadable files are left out. `stop` is
// looked at before each file: once it answers true the list ends there.
std::vector<QImage> loadApplicationIcons(const QStringList& files, int side = 256, const std::function<bool()>& stop = {});

} // namespace mavrel::uninstall
