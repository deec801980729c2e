#include "mavrel/shell/FeaturePages.h"

#include "mavrel/screens/IntroProviders.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/Router.h"

#include <QPointer>

namespace mavrel::shell {

namespace {
QWidget* featureIntroPage(std::unique_ptr<screens::IntroProvider> provider)
{
    auto* view = new screens::IntroView;
    view->setIntroProvider(std::move(provider));
    return view;
}
} // namespace

void registerFeatureIntroPages(Router& router)
{
    QPointer<Router> weak(&router);
    auto pusher = [weak](SubRoute::Kind kind) {
        return [weak, kind] {
            // Navigation waits for the button's own event to finish, as the page it replaces may go.
            QMetaObject::invokeMethod(weak.data(), [weak, kind] {
                if (weak)
                    weak->push(SubRoute::plain(kind));
            }, Qt::QueuedConnection);
        };
    };
    using K = SubRoute::Kind;
    ContentView::registerPage(AppRoute::clean, [pusher] { return featureIntroPage(std::make_unique<screens::CleanIntroProvider>(pusher(K::cleanResults))); });
    ContentView::registerPage(AppRoute::optimizer, [pusher] { return featureIntroPage(std::make_unique<screens::OptimizerIntroProvider>(pusher(K::optimizer))); });
    ContentView::registerPage(AppRoute::trim, [pusher] { return featureIntroPage(std::make_unique<screens::TrimIntroProvider>(pusher(K::trim))); });
    ContentView::registerPage(AppRoute::uninstaller, [pusher] {
        return featureIntroPage(std::make_unique<screens::UninstallerIntroProvider>(pusher(K::uninstallerResults)));
    });
}

} // namespace mavrel::shell
