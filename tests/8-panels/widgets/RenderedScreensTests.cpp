// The status strip and every default panel, drawn offscreen from this machine's readings and from a fixture
// machine, in both appearances: no widget is empty, no two text boxes overlap or are clipped, and texts reach
// the contrast the web guidelines ask for (4.5:1 for values and labels, 3:1 for section headers).
#include "mavrel/kit/Color.h"
#include "mavrel/monitor/components/Components.h"
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/services/MonitorServiceManager.h"
#include "mavrel/monitor/services/ServiceManager.h"
#include "mavrel/monitor/widgets/WidgetItems.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"
#include "mavrel/viewkit/Environment.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QThread>

#include "mavrel/graphics/GPUManager.h"
#include "mavrel/hardware/HardwareModels.h"
#include "mavrel/network/NetworkManager.h"
#include "mavrel/storage/StorageManager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pthread.h>

#include <map>

using namespace mavrel;
namespace c = mavrel::components;

namespace {

// The names of the threads serving this machine's models' queues, read on those threads.
std::vector<QString>& machineQueueThreads()
{
    static std::vector<QString> names;
    return names;
}

void noteQueueThread(tolvane::SerialQueue& queue)
{
    queue.sync([] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        machineQueueThreads().push_back(QString::fromLatin1(name));
    });
}

QStringList threadsOfThisProcess()
{
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLatin1(comm.readAll()).trimmed();
    }
    return names;
}

// After the last test the program ends: a model's queue still running then (a drive scan due a moment later)
// reads the names table and the heap while the program's statics are torn down. A joined thread can stay listed
// for a moment while the kernel finishes its exit, so each is given three seconds to go; an idle queue's worker
// lives five.
class NoMachineModelThreadAtExit : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (const QString& name : machineQueueThreads()) {
            QDeadlineTimer deadline(3000);
            while (threadsOfThisProcess().contains(name) && !deadline.hasExpired())
                QThread::msleep(5);
            EXPECT_FALSE(threadsOfThisProcess().contains(name)) << name.toStdString() << " still runs as the program ends";
        }
    }
};
[[maybe_unused]] const auto* const noMachineModelThreadAtExit = ::testing::AddGlobalTestEnvironment(new NoMachineModelThreadAtExit);

// This machine's models and the provider that reads them, made by the first test that asks and dropped with the
// suite, so their queues are stopped and joined before the program ends.
struct ThisMachine {
    std::unique_ptr<HardwareModels> hardware;
    // Declared after the models: it goes first.
    std::shared_ptr<WidgetDataProvider> data;
};

std::unique_ptr<ThisMachine>& thisMachineSlot()
{
    static std::unique_ptr<ThisMachine> slot;
    return slot;
}

// This machine's readings: the measuring loop's monitors run by hand for two beats.
std::shared_ptr<WidgetDataProvider> thisMachine()
{
    auto& slot = thisMachineSlot();
    if (slot)
        return slot->data;
    slot = std::make_unique<ThisMachine>();
    slot->hardware = std::make_unique<HardwareModels>();
    slot->data = [&hardware = *slot->hardware] {
        auto live = std::make_shared<MonitorServiceManager>(nullptr, MonitorDeviceSources::machine(hardware));
        noteQueueThread(const_cast<tolvane::SerialQueue&>(hardware.storage().queue()));
        noteQueueThread(const_cast<tolvane::SerialQueue&>(hardware.network().queue()));
        noteQueueThread(hardware.gpus().queue());
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        MonitorServicePropertiesCache cache;
        std::vector<std::pair<DaemonService, std::unique_ptr<MonitorServiceBase>>> monitors;
        const auto processes = processActivityOf(std::make_shared<ProcessActivitySampler>(ProcessActivitySampler::Options{}));
        for (DaemonService s : daemonService::allCases())
            if (auto m = ServiceManager::serviceType(s, hardware, processes))
                monitors.emplace_back(s, std::move(m));
        for (int beat = 0; beat < 2; ++beat) {
            if (beat > 0)
                QThread::msleep(200);
            for (auto& [service, monitor] : monitors)
                try {
                    if (auto report = monitor->getEncodedUpdate(cache))
                        live->update(service, *report);
                } catch (const std::exception&) {
                }
            cache.empty();
            QCoreApplication::processEvents();
        }
        return live;
    }();
    return slot->data;
}

