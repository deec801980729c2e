// The dashboard on screen follows each reading on the card widgets it already shows, and a reading that changes
// no card repaints nothing.
#include "mavrel/pages/HardwarePages.h"
#include "mavrel/pages/SampleMachines.h"

#include "mavrel/support/Assets.h"
#include "mavrel/ui/items/OverviewItems.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace mavrel;
using namespace mavrel::pages;
using namespace mavrel::ui;

namespace {

void settleDashboard()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

std::vector<QWidget*> shownCards(CollectionView* view)
{
    std::vector<QWidget*> out;
    for (int s = 0; s < 2; ++s)
        for (int i = 0; QWidget* w = view->itemAt({s, i}); ++i)
            out.push_back(w);
    return out;
}

// The sample notebook's dashboard, shown and settled.
struct ShownDashboard {
    FixedHardwareSource source{samples::notebook(4)};
    HardwarePages pages{source, {}};
    std::unique_ptr<QWidget> page{pages.dashboard()};
    CollectionEntitiesScreen* screen = nullptr;
    ShownDashboard()
    {
        page->resize(1100, 900);
        page->show();
        settleDashboard();
        screen = qobject_cast<CollectionEntitiesScreen*>(page.get());
    }
};

// The machine one beat later: the processor busier than in any earlier reading.
MachineState withBusierProcessor(MachineState s)
{
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    std::vector<CPUUsageSample> cores(4, CPUUsageSample(900, 50, 50, 0));
    histories->cpuReports.push(std::make_shared<const CPUUsageReport>(cores, 1.8e9));
    s.histories = histories;
    return s;
}

// The machine one beat later with a little more space used on its first drive: a figure no shown text reflects.
MachineState withMoreSpaceUsed(MachineState s, uint64_t bytes)
{
    auto histories = std::make_shared<MavrelServiceManager::Histories>(*s.histories);
    auto storage = std::make_shared<StorageReportCollector>(*histories->storageReportsCollector);
    auto& usage = storage->reports.at(s.drives.front()->id()).usageReports;
    DiskSpace space = *usage.last();
    space.used += bytes;
    space.free -= bytes;
    space.available -= bytes;
    usage.push(space);
    histories->storageReportsCollector = storage;
    s.histories = histories;
    return s;
}

// An icon theme of the test's own with one application icon, the current theme while it lives.
class OneIconTheme {
public:
    explicit OneIconTheme(const QString& iconName) : paths_(QIcon::themeSearchPaths()), name_(QIcon::themeName())
    {
        const QString folder = dir_.path() + QStringLiteral("/onetheme/48x48/apps");
        QDir().mkpath(folder);
        QFile index(dir_.path() + QStringLiteral("/onetheme/index.theme"));
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=onetheme\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(Qt::red);
        red.save(folder + QLatin1Char('/') + iconName + QStringLiteral(".png"));
        QIcon::setThemeSearchPaths({dir_.path()});
        QIcon::setThemeName(QStringLiteral("onetheme"));
    }
    ~OneIconTheme()
    {
        QIcon::setThemeName(name_);
        QIcon::setThemeSearchPaths(paths_);
    }

private:
    QTemporaryDir dir_;
    QStringList paths_;
    QString name_;
};

// Paint events per card: the card's widget and everything in it.
struct CardPaints : QObject {
    std::map<QWidget*, int> paints;
    std::map<QObject*, QWidget*> cardOf;
    void watch(QWidget* card)
    {
        paints[card] = 0;
        cardOf[card] = card;
        card->installEventFilter(this);
        for (QWidget* part : card->findChildren<QWidget*>()) {
            cardOf[part] = card;
            part->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            if (auto it = cardOf.find(watched); it != cardOf.end())
                ++paints[it->second];
        return false;
    }
};

} // namespace

TEST(DashboardUpdates, OnlyTheCardsWhoseShownFiguresChangedRepaint)
{
    // The busiest processes include an application whose icon the theme has.
    OneIconTheme theme(QStringLiteral("firefox"));
    ShownDashboard dash;
    ASSERT_NE(dash.screen, nullptr);
    const std::vector<QWidget*> cards = shownCards(dash.screen->collectionView());
    CardPaints counter;
    bool themedRow = false, storageShown = false;
    for (QWidget* card : cards) {
        counter.watch(card);
        storageShown = storageShown || dynamic_cast<StorageOverviewViewItem*>(card);
        for (auto* row : card->findChildren<DeviceBottomEntryView*>())
            themedRow = themedRow || (row->icon() && row->icon()->pixelColor(row->icon()->width() / 2, row->icon()->height() / 2) == QColor(Qt::red));
    }
    ASSERT_TRUE(themedRow);   // a process row shows the theme's icon
    ASSERT_TRUE(storageShown);

    const std::set<DaemonService> everyCard{DaemonService::cpu, DaemonService::ram, DaemonService::processCPUUsage,
                                            DaemonService::processRAMUsage, DaemonService::storageUsage, DaemonService::battery};
    struct Step {
        const char* what;
        std::function<MachineState(MachineState)> next;
        bool (*repaints)(QWidget*);
    };
    const std::vector<Step> steps{
        {"the same reading", [](MachineState s) { return s; }, [](QWidget*) { return false; }},
        {"a kilobyte more used on a drive", [](MachineState s) { return withMoreSpaceUsed(std::move(s), 1024); }, [](QWidget*) { return false; }},
        {"a busier processor", withBusierProcessor, [](QWidget* card) { return dynamic_cast<CPUOverviewViewItem*>(card) != nullptr; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (auto& [card, n] : counter.paints)
            n = 0;
        dash.source.setState(step.next(dash.source.state()));
        dash.source.announce(everyCard);
        settleDashboard();
        ASSERT_EQ(shownCards(dash.screen->collectionView()), cards);
        for (QWidget* card : cards) {
            SCOPED_TRACE(card->metaObject()->className());
            if (step.repaints(card))
                EXPECT_GT(counter.paints[card], 0);
            else
                EXPECT_EQ(counter.paints[card], 0);
        }
    }
}

TEST(DashboardUpdates, AProcessWhoseIconTheThemeLacksShowsTheToolPictureInTheTextColourInUse)
{
    // "code" names an icon this theme lacks; the theme stays the same while the text colour changes.
    OneIconTheme theme(QStringLiteral("firefox"));
    const QPalette before = QApplication::palette();
    ShownDashboard dash;
    ASSERT_NE(dash.screen, nullptr);
    for (const QColor text : {QColor(0, 0, 200), QColor(0, 160, 0), QColor(0, 0, 200)}) {
        SCOPED_TRACE(text.name().toStdString());
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        dash.source.setState(withBusierProcessor(dash.source.state()));
        dash.source.announce({DaemonService::processCPUUsage, DaemonService::processRAMUsage});
        settleDashboard();
        const ImageRef tool = assetImage(Asset::Icons::commandToolIcon, QSize(18, 18), text);
        int rows = 0;
        for (QWidget* card : shownCards(dash.screen->collectionView()))
            for (auto* row : card->findChildren<DeviceBottomEntryView*>())
                if (row->leftLabel->text() == QLatin1String("code")) {
                    ++rows;
                    EXPECT_EQ(row->icon(), tool);
                }
        EXPECT_GT(rows, 0);
    }
    QApplication::setPalette(before);
}

TEST(DashboardUpdates, ANewReadingReconfiguresTheShownCardsAndAnEqualOneRepaintsNothing)
{
    ShownDashboard dash;
    ASSERT_NE(dash.screen, nullptr);
    const std::vector<QWidget*> before = shownCards(dash.screen->collectionView());
    ASSERT_GE(before.size(), 4u);   // header, battery, storage, processor, memory, ...
    CPUOverviewViewItem* cpu = nullptr;
    for (QWidget* w : before)
        if (auto* c = dynamic_cast<CPUOverviewViewItem*>(w))
            cpu = c;
    ASSERT_NE(cpu, nullptr);
    ASSERT_TRUE(cpu->deviceView->model());
    const auto oldBar = cpu->deviceView->model()->circularBarData;
    const QList<QWidget*> cpuParts = cpu->findChildren<QWidget*>();

    PaintCounter counter;
    for (QWidget* w : dash.screen->collectionView()->widget()->findChildren<QWidget*>())
        w->installEventFilter(&counter);

    dash.source.setState(withBusierProcessor(dash.source.state()));
    dash.source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_EQ(shownCards(dash.screen->collectionView()), before);
    ASSERT_TRUE(cpu->deviceView->model());
    EXPECT_NE(cpu->deviceView->model()->circularBarData, oldBar);
    EXPECT_EQ(cpu->findChildren<QWidget*>(), cpuParts);   // legend rows, bars and labels are the ones it had
    EXPECT_GT(counter.paints, 0);   // the processor card shows its new figure

    // The same state announced again: every card model is equal, so nothing is configured, laid out or painted.
    counter.paints = 0;
    dash.source.announce({DaemonService::cpu, DaemonService::ram});
    settleDashboard();
    EXPECT_EQ(shownCards(dash.screen->collectionView()), before);
    EXPECT_EQ(counter.paints, 0);
}

TEST(DashboardUpdates, AMinimisedWindowBuildsNothingUntilItIsRestored)
{
    ShownDashboard dash;
    ASSERT_NE(dash.screen, nullptr);
    auto* provider = static_cast<SourceProvider*>(dash.screen->entitiesProvider());
    const int shown = provider->buildCount();

    dash.page->showMinimized();
    settleDashboard();
    ASSERT_TRUE(dash.page->isMinimized());
    const int minimised = provider->buildCount();
    dash.source.setState(withBusierProcessor(dash.source.state()));
    dash.source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_EQ(provider->buildCount(), minimised);

    dash.page->showNormal();
    settleDashboard();
    dash.source.announce({DaemonService::cpu});
    settleDashboard();
    EXPECT_GT(provider->buildCount(), std::max(shown, minimised));
}

// Figures the cards showed before cost no measuring when they come back: each text was measured once in its
// font, and the cards are fitted and painted again from what was measured.
TEST(DashboardUpdates, FiguresShownBeforeAreNotMeasuredAgain)
{
    ShownDashboard dash;
    ASSERT_NE(dash.screen, nullptr);
    const MachineState first = dash.source.state();
    const std::set<DaemonService> cpu{DaemonService::cpu};

    dash.source.setState(withBusierProcessor(first));
    dash.source.announce(cpu);
    settleDashboard();

    PaintCounter counter;
    for (QWidget* w : dash.screen->collectionView()->widget()->findChildren<QWidget*>())
        w->installEventFilter(&counter);
    const int64_t beforeReturn = fitMeasurements();
    dash.source.setState(first);
    dash.source.announce(cpu);
    settleDashboard();
    EXPECT_GT(counter.paints, 0);   // the first figures are shown again
    EXPECT_EQ(fitMeasurements(), beforeReturn);
}
