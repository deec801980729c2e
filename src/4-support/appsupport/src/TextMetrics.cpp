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

int lineHeight(const QFont& font, double atLeast)
{
    // Rows lay themselves out on every new reading: a font's height is measured once.
    static QHash<QFont, int> measured;
    auto it = measured.constFind(font);
    if (it == measured.constEnd()) {
        if (measured.size() >= 256)
            measured.clear();
        // The font's ascent and descent, or more where its tallest capital or deepest descender reaches past them
        // when the line is centred, as labels centre it.
        const QFontMetricsF fm(font);
        const QRectF ink = fm.tightBoundingRect(QStringLiteral("\u00C9g_|"));
        const double mid = (fm.ascent() - fm.descent()) / 2;
        const double need = std::max({fm.ascent() + fm.descent(), 2 * (-ink.top() - mid), 2 * (ink.bottom() + mid)});
        it = measured.insert(font, int(std::ceil(need - 0.01)));
    }
    return std::max(*it, int(std::ceil(atLeast)));
}

} // namespace mavrel
