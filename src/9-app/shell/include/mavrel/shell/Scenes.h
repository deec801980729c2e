#pragma once
// The shell's own scene; the collection, sheet and overlay scenes are the collection kit's.
#include "mavrel/shell/MenuViewController.h"
#include "mavrel/ui/Scenes.h"

namespace mavrel::shell::scenes {

// The collection-view sidebar menu; it takes no parameters.
struct SidebarMenu {
    static constexpr const char* identifier = "MenuViewController";
    using ViewController = MenuViewController;
    void prepareViewController(ViewController&) const {}
    ViewController* instantiate(QWidget* parent = nullptr) const { return ui::scenes::instantiate(*this, parent); }
};

} // namespace mavrel::shell::scenes
