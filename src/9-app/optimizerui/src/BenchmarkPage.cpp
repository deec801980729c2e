/*
 * Shows the benchmark page of one drive: a panel with two dials, buttons and a progress bar above
 * the list of past runs. Pressing the run button finds a folder, with dialogs if none is found
 * automatically, and starts the session. From then on the page follows the session's signals,
 * which move the dials, refresh the buttons and rebuild the list. The session holds the state of a
 * run, so the constructor connects to it first and then fills the dials from what it already
 * knows.
 */
#include "mavrel/optimizerui/OptimizerPages.h"

#include "PageIcons.h"

#include <mavrel/storage/DiskClasses.h>
#include <mavrel/strings/Localized.h>
#include <mavrel/support/Widgets.h>
#include <mavrel/ui/collection/CollectionView.h>
#include <mavrel/ui/collection/SectionLayouts.h>
#include <mavrel/ui/controls/Controls.h>
#include <mavrel/ui/items/CardItems.h>
#include <mavrel/ui/views/InfoTable.h>
#include <mavrel/ui/views/PanelViews.h>
#include <mavrel/ui/views/Speedometer.h>

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <unistd.h>

namespace mavrel::optimizerui {

// Builds the box without showing it. The accept role marks the browse button, and
// benchmarkAskToBrowse() reads the answer from that role.
QMessageBox* makeInvalidVolumeAlert(QWidget* parent)
{
    // The title goes in the alert's own text, which wraps; a title bar's is cut to whatever width the window
    // manager gives it.
    auto* box = views::makeAlert(Localized::storageBenchmarkInvalidVolumeTitle(), Localized::storageBenchmarkInvalidVolumeMessage(),
                                 QMessageBox::Warning, parent);
    box->addButton(Localized::storageBenchmarkBrowse(), QMessageBox::AcceptRole);
    box->addButton(Localized::generalCancel(), QMessageBox::RejectRole);
    return box;
}

namespace {

bool benchmarkAskToBrowse(QWidget* parent)
{
    std::unique_ptr<QMessageBox> box(makeInvalidVolumeAlert(parent));
    box->exec();
    // clickedButton() can be null, so it is checked before its role is asked for. Anything but the
    // browse button counts as no, which ends the search for a folder.
    return box->clickedButton() && box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

// The dialog opens in the user's own folder under /media when there is one: with USER set to "ann"
// that is /media/ann, otherwise /media. A cancelled dialog gives an empty path, which is returned
// as nullopt.
std::optional<QString> benchmarkChooseFolder(QWidget* parent, const QString& title)
{
    const QString user = qEnvironmentVariable("USER");
    const QString start = !user.isEmpty() && QFileInfo(QStringLiteral("/media/") + user).isDir() ? QStringLiteral("/media/") + user : QStringLiteral("/media");
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// The test for a folder the user picked. Unlike isUsableBenchmarkFolder() it does not compare
// devices, so a folder on another volume is accepted too.
bool benchmarkIsWritable(const QString& folder) { return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0 && QFileInfo(folder).isDir(); }

// The picture of a history row: the connected drive of that model and kind, else the generic one of the kind.
ui::ImageRef benchmarkRowImage(const std::vector<std::shared_ptr<const Drive>>& drives, const QString& model, bool isInternal)
{
    // Name and kind must both match, and the first match wins. A drive without a name never
    // matches, not even a row whose model is empty.
    for (const auto& d : drives)
        if (d->name && *d->name == model && d->isInternal == isInternal)
            return optimizerNamedIcon(d->iconName(), QStringLiteral("storage"), QSize(36, 36));
    return optimizerNamedIcon(isInternal ? QStringLiteral("drive-harddisk") : QStringLiteral("drive-harddisk-usb"), QStringLiteral("storage"), QSize(36, 36));
}

} // namespace

DiskBenchmarkViewController::DiskBenchmarkViewController(BenchmarkSession& session, Environment environment, QWidget* parent)
    : QWidget(parent), session_(session), env_(std::move(environment)), speedometer_(new ui::BenchmarkSpeedometer),
      runButton_(new ui::MavrelButtonView), cancelButton_(new ui::MavrelButtonView), progress_(new QProgressBar), driveLabel_(new QLabel),
      modeNote_(new QLabel), collectionView_(new ui::CollectionView), dataSource_(new ui::CollectionViewDataSource(this)), emptyView_(nullptr)
{
    // Prompts the caller left empty get the real dialogs and the real file system test. A caller
    // can set its own to run the page without them, and runBenchmark() can then call all three
    // without checking.
    if (!env_.askToBrowse)
        env_.askToBrowse = benchmarkAskToBrowse;
    if (!env_.chooseFolder)
        env_.chooseFolder = benchmarkChooseFolder;
    if (!env_.isWritable)
        env_.isWritable = benchmarkIsWritable;

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(makeRunPanel());
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setForegroundRole(QPalette::Mid);
    l->addWidget(separator);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(collectionView_);
    auto* empty = new ui::EmptyStateView;
    empty->setup(ui::EmptyStateView::Model(Localized::storageBenchmarkResults()));
    emptyView_ = empty;
    stack_->addWidget(emptyView_);
    l->addWidget(stack_, 1);
    // The data source fills collectionView_ from here on, so this has to come before the first
    // reloadData().
    dataSource_->setup(collectionView_);

    followSession();
    // A page opened while a run goes on shows its last passes; after a run, the run's result as the history
    // holds it, never the last pass beside it.
    const auto& live = session_.live();
    // The result is shown as final when no run is going on and it belongs to this page's drive.
    // onFinished() then sets both dials from the averaged record of the run, not from single
    // passes.
    if (!session_.engine().isRunning() && live.result && env_.drive && live.driveId == env_.drive->id()) {
        onFinished(*live.result);
    } else {
        if (live.lastRead)
            speedometer_->leftSpeedometer->setValue(benchmarkMegabytesPerSecond(*live.lastRead));
        if (live.lastWrite)
            speedometer_->rightSpeedometer->setValue(benchmarkMegabytesPerSecond(*live.lastWrite));
    }
    // Needed for a page opened in the middle of a run: no signal may come for a while, and the
    // buttons and bar must already show that it is running.
    updateRunButton();
    reloadData(false);
}

QWidget* DiskBenchmarkViewController::makeRunPanel()
{
    auto* top = new QWidget(this);
    top->setAutoFillBackground(true);
    top->setBackgroundRole(QPalette::AlternateBase);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(20, 12, 20, 16);
    // The widgets of this panel were created in the constructor without a parent. Setting it here
    // gives them an owner.
    driveLabel_->setParent(top);
    driveLabel_->setAlignment(Qt::AlignCenter);
    // Plain text keeps a model name that holds markup characters from being read as rich text.
    driveLabel_->setTextFormat(Qt::PlainText);
    driveLabel_->setWordWrap(true);
    // Named as the storage page names it: its model, else its kind.
    if (env_.drive) {
        // The name comes first, then the description, then the word for unknown. With the name
        // "Disk A" and the id "sda" the label reads "Disk A (sda)".
        const QString shown = env_.drive->name.value_or(env_.drive->driveDescription.value_or(Localized::generalUnknown()));
        driveLabel_->setText(shown + QStringLiteral(" (") + env_.drive->id() + QLatin1Char(')'));
    }
    tl->addWidget(driveLabel_);
    modeNote_->setParent(top);
    modeNote_->setAlignment(Qt::AlignCenter);
    modeNote_->setTextFormat(Qt::PlainText);
    modeNote_->setWordWrap(true);
    modeNote_->setForegroundRole(QPalette::PlaceholderText);
    modeNote_->setText(Localized::storageBenchmarkBuffered());
    // The text is set once and stays hidden until updateRunButton() learns that the run is
    // buffered.
    modeNote_->hide();
    tl->addWidget(modeNote_);
    speedometer_->setParent(top);
    // Pins the dials to the size they have now, so the layout neither stretches nor squeezes them.
    speedometer_->setFixedSize(speedometer_->size());
    speedometer_->leftSpeedometer->setTitle(Localized::benchmarkRead());
    speedometer_->rightSpeedometer->setTitle(Localized::benchmarkWrite());
    tl->addWidget(speedometer_, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    runButton_->setParent(top);
    runButton_->setSize(ui::MavrelButtonView::Size::large);
    runButton_->setStyle(ui::MavrelButtonView::Style::primary);
    runButton_->setMinimumWidth(180);
    cancelButton_->setParent(top);
    cancelButton_->setSize(ui::MavrelButtonView::Size::large);
    cancelButton_->setStyle(ui::MavrelButtonView::Style::standard);
    cancelButton_->setTitle(Localized::generalCancel());
    buttons->addWidget(runButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch(1);
    tl->addLayout(buttons);
    progress_->setParent(top);
    // The bar takes whole numbers, so a progress from 0 to 1 is shown in thousandths: 0.25 becomes
    // 250.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(6);
    progress_->setFixedWidth(360);
    tl->addWidget(progress_, 0, Qt::AlignHCenter);
    return top;
}

void DiskBenchmarkViewController::followSession()
{
    // The buttons keep these actions as plain callables, which Qt does not disconnect when the
    // page goes. The guarded pointer makes a late call do nothing. The connections below have the
    // page as their context and end with it.
    QPointer<DiskBenchmarkViewController> self(this);
    runButton_->action = [self] {
        if (self)
            self->runBenchmark();
    };
    cancelButton_->action = [self] {
        if (self)
            self->cancelBenchmark();
    };
    connect(&session_, &BenchmarkSession::liveChanged, this, &DiskBenchmarkViewController::updateRunButton);
    // Writes go to the right dial and reads to the left one, matching the titles set in
    // makeRunPanel().
    connect(&session_, &BenchmarkSession::didWrite, this,
            [this](quint64 v) { speedometer_->rightSpeedometer->updateValue(benchmarkMegabytesPerSecond(v)); });
    connect(&session_, &BenchmarkSession::didRead, this,
            [this](quint64 v) { speedometer_->leftSpeedometer->updateValue(benchmarkMegabytesPerSecond(v)); });
    connect(&session_, &BenchmarkSession::finished, this, &DiskBenchmarkViewController::onFinished);
    connect(&session_, &BenchmarkSession::historyChanged, this, [this] { reloadData(true); });
    connect(&session_, &BenchmarkSession::failed, this, [this](const QString& title, const QString& message) {
        // Cleared before updateRunButton(), which sets the working state again if the engine is
        // still running after the error.
        speedometer_->setState(ui::BenchmarkSpeedometer::State::none);
        updateRunButton();
        if (alert)
            alert(this, title, message);
    });
}

bool DiskBenchmarkViewController::showsEmptyHistory() const { return stack_->currentWidget() == emptyView_; }

void DiskBenchmarkViewController::updateRunButton()
{
    const auto& live = session_.live();
    // The engine is asked directly, so the buttons do not depend on which of the session's signals
    // came last.
    const bool running = session_.engine().isRunning();
    runButton_->setEnabled(!running && env_.drive);
    runButton_->setTitle(running ? Localized::storageBenchmarkIsRunning() : Localized::storageRunBenchmark());
    cancelButton_->setVisible(running);
    progress_->setVisible(running);
    progress_->setValue(int(live.progress * 1000));
    // directIO is optional, and an unset one does not equal false. The note therefore stays hidden
    // until the engine has reported the buffered mode.
    modeNote_->setVisible(live.directIO == false);
    if (running)
        speedometer_->setState(ui::BenchmarkSpeedometer::State::working);
    else if (speedometer_->state() == ui::BenchmarkSpeedometer::State::working)
        speedometer_->setState(ui::BenchmarkSpeedometer::State::none);
}

void DiskBenchmarkViewController::runBenchmark()
{
    // The button is disabled in these cases, but the method can also be reached by other ways than
    // a click.
    if (session_.engine().isRunning() || !env_.drive)
        return;
    const auto automatic = automaticBenchmarkFolder(benchmarkVolumes(*env_.drive), env_.usable);
    // The dialogs run their own event loop, in which the page can be deleted. The prompts
    // therefore go through this pointer: with the page gone, askToBrowse answers no and
    // resolveBenchmarkFolder() stops asking.
    QPointer<DiskBenchmarkViewController> self(this);
    BenchmarkFolderPrompts prompts{[self] { return self && self->env_.askToBrowse(self); },
                                   [self](const QString& title) { return self ? self->env_.chooseFolder(self, title) : std::nullopt; },
                                   env_.isWritable};
    const auto folder = resolveBenchmarkFolder(automatic, env_.drive->name, prompts);
    // self has to be tested before any member is used again, since the page may have gone while a
    // dialog was open.
    if (!self || !folder)
        return;
    speedometer_->setState(ui::BenchmarkSpeedometer::State::working);
    session_.start(env_.drive, *folder);
    // Also covers a start that was refused: if the engine is not running, this turns the working
    // state set above back to none.
    updateRunButton();
}

void DiskBenchmarkViewController::cancelBenchmark()
{
    session_.cancel();
    // Set here as well because session_.cancel() sends no signal when nothing is running, and
    // because updateRunButton() would leave a finished state in place.
    speedometer_->setState(ui::BenchmarkSpeedometer::State::none);
    updateRunButton();
}

void DiskBenchmarkViewController::onFinished(const BenchResult& result)
{
    // Set first, so that updateRunButton() below finds the finished state and leaves it alone. The
    // values then replace those of the last passes.
    speedometer_->setState(ui::BenchmarkSpeedometer::State::finished);
    speedometer_->leftSpeedometer->setValue(benchmarkMegabytesPerSecond(result.readBytesPerSecond));
    speedometer_->rightSpeedometer->setValue(benchmarkMegabytesPerSecond(result.writeBytesPerSecond));
    updateRunButton();
}

void DiskBenchmarkViewController::reloadData(bool animated)
{
    const auto sections = benchmarkHistorySections(session_.reports());
    // The drives are asked for at each reload, so a row's picture follows what is connected now.
    // Without a provider the list is empty and the rows get the generic icons.
    const auto drives = env_.drives ? env_.drives() : std::vector<std::shared_ptr<const Drive>>{};
    std::vector<ui::SectionPtr> out;
    // One layout object is shared by all sections.
    const auto layout = std::make_shared<ui::FullWidthLayout>(ui::DiskBenchmarkResultViewItem::fittedHeight(), true, ui::DirectionalInsets{10, 40, 20, 40}, 20, 16.0);
    for (const auto& s : sections) {
        // Looked up once per section, because its rows all have the same model and kind.
        const ui::ImageRef image = benchmarkRowImage(drives, s.title, s.isInternal);
        std::vector<ui::CellModelPtr> rows;
        for (const auto& r : s.rows) {
            ui::CellOptions<ui::DiskBenchmarkResultViewItem> o;
            // The identifier comes from the report and the time of the run, so a row keeps it from
            // one reload to the next.
            o.identifier = r.identifier;
            rows.push_back(ui::CollectionViewCellModel::make<ui::DiskBenchmarkResultViewItem>({r.title, image, r.subtitle, r.read, r.write, std::nullopt},
                                                                                             std::move(o)));
        }
        out.push_back(std::make_shared<ui::CollectionViewSection>(
            s.identifier, std::move(rows), layout,
            ui::CollectionHeaderFooterViewModel::make(ui::CollectionHeaderFooterViewModel::Style::standardHeader, s.title, true)));
    }
    // Has to come before the next line, which moves the sections away; afterwards out no longer
    // tells whether there were any. The cast gives both branches the same pointer type.
    stack_->setCurrentWidget(out.empty() ? emptyView_ : static_cast<QWidget*>(collectionView_));
    dataSource_->updateSections(std::move(out), animated);
}

} // namespace mavrel::optimizerui
