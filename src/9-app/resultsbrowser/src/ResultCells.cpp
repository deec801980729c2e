#include "mavrel/resultsui/ResultCells.h"

#include <mavrel/kit/Color.h>
#include <mavrel/kit/Shapes.h>
#include <mavrel/support/AssetTypes.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace mavrel::resultsui {

ItemCellModel itemCellModel(const uninstall::GroupedResultNode& node, const QString& sizeText)
{
    ItemCellModel m;
    m.title = node.title();
    m.size = sizeText;
    if (!node.toolTip.isEmpty())
        m.toolTip = node.toolTip;
    if (!node.iconName.isEmpty())
        m.iconName = node.iconName;
    m.expandable = !node.children().empty();
    m.selectionState = node.state;
    m.isExpanded = node.isExpanded;
    return m;
}

int resultRowHeight(ResultRowKind kind)
{
    switch (kind) {
    case ResultRowKind::single: return 40;
    case ResultRowKind::subGroup: return 46;
    case ResultRowKind::compactSubGroup: return 34;
    case ResultRowKind::application: return 46;
    case ResultRowKind::resourceGroup: return 30;
    case ResultRowKind::applicationFile: return 26;
    }
    return 40;
}

ResultRowKind browserRowKind(const uninstall::GroupedResultNode& node)
{
    if (!node.isSubGroup())
        return ResultRowKind::single;
    return node.iconName.isEmpty() ? ResultRowKind::compactSubGroup : ResultRowKind::subGroup;
}

ItemCellLayout layoutItemCell(const ItemCellModel& model, QRect bounds, int disclosureWidth, int sizeWidth)
{
    ItemCellLayout l;
    // Centred in the row's full height (QRect::center rounds down on even heights).
    auto centredTop = [&](int side) { return bounds.top() + (bounds.height() - side) / 2; };
    int x = bounds.left() + 4;
    l.check = QRect(x, centredTop(cellCheckSide), cellCheckSide, cellCheckSide);
    x = l.check.right() + 1 + cellGap;
    if (model.iconName) {
        l.icon = QRect(x, centredTop(cellIconSide), cellIconSide, cellIconSide);
        x = l.icon.right() + 1 + cellGap;
        l.titleToImage = true;
    }
    int right = bounds.right();
    if (sizeWidth > 0) {
        l.size = QRect(QPoint(std::max(x, bounds.right() - 4 - sizeWidth + 1), bounds.top()), QPoint(bounds.right() - 4, bounds.bottom()));
        right = l.size.left() - cellGap - 1;
    }
    if (model.expandable) {
        const int h = std::min(22, bounds.height() - 4);
        l.disclosure = QRect(right - 4 - disclosureWidth + 1, centredTop(h), disclosureWidth, h);
        right = l.disclosure.left() - cellGap - 1;
        l.titleToDisclosure = true;
        l.tracksHover = true;
    }
    l.title = QRect(QPoint(x, bounds.top()), QPoint(std::max(x, right), bounds.bottom()));
    return l;
}

bool checkClickResult(uninstall::CheckState before)
{
    return before != uninstall::CheckState::on;
}

namespace {
// An icon drawn once per size, mode and state and kept (a list of groups draws one or two sizes of each picture);
// the copies QIcon makes share what is drawn.
class DrawnOnceIconEngine : public QIconEngine {
public:
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QString key = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('/')
            + QString::number(int(mode)) + QLatin1Char('/') + QString::number(int(state));
        if (auto it = drawn_->constFind(key); it != drawn_->constEnd())
            return *it;
        QPixmap out = draw(size, mode, state);
        drawn_->insert(key, out);
        return out;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

protected:
    virtual QPixmap draw(const QSize& size, QIcon::Mode mode, QIcon::State state) = 0;

private:
    std::shared_ptr<QHash<QString, QPixmap>> drawn_ = std::make_shared<QHash<QString, QPixmap>>();
};

// The catalogue's pictures are line drawings: drawn in the text colour (the highlighted text's on a selected row),
// like the sidebar's, so that they show in dark and light alike.
class TintedIconEngine final : public DrawnOnceIconEngine {
public:
    TintedIconEngine(QIcon drawing, QColor normal, QColor selected) : drawing_(std::move(drawing)), normal_(normal), selected_(selected) {}
    QIconEngine* clone() const override { return new TintedIconEngine(*this); }

protected:
    QPixmap draw(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap out = QPixmap::fromImage(kit::shapes::tinted(drawing_.pixmap(size, 1.0).toImage(), mode == QIcon::Selected ? selected_ : normal_));
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            out = QApplication::style()->generatedIconPixmap(QIcon::Disabled, out, &option);
        }
        return out;
    }

private:
    QIcon drawing_;
    QColor normal_, selected_;
};

