/*
 * Lays out and paints two kinds of list row: an indented disk row tinted in its model's colour,
 * and a value row with an icon, two lines of text, a trailing value and a status image. In both,
 * setup() stores the model and fills the labels, resizeEvent() places the children, and
 * paintEvent() draws the background and the leading image from the stored model, or nothing before
 * the first set-up. Both take their text line heights from the same helpers, so they grow alike
 * with the font.
 */
#include "mavrel/ui/items/RowItems.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/support/TextMetrics.h"
#include "mavrel/ui/views/ColoredViews.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace mavrel::ui {

// ----- Disk child -----

size_t qHash(const DiskChildViewItem::Model& m, size_t seed)
{
    // Each hash seeds the next, read from the inside out: title, image, subtitle, then level,
    // colour, size and size detail. A field that equality ignores must not be added here, or equal
    // models would hash differently.
    seed = hashOptional(m.subtitle, hashImage(m.image, qHash(m.title, seed)));
    seed = hashColor(m.color, qHash(m.level, seed));
    return hashOptional(m.sizeDetail, hashOptional(m.size, seed));
}

DiskChildViewItem::DiskChildViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 600)),
      subtitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))), sizeLabel(makePlainLabel(this, 13, 600)),
      sizeDetailLabel(makePlainLabel(this, 10, 600, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizeDetailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

namespace {
// A bold title over a smaller subtitle, the lines at least 20 and 16 high.
int titleLine() { return lineHeight(fontAt(13, 600), 20); }
int subtitleLine() { return lineHeight(fontAt(11), 16); }
// 36 is the sum of the two minimum heights, so the growth is 0 for small fonts and never negative.
// Lines of 24 and 18 give 6.
int linesGrowth() { return titleLine() + subtitleLine() - 36; }
} // namespace

// The name height is here the row's own nominal height, which hides the inherited method. The
// actual height is therefore written QWidget::height() in the layout and paint code.
double DiskChildViewItem::fittedHeight() { return height + linesGrowth(); }

QColor DiskChildViewItem::backgroundColor() const
{
    return model_ ? model_->color.withAlpha(0.15).color : QColor();
}

QColor DiskChildViewItem::borderColor() const
{
    return model_ ? model_->color.withAlpha(0.6).color : QColor();
}

void DiskChildViewItem::setup(const Model& m)
{
    model_ = m;
    titleLabel->setText(m.title);
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    sizeLabel->setText(textOrEmpty(m.size));
    sizeDetailLabel->setText(textOrEmpty(m.sizeDetail));
    // Must come before the layout below, which reads isHidden() to size the column and to place
    // the size label.
    sizeDetailLabel->setHidden(!m.sizeDetail || m.sizeDetail->isEmpty());
    // A new model can change the indent and the text widths while the row keeps its size, and Qt
    // sends no resize event then. The handler does not use its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

void DiskChildViewItem::resizeEvent(QResizeEvent*)
{
    const int inset = int(leadingInset(model_ ? model_->level : 0));
    const int w = width();
    const int x = inset + 12 + 32 + 10;
    // The size column as wide as its texts need ("SHARED WITH 2 VOLUMES"), from 160 (or a third) to half the row.
    const int room = std::max(0, w - x);
    double need = 0;
    // isHidden() and not isVisible(): the labels of a row that is not on screen yet are not
    // visible, though they still need their room.
    for (const QLabel* l : {sizeLabel, sizeDetailLabel})
        if (!l->isHidden())
            need = std::max(need, textAdvance(l->font(), l->text()) + 2);
    // With a room of 600 a need of 210.3 gives 211 and a need of 400 is cut to 300; with a room of
    // 300 a short text still gets 100. The upper bound never falls below the lower one, as
    // std::clamp requires.
    const int sizeW = std::clamp(int(std::ceil(need)), std::min(160, room / 3), std::max(std::min(160, room / 3), room / 2));
    const int title = titleLine(), subtitle = subtitleLine();
    // Height beyond the fitted one is split evenly: a row 10 higher starts its text at 15. A lower
    // row keeps the 10.
    const int top = 10 + std::max(0, QWidget::height() - int(fittedHeight())) / 2;
    titleLabel->setGeometry(x, top, std::max(0, w - x - sizeW - 24), title);
    subtitleLabel->setGeometry(x, top + title, std::max(0, w - x - sizeW - 24), subtitle);
    // Without a detail the size is centred in the row; with one it shares the title's line.
    sizeLabel->setGeometry(w - 12 - sizeW, sizeDetailLabel->isHidden() ? (QWidget::height() - title) / 2 : top, sizeW, title);
    sizeDetailLabel->setGeometry(w - 12 - sizeW, top + title, sizeW, subtitle);
}

void DiskChildViewItem::paintEvent(QPaintEvent*)
{
    if (!model_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = leadingInset(model_->level);
    // The half-pixel inset puts the 1 wide border on whole pixels, inside the widget.
    const QRectF row = QRectF(rect()).adjusted(inset + 0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = roundedPath(row, 8, allCorners);
    p.fillPath(path, backgroundColor());
    p.setPen(QPen(borderColor(), 1));
    p.drawPath(path);
    if (model_->image) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Measured in logical pixels, so a high-density image is not taken for a larger one. A 64
        // x 32 image becomes 32 x 16 and is centred in its square, which the layout leaves free at
        // the same 12 + 32.
        const QSizeF size = model_->image->deviceIndependentSize().scaled(QSizeF(32, 32), Qt::KeepAspectRatio);
        p.drawImage(QRectF(QPointF(inset + 12 + (32 - size.width()) / 2, (QWidget::height() - size.height()) / 2), size), *model_->image);
    }
}

// ----- S.M.A.R.T. value -----

size_t qHash(const SmartValueViewItem::Model& m, size_t seed)
{
    seed = qHashMulti(seed, m.title, m.subtitle, m.value);
    seed = hashColor(m.rightImageColor, hashImage(m.rightImage, hashImage(m.leftImage, seed)));
    return qHashMulti(seed, m.alternativeBackground, int(m.style));
}

SmartValueViewItem::SmartValueViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 13, 600)),
      subtitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))), valueLabel(makePlainLabel(this, 13, 600)),
      statusImageView(new ColoredImageView(this))
{
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The model's colour resolved at every layout, so a colour of the appearance follows it.
    statusImageView->colorClosure = [this] { return model_ ? model_->rightImageColor.resolved() : QColor(Qt::transparent); };
}

