/*
 * Shows one entity as a header: a picture on the left, up to three lines of text beside it, an
 * optional boxed size on the right and accessory views stacked under the texts. The setup method
 * copies a model into the labels, reuses or rebuilds the accessory widgets, stores the model and
 * then runs the layout itself, since new content has to move things even when the widget keeps its
 * size. Label hidden states, sizeBoxShown_ and accessoryHeights_ carry its decisions to the
 * layout, while painting draws just the picture and the frame of the size box.
 */
#include "mavrel/ui/items/CardItems.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace mavrel::ui {

size_t qHash(const LargeEntityHeaderViewItem::Model& m, size_t seed)
{
    seed = hashOptional(m.detail, hashOptional(m.subtitle, hashOptional(m.title, seed)));
    seed = hashOptional(m.sizeDetailTitle, hashOptional(m.sizeTitle, hashImage(m.image, seed)));
    return hashViewModels(m.accessoryViews, seed);
}

LargeEntityHeaderViewItem::LargeEntityHeaderViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 22, 700, ColorRef::named(ColorRef::Role::label), 1)),
      subtitleLabel(makeLineLimitedLabel(this, 13, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 1)),
      detailLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 1)), sizeLabel(makePlainLabel(this, 20, 700)),
      sizeDetailLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    // Device names can be long: one line each, ended with an ellipsis.
    for (QLabel* l : {titleLabel, subtitleLabel, detailLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sizeLabel->setAlignment(Qt::AlignCenter);
    sizeDetailLabel->setAlignment(Qt::AlignCenter);
    // Hidden until a model brings a size; sizeBoxWidth leaves hidden labels out of its measuring.
    sizeLabel->hide();
    sizeDetailLabel->hide();
}

void LargeEntityHeaderViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    // An empty string hides the line just as a missing one does, and the layout then gives it no
    // height.
    subtitleLabel->setHidden(!m.subtitle || m.subtitle->isEmpty());
    detailLabel->setText(textOrEmpty(m.detail));
    detailLabel->setHidden(!m.detail || m.detail->isEmpty());
    // The box depends on sizeTitle alone: an empty string still shows it, at its least width of
    // 120.
    sizeBoxShown_ = m.sizeTitle.has_value();
    if (m.sizeTitle)
        sizeLabel->setText(*m.sizeTitle);
    sizeLabel->setVisible(sizeBoxShown_);
    sizeDetailLabel->setVisible(m.sizeDetailTitle.has_value());
    if (m.sizeDetailTitle)
        sizeDetailLabel->setText(*m.sizeDetailTitle);

    // Widgets are kept only if the identifiers match in number and order: a, b against b, a
    // rebuilds both.
    bool sameIds = accessories_.size() == m.accessoryViews.size();
    for (size_t i = 0; sameIds && i < accessories_.size(); ++i)
        sameIds = accessories_[i]->objectName() == m.accessoryViews[i].identifier;
    if (!sameIds) {
        for (QWidget* w : accessories_)
            delete w;
        accessories_.clear();
        for (const DataSetupableViewModel& a : m.accessoryViews) {
            // Without a factory a plain widget takes the place, so that index i means the same
            // accessory in both lists.
            QWidget* w = a.viewFactory ? a.viewFactory() : new QWidget;
            // Changing the parent hides a widget, hence the show() below. The object name is what
            // the next setup compares.
            w->setParent(this);
            w->setObjectName(a.identifier);
            w->show();
            accessories_.push_back(w);
        }
    }
    // Configured when the model changed, and always when the views were just made (an equal model with new
    // identifiers would otherwise leave fresh views empty).
    const bool changed = !model_ || !(*model_ == m);
    accessoryHeights_.clear();
    for (size_t i = 0; i < accessories_.size(); ++i) {
        if ((changed || !sameIds) && m.accessoryViews[i].viewConfigurator)
            m.accessoryViews[i].viewConfigurator(*accessories_[i], m.accessoryViews[i]);
        accessoryHeights_.push_back(m.accessoryViews[i].estimatedHeight(std::max(0, width() - 200)));
    }
    // Stored only after the comparison above, which would otherwise find the model equal to
    // itself.
    model_ = m;
    // Qt sends a resize event only when the size changes, so the layout is run by hand; it ignores
    // its argument.
    resizeEvent(nullptr);
    update();
}

