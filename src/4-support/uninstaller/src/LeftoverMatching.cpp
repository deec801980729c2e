/*
 * Decides which installed application, if any, a folder entry belongs to, from names and the
 * application's record alone, without touching the disk. owningApplication grades the entry
 * against each application through leftoverMatchStrength, which first cuts the entry's name to a
 * stem according to its form. A dotted identifier found in the stem gives 100 or more, an exact
 * identifier 2, a program or display name 1, and 0 means no claim. Two equal best grades leave the
 * entry without an owner, so a doubtful entry is not offered for removal.
 */
#include "mavrel/uninstall/Leftovers.h"

#include <mavrel/clean/Applications.h>

#include <QSet>
#include <QStringList>

namespace mavrel::uninstall {

namespace {

// Folders of the roots that many programs share: never an application's leftover, whatever it is called.
const QSet<QString>& sharedEntryNames()
{
    // Lookups are case-sensitive, which is why both "applications" and "Applications" are listed.
    static const QSet<QString> names = {
        QStringLiteral("applications"), QStringLiteral("autostart"), QStringLiteral("icons"), QStringLiteral("mime"),
        QStringLiteral("fonts"), QStringLiteral("themes"), QStringLiteral("flatpak"), QStringLiteral("Trash"),
        QStringLiteral("keyrings"), QStringLiteral("systemd"), QStringLiteral("dbus-1"), QStringLiteral("menus"),
        QStringLiteral("desktop-directories"), QStringLiteral("sounds"), QStringLiteral("recently-used.xbel"),
        QStringLiteral("user-dirs.dirs"), QStringLiteral("user-dirs.locale"), QStringLiteral("mimeapps.list"),
        QStringLiteral("environment.d"), QStringLiteral("gtk-2.0"), QStringLiteral("gtk-3.0"), QStringLiteral("gtk-4.0"),
        QStringLiteral("dconf"), QStringLiteral("pulse"), QStringLiteral("fontconfig"), QStringLiteral("Utilities"),
        QStringLiteral("Applications"), QStringLiteral("apt"), QStringLiteral("dpkg"), QStringLiteral("journal"),
        QStringLiteral("private"), QStringLiteral("backgrounds"), QStringLiteral("thumbnails"), QStringLiteral("app"),
    };
    return names;
}

const QStringList& uninstallUnitSuffixes()
{
    // No suffix here ends with another, so the first hit is the only one. A unit of a type not
    // listed gets an empty stem, which matches no application and which uninstallPathRefusal turns
    // down.
    static const QStringList suffixes = {QStringLiteral(".service"), QStringLiteral(".timer"), QStringLiteral(".socket"), QStringLiteral(".path")};
    return suffixes;
}

} // namespace

bool isSharedEntryName(const QString& name)
{
    return sharedEntryNames().contains(name);
}

// The scan lists the links inside such a folder ("default.target.wants") as entries, and
// uninstallPathRefusal accepts those deeper paths by this same test, so both must keep using it.
bool uninstallIsUnitLinkFolder(const QString& name)
{
    return name.size() > 6 && (name.endsWith(QLatin1String(".wants")) || name.endsWith(QLatin1String(".requires")));
}

bool isDistinctIdentifier(const QString& identifier)
{
    const QStringList parts = identifier.split(QLatin1Char('.'));
    // One word such as "firefox" is too common to be searched for inside longer names. An empty
    // identifier also splits into a single part and ends here.
    if (parts.size() < 2 || identifier.contains(QLatin1Char('/')))
        return false;
    for (const QString& p : parts)
        if (p.isEmpty())
            return false;
    return true;
}

bool identifierTokenRunIn(const QString& name, const QString& identifier)
{
    if (!isDistinctIdentifier(identifier))
        return false;
    const QStringList hay = name.split(QLatin1Char('.'));
    const QStringList needle = identifier.split(QLatin1Char('.'));
    // Whole parts are compared: "org.foo.App" is found in "org.foo.App.Devel" but not in
    // "org.foo.Apple". The bound keeps i + k inside hay, and a name with fewer parts than the
    // identifier skips the loop.
    for (qsizetype i = 0; i + needle.size() <= hay.size(); ++i) {
        qsizetype k = 0;
        while (k < needle.size() && hay[i + k] == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

bool isDistinctExactName(const QString& name)
{
    return name.size() >= 3 && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))
        && !isSharedEntryName(name);
}

QString leftoverEntryStem(const QString& entryName, EntryForm form)
{
    switch (form) {
    case EntryForm::plain: return entryName;
    case EntryForm::desktopFile:
        return entryName.endsWith(QLatin1String(".desktop")) ? entryName.chopped(8) : QString();
    case EntryForm::unit: {
        // A unit's drop-in folder ("<unit>.d") is named by its unit.
        const QString unitName = entryName.endsWith(QLatin1String(".d")) ? entryName.chopped(2) : entryName;
        for (const QString& suffix : uninstallUnitSuffixes()) {
            if (unitName.endsWith(suffix)) {
                const QString unit = unitName.chopped(suffix.size());
                return unit.section(QLatin1Char('@'), 0, 0);
            }
        }
        return {};
    }
    }
    return {};
}

int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, bool desktopFileEntry, bool systemFolder)
{
    return leftoverMatchStrength(entryName, app, desktopFileEntry ? EntryForm::desktopFile : EntryForm::plain, systemFolder);
}

int leftoverMatchStrength(const QString& entryName, const InstalledApplication& app, EntryForm form, bool systemFolder)
{
    // A user's own entry may name itself anything ("auth.log"), and so may any entry a user could write (one in
    // the user's own Flatpak installation): it never claims what the system keeps.
    if (systemFolder && (app.source == ApplicationSource::user || app.entryWritableByUsers))
        return 0;
    // The shared names are checked on the stem, so the unit "flatpak.service" is refused as
    // "flatpak". An empty stem, from a name that doesn't fit the form, ends here too.
    const QString name = leftoverEntryStem(entryName, form);
    if (!isDistinctExactName(name))
        return 0;
    // The dots let the longer identifier win: for "org.foo.App.Devel", an application of that
    // identifier gets 103 and "org.foo.App" gets 102.
    if (identifierTokenRunIn(name, app.identifier))
        return 100 + int(app.identifier.count(QLatin1Char('.')));
    // An entry named exactly as the identifier outranks one named as a program or a name: two entries of one
    // package often share a program ("gnome-system-monitor" and its "-kde" variant).
    if (isDistinctExactName(app.identifier) && name == app.identifier)
        return 2;
    // The name and program of an overridden application are the user's words, not the system's.
    if (systemFolder && !app.userEntry.isEmpty())
        return 0;
    // A display name equal to a shared program is refused along with it.
    for (const QString& exact : {app.program, app.name})
        if (isDistinctExactName(exact) && name == exact && !(exact == app.program && clean::isSharedProgram(exact)))
            return 1;
    return 0;
}

std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, bool desktopFileEntry,
                                        bool systemFolder)
{
    return owningApplication(entryName, apps, desktopFileEntry ? EntryForm::desktopFile : EntryForm::plain, systemFolder);
}

std::optional<size_t> owningApplication(const QString& entryName, const std::vector<InstalledApplication>& apps, EntryForm form, bool systemFolder)
{
    int best = 0;
    std::optional<size_t> owner;
    bool tie = false;
    for (size_t i = 0; i < apps.size(); ++i) {
        const int s = leftoverMatchStrength(entryName, apps[i], form, systemFolder);
        if (s > best) {
            best = s;
            owner = i;
            tie = false;
        } else if (s > 0 && s == best) {
            // A later, stronger match clears the tie: grades 1, 1, 102 give the third application,
            // while 102, 102 give none. Grade 0 must not count, since best starts at 0.
            tie = true;
        }
    }
    return tie ? std::nullopt : owner;
}
} // namespace mavrel::uninstall
