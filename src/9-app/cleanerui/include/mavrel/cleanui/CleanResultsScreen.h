#pragma once
// The cleaner's results page: while a scan runs, the loading overlay over the browser with the scan's stage and
// fraction, and a button that stops it; afterwards the two-pane grouped-results browser
// (groups largest first, their file entries and bundles with check marks, the entries' actions and preview),
// the size of what is checked ("… selected") and a delete button that is disabled while nothing is checked and
// asks for confirmation. Entries whose deletion failed stay in the tree and their number is named in an alert.
#include "mavrel/cleanui/CleanerSession.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace mavrel::resultsui {
class GroupedResultsViewController;
}
namespace mavrel::ui {
class MavrelButtonView;
}

namespace mavrel::cleanui {

class CleanResultsScreen : public QWidget {
    Q_OBJECT
public:
    // Starts a scan when the session has no results and none runs.
    explicit CleanResultsScreen(CleanerSession& session, QWidget* parent = nullptr);
    ~CleanResultsScreen() override;

    // For tests and the gallery.
    ui::MavrelButtonView* deleteButton() const;
    QPushButton* scanButton() const { return scan_; }
    resultsui::GroupedResultsViewController* browser() const { return browser_; }
    // Answers the confirmation (count, size) instead of a dialog; tests also see no alerts when it is set.
    std::function<bool(int count, const QString& size)> confirm;
    // The last alert about failed entries (for tests; empty when none was needed).
    const QString& lastFailureText() const { return lastFailure_; }
    // The last success message ("Deleted %d items"; empty when nothing was deleted).
    const QString& lastSuccessText() const { return lastSuccess_; }

private:
    void refresh();
    void refreshProgress();
    void askAndDelete();
    void showReport(const clean::DeletionReport& report, qint64 deleted, qint64 failed);
    void showFailures(const clean::DeletionReport& report, qint64 failed);

    CleanerSession& session_;
    QLabel* gaps_;
    resultsui::GroupedResultsViewController* browser_;
    QPushButton* scan_;
    bool scanOverlayShown_ = false;
    QString lastFailure_;
    QString lastSuccess_;
    uninstall::GroupedResultsState emptyState_;
};

} // namespace mavrel::cleanui
