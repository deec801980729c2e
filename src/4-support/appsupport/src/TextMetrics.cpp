#include "mavrel/support/TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace mavrel {

QFont fontAt(double points, int weight, const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(points);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

namespace {
struct LineExtent {
    double box; // ascent and descent
    double ink; // the probe's glyphs centred
};

const LineExtent& extentOf(const QFont& font)
{
    // Rows lay themselves out on every new reading: a font is measured once.
    static QHash<QFont, LineExtent> measured;
    auto it = measured.constFind(font);
    if (it == measured.constEnd()) {
        if (measured.size() >= 256)
            measured.clear();
        // Where the tallest capital and the deepest descender land when the line is centred, as labels centre it.
        const QFontMetricsF fm(font);
        const QRectF ink = fm.tightBoundingRect(QStringLiteral("\u00C9g_|"));
        const double mid = (fm.ascent() - fm.descent()) / 2;
        it = measured.insert(font, {fm.ascent() + fm.descent(), 2 * std::max(-ink.top() - mid, ink.bottom() + mid)});
    }
    return *it;
}
} // namespace

double centredInkHeight(const QFont& font) { return extentOf(font).ink; }

int lineHeight(const QFont& font, double atLeast)
{
    const LineExtent& e = extentOf(font);
    return std::max(int(std::ceil(std::max(e.box, e.ink) - 0.01)), int(std::ceil(atLeast)));
}

} // namespace mavrel
