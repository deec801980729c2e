/*
 * Stands in for the device and storage overview cards until their content arrives. Each of the two
 * items paints the card look itself and gives the area inside the margins to a shimmer view, whose
 * content is one shared block widget built for a large device, a standard device or a storage
 * card. That widget creates its children once, places them on resize and draws the remaining
 * shapes by hand. Set-up of the device item switches the block widget between its two device
 * arrangements; the storage item has a single arrangement and needs no set-up.
 */
#include "mavrel/ui/items/OverviewItems.h"

#include "mavrel/ui/views/ColoredViews.h"
#include "mavrel/ui/views/DeviceViews.h"
#include "mavrel/ui/views/Shimmer.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace mavrel::ui {

namespace {

// The blocks of a card that is still waiting for its data, in the arrangement of the real card: the kit's
// coloured views for the title, the texts and the bar; the ring's empty track and the separator drawn.
class PlaceholderBlocks : public QWidget {
public:
    // The kind given to the constructor decides which children exist: storage has the bar and the
    // bottom views but no rows or entries, a device the reverse. setKind() may therefore move only
    // between the two device kinds, since resizeEvent() uses the children of the current kind
    // without a null check.
    enum class Kind { deviceLarge, deviceStandard, storage };
    PlaceholderBlocks(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
    {
        titleView_ = block(Role::secondaryShimmer);
        if (kind == Kind::storage) {
            barView_ = block(Role::barBackground);
            bottomLeftView_ = block(Role::secondaryShimmer);
            bottomRightView_ = block(Role::secondaryShimmer);
            return;
        }
        // The two widget rows of a device card are the kit's placeholder bars.
        for (auto*& row : rows_)
            row = new PlaceholderWidgetBarView(this);
        // In place of the bottom entries of the large card.
        for (auto*& entry : entries_)
            entry = block(Role::secondaryShimmer);
        setKind(kind);
    }
    void setKind(Kind kind)
    {
        kind_ = kind;
        // The entries are hidden, not deleted, so a later switch back to large can show them
        // again. They are placed in both device kinds, so the switch needs no new layout.
        for (ColoredView* entry : entries_)
            if (entry)
                entry->setVisible(kind == Kind::deviceLarge);
        // The separator is painted, not a child, so a change of kind has to ask for a repaint.
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const double w = width();
        if (kind_ == Kind::storage) {
            titleView_->setGeometry(QRectF(0, 0, w * 0.4, 14).toRect());
            barView_->setGeometry(QRectF(0, 28, w, 12).toRect());
            bottomLeftView_->setGeometry(QRectF(0, 50, w * 0.3, 12).toRect());
            bottomRightView_->setGeometry(QRectF(w * 0.8, 50, w * 0.2, 12).toRect());
            return;
        }
        titleView_->setGeometry(QRectF(0, 0, w * 0.35, 18).toRect());
        // Beside the ring, where the real card's two widget rows stand.
        const int x = 136, rw = std::max(0, width() - x);
        // Bars at y 46 and 94. A widget narrower than 136 gives them width 0, not a negative one.
        for (size_t i = 0; i < rows_.size(); ++i)
            rows_[i]->setGeometry(x, 46 + int(i) * 48, rw, 36);
        for (size_t i = 0; i < entries_.size(); ++i)
            entries_[i]->setGeometry(QRectF(0, 188 + double(i) * 26, w, 18).toRect());
    }
    void paintEvent(QPaintEvent*) override
    {
        if (kind_ == Kind::storage)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The empty ring's track.
        p.setPen(QPen(ColorRef::named(Role::barBackground).resolved(), 8));
        // The 8 wide pen is centred on the outline, so the stroke covers x from 0 to 120. The
        // inset of 4 keeps its left edge from being cut off, and 16 remain before the rows at 136.
        p.drawEllipse(QRectF(4, 36, 112, 112));
        if (kind_ == Kind::deviceLarge)
            p.fillRect(QRectF(0, 172, width(), 1), ColorRef::named(Role::separator).resolved());
    }

private:
    using Role = ColorRef::Role;
    ColoredView* block(Role role)
    {
        auto* v = new ColoredView(this);
        v->setBackgroundColor(ColorRef::named(role));
        v->setCornerRadius(4);
        return v;
    }
    Kind kind_;
    ColoredView* titleView_ = nullptr;
    ColoredView* barView_ = nullptr;
    ColoredView* bottomLeftView_ = nullptr;
    ColoredView* bottomRightView_ = nullptr;
    std::array<PlaceholderWidgetBarView*, 2> rows_{};
    std::array<ColoredView*, 2> entries_{};
};

} // namespace

QString PlaceholderDeviceOverviewViewItem::rawValue(PlaceholderStyle style)
{
    return style == PlaceholderStyle::large ? QStringLiteral("large") : QStringLiteral("standard");
}

// Compares against rawValue() for each style, so both directions share one spelling. The match is
// case-sensitive: "large" is found, "Large" gives nullopt.
std::optional<PlaceholderDeviceOverviewViewItem::PlaceholderStyle> PlaceholderDeviceOverviewViewItem::styleFromRaw(const QString& raw)
{
    for (PlaceholderStyle s : {PlaceholderStyle::large, PlaceholderStyle::standard})
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}

PlaceholderDeviceOverviewViewItem::PlaceholderDeviceOverviewViewItem(QWidget* parent) : QWidget(parent), shimmer_(new ShimmerView(this))
{
    shimmer_->setContentView(new PlaceholderBlocks(PlaceholderBlocks::Kind::deviceLarge, nullptr));
    shimmer_->setShimmering(true);
}

void PlaceholderDeviceOverviewViewItem::setup(const Model& m)
{
    style_ = m.style;
    // The cast relies on the constructor having installed a PlaceholderBlocks; a content view of
    // another type would make it undefined behaviour.
    if (auto* blocks = static_cast<PlaceholderBlocks*>(shimmer_->contentView()))
        blocks->setKind(m.style == PlaceholderStyle::large ? PlaceholderBlocks::Kind::deviceLarge : PlaceholderBlocks::Kind::deviceStandard);
    shimmer_->update();
}

void PlaceholderDeviceOverviewViewItem::resizeEvent(QResizeEvent*)
{
    // An item 300 wide leaves the shimmer 264. The card look is painted by the item, outside the
    // shimmer view.
    shimmer_->setGeometry(rect().adjusted(18, 18, -18, -18));
}

void PlaceholderDeviceOverviewViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
}

PlaceholderStorageOverviewViewItem::PlaceholderStorageOverviewViewItem(QWidget* parent) : QWidget(parent), shimmer_(new ShimmerView(this))
{
    shimmer_->setContentView(new PlaceholderBlocks(PlaceholderBlocks::Kind::storage, nullptr));
    shimmer_->setShimmering(true);
}

void PlaceholderStorageOverviewViewItem::resizeEvent(QResizeEvent*)
{
    shimmer_->setGeometry(rect().adjusted(18, 18, -18, -18));
}

void PlaceholderStorageOverviewViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
}

} // namespace mavrel::ui