struct Machine {
    const char* name;
    std::function<std::shared_ptr<WidgetDataProvider>()> data;
    std::function<std::vector<PanelPtr>()> panels;
};

QPalette paletteOf(ColorScheme scheme) { return palette(scheme, QPalette(QColor(scheme == ColorScheme::dark ? 0xEE : 0x20, 0xEE, 0xEE))); }

QImage render(QWidget& w, const QColor& background)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The contrast of the text drawn in a box: the box's most common colour is its background, its ink the pixel
// farthest from it.
double drawnContrast(const QImage& image, const QRect& box)
{
    std::map<QRgb, int> counts;
    const QRect r = box.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    QRgb background = counts.begin()->first;
    for (const auto& [rgb, n] : counts)
        if (n > counts[background])
            background = rgb;
    double best = 1;
    for (const auto& [rgb, n] : counts)
        best = std::max(best, kit::color::contrastRatio(QColor(rgb), QColor(background)));
    return best;
}

QRect boxIn(const QWidget* w, const QWidget* root, const QRectF& local)
{
    return QRectF(QPointF(w->mapTo(root, QPoint(0, 0))) + local.topLeft(), local.size()).toAlignedRect();
}

class RenderedScreens : public ::testing::Test {
protected:
    static void TearDownTestSuite() { thisMachineSlot().reset(); }
    void SetUp() override { installWidgetKinds(); }
    std::shared_ptr<WidgetViewFactory> views = makeWidgetKindViews();
};

std::vector<Machine> machines()
{
    return {
        {"this machine", [] { return thisMachine(); }, [] { return panelDefaults::defaultPanels(panelDefaults::liveHardware(nullptr)); }},
        {"fixture machine", [] { return makeSampleWidgetData(WidgetSample::typical); },
         [] { return panelDefaults::defaultPanels(panelDefaults::MachineHardware{true, true, true}); }},
    };
}

} // namespace

TEST_F(RenderedScreens, EveryDefaultPanelShowsEveryWidgetReadably)
{
    for (const Machine& m : machines()) {
        const auto data = m.data();
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const auto& panel : m.panels()) {
                SCOPED_TRACE(testing::Message() << m.name << ", " << (scheme == ColorScheme::dark ? "dark" : "light") << ", panel "
                                                << int(panel->kind()));
                // No widget without anything to show.
                for (const auto& w : panel->widgetStore()->panelWidgets()->items())
                    EXPECT_FALSE(widgetItems(*w, *data).empty()) << widgetKind::rawValue(w->kind()).toStdString();
                auto style = std::make_shared<PanelStyle>();
                style->setAppearance({PanelAppearance::Theme::macOS, scheme == ColorScheme::dark ? PanelAppearance::Mode::dark : PanelAppearance::Mode::light});
                std::map<QUuid, QRectF> frames;
                PanelView view(std::make_shared<PanelViewModel>(panel, style, data, views), [](bool, std::optional<QPointF>) {},
                               [&frames](const std::map<QUuid, QRectF>& f) { frames = f; });
                view.setAttribute(Qt::WA_DontShowOnScreen);
                view.setPalette(paletteOf(scheme));
                view.resize(view.sizeHint().expandedTo(QSize(300, 100)));
                view.show();
                QCoreApplication::processEvents();
                // The widget tiles do not overlap.
                const auto& f = view.widgetFrames();
                for (auto a = f.begin(); a != f.end(); ++a)
                    for (auto b = std::next(a); b != f.end(); ++b)
                        EXPECT_FALSE(a->second.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b->second)) << "two widget tiles overlap";
                const QImage image = render(view, paletteOf(scheme).color(QPalette::Window));
                for (const auto* header : view.findChildren<c::PanelTitleHeaderView*>()) {
                    const QRectF content = header->contentRect(header->width());
                    EXPECT_GE(drawnContrast(image, boxIn(header, &view, content)), 3.0) << "section header";
                }
                for (const auto* label : view.findChildren<c::ValueLabel*>())
                    EXPECT_GE(drawnContrast(image, boxIn(label, &view, QRectF(label->rect()))), 4.5) << label->shownTitle().toStdString();
            }
        }
    }
}

