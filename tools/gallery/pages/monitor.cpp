// The monitor's panels in every theme and shape, and the status strip with all its items.
#include "Gallery.h"

#include "mavrel/monitor/panels/PanelViews.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {

using namespace mavrel;

// A desktop-like backdrop for the translucent panels.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* content) : content_(content) { content->setParent(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, dark ? QColor(30, 40, 70) : QColor(120, 170, 230));
        g.setColorAt(1, dark ? QColor(70, 30, 60) : QColor(240, 180, 200));
        p.fillRect(rect(), g);
    }
    void resizeEvent(QResizeEvent*) override
    {
        const QSize s = content_->sizeHint();
        content_->setGeometry((width() - s.width()) / 2, 16, s.width(), s.height());
    }

private:
    QWidget* content_;
};

std::vector<PanelPtr> panels()
{
    static const std::vector<PanelPtr> list = [] {
        panelDefaults::setPortableQuery([] { return true; });
        auto l = panelDefaults::defaultPanels();
        panelDefaults::setPortableQuery(nullptr);
        return l;
    }();
    return list;
}

QWidget* panelView(size_t index, PanelAppearance::Theme theme, PanelStyle::Shape shape, bool hovered = false)
{
    auto style = std::make_shared<PanelStyle>();
    style->setAppearance({theme, PanelAppearance::Mode::system});
    style->setShape(shape);
    PanelPtr panel = index < panels().size() ? panels()[index] : nullptr;
    auto model = std::make_shared<PanelViewModel>(panel, style, nullptr);
    if (hovered && panel)
        model->setHoveredId(panel->widgetStore()->panelWidgets()->items()[1]->id());
    return new Backdrop(new PanelView(model));
}

QWidget* strip(bool combined)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    auto style = std::make_shared<PanelStyle>();
    const auto list = panels();
    for (size_t i = combined ? 0 : 1; i < (combined ? 1 : list.size()); ++i)
        layout->addWidget(new StatusItemView(list[i], nullptr, style));
    if (!combined)
        layout->addWidget(new StatusItemView(panelDefaults::defaultItem(PanelItemKind::custom), nullptr, style));
    layout->addStretch();
    return row;
}

const bool registered = [] {
    const char* names[] = {"combined", "cpuGpu", "memory", "storage", "sensors", "network", "power"};
    for (size_t i = 0; i < 7; ++i)
        for (auto theme : panelTheme::allCases())
            for (auto shape : panelShape::allCases()) {
                const QString name = QStringLiteral("monitor-panel-%1-%2-%3").arg(names[i], panelTheme::rawValue(theme), panelShape::rawValue(shape));
                gallery::add({"monitor", name, QSize(320, i == 0 ? 760 : 560), [i, theme, shape] { return panelView(i, theme, shape); }});
            }
    gallery::add({"monitor", "monitor-panel-hovered", QSize(320, 560),
                  [] { return panelView(1, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded, true); }});
    gallery::add({"monitor", "monitor-panel-loading", QSize(320, 140),
                  [] { return panelView(99, PanelAppearance::Theme::macOS, PanelStyle::Shape::rounded); }});
    gallery::add({"monitor", "monitor-status-strip", QSize(1400, 28), [] { return strip(false); }});
    gallery::add({"monitor", "monitor-status-strip-combined", QSize(600, 28), [] { return strip(true); }});
    return true;
}();

} // namespace
