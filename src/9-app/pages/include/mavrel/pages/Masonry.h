#pragma once
// A staggered wall of cards: equal-width columns filled in turn (card i in column i mod C); even columns begin
// with a tall card and odd columns end with one, so neighbouring columns interlock and columns with as many cards
// end level. The content is never wider than a maximum and is centred in wider bounds. Every card's size follows
// from the layout's values and the width; nothing is asked of the cards.
#include <QLayout>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace mavrel::pages {

struct MasonryLayout {
    double minItemWidth = 0;
    double spacing = 0;
    double horizontalInset = 0;
    double maxContentWidth = 0;
    double aspectRatio = 1;   // width ÷ height of a standard card

    struct Grid {
        int columns = 1;
        double itemWidth = 0;
        double standardHeight = 0;
        double tallHeight = 0;   // 1.5 × standard + spacing ÷ 2: half a card and half a gap lower
    };
    // For an available content width (between the margins). Values that give no finite column count count as one
    // column.
    Grid grid(double contentWidth) const;
    // The height of each card, in card order.
    std::vector<double> itemHeights(int count, const Grid& grid) const;
    // The size wanted for a proposed width (none: no width); 0 × 0 when no content width is left.
    QSizeF sizeThatFits(std::optional<double> proposedWidth, int count) const;
    // Each card's frame inside the bounds, in card order; none at all when the bounds leave no content width.
    std::vector<QRectF> place(const QRectF& bounds, int count) const;
};

// The same arrangement as a Qt layout of widgets.
class MasonryWidgetLayout : public QLayout {
public:
    explicit MasonryWidgetLayout(MasonryLayout values, QWidget* parent = nullptr) : QLayout(parent), values_(values) {}
    ~MasonryWidgetLayout() override;
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    const MasonryLayout& values() const { return values_; }

private:
    MasonryLayout values_;
    std::vector<QLayoutItem*> items_;
};

} // namespace mavrel::pages
