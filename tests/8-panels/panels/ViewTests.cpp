#include "mavrel/kit/Animation.h"
#include "mavrel/monitor/panels/PanelViews.h"

#include "mavrel/support/ViewScheme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

using namespace mavrel;

namespace {

PanelPtr panelWith(int panelWidgets, int statusWidgets)
{
    auto panel = panelDefaults::defaultItem(PanelItemKind::custom, {});
    std::vector<WidgetPtr> p, s;
    for (int i = 0; i < panelWidgets; ++i)
        p.push_back(MonitorWidget::makeDefault(WidgetKind::cpuUsage));
    for (int i = 0; i < statusWidgets; ++i) {
        auto w = MonitorWidget::makeDefault(WidgetKind::cpuUsage);
        w->apply(WidgetContext::status);
        s.push_back(w);
    }
    panel->widgetStore()->panelWidgets()->setItems(p);
    panel->widgetStore()->statusWidgets()->setItems(s);
    return panel;
}

// Every widget draws 40 points high in a panel and 30 points wide in a status item.
class FixedFactory : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        if (context == WidgetContext::panel)
            v->setFixedHeight(40);
        else
            v->setFixedSize(30, 22); // the full status height
        return v;
    }
};

class Views : public ::testing::Test {
protected:
    std::shared_ptr<WidgetViewFactory> views = std::make_shared<FixedFactory>();
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Views, PanelsSizeToTheirColumnAndReportTopLeftFrames)
{
    struct Case {
        PanelAppearance::Theme theme;
        int width, spacing, top, side;
    };
    for (const Case c : {Case{PanelAppearance::Theme::macOS, 274, 10, 10, 10}, Case{PanelAppearance::Theme::minimal, 266, 6, 8, 0}}) {
        auto style = std::make_shared<PanelStyle>();
        style->setAppearance({c.theme, PanelAppearance::Mode::system});
        const auto panel = panelWith(3, 0);
        std::map<QUuid, QRectF> reported;
        PanelView view(std::make_shared<PanelViewModel>(panel, style, nullptr, views), {}, [&](const std::map<QUuid, QRectF>& f) { reported = f; });
        EXPECT_EQ(view.size(), QSize(c.width, 3 * 40 + 2 * c.spacing + 2 * c.top)) << int(c.theme);
        ASSERT_EQ(reported.size(), 3u);
        const auto widgets = panel->widgetStore()->panelWidgets()->items();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(reported.at(widgets[i]->id()), QRectF(c.side, c.top + i * (40 + c.spacing), c.width - 2 * c.side, 40));
    }
}

TEST_F(Views, ThePanelStandsOnAMaterialViewAndHoversThroughAWatcherThatTakesNoClicks)
{
    auto style = std::make_shared<PanelStyle>();
    style->setAppearance({PanelAppearance::Theme::macOS, PanelAppearance::Mode::dark});
    std::vector<std::pair<bool, std::optional<QPointF>>> hovers;
    PanelView view(std::make_shared<PanelViewModel>(panelWith(2, 0), style, nullptr, views),
                   [&](bool inside, std::optional<QPointF> point) { hovers.emplace_back(inside, point); },
                   [](const std::map<QUuid, QRectF>&) {});
    const MaterialSurfaceWidget* material = view.materialHost()->materialView();
    EXPECT_EQ(material->effect(), panelMaterial::backgroundEffect(PanelMaterial::macOSDark));
    EXPECT_EQ(material->blendGroup(), MaterialBlendGroup::global());
    EXPECT_EQ(material->state(), MaterialState::active);
    EXPECT_DOUBLE_EQ(material->cornerRadius(), panelShape::panelCornerRadius(style->shape()));
    EXPECT_EQ(view.materialHost()->geometry(), view.rect());

    kit::NSMouseTrackingView* tracking = view.trackingView();
    EXPECT_TRUE(tracking->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(tracking->flipYAxis);
    EXPECT_TRUE(tracking->trackingOptions() & kit::NSMouseTrackingView::mouseMovedOption);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&view, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), QPointF(20, 30), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    ASSERT_EQ(hovers.size(), 3u);
    EXPECT_EQ(hovers[0], std::make_pair(true, std::optional<QPointF>()));
    EXPECT_EQ(hovers[1], std::make_pair(true, std::optional<QPointF>(QPointF(20, 30))));
    EXPECT_EQ(hovers[2], std::make_pair(false, std::optional<QPointF>()));

    // Without frames to report, moves are not watched.
    PanelView quiet(std::make_shared<PanelViewModel>(panelWith(1, 0), style, nullptr, views), [](bool, std::optional<QPointF>) {});
    EXPECT_FALSE(quiet.trackingView()->trackingOptions() & kit::NSMouseTrackingView::mouseMovedOption);
}

