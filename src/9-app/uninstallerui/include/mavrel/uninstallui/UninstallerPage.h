#pragma once
// The uninstaller's results page: it scans when shown without results (the loading overlay while the scan runs), then
// shows the browser. Deletion asks first and names every failure afterwards.
#include "mavrel/uninstallui/UninstallerSession.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace mavrel::resultsui {
class GroupedResultsViewController;
}

namespace mavrel::uninstallui {

class UninstallerResultsProvider;

class UninstallerPage : public QWidget {
    Q_OBJECT
public:
    explicit UninstallerPage(UninstallerSession& session, QWidget* parent = nullptr);
    ~UninstallerPage() override;

    // Asked before deleting (count, size text); the real one is a message box.
    std::function<bool(int, const QString&)> confirm;
    // Shown after a deletion with failures (title, text).
    std::function<void(const QString&, const QString&)> alert;
    // Asked before package-managed applications are removed through their package manager (names with packages).
    std::function<bool(const QStringList& names)> confirmPackages;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void onDeletionFinished(const clean::DeletionReport& report);
    void confirmAndDelete();
    void showRemovalPlan();

    UninstallerSession& session_;
    QPushButton* stop_ = nullptr;
    bool scanOverlayShown_ = false;
    // The outline's cells; the browser that uses them goes first.
    std::unique_ptr<UninstallerResultsProvider> cells_;
    resultsui::GroupedResultsViewController* browser_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* gaps_ = nullptr;
    QLabel* plan_ = nullptr;
    bool showsFindings_ = true; // the browser's texts for no findings are set (sync() starts without them)
};

} // namespace mavrel::uninstallui
