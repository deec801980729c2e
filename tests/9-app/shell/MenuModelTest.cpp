/*
 * Checks that menu items and sections built without an identifier take their title as one, and
 * that equal values hash alike, as hashed containers such as QSet require.
 */
#include "mavrel/shell/MenuViewController.h"

#include <gtest/gtest.h>

using namespace mavrel::shell;
using Item = MenuViewController::MenuItem;
using Section = MenuViewController::MenuSection;

TEST(SidebarMenuModel, IdentityFallsBackToTheTitleAndHashesAgreeWithEquality)
{
    const Item plain(std::nullopt, QStringLiteral("Clean"));
    // The explicit identifier equals the title that plain falls back to, so the two must match
    // although only this one is given a handler.
    const Item named(QStringLiteral("Clean"), QStringLiteral("Clean"), Item::State::normal, QIcon(), false, [](auto&, auto&) { return true; });
    EXPECT_EQ(plain.identifier, QStringLiteral("Clean"));
    EXPECT_EQ(plain, named);
    EXPECT_EQ(qHash(plain), qHash(named));
    // State counts in equality: the same title while loading is a different item.
    const Item loading(std::nullopt, QStringLiteral("Clean"), Item::State::loading);
    EXPECT_FALSE(plain == loading);
    const Section a(std::nullopt, QStringLiteral("Utilities"), {plain}, true);
    const Section b(std::nullopt, QStringLiteral("Utilities"), {named}, true);
    EXPECT_EQ(a.identifier, QStringLiteral("Utilities"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(menuItemStateFromRaw(1), Item::State::loading);
    // A raw value with no matching state gives an empty result, not a default state.
    EXPECT_FALSE(menuItemStateFromRaw(2));
}
