#pragma once
// Image operations: resizing by mode, solid and circle images, encoding, centre crops and noise. Sizes that are
// not finite and positive give no image instead of failing.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

namespace mavrel::kit::images {

enum class ResizeMode { aspectFill, aspectFit, stretch };

// Where the source is drawn inside a target of `target` pixels.
QRectF resizeDrawRect(QSizeF source, QSizeF target, ResizeMode mode);
std::optional<QImage> resize(const QImage& image, QSizeF target, ResizeMode mode, std::optional<QColor> background = std::nullopt);
std::optional<QImage> imageFromColor(const QColor& color, QSizeF size);
// A filled ellipse inset by one clear pixel on every side.
std::optional<QImage> circle(const QColor& color, QSizeF size);
// The part of the source that a centre crop keeps when filling `target`.
QRectF fillingSourceRect(QSizeF source, QSizeF target);
std::optional<QImage> resizeFilling(const QImage& image, QSizeF target);

std::optional<QByteArray> pngData(const QImage& image);
// Quality 0…1, or the encoder's default when absent.
std::optional<QByteArray> jpgData(const QImage& image, std::optional<float> compressionLevel = std::nullopt);
// Writes the encoded image; false (and an error text) when writing fails; nothing is written when encoding fails.
bool pngWrite(const QImage& image, const QString& path, QString* error = nullptr);
bool jpgWrite(const QImage& image, const QString& path, std::optional<float> compressionLevel = std::nullopt, QString* error = nullptr);

// Faint grey grain: each channel 0.1 × a random value, alpha 0.6 × the same value. A fixed seed gives the same image.
std::optional<QImage> noise(int size, quint32 seed = 1);

} // namespace mavrel::kit::images