double SmartValueViewItem::fittedHeight() { return height + linesGrowth(); }

unsigned SmartValueViewItem::roundedCorners(Model::Style style)
{
    // The corners are bits of one mask, so stacked rows look like one block rounded at its outer
    // ends. A value outside the enumeration gets square corners.
    switch (style) {
    case Model::Style::top:
        return minXMinY | maxXMinY;
    case Model::Style::middle:
        return 0;
    case Model::Style::bottom:
        return minXMaxY | maxXMaxY;
    }
    return 0;
}

QColor SmartValueViewItem::rowColor(bool alternative, bool dark)
{
    const QColor base = colors::alternatingContentBackgroundColor(1, dark ? AppearanceName::darkAqua : AppearanceName::aqua);
    // White is mixed in at 0.03 in the dark and 0.5 in the light appearance. The result depends on
    // the arguments, so the caller passes the current appearance at each paint.
    return alternative ? colors::blended(base, Qt::white, dark ? 0.03 : 0.5) : base;
}

void SmartValueViewItem::setup(const Model& m)
{
    model_ = m;
    titleLabel->setText(m.title);
    subtitleLabel->setText(m.subtitle);
    valueLabel->setText(m.value);
    statusImageView->setImage(m.rightImage);
    statusImageView->setColor(m.rightImageColor.resolved());
    statusImageView->relayout();
    // A repaint is enough here: unlike in the disk row, the places of the children depend on the
    // row's size and the font, not on the model.
    update();
}

void SmartValueViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // At a width of 600 the value gets 180 and stands from 376 to 556, the titles get 324 from 48,
    // and the status image starts at 566. Below 540 the value shrinks to a third of the row.
    const int valueW = std::min(180, w / 3);
    const int h = QWidget::height(), title = titleLine(), subtitle = subtitleLine();
    const int top = (h - title - subtitle) / 2;
    titleLabel->setGeometry(48, top, std::max(0, w - 48 - valueW - 48), title);
    subtitleLabel->setGeometry(48, top + title, std::max(0, w - 48 - valueW - 48), subtitle);
    valueLabel->setGeometry(w - 44 - valueW, 0, valueW, h);
    statusImageView->setGeometry(w - 34, (h - 20) / 2, 20, 20);
}

void SmartValueViewItem::paintEvent(QPaintEvent*)
{
    if (!model_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(rect(), 8, roundedCorners(model_->style)), rowColor(model_->alternativeBackground, isDarkMode()));
    // The icon as a template in the accent colour (the model's image stays as it is).
    paintTinted(p, QRectF(14, (QWidget::height() - 22) / 2, 22, 22), model_->leftImage, ColorRef::accent().resolved());
}

} // namespace mavrel::ui
