#pragma once
// A compositional layout engine: sizes that are fractional, absolute or estimated; items and groups (a list of
// subitems, or one subitem repeated a given number of times); edge spacing; sections that repeat their group for the
// following items, with content insets, inter-group spacing and boundary items (headers and footers). Pure geometry.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace mavrel::ui {

struct Dimension {
    enum class Kind { fractionalWidth, fractionalHeight, absolute, estimated };
    Kind kind = Kind::absolute;
    double value = 0;

    static Dimension fractionalWidth(double v) { return {Kind::fractionalWidth, v}; }
    static Dimension fractionalHeight(double v) { return {Kind::fractionalHeight, v}; }
    static Dimension absolute(double v) { return {Kind::absolute, v}; }
    static Dimension estimated(double v) { return {Kind::estimated, v}; }
    // Against the size of the container; never negative.
    double resolve(QSizeF container) const;
    bool operator==(const Dimension&) const = default;
};

struct LayoutSize {
    Dimension width;
    Dimension height;
    bool operator==(const LayoutSize&) const = default;
};

struct DirectionalInsets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    bool operator==(const DirectionalInsets&) const = default;
};

struct EdgeSpacing {
    std::optional<double> leading, top, trailing, bottom;
};

struct LayoutGroup;

// A leaf item, or a group when `group` is set.
struct LayoutItem {
    LayoutSize size;
    EdgeSpacing edgeSpacing;
    std::shared_ptr<const LayoutGroup> group;

    static LayoutItem item(LayoutSize size) { return {size, {}, nullptr}; }
    int leafCount() const;
};

struct LayoutGroup {
    enum class Axis { horizontal, vertical };
    Axis axis = Axis::horizontal;
    std::vector<LayoutItem> subitems;
    // Above 0: subitems[0] repeated `count` times, sharing the group's length equally.
    int count = 0;
    double interItemSpacing = 0;

    static LayoutItem horizontal(LayoutSize size, LayoutItem subitem, int count, double spacing = 0);
    static LayoutItem vertical(LayoutSize size, LayoutItem subitem, int count, double spacing = 0);
    static LayoutItem horizontal(LayoutSize size, std::vector<LayoutItem> subitems, double spacing = 0);
    static LayoutItem vertical(LayoutSize size, std::vector<LayoutItem> subitems, double spacing = 0);
};

struct BoundaryItem {
    enum class Alignment { top, bottom };
    LayoutSize size;
    QString elementKind;
    Alignment alignment = Alignment::top;
    QPointF offset;
};

struct LayoutSection {
    LayoutItem group;
    DirectionalInsets contentInsets;
    std::optional<double> interGroupSpacing;   // none: the default, 0
    std::vector<BoundaryItem> boundaryItems;

    // A section of one empty group of zero size: lays out nothing.
    static LayoutSection empty();
};

struct SupplementaryFrame {
    QString elementKind;
    QRectF frame;
    bool operator==(const SupplementaryFrame&) const = default;
};

struct SectionGeometry {
    std::vector<QRectF> items;        // one per item of the section, in order
    std::vector<SupplementaryFrame> supplementaries;
    double top = 0;
    double height = 0;
    bool operator==(const SectionGeometry&) const = default;
};

// Lays out `itemCount` items of a section at `top` in a container of `container` size. Every item gets a frame:
// items past what the group describes (a group that places fewer leaves than the section holds) are stacked below
// in full content width so that nothing is lost.
SectionGeometry layoutSection(const LayoutSection& section, int itemCount, QSizeF container, double top);

} // namespace mavrel::ui