TEST_F(Views, APanellessModelShowsTheLoadingStateAndReportsNoFrames)
{
    auto style = std::make_shared<PanelStyle>();
    int calls = 0;
    PanelView view(std::make_shared<PanelViewModel>(nullptr, style, nullptr, views), {}, [&](const auto&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(view.width(), 274);
    EXPECT_EQ(view.height(), 10 + 24 + QFontMetrics(view.font()).height() + 24 + 10);
}

TEST_F(Views, StatusItemsAreAsWideAsTheirWidgetsWithEightPointGapsAndPadding)
{
    auto style = std::make_shared<PanelStyle>();
    for (int n : {1, 3}) {
        StatusItemView item(panelWith(0, n), nullptr, style, views);
        EXPECT_EQ(item.width(), 8 + n * 30 + (n - 1) * 8 + 8) << n;
        EXPECT_EQ(item.height(), 22);
        // A status view of the full status height is shown whole, none of its rows cut by the item.
        for (const QWidget* v : item.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(item.rect().contains(v->geometry())) << n;
    }
    StatusItemView empty(panelWith(0, 0), nullptr, style, views);
    QFont f = empty.font();
    f.setPixelSize(13);
    EXPECT_EQ(empty.width(), QFontMetrics(f).horizontalAdvance(QStringLiteral("Missing Widgets")) + 16);
    // The first widget replaces the notice; the item follows a panel set in its place.
    empty.setPanel(panelWith(0, 2));
    EXPECT_EQ(empty.width(), 8 + 30 + 8 + 30 + 8);
}

namespace {
// Counts what a widget is asked to do.
struct EventCounter final : public QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        resizes += e->type() == QEvent::Resize;
        return false;
    }
    int paints = 0, resizes = 0;
};
} // namespace

TEST_F(Views, AStatusItemIsLaidOutAndDrawnAgainOnlyWhenAWidgetWidthChanged)
{
    auto style = std::make_shared<PanelStyle>();
    StatusItemView item(panelWith(0, 2), nullptr, style, views);
    item.show();
    settle();
    const auto views = item.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 2);
    EventCounter counter;
    item.installEventFilter(&counter);

    // A widget asked for a layout with nothing changed (a new reading of the same width): nothing moves or draws.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&item, &request);
    settle();
    EXPECT_EQ(counter.resizes, 0);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(item.width(), 8 + 30 + 8 + 30 + 8);

    // The first widget grows: the second moves along and the item widens, once.
    views[0]->setFixedSize(50, 18);
    settle();
    EXPECT_EQ(item.width(), 8 + 50 + 8 + 30 + 8);
    EXPECT_EQ(views[1]->x(), 8 + 50 + 8);
    EXPECT_EQ(counter.resizes, 1);
}

