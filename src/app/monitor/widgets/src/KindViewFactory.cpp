// Kept apart from the component drawing: the panel model and the components name their colour schemes apart.
#include "mavrel/monitor/panels/PanelViews.h"
#include "mavrel/monitor/widgets/WidgetKindModels.h"
#include "mavrel/monitor/widgets/WidgetViews.h"

namespace mavrel {

namespace {
class KindViewFactory final : public WidgetViewFactory {
public:
    QWidget* make(const WidgetPtr& widget, WidgetContext, const std::shared_ptr<PanelStyle>&, const std::shared_ptr<WidgetDataProvider>& data,
                  QWidget* parent) override
    {
        WidgetPaintStyle style;
        style.preview = parent ? PanelRenderEnv::of(parent).previewMode : false;
        return new WidgetView(widget, data, style, parent);
    }
};
} // namespace

void installWidgetKinds()
{
    registerWidgetKindModels();
    WidgetViewFactory::setShared(std::make_shared<KindViewFactory>());
}

} // namespace mavrel
