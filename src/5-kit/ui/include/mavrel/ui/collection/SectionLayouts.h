#pragma once
// The section layouts: grids of cards, badges, setting cards and thumbnails, full-width rows, the settings table,
// the sidebar menu sections, the centred panel preview and the dashboard's masonry columns. Content is at most
// `maxWidth` wide and centred in wider containers.
#include "mavrel/ui/collection/Models.h"

namespace mavrel::ui {

inline constexpr double standardHeaderHeight = 49;
inline constexpr double menuItemHeight = 46;

// Container width clamped to maxWidth, and the insets grown by half the excess on each side.
struct ClampedWidth {
    double width = 0;
    double excess = 0;
};
ClampedWidth clampWidth(double containerWidth, double maxWidth);
DirectionalInsets centredInsets(DirectionalInsets insets, double excess);
BoundaryItem standardHeader();

class BadgeCardLayout : public CollectionViewSectionLayout {
public:
    explicit BadgeCardLayout(bool hasHeader = false, DirectionalInsets contentInsets = {0, 40, 20, 40})
        : contentInsets(contentInsets), hasHeader(hasHeader) {}
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    int columnCountFor(double) const { return 2; }
    double maxWidth = 1200, maxItemWidth = 330, minItemWidth = 240, maxScaling = 1.375, interItemspacing = 20;
    DirectionalInsets contentInsets;
    bool hasHeader;
};

class CardLayout : public CollectionViewSectionLayout {
public:
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    double itemWidthToWidthRatio = 280.0 / 780, itemHeightToHeightRatio = 220.0 / 700, minItemWidth = 280, minItemHeight = 220,
           maxScaling = 1.2, interItemspacing = 20;
    DirectionalInsets contentInsets{0, 40, 20, 40};
};

class GridThreeLayout : public CollectionViewSectionLayout {
public:
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    int columnCountFor(double width) const;
};

class SettingCardLayout : public CollectionViewSectionLayout {
public:
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    int columnCountFor(double width) const;
    double maxWidth = 1200, widthToHeightQuota = 230.0 / 330, maxItemWidth = 330, minItemWidth = 240, maxScaling = 1.375,
           interItemspacing = 20;
    DirectionalInsets contentInsets{10, 40, 20, 40};

protected:
    virtual Dimension groupHeight(int columns) const;
};

class ThumbnailLayout : public SettingCardLayout {
protected:
    Dimension groupHeight(int columns) const override;
};

class FullWidthLayout : public CollectionViewSectionLayout {
public:
    explicit FullWidthLayout(std::optional<double> height = std::nullopt, bool hasHeader = false, DirectionalInsets insets = {0, 20, 20, 20},
                             double interItemSpacing = 20, std::optional<double> groupSpacing = std::nullopt)
        : height(height), contentInsets(insets), hasHeader(hasHeader), groupSpacing(groupSpacing), interItemspacing(interItemSpacing) {}
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    int columnCountFor(double) const { return 1; }
    double maxWidth = 1200;
    std::optional<double> height;
    DirectionalInsets contentInsets;
    bool hasHeader;
    std::optional<double> groupSpacing;
    double interItemspacing;
};

class SettingsTableLayout : public CollectionViewSectionLayout {
public:
    explicit SettingsTableLayout(bool hasFooter = false, double maxWidth = 960, DirectionalInsets insets = {0, 120, 20, 120},
                                 double interItemSpacing = 0)
        : maxWidth(maxWidth), hasFooter(hasFooter), contentInsets(insets), itemSpacing(interItemSpacing) {}
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    double maxWidth;
    bool hasFooter;
    DirectionalInsets contentInsets;
    double itemSpacing;
};

class MenuSectionLayout : public CollectionViewSectionLayout {
public:
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
};

class MenuSectionBottomLayout : public CollectionViewSectionLayout {
public:
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    // The height of the whole menu: headers and rows of every section.
    static double menuHeight(const Snapshot& snapshot);
};

class PanelPreviewLayout : public CollectionViewSectionLayout {
public:
    explicit PanelPreviewLayout(std::optional<DirectionalInsets> insets = std::nullopt) : contentInsets(insets) {}
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    double width = 360;
    std::optional<DirectionalInsets> contentInsets;
};

class DashboardLayout : public CollectionViewSectionLayout {
public:
    explicit DashboardLayout(bool hasHeader = false) : hasHeader(hasHeader) {}
    LayoutSection layout(const LayoutEnvironment& env, int sectionIndex, const Snapshot& snapshot) const override;
    int columnCountFor(double width) const;
    // Packs the heights in order into n columns; returns the item indices of each non-empty column. A card that
    // fits no column goes to the last one.
    static std::vector<std::vector<int>> pack(const std::vector<double>& heights, int columns);
    double maxWidth = 1200, widthToHeightQuota = 230.0 / 330, maxItemWidth = 330, minItemWidth = 240, maxScaling = 1.375,
           interItemspacing = 20;
    DirectionalInsets contentInsets{10, 20, 20, 20};
    bool hasHeader;
};

} // namespace mavrel::ui
