#pragma once
// The folders the user names by the desktop's settings, and the one rule of which of them the tools may use.
#include <QString>
#include <QStringList>

#include <vector>

namespace mavrel::clean {

// A folder the user names, and the setting that names it.
struct NamedFolder {
    QString setting; // "XDG_DOCUMENTS_DIR"
    QString folder;
};

// Whether `folder` is `other` or a folder holding it, by its text ("/", `other`, a folder above it) or by what it is
// ("~/Downloads/..", a link to it, a bind mount of it). Reads the disk (`other` and the folders above it).
bool isOrHolds(const QString& folder, const QString& other);

// Whether `folder` is the home folder or a folder holding it (isOrHolds).
bool isHomeOrHoldsIt(const QString& folder, const QString& home);

// The folders of user-dirs.dirs as the desktop reads them, each as the default where none is named (~/Documents),
// cleaned: the folders the user keeps their own files in. A relative one is kept as it is; it names no folder.
std::vector<NamedFolder> userDirsFolders();

// The one rule of every folder the user names (an XDG_*_HOME variable, a folder of user-dirs.dirs), given the
// folder `setting` names, cleaned: that folder; nothing for a relative one, which names no folder; nothing where
// it is the home or holds it (isHomeOrHoldsIt), as xdg-user-dirs resets a removed Downloads folder to the home, or
// is or holds one of `kept`, folders the user keeps their own files in. Such a folder is no cache, state,
// configuration, data, Downloads, Desktop or Documents folder: nothing is offered from it, and the words saying which
// setting was set aside and why are added to `setAside`.
QString userNamedFolder(const QString& setting, const QString& folder, const QString& home, QStringList& setAside,
                        const std::vector<NamedFolder>& kept = {});

// The base-directory folders of the user: configuration, cache, data and state.
enum class BaseFolder { config, cache, data, state };

// The folder its variable names ($XDG_CONFIG_HOME, $XDG_CACHE_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME), or its default
// below the home where the value is empty or relative (the base-directory rule ignores a relative value), by
// userNamedFolder's rule with the folders the user keeps their own files in: `userDirs` (userDirsFolders, read once
// for a layout), and for the cache and state folders also the configuration and data folders. A value ending in a
// line break that names no folder there is set aside too (the folder is not there, and a scan would say nothing of it).
QString userBaseFolder(BaseFolder which, const QString& home, QStringList& setAside, const std::vector<NamedFolder>& userDirs);

// The system's data folders the user's $XDG_DATA_DIRS lists (the base-directory default where it is unset or empty),
// cleaned, relative ones ignored, and each that is the home, holds it, or is or holds one of `userDirs` set aside with
// words for the notice: the user's own files are no system's data.
QStringList userDataDirs(const QString& home, QStringList& setAside, const std::vector<NamedFolder>& userDirs);

} // namespace mavrel::clean
