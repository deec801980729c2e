#pragma once
// The entries of a folder that are mount points: no walk enters one and no removal crosses into one
// (paths::entersAnotherMount, the walk's and the removal's rule), so neither tool offers one, and the scan's notice
// names each left out.
#include <mavrel/filescan/FileNode.h>
#include <mavrel/paths/MountFacts.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace mavrel::clean {

// The mount of the folder open as `folder` (a descriptor the caller keeps), and which of its entries lie on another.
class FolderMount {
public:
    explicit FolderMount(int folder);
    // Whether the entry `name` lies on another mount than the folder; false where either cannot be told.
    bool holdsMountAt(const QByteArray& name) const;

private:
    int folder_;
    std::optional<paths::MountFacts> facts_;
};

// The paths of the entries of `folder`, reached as a walk reaches it (through the user's own links), that are mount
// points; none where it cannot be opened.
QStringList mountPointsIn(const QString& folder);

// The sentence of the scan's notice naming a mount point left out (filescan::ScanGaps::otherMounts).
QString mountPointNotice(const QString& path);
// The same of a mount point the walk met below an item that is offered (its removal fails there).
QString mountPointInsideNotice(const QString& item, const QString& mountPoint);
// The notices of the mount points a scan of an offered item met (filescan::DiskScanResult::mountPoints).
filescan::ScanGaps mountPointsInsideGaps(const QString& item, const QStringList& mountPoints);

} // namespace mavrel::clean
