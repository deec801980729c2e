#pragma once
// The drawn rows of the entries outline: what a row shows (a value compared field by field), its height by
// kind, and where its parts sit. Pure, so the numbers are tested; the delegate only paints what this says.
#include <mavrel/uninstall/GroupedResults.h>

#include <QHash>
#include <QIcon>
#include <QRect>
#include <QString>

#include <memory>

#include <optional>

namespace mavrel::resultsui {

// What one row of the outline shows. `isHovered` takes part in equality only: the hover look is switched by
// the owner, never by a new model.
struct ItemCellModel {
    QString title;
    QString size; // already formatted
    std::optional<QString> toolTip;
    std::optional<QString> iconName;
    bool expandable = false;
    uninstall::CheckState selectionState = uninstall::CheckState::off;
    bool isExpanded = false;
    bool isHovered = false;
    bool operator==(const ItemCellModel&) const = default;
};

ItemCellModel itemCellModel(const uninstall::GroupedResultNode& node, const QString& sizeText);

// Row kinds and their heights: the browser's single result (40), sub-group with an icon (46) or without (34);
// the uninstaller's application (46), resource group (30) and leftover file (26).
enum class ResultRowKind { single, subGroup, compactSubGroup, application, resourceGroup, applicationFile };
int resultRowHeight(ResultRowKind kind);
ResultRowKind browserRowKind(const uninstall::GroupedResultNode& node);

// Where the parts of a row sit inside `bounds`. The size text takes `sizeWidth` at the right end; the disclosure
// button is there only for a row that can open, and only such a row reports hover; the title follows the icon
// when there is one and stops before the disclosure button when it is shown.
struct ItemCellLayout {
    QRect check;
    QRect icon; // empty without an icon
    QRect title;
    QRect disclosure; // empty when not expandable
    QRect size;       // empty without a size width
    bool titleToImage = false;
    bool titleToDisclosure = false;
    bool tracksHover = false;
};
inline constexpr int cellCheckSide = 16;
inline constexpr int cellIconSide = 24;
inline constexpr int cellGap = 8;
ItemCellLayout layoutItemCell(const ItemCellModel& model, QRect bounds, int disclosureWidth, int sizeWidth = 0);

// A click on the check box reports the new state: true only when the box ends on (a mixed box turns on).
bool checkClickResult(uninstall::CheckState before);

// The picture of a row or group: a file's own path, else the desktop theme's, else the application's catalogue
// (its line drawings in the text colour); the fallback (looked up the same way) when none has it. The generic
// application picture ("application-x-executable") falls back to the catalogue's drawing of applications. A
// picture of its own (a path's or the theme's) that would hardly show on the window's colour (a black icon in
// dark) is drawn on a plate of the text colour.
QIcon resultsIcon(const QString& name, const QString& fallback);

// Below this contrast with the window's colour (WCAG ratio of its average colour) a picture gets its plate.
inline constexpr double resultsIconMinimumContrast = 1.6;

// resultsIcon by name for one browser: every row of a group asks for the same few pictures on each repaint and
// measure, and the theme lookup reads the disk. Drawn again when the palette changes (the catalogue's are tinted,
// the plates follow the window's colour).
class ResultsIconCache {
public:
    QIcon icon(const QString& name, const QString& fallback);
    // The icon drawn at the side the rows' largest picture needs (64, twice the group row's), for the views that
    // take images; null when there is no icon.
    std::shared_ptr<const QImage> image(const QString& name, const QString& fallback);

private:
    void followPalette();
    qint64 paletteKey_ = 0;
    QHash<QString, QIcon> icons_;
    QHash<QString, std::shared_ptr<const QImage>> images_;
};

} // namespace mavrel::resultsui
