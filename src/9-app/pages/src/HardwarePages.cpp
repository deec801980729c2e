#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/CardGridPages.h"
#include "mavrel/pages/EntitiesProviders.h"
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

SourceProvider::SourceProvider(HardwareSource& source) : source_(&source) {}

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
                                       if (!wants(services, devicesChanged))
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
    missingText_ = missingText(state);
    // A device that has gone leaves nothing of its last figures.
    if (missingText_)
        return std::vector<SectionPtr>{};
    willBuild(state);
    return sections(state);
}

bool SourceProvider::wants(const std::set<int>&, bool devicesChanged) const { return devicesChanged; }

std::optional<QString> SourceProvider::missingText(const MachineState&) const { return std::nullopt; }

// ----- Card grid pages (storage, graphics) -----

CardGridPage::CardGridPage(HardwareSource& source, Build build, std::function<void(const QString&)> open, const QString& none)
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

void CardGridPage::showEvent(QShowEvent* e)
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

void CardGridPage::hideEvent(QHideEvent* e)
{
    QScrollArea::hideEvent(e);
    QObject::disconnect(connection_);
}

void CardGridPage::resizeEvent(QResizeEvent* e)
{
    QScrollArea::resizeEvent(e);
    empty_->setGeometry(viewport()->rect());
}

void CardGridPage::rebuild()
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

StorageView::StorageView(HardwareSource& source, std::function<void(const QString&)> openDisk)
    : CardGridPage(source, &StorageView::sections, std::move(openDisk), QStringLiteral("No drives were found on this computer."))
{
}

std::vector<CardGridView::Section> StorageView::sections(const MachineState& state)
{
    std::vector<CardGridView::Section> sections;
    for (auto& section : storageOverviewSections(state))
        sections.push_back({std::move(section.title), std::move(section.cards)});
    return sections;
}

namespace {
std::function<void(const QString&)> openGpuById(std::function<void(uint64_t)> openGpu)
{
    if (!openGpu)
        return {};
    return [open = std::move(openGpu)](const QString& id) { open(id.toULongLong()); };
}
} // namespace

GraphicsView::GraphicsView(HardwareSource& source, std::function<void(uint64_t)> openGpu)
    : CardGridPage(source, &GraphicsView::sections, openGpuById(std::move(openGpu)), QStringLiteral("No graphics processors were found on this computer."))
{
}

std::vector<CardGridView::Section> GraphicsView::sections(const MachineState& state)
{
    CardGridView::Section gpus{Localized::graphicsProcessingUnits(), {}};
    for (const auto& g : state.gpus)
        if (g)
            gpus.cards.emplace_back(QString::number(g->mtlDeviceID), gpuListCard(*g));
    return std::vector<CardGridView::Section>{gpus};
}

namespace {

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

QWidget* HardwarePages::screen(std::shared_ptr<SourceProvider> provider)
{
    auto* s = new CollectionEntitiesScreen;
    s->setEntitiesProvider(std::move(provider));
    return s;
}

QWidget* HardwarePages::dashboard() const
{
    auto* s = new CollectionEntitiesScreen;
    // The cards follow each reading on the widgets they have; an unchanged card is not touched.
    s->dataSource().reconfiguresKeptItems = true;
    s->setEntitiesProvider(std::make_shared<DashboardProvider>(*source_));
    // The CPU and memory cards list the busiest processes.
    new ProcessViewerHold(s, *source_);
    return s;
}

QWidget* HardwarePages::cooling() const
{
    auto p = std::make_shared<CoolingEntitiesProvider>(*source_);
    QWidget* w = screen(p);
    p->setFanViewParent(w);
    return w;
}

QWidget* HardwarePages::battery() const { return screen(std::make_shared<PowerEntitiesProvider>(*source_)); }

QWidget* HardwarePages::storage() const { return new StorageView(*source_, navigator_.openDisk); }

QWidget* HardwarePages::graphics() const { return new GraphicsView(*source_, navigator_.openGpu); }

QWidget* HardwarePages::disk(const QString& diskId) const { return screen(std::make_shared<DiskEntitiesProvider>(*source_, diskId, navigator_)); }

QWidget* HardwarePages::diskHealth(const QString& driveId) const { return screen(std::make_shared<DiskHealthProvider>(*source_, driveId)); }

QWidget* HardwarePages::diskStatistics(const QString& driveId) const
{
    const auto drive = source_->state().drive(driveId);
    return new DeviceStatisticsPage(*source_, drive ? std::make_unique<DiskStatisticsProvider>(*source_, *drive) : nullptr,
                                    [driveId](const MachineState& s) { return bool(s.drive(driveId)); }, driveNotFoundText());
}

QWidget* HardwarePages::gpu(uint64_t deviceId) const { return screen(std::make_shared<GPUEntitiesProvider>(*source_, deviceId, navigator_)); }

QWidget* HardwarePages::gpuStatistics(uint64_t deviceId) const
{
    const auto gpu = source_->state().gpu(deviceId);
    return new DeviceStatisticsPage(*source_, gpu ? std::make_unique<GPUStatisticsProvider>(*source_, *gpu) : nullptr,
                                    [deviceId](const MachineState& s) { return bool(s.gpu(deviceId)); }, gpuNotFoundText());
}

QWidget* HardwarePages::storageList() const { return screen(std::make_shared<StorageEntitiesProvider>(*source_, navigator_)); }

QWidget* HardwarePages::graphicsList() const { return screen(std::make_shared<GraphicsEntitiesProvider>(*source_, navigator_)); }

QWidget* HardwarePages::display(uint32_t displayId) const { return screen(std::make_shared<DisplayEntitiesProvider>(*source_, displayId)); }

} // namespace mavrel::pages