namespace {
// A label's line: its font's full height, so that neither accents nor descenders are cut.
int headerLineHeight(const QLabel* label)
{
    const QFontMetricsF fm(label->font());
    return int(std::ceil(fm.ascent() + fm.descent()));
}
} // namespace

int LargeEntityHeaderViewItem::sizeBoxWidth() const
{
    if (!sizeBoxShown_)
        return 0;
    // At least 120; wider where the size or its caption needs it ("10999 mAh").
    int need = 0;
    // Text 131.2 wide gives 132 + 16 = 148; text 90 wide gives 106, and the floor of 120 wins.
    for (const QLabel* l : {sizeLabel, sizeDetailLabel})
        if (!l->isHidden())
            need = std::max(need, int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(l->text()))) + 16);
    return std::max(120, need);
}

void LargeEntityHeaderViewItem::resizeEvent(QResizeEvent*)
{
    // Picture 128 on the left; texts beside it; the size box on the right; accessories under the texts.
    const int w = width();
    const int x = 16 + 128 + 20;
    const int boxW = sizeBoxWidth();
    // With w = 600 and a box of 120 the texts get 600 - 164 - 120 - 32 = 284.
    const int textW = std::max(0, w - x - boxW - 32);
    // The texts keep the block's height (100 before the accessories); lines taller than their share take room
    // from the gaps first.
    const int titleH = std::max(30, headerLineHeight(titleLabel));
    const int subtitleH = std::max(18, headerLineHeight(subtitleLabel));
    const int detailH = std::max(16, headerLineHeight(detailLabel));
    // A tall title grows both ways from its centre: at 36 high it starts at 17 and not at 20.
    int y = 20 - (titleH - 30) / 2;
    titleLabel->setGeometry(x, y, textW, titleH);
    y += titleH;
    if (!subtitleLabel->isHidden()) {
        subtitleLabel->setGeometry(x, y, textW, subtitleH);
        y += subtitleH;
    }
    if (!detailLabel->isHidden()) {
        detailLabel->setGeometry(x, y, textW, detailH);
        y += detailH;
    }
    sizeLabel->setGeometry(w - 16 - boxW, 22, boxW, std::max(28, headerLineHeight(sizeLabel)));
    sizeDetailLabel->setGeometry(w - 16 - boxW, 54, boxW, std::max(16, headerLineHeight(sizeDetailLabel)));
    // With all three lines at their least heights y is 84, so 88 loses to 20 + 32 + 20 + 18 + 10 =
    // 100. The accessories move down only once taller lines pass that mark.
    y = std::max(y + 4, 20 + 32 + (subtitleLabel->isHidden() ? 0 : 20) + (detailLabel->isHidden() ? 0 : 18) + 10);
    for (size_t i = 0; i < accessories_.size(); ++i) {
        // 40 stands in for a widget whose height is not in the list yet, as while setup refills
        // it.
        const int h = int(i < accessoryHeights_.size() ? accessoryHeights_[i] : 40);
        accessories_[i]->setGeometry(x, y, std::max(0, w - x - 16), h);
        y += h + 8;
    }
}

void LargeEntityHeaderViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (model_ && model_->image) {
        // Measured in device independent pixels, so a high density picture is not taken for a
        // larger one. One of 256 by 128 becomes 128 by 64 and is drawn from y = 48.
        const QSizeF size = model_->image->deviceIndependentSize().scaled(QSizeF(128, 128), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(16 + (128 - size.width()) / 2, 16 + (128 - size.height()) / 2), size), *model_->image);
    }
    if (sizeBoxShown_) {
        const int boxW = sizeBoxWidth();
        const QRectF box(width() - 16 - boxW, 16, boxW, sizeDetailLabel->isHidden() ? 44 : 62);
        p.setPen(QPen(ColorRef::named(ColorRef::Role::separator).resolved(), 1));
        p.setBrush(ColorRef::named(ColorRef::Role::tertiaryFill).resolved());
        // Half a pixel inwards, so that the one pixel outline falls on whole pixels and stays
        // inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

} // namespace mavrel::ui
