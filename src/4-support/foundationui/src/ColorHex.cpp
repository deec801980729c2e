#include "foundationui/ColorHex.h"

#include <QColorTransform>

#include <algorithm>
#include <cmath>

namespace tolvane {

const QColorSpace& linearSRGBColorspace()
{
    static const QColorSpace space(QColorSpace::SRgbLinear);
    return space;
}

std::optional<QColor> linearSRGB(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    static const QColorTransform toLinear = QColorSpace(QColorSpace::SRgb).transformationToColorSpace(linearSRGBColorspace());
    return toLinear.map(color.toRgb());
}

std::optional<std::array<float, 4>> rgba(const QColor& color)
{
    const auto linear = linearSRGB(color);
    if (!linear)
        return std::nullopt;
    return std::array<float, 4>{linear->redF(), linear->greenF(), linear->blueF(), linear->alphaF()};
}

std::optional<QString> hexString(std::span<const float> components)
{
    if (components.size() < 3)
        return std::nullopt;
    auto byte = [](float c) {
        const double v = std::round(static_cast<double>(c) * 255.0);
        return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, 0.0, 255.0));
    };
    return QStringLiteral("%1%2%3")
        .arg(byte(components[0]), 2, 16, QLatin1Char('0'))
        .arg(byte(components[1]), 2, 16, QLatin1Char('0'))
        .arg(byte(components[2]), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QString> hexString(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    const std::array<float, 3> c{color.redF(), color.greenF(), color.blueF()};
    return hexString(std::span<const float>(c));
}

std::optional<QColor> fromHexValue(const QString& text)
{
    static const QString allowed = QStringLiteral("ABCDEF0123456789");
    QString digits;
    for (QChar c : text.toUpper()) {
        if (allowed.contains(c))
            digits.append(c);
    }
    if (digits.isEmpty())
        return std::nullopt;
    const qsizetype n = digits.size();
    if (n != 8) {
        if (n <= 5) {
            const qsizetype times = (6 + n - 1) / n;
            digits = digits.repeated(times);
        }
        digits = digits.left(6) + QStringLiteral("FF");
    }
    bool ok = false;
    const quint64 scanned = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    const quint32 v = static_cast<quint32>(scanned);
    QColor color;
    color.setRgbF(((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f);
    return color;
}

HexFormatter::HexFormatter(QObject* parent)
    : QValidator(parent), hexCharacterSet(QStringLiteral("0123456789ABCDEFabcdef"))
{
}

QString HexFormatter::objectValue(const QString& text) const
{
    // Only a leading "#" is a prefix; a "#" elsewhere is left for validation to refuse.
    return text.startsWith(u'#') ? text.mid(1) : text;
}

std::optional<QString> HexFormatter::string(const QVariant& value) const
{
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 6)
        return std::nullopt;
    for (QChar c : text) {
        if (!hexCharacterSet.contains(c))
            return std::nullopt;
    }
    return text;
}

bool HexFormatter::isPartialStringValid(const QString& text) const
{
    if (text.size() > 6)
        return false;
    for (QChar c : text) {
        if (!hexCharacterSet.contains(c))
            return false;
    }
    return true;
}

QValidator::State HexFormatter::validate(QString& input, int&) const
{
    if (!isPartialStringValid(input))
        return Invalid;
    return input.size() == 6 ? Acceptable : Intermediate;
}

} // namespace tolvane
