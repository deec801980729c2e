#pragma once
// The paths of scanned nodes relative to the folder that was scanned.
#include "mavrel/filescan/FileNode.h"

#include <QSet>

#include <vector>

inline QSet<QString> relativePaths(const std::vector<mavrel::filescan::FileNode::Ptr>& nodes, const QString& root)
{
    QSet<QString> out;
    for (const auto& n : nodes)
        out.insert(n->path().mid(root.size() + 1));
    return out;
}
