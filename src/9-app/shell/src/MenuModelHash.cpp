/*
 * Turns raw integers into menu item states, and hashes items and sections by passing each result
 * on as the next seed, so the order of items counts.
 */
#include "mavrel/shell/MenuViewController.h"

namespace mavrel::shell {

std::optional<MenuViewController::MenuItem::State> menuItemStateFromRaw(int raw)
{
    using S = MenuViewController::MenuItem::State;
    switch (raw) {
    case 0: return S::normal;
    case 1: return S::loading;
    default: return std::nullopt;
    }
}

size_t qHash(const MenuViewController::MenuItem& item, size_t seed)
{
    // Icon, enabled flag and handler stay out, so items differing only there hash alike.
    return qHashMulti(seed, item.title, item.identifier, int(item.state));
}

size_t qHash(const MenuViewController::MenuSection& section, size_t seed)
{
    size_t h = qHashMulti(seed, section.identifier, section.title);
    for (const auto& item : section.menuItems)
        h = qHash(item, h);
    return qHashMulti(h, section.showsHeader);
}

} // namespace mavrel::shell
