#include "mavrel/ui/items/OverviewItems.h"

#include "mavrel/ui/views/Shimmer.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

namespace mavrel::ui {

namespace {

// The blocks of a card that is still waiting for its data, in the arrangement of the real card.
class PlaceholderBlocks : public QWidget {
public:
    enum class Kind { deviceLarge, deviceStandard, storage };
    PlaceholderBlocks(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind)
    {
        // The two widget rows of a device card are the kit's placeholder bars.
        if (kind != Kind::storage)
            for (auto*& row : rows_)
                row = new PlaceholderWidgetBarView(this);
    }
    void setKind(Kind kind)
    {
        kind_ = kind;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Beside the ring, where the real card's two widget rows stand.
        const int x = 136, rw = std::max(0, width() - x);
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i])
                rows_[i]->setGeometry(x, 46 + int(i) * 48, rw, 36);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor text = ColorRef::named(ColorRef::Role::secondaryShimmer).resolved();
        const QColor bar = ColorRef::named(ColorRef::Role::barBackground).resolved();
        auto block = [&](QRectF r, const QColor& c) {
            QPainterPath path;
            path.addRoundedRect(r, 4, 4);
            p.fillPath(path, c);
        };
        const double w = width();
        if (kind_ == Kind::storage) {
            block({0, 0, w * 0.4, 14}, text);
            block({0, 28, w, 12}, bar);
            block({0, 50, w * 0.3, 12}, text);
            block({w * 0.8, 50, w * 0.2, 12}, text);
            return;
        }
        block({0, 0, w * 0.35, 18}, text);
        // The empty ring's track.
        p.setPen(QPen(bar, 8));
        p.drawEllipse(QRectF(4, 36, 112, 112));
        if (kind_ == Kind::deviceLarge) {
            p.fillRect(QRectF(0, 172, w, 1), ColorRef::named(ColorRef::Role::separator).resolved());
            // Two blocks 18 high in place of the bottom entries.
            for (int i = 0; i < 2; ++i)
                block({0, 188 + i * 26.0, w, 18}, text);
        }
    }

private:
    Kind kind_;
    std::array<PlaceholderWidgetBarView*, 2> rows_{};
};

} // namespace

QString PlaceholderDeviceOverviewViewItem::rawValue(PlaceholderStyle style)
{
    return style == PlaceholderStyle::large ? QStringLiteral("large") : QStringLiteral("standard");
}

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
    if (auto* blocks = static_cast<PlaceholderBlocks*>(shimmer_->contentView()))
        blocks->setKind(m.style == PlaceholderStyle::large ? PlaceholderBlocks::Kind::deviceLarge : PlaceholderBlocks::Kind::deviceStandard);
    shimmer_->update();
}

void PlaceholderDeviceOverviewViewItem::resizeEvent(QResizeEvent*)
{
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
