// The monitor widget kinds: each kind in a panel and in a status item, with no data, typical and extreme data, and
// on a machine without the hardware.
#include "Gallery.h"

#include "mavrel/monitor/data/WidgetStyle.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetSampleData.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace gallery_monitor_widgets {

using namespace mavrel;

// A status strip drawn from the widgets, as a status item shows it.
class StatusStripView : public QWidget {
public:
    // The provider is dereferenced on every paint, so it must not be null. Sharing ownership keeps
    // it alive as long as the strip exists.
    StatusStripView(std::vector<WidgetPtr> widgets, std::shared_ptr<WidgetDataProvider> data, QWidget* parent = nullptr)
        : QWidget(parent), widgets_(std::move(widgets)), data_(std::move(data))
    {
        // The strip is placed as 22 high, so 26 leaves a margin of 2 above and below it.
        setMinimumHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The style is worked out anew on each paint, so a change of palette between light and
        // dark shows at the next repaint.
        WidgetPaintStyle style;
        style.dark = colorScheme(palette()) == ColorScheme::dark;
        const QImage strip = renderStatusStrip(widgets_, *data_, style, 2.0);
        QPainter p(this);
        p.fillRect(rect(), style.dark ? QColor(40, 40, 42) : QColor(236, 236, 238));
        // Centres the strip vertically: a height of 26 puts it at y = 2, a height of 40 at y = 9.
        p.drawImage(QPointF(4, (height() - 22) / 2.0), strip);
    }

private:
    std::vector<WidgetPtr> widgets_;
    std::shared_ptr<WidgetDataProvider> data_;
};

// Makes a new widget on every call. Applying a context changes the widget itself, so the panel and
// the status version of a kind must be separate objects.
std::shared_ptr<MonitorWidget> widgetOf(WidgetKind kind, WidgetContext context)
{
    auto w = MonitorWidget::makeDefault(kind);
    w->apply(context);
    return w;
}

// Lays out a grid with one column per data state: the caption in row 0, the panel widget in row 1
// and the status strip in row 2. Three sample columns come first, then the one for absent
// hardware.
QWidget* kindPage(WidgetKind kind)
{
    installWidgetKinds();
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const std::pair<WidgetSample, const char*> samples[] = {
        {WidgetSample::empty, "No data (preview)"}, {WidgetSample::typical, "Typical"}, {WidgetSample::extreme, "Extreme"}};
    int column = 0;
    for (const auto& [sample, label] : samples) {
        // The panel widget and the strip of a column share one provider, so they show the same
        // readings.
        auto data = makeSampleWidgetData(sample);
        auto* caption = new QLabel(QString::fromLatin1(label));
        grid->addWidget(caption, 0, column);
        WidgetPaintStyle style;
        // Only the empty sample is drawn as a preview; the typical and extreme columns are drawn
        // as real readings.
        style.preview = sample == WidgetSample::empty;
        auto* view = new WidgetView(widgetOf(kind, WidgetContext::panel), data, style);

        grid->addWidget(view, 1, column, Qt::AlignTop);
        const auto status = widgetOf(kind, WidgetContext::status);
        auto* strip = new StatusStripView({status}, data);
        grid->addWidget(strip, 2, column);
        ++column;
    }
    // A machine whose device list of the kind was read and is empty: the widget says the hardware is absent.
    const auto panel = widgetOf(kind, WidgetContext::panel);
    WidgetDataProvider::Data none;
    // Each statistic the widget asks for gets a key with an empty value. The keys matter: an entry
    // that is present but empty stands for a list that was read, while a missing entry would not
    // say so.
    for (const auto& [statistic, indexes] : panel->statistics().entries)
        none[statistic] = {};
    auto data = std::make_shared<WidgetDataProvider>();
    data->setData(std::move(none));
    // The loop has left column at 3, the first free one after the three samples.
    grid->addWidget(new QLabel(QStringLiteral("None on the machine")), 0, column);
    grid->addWidget(new WidgetView(panel, data, {}), 1, column, Qt::AlignTop);
    grid->addWidget(new StatusStripView({widgetOf(kind, WidgetContext::status)}, data), 2, column);
    return page;
}

// Shows a strip of ten chosen kinds above the panel widgets of all kinds, everything fed by one
// typical provider.
QWidget* fullPanelAndStrip()
{
    installWidgetKinds();
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto data = makeSampleWidgetData(WidgetSample::typical);
    std::vector<WidgetPtr> status;
    for (WidgetKind k : {WidgetKind::cpuUsage, WidgetKind::cpuCores, WidgetKind::ramUsage, WidgetKind::gpuUsage, WidgetKind::processUsage,
                         WidgetKind::storageUsage, WidgetKind::temperatureSensor, WidgetKind::fanSensor, WidgetKind::batteryUsage,
                         WidgetKind::networkService})
        status.push_back(widgetOf(k, WidgetContext::status));
    // The strip spans the three columns of the grid below, so its width does not stretch the first
    // column alone.
    grid->addWidget(new StatusStripView(status, data), 0, 0, 1, 3);
    int column = 0, row = 1;
    for (WidgetKind k : widgetKind::allCases()) {
        auto* view = new WidgetView(widgetOf(k, WidgetContext::panel), data, {});
        grid->addWidget(view, row, column, Qt::AlignTop);
        // Wraps after three widgets. Rows start at 1 because the strip holds row 0, so the fourth
        // widget lands in row 2, column 0.
        if (++column == 3) {
            column = 0;
            ++row;
        }
    }
    return page;
}

// Runs during static initialization, so listing the kinds and their raw names has to work before
// installWidgetKinds is called; each page calls that itself when it is built.
const bool registered = [] {
    for (WidgetKind k : widgetKind::allCases()) {
        const QString raw = widgetKind::rawValue(k);
        gallery::add({QStringLiteral("monitor-widgets"), QStringLiteral("widgets-%1").arg(raw), QSize(960, 560), [k] { return kindPage(k); }});
    }
    gallery::add({QStringLiteral("monitor-widgets"), QStringLiteral("widgets-all"), QSize(720, 1100), [] { return fullPanelAndStrip(); }});
    return true;
}();

} // namespace gallery_monitor_widgets
