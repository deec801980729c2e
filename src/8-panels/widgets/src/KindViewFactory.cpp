// The kinds' views behind the panels' factory, and what each draws as a comparable text.
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

#include <cmath>

namespace mavrel {

namespace {

// Fractions differ visibly only past a thousandth of a bar; NaN and infinities draw as nothing.
QString fractionText(std::optional<float> f)
{
    if (!f || !std::isfinite(*f))
        return QStringLiteral("-");
    // Rounds to whole thousandths: 0.5004 gives 500 and 0.5006 gives 501, so smaller movements
    // leave the key unchanged.
    return QString::number(std::lround(double(*f) * 1000));
}

// The closing semicolon is written even without readings, so an empty entry still differs from no
// entry.
void appendEntry(QString& out, const WidgetValueData& entry)
{
    for (const auto& r : entry.readings())
        out += fractionText(r.fraction) + QLatin1Char(',');
    out += QLatin1Char(';');
}

class KindViewFactory final : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr& widget, WidgetContext, const std::shared_ptr<PanelStyle>& panelStyle, const std::shared_ptr<WidgetDataProvider>& data,
                  QWidget* parent) override
    {
        WidgetPaintStyle style;
        // Without a parent the default environment applies.
        const PanelRenderEnv env = parent ? PanelRenderEnv::of(parent) : PanelRenderEnv{};
        style.preview = env.previewMode;
        // A panel style decides light or dark itself, given the surrounding scheme; without one
        // the scheme is used directly.
        style.dark = panelStyle ? panelStyle->appearance().isDark(env.material.colorScheme) : env.material.colorScheme == ColorScheme::dark;
        if (panelStyle)
            style.panelWidth = int(panelStyle->widgetWidth());
        return new WidgetView(widget, data, style, parent);
    }

    // Two equal keys mean that nothing visible changed. An item titled "CPU" with value "42%" and
    // fraction 0.42 adds its type number, then ":CPU:42%:420:". Whatever a view newly draws from
    // an item must be added here too, or its changes go unnoticed.
    QString displayKey(const WidgetPtr& widget, WidgetContext context, const WidgetDataProvider* data, ColorScheme scheme) override
    {
        if (!widget || !data)
            return WidgetViewFactory::displayKey(widget, context, data, scheme);
        QString out = QString::number(int(scheme)) + QLatin1Char('|');
        // A hidden title stays out, so a change to it does not alter the key.
        if (widget->titleSettings().showTitle)
            out += data->title(*widget).value_or(QString()) + QLatin1Char('|');
        for (const WidgetItem& i : widgetItems(*widget, *data, {false, scheme == ColorScheme::dark})) {
            out += QString::number(int(i.type)) + QLatin1Char(':') + i.title + QLatin1Char(':') + i.value.value_or(QString()) + QLatin1Char(':') +
                   fractionText(i.fraction) + QLatin1Char(':');
            // The cache key stands for the image without comparing pixels; an equal image built
            // anew has another key.
            if (i.icon)
                out += QString::number(i.icon->cacheKey());
            if (i.entry)
                appendEntry(out, *i.entry);
            // A null list entry still writes "-", which keeps later positions in place.
            if (i.list)
                for (const auto& e : i.list->items())
                    out += fractionText(e ? e->fraction() : std::nullopt) + QLatin1Char(',');
            for (const auto& b : i.bars)
                out += fractionText(b) + QLatin1Char(',');
            out += QLatin1Char('\n');
        }
        return out;
    }
};

} // namespace

void installWidgetKinds()
{
    registerWidgetKindModels();
}

std::shared_ptr<WidgetViewFactory> makeWidgetKindViews() { return std::make_shared<KindViewFactory>(); }

} // namespace mavrel
