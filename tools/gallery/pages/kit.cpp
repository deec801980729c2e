// The maker kit's views.
#include "Gallery.h"

#include "mavrel/kit/Product.h"
#include "mavrel/kit/StackNavigation.h"

#include <QColor>
#include <QLabel>
#include <QVBoxLayout>

namespace gallery_kit {

using namespace mavrel;
using namespace mavrel::kit;

// Builds the onboarding content for onboardingAt. The returned order fixes the page numbers: the
// feature list is page 0, the panels highlight page 1 and the health highlight page 2. Moving an
// entry means changing the page indexes used in the registrations below.
std::vector<OnboardingStep> tour(bool withAnimation)
{
    // The ids are freshly generated, so two tours never share a feature id and nothing may rely on
    // an id staying the same between calls.
    std::vector<OnboardingFeature> features{
        {QUuid::createUuid(), QStringLiteral("processor"), QStringLiteral("Live monitors"), QStringLiteral("Processor, memory, sensors and drives, live."), QColor(0, 122, 255)},
        {QUuid::createUuid(), QStringLiteral("storage"), QStringLiteral("Storage health"), QStringLiteral("Drive health and space at a glance."), QColor(52, 199, 89)},
        {QUuid::createUuid(), QStringLiteral("clean"), QStringLiteral("Maintenance"), QStringLiteral("Clean caches and logs, remove applications."), QColor(255, 149, 0)},
    };
    // These initializers go by position. This highlight names a symbol, "monitor", and leaves the
    // animation empty, while the next one leaves the symbol empty and may carry an animation.
    OnboardingHighlight panels{QStringLiteral("Panels in your top bar"), QStringLiteral("Monitor panels"),
                               QStringLiteral("Compose panels of widgets and keep them one click away."), QStringLiteral("monitor"),
                               {QColor(94, 92, 230), QColor(191, 90, 242)}, std::nullopt, QStringLiteral("NEW")};
    OnboardingHighlight health{QStringLiteral("Know your drives"), QStringLiteral("Drive health"),
                               QStringLiteral("S.M.A.R.T. data read and judged for every drive."), std::nullopt,
                               {QColor(255, 45, 85), QColor(255, 149, 0)}, withAnimation ? std::optional(MavrelAnimation::heart) : std::nullopt,
                               std::nullopt};
    return {features, panels, health};
}

// Callers pass a page from 0 to 2, matching the three entries of tour. The last argument of the
// view is a callback that does nothing, since a gallery page has nothing to continue to.
OnboardingView* onboardingAt(int page, bool withAnimation)
{
    auto* v = new OnboardingView(QStringLiteral("Mavrel"), appIcon(240), tour(withAnimation), [] {});
    // Show the requested page without animating.
    v->row()->move(-page * OnboardingView::cardWidth, 0);
    return v;
}

// The initializer of this constant does the registering, during static initialization. No
// QApplication need exist by then, so the widgets are created inside the lambdas and not here.
const bool registered = [] {
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-about"), QSize(720, 320), [] { return new AboutView(); }});
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-acknowledgements"), QSize(540, 600),
                  [] { return new AcknowledgementsView(*AboutView::defaultAcknowledgementsPath()); }});
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-onboarding-intro"), QSize(480, 540), [] { return onboardingAt(0, false); }});
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-onboarding-highlight"), QSize(480, 540), [] { return onboardingAt(1, false); }});
    // The one registration that asks for the animation. It opens page 2, because only the health
    // highlight can carry one.
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-onboarding-animation"), QSize(480, 540), [] {
                      auto* v = onboardingAt(2, true);
                      // The search goes through all descendants of the page and yields null when
                      // there is no player; the page is then returned as it is. Setting a fixed
                      // frame gives the page a definite picture to start from.
                      if (auto* player = v->page(2)->findChild<AnimationPlayerView*>())
                          player->setFrame(20);
                      return v;
                  }});
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-toolbar-window"), QSize(560, 200), [] {
                      auto* w = new ToolbarWindow;
                      // The toolbar items are handed over as functions that make a new button on
                      // each call, not as finished buttons.
                      w->toolbarView()->setLeading([] { return new ToolbarButton(QStringLiteral("‹  Back")); });
                      w->toolbarView()->setTrailing([] { return new ToolbarButton(QStringLiteral("Done")); });
                      auto* label = new QLabel(QStringLiteral("Content"));
                      label->setAlignment(Qt::AlignCenter);
                      w->setContent(label);
                      return static_cast<QWidget*>(w);
                  }});
    gallery::add({QStringLiteral("kit"), QStringLiteral("kit-stack-navigation"), QSize(560, 240), [] {
                      auto* w = new ToolbarWindow;
                      // The stack starts two deep: route 0 is the overview and route 1 the details
                      // page above it, so the page opens on a state that has somewhere to go back
                      // to.
                      auto* coordinator = new StackNavigationCoordinator(RouteList{Route(0), Route(1)}, [](NavigationRouter& r) {
                          // The destination is registered for int, the type of the values inside
                          // both routes. A route holding another type would need its own
                          // destination.
                          r.navigationDestination<int>([](const int& i) {
                              auto* page = new QLabel(i == 0 ? QStringLiteral("Overview") : QStringLiteral("Drive details"));
                              page->setWindowTitle(i == 0 ? QStringLiteral("Storage") : QStringLiteral("Samsung SSD 980"));
                              page->setAlignment(Qt::AlignCenter);
                              // A label paints no background of its own by default, so without
                              // this a page lying over another would let the lower one show
                              // through.
                              page->setAutoFillBackground(true);
                              return static_cast<QWidget*>(page);
                          });
                      });
                      w->setContent(coordinator->controller());
                      // The coordinator is created without a parent, so its lifetime is tied to
                      // the window by hand through the destroyed signal.
                      QObject::connect(w, &QObject::destroyed, [coordinator] { delete coordinator; });
                      return static_cast<QWidget*>(w);
                  }});
    return true;
}();

} // namespace gallery_kit
