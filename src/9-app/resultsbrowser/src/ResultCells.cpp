#include "mavrel/resultsui/ResultCells.h"

#include <mavrel/kit/Shapes.h>
#include <mavrel/support/AssetTypes.h>

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPixmap>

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
// The catalogue's pictures are line drawings: drawn in the text colour (the highlighted text's on a selected row),
// like the sidebar's, so that they show in dark and light alike.
QIcon resultsTemplateIcon(const QIcon& drawing)
{
    const QPalette palette = QGuiApplication::palette();
    QIcon out;
    for (const int side : {16, 24, 32, 48}) {
        const QImage source = drawing.pixmap(QSize(side, side), 2.0).toImage();
        for (const auto& [mode, role] : {std::pair{QIcon::Normal, QPalette::Text}, std::pair{QIcon::Selected, QPalette::HighlightedText}})
            out.addPixmap(QPixmap::fromImage(kit::shapes::tinted(source, palette.color(QPalette::Active, role))), mode);
    }
    return out;
}

// Drawn once per picture for the palette in use: the browser asks again for every group on every check.
QIcon cachedTemplateIcon(const QString& name, const QIcon& drawing)
{
    static qint64 paletteKey = 0;
    static QHash<QString, QIcon> drawn;
    const qint64 key = QGuiApplication::palette().cacheKey();
    if (key != paletteKey) {
        drawn.clear();
        paletteKey = key;
    }
    auto it = drawn.find(name);
    if (it == drawn.end())
        it = drawn.insert(name, resultsTemplateIcon(drawing));
    return *it;
}

QIcon resultsNamedIcon(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (name.startsWith(QLatin1Char('/')))
        return QIcon(name);
    // The theme first: an application's icon name may equal one of the catalogue's.
    if (QIcon themed = QIcon::fromTheme(name); !themed.isNull())
        return themed;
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

QIcon ResultsIconCache::icon(const QString& name, const QString& fallback)
{
    const qint64 key = QGuiApplication::palette().cacheKey();
    if (key != paletteKey_) {
        icons_.clear();
        paletteKey_ = key;
    }
    const QString id = name + QLatin1Char('\n') + fallback;
    auto it = icons_.constFind(id);
    if (it == icons_.constEnd())
        it = icons_.insert(id, resultsIcon(name, fallback));
    return *it;
}

} // namespace mavrel::resultsui
