/*
 * Makes, scales and encodes images. resize, resizeFilling, circle and imageFromColor draw on a
 * bitmap from blankImage and return nullopt when it refuses the size. resize places the whole
 * source in a rectangle that may reach beyond the bitmap, while resizeFilling picks the part of
 * the source that is stretched over it. pngWrite and jpgWrite encode in memory first and then hand
 * the bytes to writeUserDestination.
 */
#include "mavrel/kit/Images.h"
#include "mavrel/kit/Geometry.h"
#include "tolvane/AtomicFile.h"
#include "tolvane/Files.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace mavrel::kit::images {

namespace {
// A transparent bitmap of the size, or none for a size that is not finite and positive (or too large).
std::optional<QImage> blankImage(QSizeF size)
{
    if (!geometry::isDrawableSize(size))
        return std::nullopt;
    // toSize rounds to whole pixels, so a width of 10.6 gives a bitmap 11 pixels wide.
    QImage out(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    return out;
}
} // namespace

QRectF resizeDrawRect(QSizeF s, QSizeF t, ResizeMode mode)
{
    // Written as a negated comparison so that a NaN side is caught as well as an empty one, before
    // the divisions below.
    if (mode == ResizeMode::stretch || !(s.width() > 0) || !(s.height() > 0))
        return QRectF(QPointF(0, 0), t);
    const double h = t.width() / s.width();
    const double v = t.height() / s.height();
    // The larger factor covers the target, the smaller one fits inside it. For 200x100 into
    // 100x100 the factors are 0.5 and 1: aspectFill draws 200x100 at (-50, 0), the other mode
    // 100x50 at (0, 25).
    const double k = mode == ResizeMode::aspectFill ? std::max(h, v) : std::min(h, v);
    const QSizeF drawn(s.width() * k, s.height() * k);
    return QRectF(QPointF((t.width() - drawn.width()) * 0.5, (t.height() - drawn.height()) * 0.5), drawn);
}

std::optional<QImage> resize(const QImage& image, QSizeF target, ResizeMode mode, std::optional<QColor> background)
{
    auto out = blankImage(target);
    if (image.isNull() || !out)
        return std::nullopt;
    QPainter p(&*out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (background)
        p.fillRect(out->rect(), *background);
    p.drawImage(resizeDrawRect(image.size(), target, mode), image);
    // The painter has to let go of the bitmap before it is returned, because p is still alive at
    // that point.
    p.end();
    return out;
}

std::optional<QImage> imageFromColor(const QColor& color, QSizeF size)
{
    auto out = blankImage(size);
    if (out)
        out->fill(color);
    return out;
}

std::optional<QImage> circle(const QColor& color, QSizeF size)
{
    auto out = blankImage(size);
    if (!out)
        return std::nullopt;
    QPainter p(&*out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // One pixel is left free on each side, which gives the smoothed edge room: a 20x20 bitmap
    // holds a circle 18 pixels across.
    p.drawEllipse(QRectF(1, 1, out->width() - 2, out->height() - 2));
    p.end();
    return out;
}

QRectF fillingSourceRect(QSizeF s, QSizeF target)
{
    if (!(s.width() > 0) || !(s.height() > 0) || !(target.width() > 0) || !(target.height() > 0))
        return {};
    const double t = target.width() / target.height();
    const double src = s.width() / s.height();
    // A target wider in proportion than the source keeps the full width and loses height,
    // otherwise the reverse. A 100x100 source for a 200x100 target is cut to 100x50, centred at
    // (0, 25).
    const QSizeF cut = t > src ? QSizeF(s.width(), s.width() / t) : QSizeF(t * s.height(), s.height());
    return QRectF(QPointF((s.width() - cut.width()) * 0.5, (s.height() - cut.height()) * 0.5), cut);
}

std::optional<QImage> resizeFilling(const QImage& image, QSizeF target)
{
    auto out = blankImage(target);
    if (image.isNull() || !out)
        return std::nullopt;
    QPainter p(&*out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), target), image, fillingSourceRect(image.size(), target));
    p.end();
    return out;
}

namespace {
std::optional<QByteArray> encode(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return std::nullopt;
    return bytes;
}
bool write(const std::optional<QByteArray>& data, const QString& path, QString* error)
{
    if (!data)
        return true; // nothing to write is not a write error
    const auto result = tolvane::files::writeUserDestination(path, *data);
    if (!result.ok() && error)
        *error = result.message;
    return result.ok();
}
} // namespace

std::optional<QByteArray> pngData(const QImage& image)
{
    return encode(image, "PNG", -1);
}

std::optional<QByteArray> jpgData(const QImage& image, std::optional<float> level)
{
    // A level of 0.85 becomes quality 85, and levels outside 0 to 1 are clamped. Without a level,
    // -1 asks Qt for its default.
    const int quality = level ? int(std::lround(std::clamp(double(*level), 0.0, 1.0) * 100)) : -1;
    // JPEG stores no alpha, so the image is brought to an opaque format first.
    return encode(image.convertToFormat(QImage::Format_RGB32), "JPEG", quality);
}

bool pngWrite(const QImage& image, const QString& path, QString* error)
{
    return write(pngData(image), path, error);
}

bool jpgWrite(const QImage& image, const QString& path, std::optional<float> level, QString* error)
{
    return write(jpgData(image, level), path, error);
}

std::optional<QImage> noise(int size, quint32 seed)
{
    if (size <= 0 || size > 32768)
        return std::nullopt;
    // Not premultiplied, because the loop stores plain qRgba values whose colour is not scaled by
    // alpha.
    QImage out(size, size, QImage::Format_ARGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // One random number drives both grey and alpha, so lighter grains are also more
            // opaque: 0.4 gives grey 10 and alpha 61. The draws run row by row, so the same size
            // and seed repeat the same pattern.
            const double g = rng.generateDouble();
            const int c = int(std::lround(0.1 * g * 255));
            const int a = int(std::lround(0.6 * g * 255));
            line[x] = qRgba(c, c, c, a);
        }
    }
    return out;
}

} // namespace mavrel::kit::images
