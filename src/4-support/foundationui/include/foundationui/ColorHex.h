#pragma once
// Colour conversions (linear sRGB, four float components, six-digit hexadecimal text) and HexFormatter, a
// validator for entry fields that take a hexadecimal colour.
#include <QColor>
#include <QColorSpace>
#include <QString>
#include <QValidator>
#include <QVariant>

#include <array>
#include <optional>
#include <span>

namespace tolvane {

// The process-wide linear sRGB colour space.
const QColorSpace& linearSRGBColorspace();

// A copy of the colour (sRGB) matched into linear sRGB; none for an invalid colour.
std::optional<QColor> linearSRGB(const QColor& color);
// Red, green, blue, alpha in linear sRGB; none for an invalid colour.
std::optional<std::array<float, 4>> rgba(const QColor& color);

// "FF8000" from the first three components (0…1, rounded halves away from zero, clamped to 0…255);
// none when fewer than three are given.
std::optional<QString> hexString(std::span<const float> components);
// The colour's own red, green and blue as six hexadecimal digits; none for an invalid colour.
std::optional<QString> hexString(const QColor& color);
// "#ff8000", "F", "3C", "80FF0040": upper-cased, non-hex characters dropped, short texts repeated, alpha only
// from exactly eight digits; none when no hexadecimal digit is left.
std::optional<QColor> fromHexValue(const QString& text);

class HexFormatter : public QValidator {
    Q_OBJECT
public:
    explicit HexFormatter(QObject* parent = nullptr);

    // The value of the field's text: a leading "#" is dropped.
    QString objectValue(const QString& text) const;
    // The text to show for a value: six hexadecimal characters unchanged, otherwise none.
    std::optional<QString> string(const QVariant& value) const;
    // An edit is accepted when the text has at most six characters, all hexadecimal.
    bool isPartialStringValid(const QString& text) const;

    State validate(QString& input, int& pos) const override;

    const QString hexCharacterSet;
};

} // namespace tolvane
