/*
 * Works out sizes, frames, points and palette-based colours for the drawn controls, and paints the
 * card background. These free functions keep no state between calls: a control passes in its
 * bounds and measured text or image sizes and gets back rectangles in its own coordinates.
 * FlatButton, DisclosureButton and KeshSwitch use them in their size, layout or paint code, and
 * the chart view runs its values through chartPoints before plotting.
 */
#include "mavrel/ui/controls/Controls.h"

#include "ControlsPrivate.h"
#include "mavrel/strings/Localized.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

using namespace controls_detail;

// ----- Shared helpers -----

QString localizedYesNo(bool value)
{
    return value ? Localized::generalYes() : Localized::generalNo();
}

Qt::CheckState controlState(bool value)
{
    return value ? Qt::Checked : Qt::Unchecked;
}

CardLook cardLook(const QPalette& palette)
{
    // Tinting with the text colour at 5% alpha darkens a light window and lightens a dark one, so
    // one rule serves both.
    QColor fill = palette.color(QPalette::WindowText);
    fill.setAlphaF(0.05);
    return {fill, 16, 1, separatorColor(palette)};
}

void paintCard(QPainter& painter, const QRectF& rect, const CardLook& look)
{
    // Saving and restoring leaves the caller's pen, brush and render hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect.adjusted(look.borderWidth / 2, look.borderWidth / 2, -look.borderWidth / 2, -look.borderWidth / 2);
    painter.setPen(QPen(look.border, look.borderWidth));
    painter.setBrush(look.fill);
    painter.drawRoundedRect(r, look.cornerRadius, look.cornerRadius);
    painter.restore();
}

// ----- Geometry -----

QRectF switchKnobFrame(QSizeF bounds, bool shownOn, bool ignoreRatio, bool isActive)
{
    constexpr double b = 1;
    const double w = std::max(0.0, bounds.width());
    const double h = std::max(0.0, bounds.height() - 2 * b);
    // With ignoreRatio the knob is as wide as it is high: bounds of 46 x 28 give a 26 x 26 knob at
    // x = 1 when off and at 46 - 26 - 1 = 19 when on. Otherwise the inner width is divided by a
    // ratio that depends on isActive.
    double kw = h;
    if (!ignoreRatio)
        kw = std::max(0.0, w - 2 * b) / (isActive ? KeshSwitch::kGoldenRatio : KeshSwitch::kDecreasedGoldenRatio);
    const double x = shownOn ? w - kw - b : b;
    return QRectF(x, b, kw, h);
}

double roundHalfAway(double v)
{
    return std::round(v);   // std::round rounds halves away from zero
}

FlatButtonPlacement flatButtonPlacement(QSizeF bounds, QSizeF titleSize, QRectF iconFrame, ImagePosition position)
{
    FlatButtonPlacement p;
    const double spacingX = roundHalfAway((bounds.width() - (iconFrame.width() + titleSize.width())) / 3);
    const double spacingY = roundHalfAway((bounds.height() - (iconFrame.height() + titleSize.height())) / 3);
    const bool side = position == ImagePosition::imageLeft || position == ImagePosition::imageRight;
    const double sideIcon = side ? iconFrame.width() : 0;
    // With bounds 80 wide, a 16 wide icon on the left and a 60 wide title, spacingX is round(4 /
    // 3) = 1 and extra is 80 - 16 - 1 - 8 - 60 = -5, so the bounds grow to 85. extra stays
    // negative in the result, which tells the caller to resize; spacingX keeps its value from the
    // old width.
    p.extra = bounds.width() - sideIcon - spacingX - 8 - titleSize.width();
    if (p.extra < 0)
        bounds.setWidth(bounds.width() + std::abs(p.extra));
    p.bounds = bounds;
    const double W = bounds.width(), H = bounds.height();
    QPointF title, icon = iconFrame.topLeft();
    switch (position) {
    case ImagePosition::imageLeft:
        title = {W - titleSize.width() - 6, roundHalfAway((H - titleSize.height()) / 2)};
        icon = {spacingX, roundHalfAway((H - iconFrame.height()) / 2)};
        break;
    case ImagePosition::imageRight:
        title = {4, roundHalfAway((H - titleSize.height()) / 2)};
        icon = {W - iconFrame.width() - spacingX, roundHalfAway((H - iconFrame.height()) / 2)};
        break;
    case ImagePosition::imageBelow:
        title = {roundHalfAway((W - titleSize.width()) / 2), 2};
        icon = {roundHalfAway((W - iconFrame.width()) / 2), H - spacingY - iconFrame.height()};
        break;
    case ImagePosition::imageAbove:
        title = {roundHalfAway((W - titleSize.width()) / 2), H - titleSize.height() - 2};
        icon = {roundHalfAway((W - iconFrame.width()) / 2), spacingY};
        break;
    default:
        // The icon keeps the top left corner it came with; only the title is centred.
        title = {roundHalfAway((W - titleSize.width()) / 2), roundHalfAway((H - titleSize.height()) / 2)};
        break;
    }
    p.title = QRectF(title, titleSize);
    p.icon = QRectF(icon, iconFrame.size());
    return p;
}

QSizeF disclosureCellSize(double titleWidth, double alternateTitleWidth, double imageWidth, double alternateImageWidth)
{
    using M = DisclosureMetrics;
    // Taking the wider of each pair keeps the size the same when the title or image switches to
    // its alternate.
    return QSizeF(2 * M::leftTextPadding + std::max(titleWidth, alternateTitleWidth) + M::rightTextPadding
                      + std::max(imageWidth, alternateImageWidth) + M::rightImagePadding,
                  M::height);
}

QRectF disclosureTitleRect(QSizeF bounds, QSizeF titleSize)
{
    return QRectF(DisclosureMetrics::leftTextPadding, (bounds.height() - titleSize.height()) * 0.5, titleSize.width(), bounds.height());
}

QRectF disclosureImageRect(QSizeF bounds, QSizeF imageSize)
{
    if (imageSize.isEmpty())
        return {};
    return QRectF(bounds.width() - DisclosureMetrics::rightImagePadding - imageSize.width(), (bounds.height() - imageSize.height()) / 2,
                  imageSize.width(), imageSize.height());
}

std::vector<QPointF> chartPoints(const std::vector<double>& values, std::optional<int> maxCount, bool drawEmptySpace)
{
    std::vector<double> chosen = values;
    // The last values are kept: five values with maxCount 3 lose the first two, while two values
    // with maxCount 4 and drawEmptySpace get two zeros in front. A negative maxCount counts as 0
    // and yields no points; without maxCount, drawEmptySpace has no effect.
    if (maxCount) {
        const std::size_t n = static_cast<std::size_t>(std::max(0, *maxCount));
        if (chosen.size() > n)
            chosen.erase(chosen.begin(), chosen.end() - static_cast<std::ptrdiff_t>(n));
        if (drawEmptySpace && chosen.size() < n)
            chosen.insert(chosen.begin(), n - chosen.size(), 0.0);
    }
    std::vector<QPointF> points;
    points.reserve(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i)
        points.emplace_back(static_cast<double>(i), chosen[i]);
    return points;
}

} // namespace mavrel::ui
