// The application's palettes, light and dark, measured with the web guidelines' contrast ratio.
#include "mavrel/kit/Color.h"
#include "mavrel/support/ViewScheme.h"

#include <QPalette>

#include <gtest/gtest.h>

using namespace mavrel;
using kit::color::contrastRatio;
using kit::color::relativeLuminance;

TEST(PaletteContrast, TextsReadAndDisabledPartsAreDimmedNeverBrightened)
{
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const bool dark = scheme == ColorScheme::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        // From a palette of the other scheme, so that the palette is our own.
        const QPalette p = palette(scheme, QPalette(dark ? QColor(0xEE, 0xEE, 0xEE) : QColor(0x20, 0x20, 0x20)));
        ASSERT_EQ(colorScheme(p), scheme);
        const QColor window = p.color(QPalette::Window), base = p.color(QPalette::Base);
        // Values and labels at least 4.5:1, on the window and on fields.
        for (auto role : {QPalette::WindowText, QPalette::PlaceholderText})
            EXPECT_GE(contrastRatio(p.color(QPalette::Active, role), window), 4.5) << int(role);
        EXPECT_GE(contrastRatio(p.color(QPalette::Active, QPalette::Text), base), 4.5);
        EXPECT_GE(contrastRatio(p.color(QPalette::Active, QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
        // Disabled texts: still recognisable (3:1), and dimmer than enabled ones in either scheme.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const QColor on = p.color(QPalette::Active, role), off = p.color(QPalette::Disabled, role);
            EXPECT_GE(contrastRatio(off, window), 3.0) << int(role);
            EXPECT_LT(contrastRatio(off, window), contrastRatio(on, window)) << int(role);
        }
        // A style's etched disabled text draws in the light shade first: in dark it must not be brighter than the
        // disabled text itself.
        if (dark) {
            EXPECT_LT(relativeLuminance(p.color(QPalette::Disabled, QPalette::Light)), relativeLuminance(p.color(QPalette::Disabled, QPalette::WindowText)));
        }
        // The off track of a switch (mid line on the midlight fill) stays visible on the window.
        EXPECT_GE(contrastRatio(p.color(QPalette::Mid), window), dark ? 2.0 : 1.5);
    }
}
