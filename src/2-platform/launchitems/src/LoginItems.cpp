/*
 * Lists autostart entries and switches them by writing into the user's folder. loadItems reads the
 * user's folder first and the system folders after it, merging entries by file name, so what the
 * user's folder says about a name is known before a system entry of that name turns up.
 * setLoginItem does not use the loaded list: it looks at the disk again and then removes the
 * user's copy or writes one with a new Hidden line. Both go through the same test for whether an
 * entry is on, which keeps list and switch in agreement.
 */
#include "mavrel/optimizer/LoginItems.h"

#include "KeyFile.h"
#include "tolvane/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <set>
#include <cstring>
#include <unistd.h>

namespace mavrel {

namespace {

QString loginFirst(const std::map<QString, QStringList>& v, const char* key)
{
    // The last of repeated lines counts: "Hidden=false" followed by "Hidden=true" gives "true". A
    // missing key and an empty value both give an empty string.
    const auto it = v.find(QStringLiteral("Desktop Entry/") + QLatin1String(key));
    return it == v.end() || it->second.isEmpty() ? QString() : it->second.last();
}

bool loginEntryEnabled(const std::map<QString, QStringList>& v)
{
    // Either key can switch the entry off, and an entry with neither is on.
    return loginFirst(v, "Hidden").compare(QLatin1String("true"), Qt::CaseInsensitive) != 0
        && loginFirst(v, "X-GNOME-Autostart-enabled").compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// The entry's text with its switch keys replaced by one Hidden line.
QByteArray loginWithHidden(const QByteArray& text, bool hidden)
{
    QList<QByteArray> out;
    bool inEntry = false;
    bool placed = false;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('[')) {
            inEntry = t == "[Desktop Entry]";
            out << line;
            // The new line goes directly below the header, once, even if the header is repeated. A
            // text without that header comes back unchanged.
            if (inEntry && !placed) {
                out << (hidden ? QByteArray("Hidden=true") : QByteArray("Hidden=false"));
                placed = true;
            }
            continue;
        }
        // Old switch lines must go: a later "Hidden=true" would win over the new line in
        // loginFirst, and "X-GNOME-Autostart-enabled=false" would keep the entry off despite
        // Hidden=false. The same keys in other groups are kept.
        if (inEntry && (t.startsWith("Hidden=") || t.startsWith("Hidden ") || t.startsWith("X-GNOME-Autostart-enabled")))
            continue;
        out << line;
    }
    return out.join('\n');
}

bool loginTrue(const QString& value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

bool loginNamesAny(const QString& list, const QStringList& desktops)
{
    // "GNOME;KDE;" gives two names; the empty part after the last semicolon is skipped.
    for (const QString& d : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (desktops.contains(d.trimmed(), Qt::CaseInsensitive))
            return true;
    return false;
}

bool loginSafeFileName(const QString& name)
{
    // The name is appended to a folder that gets written to, so it must be a plain file name;
    // ".desktop" alone is refused for its leading dot.
    return name.endsWith(QLatin1String(".desktop")) && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

} // namespace

namespace {
bool loginEntryShownByDesktop(const std::map<QString, QStringList>& entry, bool userEntry, const QStringList& desktops)
{
    // Entries the desktop keeps out of sight (the accessibility bus, the folder-names updater) are its own.
    if (loginTrue(loginFirst(entry, "NoDisplay")))
        return false;
    // A system entry hidden by itself is deleted; the user's Hidden=true is the switch this page turns.
    if (!userEntry && loginTrue(loginFirst(entry, "Hidden")))
        return false;
    // With no current desktop known, an entry with OnlyShowIn is left out, while NotShowIn
    // excludes nothing.
    const QString only = loginFirst(entry, "OnlyShowIn");
    if (!only.isEmpty() && !loginNamesAny(only, desktops))
        return false;
    return !loginNamesAny(loginFirst(entry, "NotShowIn"), desktops);
}
} // namespace

LoginItemsManager::LoginItemsManager(QString userFolder, QStringList systemFolders, QStringList desktops)
    : userFolder_(std::move(userFolder)), systemFolders_(std::move(systemFolders)), desktops_(std::move(desktops))
{
}

LoginItemsManager LoginItemsManager::forCurrentUser()
{
    QStringList system;
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    // The order is kept, since the first folder wins: "/opt/xdg:/etc/xdg" puts /opt/xdg/autostart
    // ahead of /etc/xdg/autostart.
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        system << d + QStringLiteral("/autostart");
    return LoginItemsManager(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"), system,
                             qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

void LoginItemsManager::loadItems()
{
    // Keyed by file name, which is what shadowing goes by; items_ ends up sorted by it as well.
    std::map<QString, LoginAppItem> byFile;
    // True once parentAppUrl names a system entry, so that a second system folder does not replace
    // it.
    std::map<QString, bool> fromSystem;
    std::set<QString> hidden;
    auto readFolder = [&](const QString& folder, bool user) {
        for (const QFileInfo& e : QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString file = e.fileName();
            if (hidden.count(file))
                continue;
            const auto known = byFile.find(file);
            // With foo.desktop in both places, `url` stays the user's copy and parentAppUrl
            // becomes the system file. Name, icon and state are not read again.
            if (!user && known != byFile.end()) {
                // The first system entry behind the user's copy names the application; the copy decides.
                if (!fromSystem[file]) {
                    known->second.parentAppUrl = e.absoluteFilePath();
                    fromSystem[file] = true;
                }
                continue;
            }
            const auto v = optimizerdetail::parseKeyFile(e.absoluteFilePath());
            const QString type = loginFirst(v, "Type");
            if (v.empty() || (!type.isEmpty() && type != QLatin1String("Application")))
                continue;
            if (!loginEntryShownByDesktop(v, user, desktops_)) {
                // Left out, and it still shadows a system entry of the same name (as it does for the desktop).
                hidden.insert(file);
                continue;
            }
            LoginAppItem item;
            // "org.foo.Bar.desktop" gives the identifier "org.foo.Bar" and the vendor "foo";
            // "bar.desktop" has no second part and so no vendor.
            item.identifier = e.completeBaseName();
            item.name = loginFirst(v, "Name").isEmpty() ? item.identifier : loginFirst(v, "Name");
            item.vendor = item.identifier.section(QLatin1Char('.'), 1, 1);
            item.version = loginFirst(v, "X-Version");
            item.iconName = loginFirst(v, "Icon");
            item.isEnabled = loginEntryEnabled(v);
            item.url = e.absoluteFilePath();
            item.parentAppUrl = e.absoluteFilePath();
            byFile.emplace(file, std::move(item));
            fromSystem[file] = !user;
        }
    };
    // The user's folder has to come first: the lookup in readFolder lets an entry already found
    // win over a system one.
    readFolder(userFolder_, true);
    for (const QString& f : systemFolders_)
        readFolder(f, false);
    items_.clear();
    for (auto& [file, item] : byFile)
        items_.push_back(std::move(item));
}

LoginItemsManager::Result LoginItemsManager::setLoginItem(const LoginAppItem& item, bool enabled)
{
    // Just the file name is taken from the item; both locations are looked up anew, as files may
    // have changed since the list was loaded.
    const QString file = QFileInfo(item.url).fileName();
    if (!loginSafeFileName(file))
        return {false, QStringLiteral("Not a login item: ") + file};
    const QString userPath = userFolder_ + QLatin1Char('/') + file;
    QString systemPath;
    for (const QString& f : systemFolders_)
        if (QFileInfo(f + QLatin1Char('/') + file).isFile()) {
            systemPath = f + QLatin1Char('/') + file;
            break;
        }
    const bool hasUserCopy = QFileInfo(userPath).isFile();
    // Removing the copy is enough only if the system entry is on by itself. If that one is off, a
    // copy with Hidden=false has to stay; if there is none, the user's file is the entry itself
    // and must not be deleted.
    if (enabled && hasUserCopy && !systemPath.isEmpty() && loginEntryEnabled(optimizerdetail::parseKeyFile(systemPath))) {
        // The system entry starts the application by itself: the override goes.
        if (::unlink(QFile::encodeName(userPath).constData()) != 0)
            return {false, QString::fromLocal8Bit(std::strerror(errno))};
        return {true, {}};
    }
    // The user's copy is preferred as the source, so other changes made in it survive the switch.
    const QString source = hasUserCopy ? userPath : systemPath;
    if (source.isEmpty())
        return {false, QStringLiteral("The login item no longer exists: ") + file};
    // System entries may be links into a package's files: reading through them is fine, writing is not done.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || in.size() > 1024 * 1024)
        return {false, QStringLiteral("Unable to read ") + source};
    const QByteArray text = in.readAll();
    tolvane::atomicfile::ReplaceOptions options;
    // The user's autostart folder may not exist before the first switch.
    options.createFolder = true;
    const auto written = tolvane::atomicfile::replace(userPath, loginWithHidden(text, !enabled), options);
    if (!written.ok())
        return {false, written.message};
    return {true, {}};
}

} // namespace mavrel
