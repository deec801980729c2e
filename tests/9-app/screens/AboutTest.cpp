/*
 * Checks the about screen: how the version line is put together, and how the labels and buttons
 * follow the values passed in. Button actions come from a model given later through setup(), so
 * the screen must also cope without one.
 */
#include "mavrel/screens/About.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace mavrel::screens;

TEST(AboutViewController, VersionLine)
{
    const QString v = QStringLiteral("1.0"), b = QStringLiteral("7");
    EXPECT_EQ(aboutVersionLine(v, b), QStringLiteral("Version 1.0 (7)"));
    EXPECT_EQ(aboutVersionLine(v, std::nullopt), QStringLiteral("Version 1.0"));
    // A build number alone gives no line at all.
    EXPECT_FALSE(aboutVersionLine(std::nullopt, b));
}

TEST(AboutViewController, ButtonsRunTheModelsActionsAndNothingWithoutOne)
{
    AboutViewController screen({QStringLiteral("Mavrel"), std::nullopt, QStringLiteral("7"), QStringLiteral("A <b>Name</b>"), QStringLiteral("https://example.org/a")});
    EXPECT_EQ(screen.titleLabel()->text(), QStringLiteral("Mavrel"));
    // The version is missing here, so the subtitle stays empty although build "7" was passed.
    EXPECT_TRUE(screen.subtitleLabel()->text().isEmpty());
    EXPECT_FALSE(screen.authorNameLabel()->text().contains(QStringLiteral("<b>")));
    screen.leftButtonPress(); // no model yet: nothing to run
    int left = 0, right = 0;
    screen.setup({{QStringLiteral("Rate"), [&] { ++left; }}, {QStringLiteral("Close"), [&] { ++right; }}});
    EXPECT_EQ(screen.leftButton()->text(), QStringLiteral("Rate"));
    EXPECT_EQ(screen.rightButton()->text(), QStringLiteral("Close"));
    screen.rightButton()->click();
    screen.leftButtonPress();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
    // The two models have the same titles but callbacks on opposite buttons; they compare equal
    // because only titles count, as std::function objects cannot be compared.
    const AboutViewController::Model a{{QStringLiteral("x"), [] {}}, {QStringLiteral("y"), {}}};
    const AboutViewController::Model b{{QStringLiteral("x"), {}}, {QStringLiteral("y"), [] {}}};
    EXPECT_EQ(a, b);
}