// A picture of its own drawn as it is, or on a rounded plate of the text colour where its average colour would
// hardly show on the window's (a black application icon in dark, a white one in light).
class ContrastPlateIconEngine final : public DrawnOnceIconEngine {
public:
    ContrastPlateIconEngine(QIcon picture, QColor window, QColor plate) : picture_(std::move(picture)), window_(window), plate_(plate) {}
    QIconEngine* clone() const override { return new ContrastPlateIconEngine(*this); }

protected:
    QPixmap draw(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap own = picture_.pixmap(size, 1.0, mode, state);
        const QColor average = own.isNull() ? QColor(Qt::transparent) : averageColour(own.toImage());
        // Nothing drawn, or enough to see: as it is.
        if (average.alpha() == 0 || kit::color::contrastRatio(average, window_) >= resultsIconMinimumContrast)
            return own;
        QImage plated(size, QImage::Format_ARGB32_Premultiplied);
        plated.fill(Qt::transparent);
        QPainter p(&plated);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF whole(QPointF(0, 0), QSizeF(size));
        const double side = std::min(whole.width(), whole.height());
        p.setPen(Qt::NoPen);
        p.setBrush(plate_);
        p.drawRoundedRect(whole, side * 0.22, side * 0.22);
        // The picture a little inside the plate, so the plate shows all round it.
        const QRectF inner = whole.adjusted(side * 0.12, side * 0.12, -side * 0.12, -side * 0.12);
        const QSizeF fitted = QSizeF(own.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), own, QRectF(own.rect()));
        p.end();
        return QPixmap::fromImage(plated);
    }

private:
    // The picture's colour as a whole: its pixels averaged by their opacity.
    static QColor averageColour(const QImage& picture)
    {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        double r = 0, g = 0, b = 0, weight = 0;
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const double a = qAlpha(line[x]) / 255.0;
                r += a * qRed(line[x]);
                g += a * qGreen(line[x]);
                b += a * qBlue(line[x]);
                weight += a;
            }
        }
        if (weight <= 0)
            return Qt::transparent;
        return QColor(int(std::lround(r / weight)), int(std::lround(g / weight)), int(std::lround(b / weight)));
    }

    QIcon picture_;
    QColor window_, plate_;
};

// A picture of its own as the rows draw it: on a plate where the window's colour would hide it.
QIcon withContrastPlate(const QIcon& picture)
{
    if (picture.isNull())
        return picture;
    const QPalette palette = QGuiApplication::palette();
    return QIcon(new ContrastPlateIconEngine(picture, palette.color(QPalette::Active, QPalette::Window),
                                             palette.color(QPalette::Active, QPalette::Text)));
}

// One picture per name and pair of colours for the program's life: an appearance switched back finds its
// pictures tinted already, and a palette set again with the same colours changes nothing.
QIcon cachedTemplateIcon(const QString& name, const QIcon& drawing)
{
    static QHash<QString, QIcon> drawn;
    const QPalette palette = QGuiApplication::palette();
    const QColor normal = palette.color(QPalette::Active, QPalette::Text);
    const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QString key = name + QLatin1Char('\n') + QString::number(normal.rgba(), 16) + QLatin1Char('/') + QString::number(selected.rgba(), 16);
    auto it = drawn.find(key);
    if (it == drawn.end())
        it = drawn.insert(key, QIcon(new TintedIconEngine(drawing, normal, selected)));
    return *it;
}

QIcon resultsNamedIcon(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (name.startsWith(QLatin1Char('/')))
        return withContrastPlate(QIcon(name));
    // The theme first: an application's icon name may equal one of the catalogue's.
    if (QIcon themed = QIcon::fromTheme(name); !themed.isNull())
        return withContrastPlate(themed);
    if (auto asset = assets::imageNamed(name))
        return cachedTemplateIcon(name, *asset);
    return {};
}
} // namespace

QIcon resultsIcon(const QString& name, const QString& fallback)
{
    QIcon icon = resultsNamedIcon(name);
    if (icon.isNull())
        icon = resultsNamedIcon(fallback);
    // The generic application picture is never missing: without an icon theme the catalogue's drawing stands in.
    if (icon.isNull() && fallback == QLatin1String("application-x-executable"))
        icon = resultsNamedIcon(QStringLiteral("apps-icon"));
    return icon;
}

void ResultsIconCache::followPalette()
{
    const qint64 key = QGuiApplication::palette().cacheKey();
    if (key != paletteKey_) {
        icons_.clear();
        images_.clear();
        paletteKey_ = key;
    }
}

QIcon ResultsIconCache::icon(const QString& name, const QString& fallback)
{
    followPalette();
    const QString id = name + QLatin1Char('\n') + fallback;
    auto it = icons_.constFind(id);
    if (it == icons_.constEnd())
        it = icons_.insert(id, resultsIcon(name, fallback));
    return *it;
}

std::shared_ptr<const QImage> ResultsIconCache::image(const QString& name, const QString& fallback)
{
    const QIcon drawn = icon(name, fallback);
    const QString id = name + QLatin1Char('\n') + fallback;
    auto it = images_.constFind(id);
    if (it == images_.constEnd())
        it = images_.insert(id, drawn.isNull() ? nullptr : std::make_shared<const QImage>(drawn.pixmap(QSize(64, 64)).toImage()));
    return *it;
}

} // namespace mavrel::resultsui
