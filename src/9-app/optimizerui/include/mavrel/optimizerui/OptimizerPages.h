#pragma once
// The three pages: the optimizer's cards, the TRIM panel and the disk benchmark with its history. Each is thin:
// it shows its model and hands the user's actions to it. Message boxes go through `alert`, so tests and the
// gallery can replace them.
#include "mavrel/optimizerui/BenchmarkModel.h"
#include "mavrel/optimizerui/OptimizerModel.h"
#include "mavrel/optimizerui/TrimModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMessageBox;
class QProgressBar;
class QStackedWidget;

namespace mavrel::ui {
class BenchmarkSpeedometer;
class CollectionEntitiesScreen;
class CollectionView;
class CollectionViewDataSource;
class MavrelButtonView;
class SettingCardViewItem;
class TrimView;
} // namespace mavrel::ui

namespace mavrel::optimizerui {

using AlertFunction = std::function<void(QWidget* parent, const QString& title, const QString& message)>;
// A warning message box.
AlertFunction messageBoxAlert();
// The benchmark's alert for a drive without a writable volume: Browse… (its accept button) or Cancel.
QMessageBox* makeInvalidVolumeAlert(QWidget* parent = nullptr);

class OptimizerPage : public QWidget {
    Q_OBJECT
public:
    explicit OptimizerPage(OptimizerController& controller, QWidget* parent = nullptr);
    AlertFunction alert = messageBoxAlert();
    ui::CollectionEntitiesScreen* screen() const { return screen_; }
    // The card whose switch was flipped last, and the position the system gave it before.
    struct FlippedSwitch {
        QPointer<ui::SettingCardViewItem> item;
        bool before = false;
    };

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OptimizerController& controller_;
    ui::CollectionEntitiesScreen* screen_;
    std::shared_ptr<FlippedSwitch> flipped_ = std::make_shared<FlippedSwitch>();
};

class TrimViewController : public QWidget {
    Q_OBJECT
public:
    explicit TrimViewController(TrimController& controller, QWidget* parent = nullptr);
    AlertFunction alert = messageBoxAlert();
    ui::TrimView* trimView() const { return trimView_; }

private:
    void apply(bool animated);

    TrimController& controller_;
    ui::TrimView* trimView_;
};

class DiskBenchmarkViewController : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // The drive to test, looked up when the page is made; none: the run button does nothing.
        std::shared_ptr<const Drive> drive;
        // The machine's drives now, for the pictures of history rows.
        std::function<std::vector<std::shared_ptr<const Drive>>()> drives;
        BenchmarkFolderTest usable = isUsableBenchmarkFolder;
        // The alert and chooser of the manual choice; the defaults are message boxes and a folder dialog.
        std::function<bool(QWidget*)> askToBrowse;
        std::function<std::optional<QString>(QWidget*, const QString& title)> chooseFolder;
        std::function<bool(const QString&)> isWritable;
    };

    DiskBenchmarkViewController(BenchmarkSession& session, Environment environment, QWidget* parent = nullptr);
    AlertFunction alert = messageBoxAlert();

    void runBenchmark();
    void cancelBenchmark();
    void reloadData(bool animated);

    ui::BenchmarkSpeedometer* speedometerView() const { return speedometer_; }
    ui::MavrelButtonView* runButton() const { return runButton_; }
    ui::MavrelButtonView* cancelButton() const { return cancelButton_; }
    ui::CollectionView* collectionView() const { return collectionView_; }
    bool showsEmptyHistory() const;
    QProgressBar* progressBar() const { return progress_; }
    // Shown while the figures come from buffered passes (the file system refused direct I/O).
    QLabel* modeNote() const { return modeNote_; }

private:
    // Parts of the construction: the drive's name, speedometer, buttons and progress; the session's signals.
    QWidget* makeRunPanel();
    void followSession();
    void updateRunButton();
    void onFinished(const BenchResult& result);

    BenchmarkSession& session_;
    Environment env_;
    ui::BenchmarkSpeedometer* speedometer_;
    ui::MavrelButtonView* runButton_;
    ui::MavrelButtonView* cancelButton_;
    QProgressBar* progress_;
    QLabel* driveLabel_;
    QLabel* modeNote_;
    ui::CollectionView* collectionView_;
    ui::CollectionViewDataSource* dataSource_;
    QWidget* emptyView_;
    QStackedWidget* stack_ = nullptr;
};

} // namespace mavrel::optimizerui
