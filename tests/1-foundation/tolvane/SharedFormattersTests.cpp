/*
 * Checks number formatting and parsing, the test for e-mail addresses, and the numbering of names
 * already taken, by comparing plain inputs with expected results. The percent test depends on the
 * process-wide default QLocale, so it sets US English before its first check and puts the old one
 * back at its end.
 */
#include <tolvane/Bundle.h>
#include <tolvane/SharedFormatters.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace tolvane;

TEST(MakerFormatters, PercentVariants)
{
    // The EXPECT checks below carry on after a failure, so the restoring line at the end is still
    // reached.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(formatters::unitToRoundedPercent().string(0.5), QStringLiteral("50"));
    EXPECT_EQ(formatters::unitToRoundedPercent().string(1.7), QStringLiteral("170")); // printing is not clamped
    EXPECT_EQ(formatters::unitToRoundedPercent().number("50"), 0.5);
    EXPECT_FALSE(formatters::unitToRoundedPercent().number("150")); // reading is bounded to 0…1
    EXPECT_EQ(formatters::roundedRawPercentage().string(0.5), QStringLiteral("50"));
    EXPECT_EQ(formatters::percentage().string(0.125), QStringLiteral("12.5%"));
    // One decimal at most: 0.12345 is 12.345 percent and prints as 12.3, while 0.125 fits exactly
    // as 12.5.
    EXPECT_EQ(formatters::percentage().string(0.12345), QStringLiteral("12.3%"));
    EXPECT_EQ(formatters::uInt8().number("255"), 255.0);
    // The bound again holds for reading only: 256 is refused here, yet 300 prints below.
    EXPECT_FALSE(formatters::uInt8().number("256"));
    EXPECT_FALSE(formatters::uInt8().number("x"));
    EXPECT_EQ(formatters::uInt8().string(300), QStringLiteral("300"));
    EXPECT_EQ(formatters::fileBytes().countStyle, ByteCountFormatter::CountStyle::file);
    EXPECT_EQ(formatters::memoryBytes().countStyle, ByteCountFormatter::CountStyle::memory);
    QLocale::setDefault(saved);
}

TEST(MakerFormatters, EmailAddresses)
{
    for (const char* good : {"a.b_c%d+e-f@example.com", "x@sub.example-host.org", "Z9@x.io"})
        EXPECT_TRUE(isEmailAddress(good)) << good;
    for (const char* bad : {"no-at-sign.com", "a@nodot", "a@b.c", "a@@b.com", "a b@c.com", "a@b.com\n", "@b.com", "a@b.c0m"})
        EXPECT_FALSE(isEmailAddress(bad)) << bad;
}

TEST(MakerFormatters, UniqueNames)
{
    EXPECT_EQ(avoidingCollisionsByAppendingNumber("A", {}, "-"), QStringLiteral("A"));
    // "A", "A-1" and "A-2" are taken, so 3 is the first free number.
    EXPECT_EQ(avoidingCollisionsByAppendingNumber("A", {"A", "A-1", "A-2"}, "-"), QStringLiteral("A-3"));
    EXPECT_EQ(avoidingCollisionsByAppendingNumber("Panel", {"Panel", "Panel 1"}, " "), QStringLiteral("Panel 2"));
    EXPECT_EQ(avoidingCollisionsByAppendingNumber("B", {"A"}, "-"), QStringLiteral("B"));
}