TEST_F(Views, TheHoveredTileFadesInOutAndClosingClearsItAtOnce)
{
    kit::ManualAnimationClock clock;
    auto style = std::make_shared<PanelStyle>();
    const auto panel = panelWith(2, 0);
    const auto a = panel->widgetStore()->panelWidgets()->items()[0]->id();
    const auto b = panel->widgetStore()->panelWidgets()->items()[1]->id();
    auto model = std::make_shared<PanelViewModel>(panel, style, nullptr, views);
    PanelView view(model, {}, [](const auto&) {});

    // Set with an ease-out curve over 0.2 s: past half-way at half time.
    model->setHoveredId(a, HighlightAnimation::easeOut);
    settle();
    EXPECT_EQ(view.highlightLevel(a), 0.0);
    clock.advance(0.1);
    const double half = view.highlightLevel(a);
    EXPECT_GT(half, 0.5);
    EXPECT_LT(half, 1.0);
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(view.highlightLevel(a), 1.0);

    // Moving to another widget: the new tile fades in while the old one fades out.
    model->setHoveredId(b, HighlightAnimation::easeOut);
    settle();
    clock.advance(0.1);
    EXPECT_GT(view.highlightLevel(b), 0.5);
    EXPECT_LT(view.highlightLevel(a), 0.5);
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(view.highlightLevel(a), 0.0);
    EXPECT_DOUBLE_EQ(view.highlightLevel(b), 1.0);

    // Cleared with an ease-in curve: still more than half lit at half time.
    model->setHoveredId(std::nullopt, HighlightAnimation::easeIn);
    settle();
    clock.advance(0.1);
    EXPECT_GT(view.highlightLevel(b), 0.5);
    EXPECT_LT(view.highlightLevel(b), 1.0);

    // Closing the panel clears without animation, also in the middle of a fade.
    model->setHoveredId(std::nullopt, HighlightAnimation::none);
    settle();
    EXPECT_EQ(view.highlightLevel(b), 0.0);
    clock.advance(0.2);
    EXPECT_EQ(view.highlightLevel(b), 0.0);
}

TEST(WarningBadge, ARedDiscWithAWhiteMarkInItsMiddle)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        WidgetWarningBadge::paint(p, QPointF(20, 20));
    }
    const QColor edge = image.pixelColor(12, 20); // 8 points left of the centre: inside the disc, beside the mark
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 100);
    // The mark: light pixels in the middle of the disc.
    int light = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 17; x < 24; ++x)
            light += image.pixelColor(x, y).green() > 120;
    EXPECT_GT(light, 4);

    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0); // nothing beyond the disc and its shadow
}

namespace {

// Records, on each view it makes, the colour scheme the view was made for (the kinds' views take their colours then).
class SchemeRecordingFactory : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr&, WidgetContext context, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>&, QWidget* parent) override
    {
        auto* v = new QWidget(parent);
        v->setObjectName(QStringLiteral("recorded"));
        v->setProperty("madeDark", PanelRenderEnv::of(parent).material.colorScheme == ColorScheme::dark);
        if (context == WidgetContext::panel)
            v->setFixedHeight(40);
        else
            v->setFixedSize(30, 18);
        return v;
    }
};

} // namespace

// The application turning dark and light again while a panel and a status item show: the widgets' views on show
// are always the ones made for the scheme now in use.
TEST_F(Views, WidgetViewsFollowTheApplicationsSchemeWhileShown)
{
    const QPalette before = QApplication::palette();
    const auto factory = std::make_shared<SchemeRecordingFactory>();
    auto style = std::make_shared<PanelStyle>();
    QApplication::setPalette(palette(ColorScheme::light, before));
    PanelView panel(std::make_shared<PanelViewModel>(panelWith(2, 0), style, nullptr, factory));
    StatusItemView item(panelWith(0, 2), nullptr, style, factory);
    panel.show();
    item.show();
    settle();
    for (const bool dark : {true, false, true}) {
        QApplication::setPalette(palette(dark ? ColorScheme::dark : ColorScheme::light, before));
        settle();
        for (QWidget* host : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&item)}) {
            int shown = 0;
            for (QWidget* v : host->findChildren<QWidget*>(QStringLiteral("recorded")))
                if (v->isVisibleTo(host)) {
                    ++shown;
                    EXPECT_EQ(v->property("madeDark").toBool(), dark) << (host == &panel ? "panel" : "status item");
                }
            EXPECT_EQ(shown, 2) << (host == &panel ? "panel" : "status item");
        }
    }
    QApplication::setPalette(before);
}
