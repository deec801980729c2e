// The split view's column visibility and its animated sidebar, the aurora behind it, the material view, the
// placeholder status item and the shell's scene.
#include "mavrel/kit/Animation.h"
#include "mavrel/monitor/panels/MonitorController.h"
#include "mavrel/shell/MainWindow.h"
#include "mavrel/shell/MaterialView.h"
#include "mavrel/shell/Scenes.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/StatusItem.h"
#include "mavrel/viewkit/Aurora.h"

#include <QSplitter>
#include <QTemporaryDir>
#include <QApplication>

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using mavrel::FakeStatusBarHost;
using mavrel::MaterialEffect;
using mavrel::PanelMaterial;
namespace kit = mavrel::kit;
namespace viewkit = mavrel::viewkit;
namespace panelMaterial = mavrel::panelMaterial;
using namespace mavrel::shell;

namespace {

using shelltest::SettingsFile;


// The window stores a single boolean, so the four visibilities collapse to two on reading: setting
// all or automatic stores true and comes back as doubleColumn, and only detailOnly stores false.
TEST(RootNavigation, EveryVisibilityButDetailOnlyShowsTheSidebar)
{
    SettingsFile settings;
    Router router([] { return false; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    EXPECT_EQ(window.columnVisibility(), ColumnVisibility::doubleColumn); // first launch
    struct Case {
        ColumnVisibility set;
        bool stored;
    };
    // detailOnly is set again between all and automatic, so each of these two has to turn a stored
    // false back into true and can't pass on a value left from before.
    for (const Case& c : {Case{ColumnVisibility::detailOnly, false}, Case{ColumnVisibility::all, true}, Case{ColumnVisibility::detailOnly, false},
                          Case{ColumnVisibility::automatic, true}, Case{ColumnVisibility::doubleColumn, true}}) {
        window.setColumnVisibility(c.set);
        EXPECT_EQ(settings.store.value(SettingsKeys::showSidebar()), c.stored) << int(c.set);
        EXPECT_EQ(window.columnVisibility(), c.stored ? ColumnVisibility::doubleColumn : ColumnVisibility::detailOnly);
    }
}

TEST(RootNavigation, TheSidebarMovesInAndOutOnScreenAndTheAuroraIsBehind)
{
    SettingsFile settings;
    // Animation time moves only through advance and finishAll, so the halfway state can be read
    // without racing a real clock. Declared before the window, the clock also outlives it.
    kit::ManualAnimationClock clock;
    Router router([] { return false; });
    PageRegistry pages;
    MainWindow window(router, pages, settings.store);
    window.show();
    // The layout is settled by events after show; the aurora's size is compared with the central
    // widget's below, so they have to run first.
    QApplication::processEvents();
    auto* aurora = qobject_cast<viewkit::AuroraBackgroundView*>(window.background());
    ASSERT_NE(aurora, nullptr);
    EXPECT_TRUE(aurora->hasContentBackground());
    EXPECT_EQ(aurora->parameters(), (viewkit::AuroraParameters{0, 1, 2.9, 1, -0.44, 0.5}));
    EXPECT_EQ(aurora->size(), window.centralWidget()->size());

    window.setSidebarVisible(false);
    EXPECT_FALSE(window.isSidebarVisible());
    // isSidebarVisible gives the target at once, while sidebarReveal follows the animation, from 1
    // (fully in) down to 0 (out).
    EXPECT_DOUBLE_EQ(window.sidebarReveal(), 1); // not yet moved
    clock.advance(0.1);
    // Only strictly between the ends: 0.1 starts the movement without ending it, and the check
    // stays independent of the curve.
    EXPECT_GT(window.sidebarReveal(), 0);
    EXPECT_LT(window.sidebarReveal(), 1);
    clock.finishAll();
    EXPECT_DOUBLE_EQ(window.sidebarReveal(), 0);
    // The sidebar is the splitter's first column, and hidden it gives up its whole width, not just
    // its contents.
    EXPECT_EQ(window.findChild<QSplitter*>()->sizes().value(0), 0);

    // A route change leaves the columns alone.
    router.navigate(AppRoute::settings);
    EXPECT_FALSE(window.isSidebarVisible());
    window.setSidebarVisible(true);
    clock.finishAll();
    EXPECT_EQ(window.findChild<QSplitter*>()->sizes().value(0), MainWindow::sidebarWidth);
    EXPECT_EQ(window.sidebar()->width(), MainWindow::sidebarWidth);
}

// Records what the material view hands over, in order.
class RecordingSurface : public MaterialSurface {
public:
    // Grows with each update and is never emptied by the surface itself, so a test clears it
    // before comparing a later update with the full order.
    std::vector<std::string> calls;
    // Holds the last group handed over; an empty optional overwrites an earlier group.
    std::optional<MaterialBlendGroup> group;
    void setEffect(const MaterialEffect&) override { calls.push_back("effect"); }
    void setState(MaterialState) override { calls.push_back("state"); }
    void setContentView(bool) override { calls.push_back("contentView"); }
    void setBlendingMode(kit::BlendingMode) override { calls.push_back("blendingMode"); }
    void setBlendGroup(const std::optional<MaterialBlendGroup>& g) override
    {
        calls.push_back("blendGroup");
        group = g;
    }
    void setCornerRadius(double) override { calls.push_back("cornerRadius"); }
    void setCornerMask(unsigned) override { calls.push_back("cornerMask"); }
};

TEST(MaterialViewTest, EveryUpdateHandsOverAllSevenInOrderAndTheBlendGroupComesAndGoes)
{
    MaterialView view(panelMaterial::backgroundEffect(PanelMaterial::macOSDark), MaterialState::active, true, kit::BlendingMode::withinWindow,
                      std::nullopt, 10, kit::allCorners);
    const std::vector<std::string> order{"effect", "state", "contentView", "blendingMode", "blendGroup", "cornerRadius", "cornerMask"};
    RecordingSurface surface;
    view.update(surface);
    EXPECT_EQ(surface.calls, order);
    EXPECT_FALSE(surface.group);

    const MaterialBlendGroup panels = MaterialBlendGroup::make();
    view.blendGroup = panels;
    // Only the group is checked after this update. Its calls pile up behind the first seven, which
    // is why the list is cleared before the third update.
    view.update(surface);
    EXPECT_EQ(surface.group, panels);
    // Dropping the group must still hand over an empty optional. If the call were skipped, the
    // surface would go on blending with its old group.
    view.blendGroup.reset();
    view.cornerRadius = 12; // one change still re-applies all seven
    surface.calls.clear();
    view.update(surface);
    EXPECT_EQ(surface.calls, order);
    EXPECT_FALSE(surface.group);
}

TEST(MaterialViewTest, TheHostKeepsOneSurfaceAndAppliesEachValue)
{
    const auto effect = panelMaterial::backgroundEffect(PanelMaterial::minimalLight);
    MaterialViewHost host(MaterialView(effect, MaterialState::inactive, false, kit::BlendingMode::behindWindow, std::nullopt, 8, kit::minXMinYCorner));
    // Taken before the view is replaced and compared afterwards: setView has to change this
    // surface in place, so that a pointer to it stays valid.
    MaterialSurfaceWidget* surface = host.materialView();
    EXPECT_EQ(surface->effect(), effect);
    EXPECT_EQ(surface->state(), MaterialState::inactive);
    EXPECT_EQ(surface->cornerMask(), unsigned(kit::minXMinYCorner));
    const MaterialBlendGroup group = MaterialBlendGroup::make();
    // Apart from the effect, every value differs from the first view's, so a value that was not
    // applied again would show its old state.
    host.setView(MaterialView(effect, MaterialState::active, true, kit::BlendingMode::withinWindow, group, -3, kit::allCorners));
    EXPECT_EQ(host.materialView(), surface);
    EXPECT_TRUE(surface->isContentView());
    EXPECT_EQ(surface->blendingMode(), kit::BlendingMode::withinWindow);
    EXPECT_EQ(surface->blendGroup(), group);
    // The material view carries the group's name and the effect's colours.
    EXPECT_EQ(surface->backdrop().groupName, group.group->value());
    EXPECT_EQ(surface->backdrop().backgroundColor, effect.backgroundColor);
    EXPECT_DOUBLE_EQ(surface->cornerRadius(), 0); // a negative radius draws square
}

TEST(StatusItemTest, OneVariableLengthItemWithARedPlaceholderAndNoAction)
{
    FakeStatusBarHost host;
    StatusItem item(host);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown.front().first, item.item());
    EXPECT_TRUE(item.cancellables().empty());

    StatusItemButton* button = item.button();
    // Lets show() lay the button out and make it renderable without putting a window on the
    // screen.
    button->setAttribute(Qt::WA_DontShowOnScreen);
    button->show();
    button->resize(140, 24); // the host decides the length
    QApplication::processEvents();
    // The content takes the full width but keeps its height of 20, centred in the 24: (24 - 20) /
    // 2 = 2 above it.
    EXPECT_EQ(button->content()->geometry(), QRect(0, 2, 140, 20));
    // The preferred width stays at 100 although the button is now 140 wide; resizing does not feed
    // back into the hint.
    EXPECT_EQ(button->sizeHint().width(), 100);
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only the children are drawn, without the window background, on a transparent image. An alpha
    // of 0 therefore means that no child painted that pixel.
    button->render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(70, 12), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 12).alpha(), 0); // outside the 100-wide frame
    EXPECT_EQ(image.pixelColor(70, 0).alpha(), 0);  // above the 20-high content

    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    button->click();
    EXPECT_EQ(clicks, 1);
    // One operation in total covers creating the item, showing and resizing the button, and the
    // click.
    EXPECT_EQ(host.operations.size(), 1u); // the click asked nothing of the host
}

TEST(StatusItemTest, ReleasingTheObjectLeavesTheItem)
{
    FakeStatusBarHost host;
    { StatusItem item(host); }
    // The StatusItem has been destroyed at the end of its scope, yet the host still lists the
    // item: the destructor does not take it out of the bar.
    EXPECT_EQ(host.items().size(), 1u);
}

TEST(ShellScenes, TheSidebarMenuSceneGivesNewControllers)
{
    EXPECT_STREQ(scenes::SidebarMenu::identifier, "MenuViewController");
    // instantiate hands ownership to the caller. Both controllers are alive at the comparison, so
    // equal addresses could not come from reused memory.
    std::unique_ptr<MenuViewController> a(scenes::SidebarMenu{}.instantiate());
    std::unique_ptr<MenuViewController> b(scenes::SidebarMenu{}.instantiate());
    EXPECT_NE(a.get(), b.get());
}

} // namespace