TEST_F(RenderedScreens, TheStatusStripHasNoEmptyItemNoOverlapAndReadableValues)
{
    for (const Machine& m : machines()) {
        const auto data = m.data();
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(testing::Message() << m.name << ", " << (scheme == ColorScheme::dark ? "dark" : "light"));
            QWidget strip;
            strip.setAttribute(Qt::WA_DontShowOnScreen);
            strip.setPalette(paletteOf(scheme));
            auto* row = new QHBoxLayout(&strip);
            row->setContentsMargins(8, 2, 8, 2);
            row->setSpacing(0);
            auto style = std::make_shared<PanelStyle>();
            std::vector<StatusItemView*> items;
            for (const auto& panel : m.panels()) {
                auto* item = new StatusItemView(panel, data, style, views);
                items.push_back(item);
                row->addWidget(item);
                EXPECT_FALSE(panel->widgetStore()->statusWidgets()->items().empty()) << "a status item reading \"Missing Widgets\"";
                for (const auto& w : panel->widgetStore()->statusWidgets()->items())
                    EXPECT_FALSE(widgetItems(*w, *data).empty()) << widgetKind::rawValue(w->kind()).toStdString();
            }
            row->addStretch();
            strip.resize(strip.sizeHint().expandedTo(QSize(200, 24)));
            strip.show();
            QCoreApplication::processEvents();
            for (auto* item : items)
                EXPECT_GT(item->width(), 0);
            // Every text box inside its own label and the strip, and apart from every other.
            std::vector<std::pair<QRect, QString>> boxes;
            for (const auto* label : strip.findChildren<c::StatusValueLabel*>()) {
                if (!label->isVisible())
                    continue;
                const QRectF box = label->textBox();
                EXPECT_TRUE(QRectF(label->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << "clipped: " << label->value().toStdString();
                boxes.emplace_back(boxIn(label, &strip, box).adjusted(0, 0, -1, -1), label->value());
            }
            for (const auto* title : strip.findChildren<c::StatusTitleLabel*>()) {
                if (!title->isVisible())
                    continue;
                EXPECT_TRUE(QRectF(title->rect()).contains(title->textBox())) << "clipped title";
                boxes.emplace_back(boxIn(title, &strip, title->textBox()).adjusted(0, 0, -1, -1), QStringLiteral("title"));
            }
            EXPECT_FALSE(boxes.empty());
            for (size_t a = 0; a < boxes.size(); ++a) {
                EXPECT_TRUE(strip.rect().contains(boxes[a].first)) << boxes[a].second.toStdString();
                for (size_t b = a + 1; b < boxes.size(); ++b)
                    EXPECT_FALSE(boxes[a].first.intersects(boxes[b].first))
                        << boxes[a].second.toStdString() << " overlaps " << boxes[b].second.toStdString();
            }
            const QImage image = render(strip, paletteOf(scheme).color(QPalette::Window));
            for (const auto* label : strip.findChildren<c::StatusValueLabel*>())
                if (label->isVisible()) {
                    EXPECT_GE(drawnContrast(image, boxIn(label, &strip, label->textBox())), 4.5) << label->value().toStdString();
                }
        }
    }
}

// Every status widget kind with its longest values: the items of one widget laid out side by side keep their
// texts apart.
TEST_F(RenderedScreens, EveryStatusKindWithItsLongestValuesKeepsItsTextsApart)
{
    const auto data = makeSampleWidgetData(WidgetSample::extreme);
    WidgetPaintStyle paint;
    for (WidgetKind kind : widgetKind::allCases()) {
        auto w = MonitorWidget::makeDefault(kind);
        if (!w->apply(WidgetContext::status))
            continue;
        SCOPED_TRACE(widgetKind::rawValue(kind).toStdString());
        std::unique_ptr<QWidget> root(composeWidget(*w, *data, paint));
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->show();
        QCoreApplication::processEvents();
        std::vector<QRect> boxes;
        for (const auto* label : root->findChildren<c::StatusValueLabel*>()) {
            EXPECT_TRUE(QRectF(label->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(label->textBox())) << label->value().toStdString();
            boxes.push_back(boxIn(label, root.get(), label->textBox()).adjusted(0, 0, -1, -1));
        }
        for (const auto* title : root->findChildren<c::StatusTitleLabel*>())
            boxes.push_back(boxIn(title, root.get(), title->textBox()).adjusted(0, 0, -1, -1));
        for (size_t a = 0; a < boxes.size(); ++a)
            for (size_t b = a + 1; b < boxes.size(); ++b)
                EXPECT_FALSE(boxes[a].intersects(boxes[b]));
    }
}

// A strip whose scheme is set for it (a dark bar over a light application, or the reverse) draws its charts and
// bars in that scheme like its texts, not in the application palette's text colour.
TEST_F(RenderedScreens, StatusChartsAndBarsFollowTheStripsSchemeNotThePalette)
{
    const auto data = makeSampleWidgetData(WidgetSample::typical);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark strip, light palette" : "light strip, dark palette");
        const ColorScheme other = scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        QWidget strip;
        strip.setAttribute(Qt::WA_DontShowOnScreen);
        strip.setPalette(paletteOf(other));
        viewkit::RenderEnvValues env;
        env.colorScheme = scheme;
        viewkit::setRenderEnv(&strip, env);
        auto* row = new QHBoxLayout(&strip);
        row->setContentsMargins(8, 2, 8, 2);
        auto style = std::make_shared<PanelStyle>();
        for (const auto& panel : panelDefaults::defaultPanels(panelDefaults::MachineHardware{true, true, true}))
            row->addWidget(new StatusItemView(panel, data, style, views));
        row->addStretch();
        strip.resize(strip.sizeHint().expandedTo(QSize(200, 24)));
        strip.show();
        QCoreApplication::processEvents();
        const QColor background = paletteOf(scheme).color(QPalette::Window);
        const QImage image = render(strip, background);
        std::vector<const QWidget*> graphics;
        for (const QWidget* w : strip.findChildren<c::StatusChartView*>())
            graphics.push_back(w);
        for (const QWidget* w : strip.findChildren<c::StatusBarChartView*>())
            graphics.push_back(w);
        for (const QWidget* w : strip.findChildren<c::VerticalBarView*>())
            graphics.push_back(w);
        ASSERT_FALSE(graphics.empty()) << "the default strip shows a chart or a bar";
        for (const QWidget* w : graphics) {
            if (!w->isVisible())
                continue;
            const QRect box = boxIn(w, &strip, QRectF(w->rect())).intersected(image.rect());
            double ink = 1;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    ink = std::max(ink, kit::color::contrastRatio(QColor(image.pixel(x, y)), background));
            // Graphics need 3:1 against what surrounds them.
            EXPECT_GE(ink, 3.0) << w->metaObject()->className();
        }
        for (const auto* label : strip.findChildren<c::StatusValueLabel*>())
            if (label->isVisible()) {
                EXPECT_GE(drawnContrast(image, boxIn(label, &strip, label->textBox())), 4.5) << label->value().toStdString();
            }
    }
}

// The style, its title included, wraps a widget's content also when that content is empty: a network interface
// widget with no interface list shows its title alone (no "Missing data", not even in preview); without a title it
// takes no room.
TEST_F(RenderedScreens, AWidgetWithEmptyContentStillShowsItsTitle)
{
    const auto none = std::make_shared<WidgetDataProvider>();
    auto w = MonitorWidget::makeDefault(WidgetKind::networkInterface);
    ASSERT_TRUE(w->apply(WidgetContext::panel));
    ASSERT_TRUE(w->titleSettings().showTitle);
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "live");
        WidgetPaintStyle paint;
        paint.preview = preview;
        std::unique_ptr<QWidget> root(composeWidget(*w, *none, paint));
        EXPECT_EQ(root->findChildren<c::PanelTitleHeaderView*>().size(), 1);
        EXPECT_GT(root->sizeHint().height(), 0);
    }
    auto untitled = w->titleSettings();
    untitled.showTitle = false;
    w->setTitleSettings(untitled);
    std::unique_ptr<QWidget> bare(composeWidget(*w, *none, WidgetPaintStyle{}));
    EXPECT_EQ(bare->size(), QSize(0, 0));
}
