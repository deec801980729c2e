// Scene values: each instantiate() gives a new controller that already holds the scene's parameters.
#include "mavrel/ui/Scenes.h"
#include "mavrel/ui/presentation/Overlays.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace mavrel::ui;
using mavrel::ui::overlays::MessageOverlayModel;
using mavrel::ui::overlays::MessageOverlayView;

namespace {

// The smallest provider the scene test needs. It sets the inherited identifier in its constructor
// and is then recognised by its address.
class NamedProvider : public CollectionEntitiesProvider {
public:
    NamedProvider() { identifier = QStringLiteral("named"); }
};

TEST(Scenes, IdentifiersAreTheControllerClassNames)
{
    EXPECT_STREQ(scenes::CollectionView::identifier, "CollectionEntitiesViewController");
    EXPECT_STREQ(scenes::Sheet::identifier, "SheetViewController");
    EXPECT_STREQ(scenes::Overlay::identifier, "OverlayViewController");
}

TEST(Scenes, EveryInstantiateGivesANewControllerWithTheSameParameters)
{
    auto provider = std::make_shared<NamedProvider>();
    const scenes::CollectionView scene{provider};
    // Without a parent the caller owns the controller, so a unique_ptr deletes it.
    std::unique_ptr<CollectionEntitiesScreen> first(scene.instantiate());
    std::unique_ptr<CollectionEntitiesScreen> second(scene.instantiate());
    // Both controllers are alive here, so different addresses do prove two objects; a deleted
    // first one could have lent its address to the second.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->entitiesProvider(), provider.get());
    EXPECT_EQ(second->entitiesProvider(), provider.get());

    QWidget parent;
    // With a parent, Qt's parent-child rule deletes the controller when `parent` leaves scope, so
    // a plain pointer is enough.
    auto* owned = scene.instantiate(&parent);
    EXPECT_EQ(owned->parentWidget(), &parent);
}

TEST(Scenes, SheetRunsItsSetupOnlyWithAModel)
{
    std::unique_ptr<SheetContainer> empty(scenes::Sheet{}.instantiate());
    EXPECT_EQ(empty->hostedView(), nullptr);

    auto* content = new QLabel(QStringLiteral("content"));
    // The view comes back from hostedView() right after instantiate(), so the model was applied
    // during that call. Hosting does not present the sheet, which stays a separate step.
    std::unique_ptr<SheetContainer> sheet(scenes::Sheet{SheetContainer::Model{content}}.instantiate());
    EXPECT_EQ(sheet->hostedView(), content);
    EXPECT_FALSE(sheet->isPresented());
}

TEST(Scenes, OverlayShowsItsModelsView)
{
    // The model's identifier, "done", has to reappear as the overlay's
    // presentingOverlayIdentifier, while the view built from the model ends up somewhere below
    // contentView.
    const auto model = DataSetupableViewModel::make<MessageOverlayView>(QStringLiteral("done"), MessageOverlayModel{{}, QStringLiteral("Saved")});
    std::unique_ptr<OverlayContainer> overlay(scenes::Overlay{model}.instantiate());
    EXPECT_EQ(overlay->presentingOverlayIdentifier, QStringLiteral("done"));
    auto* view = overlay->contentView->findChild<MessageOverlayView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(), QStringLiteral("Saved"));
}

} // namespace
