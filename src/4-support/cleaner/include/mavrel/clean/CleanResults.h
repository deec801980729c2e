#pragma once
// The results of a cleaner run as the results screen shows them: the groups with their items, check states and
// sizes, and what deleting the checked items changed. Only items that were deleted leave the results; an item
// whose deletion failed stays, still checked, and the last failures are kept to be shown. Main thread only.
#include "mavrel/clean/CleanDeletion.h"
#include "mavrel/clean/CleanScanner.h"

#include <QSet>

namespace mavrel::clean {

class CleanResults {
public:
    struct Entry {
        CleanScanItem::Ptr item;
        bool checked = false;
    };
    struct Group {
        CleanScanGroup group;
        std::vector<Entry> entries; // largest first
        quint64 size() const;
        quint64 checkedSize() const;
        int checkedCount() const;
        // 0 none, 1 some, 2 all (Qt::CheckState order).
        int checkState() const;
    };

    CleanResults() = default;
    // Groups largest first (declared order among equals); empty groups are kept and come last.
    explicit CleanResults(const CleanGroups& groups);

    const std::vector<Group>& groups() const { return groups_; }
    bool isEmpty() const;
    quint64 totalSize() const;

    void setChecked(size_t group, size_t entry, bool checked);
    void setGroupChecked(size_t group, bool checked);
    int checkedCount() const;
    quint64 checkedSize() const;
    // The confirmation is offered only when something is checked.
    bool canConfirm() const { return checkedCount() > 0; }
    QStringList checkedPaths() const;

    // Drops exactly the deleted paths: an item goes when all its paths are gone; a container keeps the children
    // that were not deleted, and its size becomes theirs.
    void apply(const DeletionReport& report);
    const std::vector<std::pair<QString, QString>>& lastFailures() const { return lastFailures_; }

private:
    std::vector<Group> groups_;
    std::vector<std::pair<QString, QString>> lastFailures_;
};

} // namespace mavrel::clean
