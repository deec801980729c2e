#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/StatisticsPage.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/ui/views/InfoTable.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace mavrel::pages {

using namespace mavrel::ui;

QString diskNotFoundText() { return QStringLiteral("Disk not found"); }
QString driveNotFoundText() { return QStringLiteral("Drive not found"); }
QString gpuNotFoundText() { return QStringLiteral("GPU not found"); }
QString displayNotFoundText() { return QStringLiteral("Display not found"); }

// ----- Provider over a source -----

SourceProvider::SourceProvider(HardwareSource& source, Build build, Wants wants, Missing missing)
    : source_(&source), build_(std::move(build)), wants_(std::move(wants)), missing_(std::move(missing))
{
}

SourceProvider::~SourceProvider() { QObject::disconnect(connection_); }

void SourceProvider::refreshData()
{
    if (collectionViewController)
        collectionViewController->updateViewsForCurrentState(false);
    QObject::disconnect(connection_);
    if (!source_)
        return;
    // The screen owns the provider and outlives this connection: it is cut when the page is hidden or goes.
    connection_ = QObject::connect(source_, &HardwareSource::changed, collectionViewController.data(),
                                   [this](const std::set<int>& services, bool devicesChanged) {
                                       if (wants_ && !wants_(services, devicesChanged))
                                           return;
                                       // Nothing is drawn in a minimised window, even where the window system
                                       // leaves it mapped: the first reading after it is restored brings the
                                       // page up to date.
                                       if (collectionViewController && collectionViewController->window()->isMinimized())
                                           return;
                                       if (collectionViewController)
                                           collectionViewController->updateViewsForCurrentState(false);
                                   });
}

void SourceProvider::cancelLoading()
{
    QObject::disconnect(connection_);
    connection_ = {};
}

QWidget* SourceProvider::emptyView()
{
    auto* view = new EmptyStateView;
    if (missingText_)
        view->setup(EmptyStateView::Model(*missingText_, QStringLiteral(" ")));
    else if (!emptyTexts.first.isEmpty())
        view->setup(EmptyStateView::Model(emptyTexts.first, emptyTexts.second));
    else
        view->setup(EmptyStateView::Model());
    return view;
}

std::optional<std::vector<SectionPtr>> SourceProvider::collectionViewSections()
{
    if (!source_)
        return std::vector<SectionPtr>{};
    const MachineState state = source_->state();
    ++builds_;
    missingText_ = missing_ ? missing_(state) : std::nullopt;
    // A device that has gone leaves nothing of its last figures.
    if (missingText_)
        return std::vector<SectionPtr>{};
    if (willBuild)
        willBuild(state);
    return build_(state);
}

// ----- Card grid pages (storage, graphics) -----

namespace {

class CardGridPage : public QScrollArea {
public:
    using Build = std::function<std::vector<CardGridView::Section>(const MachineState&)>;
    // `none` is what the page says when no section has a card: a machine without such devices.
    CardGridPage(HardwareSource& source, Build build, std::function<void(const QString&)> open, const QString& none)
        : source_(&source), build_(std::move(build)), grid_(new CardGridView), empty_(new EmptyStateView(viewport()))
    {
        empty_->setup(EmptyStateView::Model(none, QStringLiteral(" ")));
        empty_->hide();
        setObjectName(QStringLiteral("cardGridPage"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // The window's backdrop shows through, as behind the collection pages.
        viewport()->setAutoFillBackground(false);
        grid_->setAutoFillBackground(false);
        grid_->onOpen = std::move(open);
        setWidget(grid_);
        rebuild();
    }
    CardGridView* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* e) override
    {
        QScrollArea::showEvent(e);
        rebuild();
        QObject::disconnect(connection_);
        if (source_)
            connection_ = connect(source_, &HardwareSource::changed, this, [this](const std::set<int>&, bool devices) {
                if (devices)
                    rebuild();
            });
    }
    void hideEvent(QHideEvent* e) override
    {
        QScrollArea::hideEvent(e);
        QObject::disconnect(connection_);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        empty_->setGeometry(viewport()->rect());
    }

private:
    void rebuild()
    {
        if (!source_)
            return;
        auto sections = build_(source_->state());
        const bool none = std::all_of(sections.begin(), sections.end(), [](const CardGridView::Section& s) { return s.cards.empty(); });
        grid_->setSections(std::move(sections));
        grid_->setVisible(!none);
        empty_->setGeometry(viewport()->rect());
        empty_->setVisible(none);
    }
    QPointer<HardwareSource> source_;
    Build build_;
    CardGridView* grid_;
    EmptyStateView* empty_;
    QMetaObject::Connection connection_;
};

bool wantsDevices(const std::set<int>&, bool devices) { return devices; }

// Holds the source's process readings while the watched page is shown: hidden, minimised or behind another page,
// it lets them go.
class ProcessViewerHold final : public QObject {
public:
    ProcessViewerHold(QWidget* page, HardwareSource& source) : QObject(page), source_(&source)
    {
        page->installEventFilter(this);
        if (page->isVisible())
            hold_ = source.showProcesses();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show && !hold_ && source_)
            hold_ = source_->showProcesses();
        else if (e->type() == QEvent::Hide)
            hold_.reset();
        return false;
    }

private:
    QPointer<HardwareSource> source_;
    std::shared_ptr<void> hold_;
};

} // namespace

