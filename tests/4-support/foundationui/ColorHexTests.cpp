/*
 * Checks the conversions between colours and hexadecimal text: lenient parsing into an optional
 * QColor, writing six upper-case digits from components or a QColor, linear-light components, and
 * a formatter that also serves as a line edit's validator. Parsing drops stray characters and
 * fills up short input, while the formatter is strict and wants exactly six digits for a finished
 * value. Input that gives no colour yields an empty optional.
 */
#include "foundationui/ColorHex.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <array>
#include <cmath>

using namespace tolvane;

namespace {
// The assertion leaves this helper before an empty optional is read, but the calling test goes on
// with its next row; `what` names the row that failed. The tolerance leaves room for QColor's
// 16-bit channels.
void expectColour(const std::optional<QColor>& c, double r, double g, double b, double a, const char* what)
{
    ASSERT_TRUE(c) << what;
    EXPECT_NEAR(c->redF(), r, 1e-4) << what;
    EXPECT_NEAR(c->greenF(), g, 1e-4) << what;
    EXPECT_NEAR(c->blueF(), b, 1e-4) << what;
    EXPECT_NEAR(c->alphaF(), a, 1e-4) << what;
}
} // namespace

TEST(ColorHex, FromHexValueTable)
{
    expectColour(fromHexValue("#ff8000"), 1.0, 128 / 255.0, 0, 1, "#ff8000");
    expectColour(fromHexValue("FF8000"), 1.0, 128 / 255.0, 0, 1, "FF8000");
    expectColour(fromHexValue("80FF0040"), 0x80 / 255.0, 1.0, 0, 0x40 / 255.0, "eight digits carry alpha");
    expectColour(fromHexValue("80FF00401"), 0x80 / 255.0, 1.0, 0, 1, "nine digits: first six, opaque");
    // Anything past six digits counts as alpha only when there are exactly eight. Here the first
    // six, 80FF00, are kept and the lone 4 is dropped.
    expectColour(fromHexValue("80FF004"), 0x80 / 255.0, 1.0, 0, 1, "seven digits");
    // Shorter input is repeated until six digits are filled: F gives FFFFFF and 3C gives 3C3C3C.
    expectColour(fromHexValue("F"), 1, 1, 1, 1, "one digit repeated");
    expectColour(fromHexValue("3C"), 0x3C / 255.0, 0x3C / 255.0, 0x3C / 255.0, 1, "two digits");
    expectColour(fromHexValue("ABC"), 0xAB / 255.0, 0xCA / 255.0, 0xBC / 255.0, 1, "ABC → ABCABC");
    expectColour(fromHexValue("ABCD"), 0xAB / 255.0, 0xCD / 255.0, 0xAB / 255.0, 1, "ABCD → ABCDAB");
    expectColour(fromHexValue(" #a-b.c "), 0xAB / 255.0, 0xCA / 255.0, 0xBC / 255.0, 1, "noise dropped anywhere");
    // Once the noise is gone no digit is left to repeat, so there is no colour.
    EXPECT_FALSE(fromHexValue(""));
    EXPECT_FALSE(fromHexValue("#"));
    EXPECT_FALSE(fromHexValue("xyz"));
}

TEST(ColorHex, HexStrings)
{
    // The fourth component is alpha, which does not appear in the text.
    const std::array<float, 4> black{0, 0, 0, 1};
    EXPECT_EQ(hexString(std::span<const float>(black)), QStringLiteral("000000"));
    const std::array<float, 3> white{1, 1, 1};
    EXPECT_EQ(hexString(std::span<const float>(white)), QStringLiteral("FFFFFF"));
    const std::array<float, 3> grey{0.5f, 0.5f, 0.5f};
    EXPECT_EQ(hexString(std::span<const float>(grey)), QStringLiteral("808080")); // 127.5 goes to 128
    const std::array<float, 3> orange{1.0f, 0.5f, 0.0f};
    EXPECT_EQ(hexString(std::span<const float>(orange)), QStringLiteral("FF8000"));
    // Components outside 0 to 1 are clamped: 1.5 gives FF and -0.2 gives 00.
    const std::array<float, 3> extended{1.5f, -0.2f, 0.0f};
    EXPECT_EQ(hexString(std::span<const float>(extended)), QStringLiteral("FF0000"));
    // Two components are too few for a colour.
    const std::array<float, 2> two{0.5f, 1.0f};
    EXPECT_FALSE(hexString(std::span<const float>(two)));
    EXPECT_EQ(hexString(QColor(0x12, 0xAB, 0xEF)), QStringLiteral("12ABEF"));
    EXPECT_FALSE(hexString(QColor()));
    // Round trip through text.
    EXPECT_EQ(hexString(*fromHexValue("c0ffee")), QStringLiteral("C0FFEE"));
}

TEST(ColorHex, LinearComponents)
{
    const auto mid = rgba(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f));
    ASSERT_TRUE(mid);
    // sRGB 0.5 is about 0.214 in linear light; alpha is untouched.
    EXPECT_NEAR((*mid)[0], 0.2140, 2e-3);
    EXPECT_NEAR((*mid)[3], 0.25, 1e-3);
    const auto white = rgba(QColor(Qt::white));
    ASSERT_TRUE(white);
    EXPECT_NEAR((*white)[1], 1.0, 1e-3);
    EXPECT_FALSE(rgba(QColor()));
    // Comparing addresses shows that each call returns the same object.
    EXPECT_EQ(&linearSRGBColorspace(), &linearSRGBColorspace());
    EXPECT_TRUE(linearSRGBColorspace().isValid());
}

TEST(HexFormatterTest, ThreeOperations)
{
    const HexFormatter f;
    // Ten digits plus six letters in both cases make 22.
    EXPECT_EQ(f.hexCharacterSet.size(), 22);
    EXPECT_TRUE(f.isPartialStringValid("FFAA0"));
    // Empty text must pass as partial, or the field could not be cleared.
    EXPECT_TRUE(f.isPartialStringValid(""));
    EXPECT_FALSE(f.isPartialStringValid("FFAA001"));
    EXPECT_FALSE(f.isPartialStringValid("FFAA0G"));
    EXPECT_FALSE(f.isPartialStringValid("#FFAA"));
    EXPECT_EQ(f.objectValue("#A23456"), QStringLiteral("A23456"));
    EXPECT_EQ(f.objectValue("A2#456"), QStringLiteral("A2#456")); // only a leading "#" is dropped
    // A finished value needs six hexadecimal digits held as text, so the integer 123456 is refused
    // as well.
    EXPECT_FALSE(f.string(QVariant(QStringLiteral("A2345G"))));
    EXPECT_FALSE(f.string(QVariant(QStringLiteral("A2345"))));
    EXPECT_FALSE(f.string(QVariant(123456)));
    EXPECT_FALSE(f.string(QVariant()));
    EXPECT_EQ(f.string(QVariant(QStringLiteral("abcdef"))), QStringLiteral("abcdef"));

    // As a field's validator it refuses edits that the partial test refuses.
    QLineEdit field;
    // The field does not own its validator; the formatter is declared first and so outlives it.
    field.setValidator(&f);
    field.insert("12ab");
    field.insert("zz");
    field.insert("#");
    field.insert("CD");
    field.insert("EF");
    // "12ab" and "CD" fit. "zz" and "#" are refused whole, and "EF" would make eight characters.
    EXPECT_EQ(field.text(), QStringLiteral("12abCD"));
    EXPECT_TRUE(field.hasAcceptableInput());
}
