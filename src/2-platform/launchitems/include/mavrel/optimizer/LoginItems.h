#pragma once
// Applications started at login: XDG autostart entries of the user's folder and the system's folders. An entry of
// the user's folder shadows a system entry of the same file name. Switching off never edits a system file: it
// writes a copy with Hidden=true into the user's folder; switching on removes that copy again.
#include <QString>
#include <QStringList>

#include <vector>

namespace mavrel {

struct LoginAppItem {
    QString name;
    QString identifier; // the desktop-file id (its file name without ".desktop")
    QString vendor;     // second dot-separated part of the identifier, or empty
    QString version;
    QString iconName;
    bool isEnabled = false;
    QString parentAppUrl; // the entry the item comes from (system or user)
    QString url;          // the entry that decides (the user's copy when there is one)

    bool operator==(const LoginAppItem& o) const
    {
        return identifier == o.identifier && url == o.url && version == o.version && name == o.name;
    }
};

class LoginItemsManager {
public:
    struct Result {
        bool ok = false;
        QString message;
    };

    // `userFolder` is ~/.config/autostart; `systemFolders` /etc/xdg/autostart and the like, first wins. `desktops`
    // (XDG_CURRENT_DESKTOP) decide OnlyShowIn/NotShowIn; entries with NoDisplay=true, and system entries with
    // Hidden=true, are not listed, as the desktop does not show them either.
    LoginItemsManager(QString userFolder, QStringList systemFolders, QStringList desktops = {});
    static LoginItemsManager forCurrentUser();

    void loadItems();
    const std::vector<LoginAppItem>& loginItems() const { return items_; }

    // Switches an item and says whether it worked; the caller reloads either way.
    Result setLoginItem(const LoginAppItem& item, bool enabled);

private:
    QString userFolder_;
    QStringList systemFolders_;
    QStringList desktops_;
    std::vector<LoginAppItem> items_;
};

} // namespace mavrel
