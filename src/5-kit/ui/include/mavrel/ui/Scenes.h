#pragma once
// Screens are never created from a bare name: a scene value names its controller class, carries the controller's
// parameters, and instantiate() returns the typed controller with those parameters already handed over.
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/collection/Screens.h"
#include "mavrel/ui/presentation/Presentation.h"

#include <QWidget>

#include <concepts>
#include <memory>
#include <optional>

namespace mavrel::ui::scenes {

// A scene: its identifier (the controller's class name), its controller class and prepareViewController().
template <typename Scene>
concept ViewControllerTemplate = requires(const Scene& scene, typename Scene::ViewController& controller) {
    { Scene::identifier } -> std::convertible_to<const char*>;
    scene.prepareViewController(controller);
};

// Creates a new controller (owned by `parent` when one is given) and hands it the scene's parameters before the
// caller sees it. Every call gives a new controller.
template <ViewControllerTemplate Scene>
typename Scene::ViewController* instantiate(const Scene& scene, QWidget* parent = nullptr)
{
    auto* controller = new typename Scene::ViewController(parent);
    scene.prepareViewController(*controller);
    return controller;
}

// The entity screen of a collection provider.
struct CollectionView {
    static constexpr const char* identifier = "CollectionEntitiesViewController";
    using ViewController = CollectionEntitiesScreen;
    std::shared_ptr<CollectionEntitiesProvider> provider;
    void prepareViewController(ViewController& controller) const { controller.setEntitiesProvider(provider); }
    ViewController* instantiate(QWidget* parent = nullptr) const { return scenes::instantiate(*this, parent); }
};

// A bottom sheet; without a model the sheet is left empty and its setup is not run.
struct Sheet {
    static constexpr const char* identifier = "SheetViewController";
    using ViewController = SheetContainer;
    std::optional<SheetContainer::Model> model;
    void prepareViewController(ViewController& controller) const
    {
        if (model)
            controller.setup(*model);
    }
    ViewController* instantiate(QWidget* parent = nullptr) const { return scenes::instantiate(*this, parent); }
};

// An overlay card showing the view that `model` describes.
struct Overlay {
    static constexpr const char* identifier = "OverlayViewController";
    using ViewController = OverlayContainer;
    DataSetupableViewModel model;
    void prepareViewController(ViewController& controller) const { controller.setup(model); }
    ViewController* instantiate(QWidget* parent = nullptr) const { return scenes::instantiate(*this, parent); }
};

} // namespace mavrel::ui::scenes