HardwarePages::HardwarePages(HardwareSource& source, PageNavigator navigator) : source_(&source), navigator_(std::move(navigator)) {}

QWidget* HardwarePages::screen(std::shared_ptr<SourceProvider> provider) const
{
    auto* s = new CollectionEntitiesScreen;
    s->setEntitiesProvider(std::move(provider));
    return s;
}

QWidget* HardwarePages::dashboard() const
{
    auto p = std::make_shared<SourceProvider>(*source_, dashboardSections,
                                              [](const std::set<int>& services, bool devices) { return devices || isDashboardService(services); });
    p->title = Localized::dashboardTitle();
    p->identifier = QStringLiteral("dashboard");
    auto* s = new CollectionEntitiesScreen;
    // The cards follow each reading on the widgets they have; an unchanged card is not touched.
    s->dataSource().reconfiguresKeptItems = true;
    s->setEntitiesProvider(std::move(p));
    // The CPU and memory cards list the busiest processes.
    new ProcessViewerHold(s, *source_);
    return s;
}

QWidget* HardwarePages::cooling() const
{
    // The turning fans stay across rebuilds: one per fan, made when the fan is first seen.
    auto fanViews = std::make_shared<std::map<QString, QPointer<FanView>>>();
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto p = std::make_shared<SourceProvider>(
        *source_, [fanViews](const MachineState& s) { return coolingSections(s, *fanViews); },
        [](const std::set<int>& services, bool devices) { return devices || containsAny(services, {DaemonService::sensors}); });
    p->identifier = QStringLiteral("cooling");
    p->title = Localized::coolingTitle();
    p->emptyTexts = {Localized::coolingTitle(), QStringLiteral("No fans or temperature sensors were found on this computer.")};
    p->willBuild = [fanViews, holder](const MachineState& s) {
        for (const FanDevice& f : s.sensors->fanDevices)
            if (!(*fanViews)[f.id])
                (*fanViews)[f.id] = new FanView(holder->data());
    };
    QWidget* w = screen(p);
    *holder = w;
    for (auto& [id, v] : *fanViews)
        if (v && !v->parent())
            v->setParent(w);
    return w;
}

QWidget* HardwarePages::battery() const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, batterySections,
        [](const std::set<int>& services, bool devices) { return devices || containsAny(services, {DaemonService::battery}); },
        [](const MachineState& s) -> std::optional<QString> {
            if (!s.battery)
                return QStringLiteral("This computer has no battery.");
            return std::nullopt;
        });
    p->identifier = QStringLiteral("power");
    return screen(std::move(p));
}

QWidget* HardwarePages::storage() const
{
    auto build = [](const MachineState& s) {
        std::vector<CardGridView::Section> sections;
        for (auto& section : storageOverviewSections(s))
            sections.push_back({std::move(section.title), std::move(section.cards)});
        return sections;
    };
    return new CardGridPage(*source_, build, navigator_.openDisk, QStringLiteral("No drives were found on this computer."));
}

