#pragma once
// Folder access through the desktop's document portal, where the program runs in a sandbox: the user picks the
// folders in the portal's own chooser, and only those become reachable. Outside a sandbox every folder the user's
// rights allow is reachable and no chooser is needed.
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace mavrel::folderportal {

// True inside a sandbox whose file access goes through the document portal.
bool runsInSandbox(const QString& root = QStringLiteral("/"));

// The local paths of the portal's answer: nothing unless the response is a success (0) with "uris" of file URLs.
std::vector<QString> grantedPaths(uint response, const QVariantMap& results);

// The requested folders for which the user granted none of the same name (the portal hands out its own paths,
// which keep the folder's name).
std::vector<QString> foldersNotGranted(const std::vector<QString>& requested, const std::vector<QString>& granted);

// Asks the portal's chooser for folders; `done` gets the granted paths (empty when cancelled or failing) and a
// reason when the portal could not be asked. Runs on the calling thread's event loop.
void chooseFolders(const QString& title, std::function<void(std::vector<QString> granted, QString error)> done);

} // namespace mavrel::folderportal
