#pragma once
// The cleaner's results page: while a scan runs, its progress (stage, items and bytes found, the folder being
// read) and a button that stops it; afterwards the groups with their sizes and check boxes (a group opens to
// its items), the size of what is checked, and a delete button that is disabled while nothing is checked and
// asks for confirmation. Failed deletions stay in the list and are named in an alert.
#include "mavrel/cleanui/CleanerSession.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;
class QProgressBar;

namespace mavrel::ui {
class CollectionEntitiesScreen;
}

namespace mavrel::cleanui {

class CleanResultsScreen : public QWidget {
    Q_OBJECT
public:
    // Starts a scan when the session has no results and none runs.
    explicit CleanResultsScreen(CleanerSession& session, QWidget* parent = nullptr);
    ~CleanResultsScreen() override;

    // For tests and the gallery.
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* scanButton() const { return scan_; }
    QLabel* statusLabel() const { return status_; }
    void setExpanded(const QString& groupRaw, bool expanded);
    // Whether a confirmation is asked before deleting (tests answer it themselves).
    std::function<bool(int count, const QString& size)> confirm;

private:
    void refresh();
    void refreshProgress();
    void askAndDelete();
    void showReport(const clean::DeletionReport& report);

    CleanerSession& session_;
    QLabel* status_;
    QLabel* detail_;
    QProgressBar* bar_;
    ui::CollectionEntitiesScreen* list_;
    QPushButton* scan_;
    QPushButton* delete_;
    QSet<QString> expanded_;
    std::shared_ptr<class CleanResultsProvider> provider_;
};

} // namespace mavrel::cleanui