QWidget* HardwarePages::graphics() const
{
    auto build = [](const MachineState& s) {
        CardGridView::Section gpus{Localized::graphicsProcessingUnits(), {}};
        for (const auto& g : s.gpus)
            if (g)
                gpus.cards.emplace_back(QString::number(g->mtlDeviceID), gpuListCard(*g));
        return std::vector<CardGridView::Section>{gpus};
    };
    std::function<void(const QString&)> open;
    if (navigator_.openGpu)
        open = [nav = navigator_.openGpu](const QString& id) { nav(id.toULongLong()); };
    return new CardGridPage(*source_, build, open, QStringLiteral("No graphics processors were found on this computer."));
}

QWidget* HardwarePages::disk(const QString& diskId) const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [diskId, nav = navigator_](const MachineState& s) { return diskSections(s, diskId, nav); }, wantsDevices,
        [diskId](const MachineState& s) -> std::optional<QString> {
            if (!s.disk(diskId))
                return diskNotFoundText();
            return std::nullopt;
        });
    p->identifier = diskId;
    return screen(std::move(p));
}

QWidget* HardwarePages::diskHealth(const QString& driveId) const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [driveId](const MachineState& s) { return diskHealthSections(s, driveId); },
        [](const std::set<int>& services, bool devices) { return devices || containsAny(services, {DaemonService::storageSmart}); },
        [driveId](const MachineState& s) -> std::optional<QString> {
            if (!s.drive(driveId))
                return driveNotFoundText();
            return std::nullopt;
        });
    p->identifier = QStringLiteral("disk health");
    p->emptyTexts = {QStringLiteral("No S.M.A.R.T data found"),
                     QStringLiteral("Mavrel was not able to retrieve S.M.A.R.T data for this device.\n"
                                    "Drive health is read by the Mavrel daemon; USB enclosures often do not pass it through.")};
    return screen(std::move(p));
}

QWidget* HardwarePages::diskStatistics(const QString& driveId) const
{
    const auto drive = source_->state().drive(driveId);
    return new DeviceStatisticsPage(*source_, drive ? makeDiskStatisticsProvider(*source_, *drive) : nullptr,
                                    [driveId](const MachineState& s) { return bool(s.drive(driveId)); }, driveNotFoundText());
}

QWidget* HardwarePages::gpu(uint64_t deviceId) const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [deviceId, nav = navigator_](const MachineState& s) { return gpuSections(s, deviceId, nav); },
        [](const std::set<int>& services, bool devices) { return devices || containsAny(services, {DaemonService::gpuStatistics}); },
        [deviceId](const MachineState& s) -> std::optional<QString> {
            if (!s.gpu(deviceId))
                return gpuNotFoundText();
            return std::nullopt;
        });
    p->identifier = QString::number(deviceId);
    return screen(std::move(p));
}

QWidget* HardwarePages::gpuStatistics(uint64_t deviceId) const
{
    const auto gpu = source_->state().gpu(deviceId);
    return new DeviceStatisticsPage(*source_, gpu ? makeGpuStatisticsProvider(*source_, *gpu) : nullptr,
                                    [deviceId](const MachineState& s) { return bool(s.gpu(deviceId)); }, gpuNotFoundText());
}

QWidget* HardwarePages::storageList() const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [nav = navigator_](const MachineState& s) { return storageListSections(s, nav); }, wantsDevices);
    p->identifier = QStringLiteral("storage");
    p->title = Localized::storageTitle();
    return screen(std::move(p));
}

QWidget* HardwarePages::graphicsList() const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [nav = navigator_](const MachineState& s) { return graphicsListSections(s, nav); }, wantsDevices);
    p->title = Localized::graphicsTitle();
    return screen(std::move(p));
}

QWidget* HardwarePages::display(uint32_t displayId) const
{
    auto p = std::make_shared<SourceProvider>(
        *source_, [displayId](const MachineState& s) { return displaySections(s, displayId); }, wantsDevices,
        [displayId](const MachineState& s) -> std::optional<QString> {
            for (const auto& d : s.displays)
                if (d && d->displayId == displayId)
                    return std::nullopt;
            return displayNotFoundText();
        });
    return screen(std::move(p));
}

} // namespace mavrel::pages
