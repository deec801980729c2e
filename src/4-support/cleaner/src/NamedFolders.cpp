/*
 * Works out which folders the environment names for the user's settings, caches and data, and
 * refuses those too wide to treat as such. A value is read and falls back to its default, then is
 * compared with the home and with a list of kept folders. One that is, or holds, any of these is
 * dropped, and a sentence saying so goes into the caller's `setAside` list. The folders from
 * `userDirsFolders` are made to be handed in as that kept list, so a caller builds them first.
 */
#include "mavrel/clean/NamedFolders.h"

#include <mavrel/strings/Localized.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace mavrel::clean {

namespace {

struct BaseSetting {
    const char* variable;
    const char* below; // the default, below the home
};

// In the order of BaseFolder.
constexpr BaseSetting baseSettings[] = {
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_STATE_HOME", "/.local/state"},
};

const BaseSetting& baseSetting(BaseFolder which)
{
    return baseSettings[static_cast<int>(which)];
}

QString baseFolderNamed(BaseFolder which, const QString& home)
{
    const QString v = qEnvironmentVariable(baseSetting(which).variable);
    // Unset, empty and relative values all take the default: with home "/home/u", a cache setting
    // of "tmp" gives "/home/u/.cache", while "/var/c/" gives "/var/c".
    return v.startsWith(QLatin1Char('/')) ? QDir::cleanPath(v) : home + QLatin1String(baseSetting(which).below);
}

void addWords(QStringList& setAside, const QString& words)
{
    // Several lookups may share one list, so the same sentence is told once.
    if (!setAside.contains(words))
        setAside << words;
}

// What makes `folder` no folder of its kind: the home, which it is or holds (no setting), or the first of `kept` it is
// or holds.
std::optional<NamedFolder> heldFolder(const QString& folder, const QString& home, const std::vector<NamedFolder>& kept)
{
    // The home is tested first, and its empty setting is the mark by which callers choose their
    // wording.
    if (isHomeOrHoldsIt(folder, home))
        return NamedFolder{QString(), home};
    // Only the folder itself or one above it counts: with "/home/u/Downloads" kept,
    // "/home/u/Downloads/cache" passes and "/home/u" does not.
    for (const NamedFolder& k : kept)
        if (isOrHolds(folder, k.folder))
            return k;
    return std::nullopt;
}

bool endsInLineBreak(const QString& value)
{
    return value.endsWith(QLatin1Char('\n')) || value.endsWith(QLatin1Char('\r'));
}

} // namespace

std::vector<NamedFolder> userDirsFolders()
{
    using L = QStandardPaths::StandardLocation;
    static constexpr std::pair<const char*, L> dirs[] = {
        {"XDG_DOWNLOAD_DIR", L::DownloadLocation},   {"XDG_DESKTOP_DIR", L::DesktopLocation},       {"XDG_DOCUMENTS_DIR", L::DocumentsLocation},
        {"XDG_MUSIC_DIR", L::MusicLocation},         {"XDG_PICTURES_DIR", L::PicturesLocation},     {"XDG_VIDEOS_DIR", L::MoviesLocation},
        {"XDG_TEMPLATES_DIR", L::TemplatesLocation}, {"XDG_PUBLICSHARE_DIR", L::PublicShareLocation},
    };
    std::vector<NamedFolder> out;
    for (const auto& [setting, location] : dirs)
        out.push_back({QLatin1String(setting), QDir::cleanPath(QStandardPaths::writableLocation(location))});
    return out;
}

// An empty result means no folder to use: silently for a relative value, with words in `setAside`
// for a held one.
QString userNamedFolder(const QString& setting, const QString& folder, const QString& home, QStringList& setAside,
                        const std::vector<NamedFolder>& kept)
{
    if (!folder.startsWith(QLatin1Char('/')))
        return {}; // a relative value names no folder
    const auto held = heldFolder(folder, home, kept);
    if (!held)
        return folder;
    addWords(setAside, held->setting.isEmpty() ? Localized::cleanSettingSetAside(setting, folder)
                                               : Localized::cleanSettingHoldsKept(setting, folder, held->folder, held->setting));
    return {};
}

QString userBaseFolder(BaseFolder which, const QString& home, QStringList& setAside, const std::vector<NamedFolder>& userDirs)
{
    const QString setting = QLatin1String(baseSetting(which).variable);
    const QString folder = baseFolderNamed(which, home);
    // Most often a slip of the file that set it: the folder it names is not there, and a scan would say nothing.
    if (endsInLineBreak(folder)) {
        struct stat st {};
        // Only a folder that is surely absent is set aside here. One that really has such a name,
        // or that fails for another reason, goes on to the checks below.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 && errno == ENOENT) {
            QString shown = folder;
            // The loop takes off the whole run, so a value ending in "\r\n" is shown without
            // either character.
            while (endsInLineBreak(shown))
                shown.chop(1);
            addWords(setAside, Localized::cleanSettingLineBreak(setting, shown));
            return {};
        }
    }
    std::vector<NamedFolder> kept = userDirs;
    // Caches and state must not swallow settings or data, defaults included: XDG_CACHE_HOME set to
    // "/home/u/.local" is refused because it holds the default data folder "/home/u/.local/share".
    if (which == BaseFolder::cache || which == BaseFolder::state)
        for (const BaseFolder other : {BaseFolder::config, BaseFolder::data})
            kept.push_back({QLatin1String(baseSetting(other).variable), baseFolderNamed(other, home)});
    return userNamedFolder(setting, folder, home, setAside, kept);
}

QStringList userDataDirs(const QString& home, QStringList& setAside, const std::vector<NamedFolder>& userDirs)
{
    const QString setting = QStringLiteral("XDG_DATA_DIRS");
    QString value = qEnvironmentVariable("XDG_DATA_DIRS");
    if (value.isEmpty())
        value = QStringLiteral("/usr/local/share:/usr/share");
    QStringList out;
    for (const QString& d : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!d.startsWith(QLatin1Char('/')))
            continue;
        // Cleaning comes before the comparisons, so "/usr/share/" and "/usr/share" are one entry,
        // kept at its first place in the list. A held entry drops out alone and the others stay.
        const QString folder = QDir::cleanPath(d);
        if (const auto held = heldFolder(folder, home, userDirs))
            addWords(setAside, held->setting.isEmpty() ? Localized::cleanListEntrySetAside(setting, folder)
                                                       : Localized::cleanListEntryHoldsKept(setting, folder, held->folder, held->setting));
        else if (!out.contains(folder))
            out << folder;
    }
    return out;
}

} // namespace mavrel::clean
