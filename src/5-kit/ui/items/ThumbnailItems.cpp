/*
 * Draws two kinds of picture tile: a picture above three text blocks, and a card with a picture
 * above a title and subtitle. setup() stores the picture and the texts, resizeEvent() gives the
 * text its room first, and paintEvent() draws the picture into what is left. Painting relies on
 * results of the layout, the stored image height in one tile and the title's position in the
 * other, so setup() runs the layout itself before the repaint takes place.
 */
#include <algorithm>
#include "mavrel/ui/items/CardItems.h"

#include "mavrel/support/TextMetrics.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace mavrel::ui {

namespace {

// Scales the picture with its proportions kept and centres it on the box. A 200 by 100 picture in
// a 100 by 100 box is drawn 200 by 100 from x = -50 when cropping, and 100 by 50 from y = 25
// otherwise. Nothing is clipped here, so a cropping caller has to set the clip first.
void paintThumbnailImage(QPainter& p, const ImageRef& image, const QRectF& box, bool cropToFill)
{
    if (!image || box.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = image->deviceIndependentSize().scaled(box.size(), cropToFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), *image);
}

} // namespace

// ----- Hero -----

size_t qHash(const HeroViewItem::Model& m, size_t seed)
{
    // Each hash is the seed of the next, so it matters which field a text stands in.
    return hashImage(m.image, hashOptional(m.description, hashOptional(m.detail, hashOptional(m.title, seed))));
}

HeroViewItem::HeroViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makeLineLimitedLabel(this, 17, 700, ColorRef::named(ColorRef::Role::label), 2)),
      detailLabel(makeLineLimitedLabel(this, 11, 600, ColorRef::named(ColorRef::Role::secondaryLabel), 1)),
      descriptionLabel(makeLineLimitedLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel), 2))
{
    titleLabel->setWordWrap(true);
    descriptionLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void HeroViewItem::setup(const Model& m)
{
    image_ = m.image;
    titleLabel->setText(textOrEmpty(m.title));
    detailLabel->setText(textOrEmpty(m.detail));
    descriptionLabel->setText(textOrEmpty(m.description));
    // New texts can wrap to another number of lines, which changes the label heights and the room
    // for the picture.
    resizeEvent(nullptr);
    update();
}

void HeroViewItem::resizeEvent(QResizeEvent*)
{
    // The lines first, each as tall as its font needs: the detail (one line), the title and the description (two
    // lines each, as many as they take); the picture on top gets the rest, 60 % of the height at most.
    const int w = width();
    const int detailH = lineHeight(detailLabel->font());
    const int titleH = titleLabel->heightForWidth(w);
    const int descH = descriptionLabel->heightForWidth(w);
    const int lines = 10 + detailH + 2 + titleH + 4 + descH;
    // If the text needs 100 px, a height of 200 gives the picture min(120, 100) = 100. A height of
    // 300 gives it min(180, 200) = 180 and leaves 20 px free at the bottom. A tile too short for
    // its text gets no picture.
    imageHeight_ = std::max(0, std::min(int(height() * 0.6), height() - lines));
    detailLabel->setGeometry(0, imageHeight_ + 10, w, detailH);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap of 2.
    titleLabel->setGeometry(0, detailLabel->geometry().bottom() + 1 + 2, w, titleH);
    descriptionLabel->setGeometry(0, titleLabel->geometry().bottom() + 1 + 4, w, descH);
}

void HeroViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), imageHeight_);
    // The clip has to come before the drawing, since a picture scaled to fill reaches beyond the
    // box. The fill under it shows when there is no picture or where the picture is transparent.
    p.setClipPath(roundedPath(box, 10, minXMinY | maxXMinY));
    p.fillRect(box, ColorRef::named(ColorRef::Role::tertiaryFill).resolved());
    paintThumbnailImage(p, image_, box, true);
}

// ----- Large thumbnail -----

size_t qHash(const LargeThumbnailViewItem::Model& m, size_t seed)
{
    return hashImage(m.image, hashOptional(m.subtitle, hashOptional(m.title, seed)));
}

LargeThumbnailViewItem::LargeThumbnailViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 14, 600)),
      subtitleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    // A subtitle that is a sentence takes a second line rather than being cut.
    subtitleLabel->setWordWrap(true);
    // A one-line subtitle stays directly under the title instead of floating in the middle of its
    // two-line space.
    subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LargeThumbnailViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    subtitleLabel->setText(textOrEmpty(m.subtitle));
    resizeEvent(nullptr);
    image_ = m.image;
    update();
}

void LargeThumbnailViewItem::resizeEvent(QResizeEvent*)
{
    const int w = width(), h = height();
    // Two lines kept for every subtitle, so the titles of a row of tiles line up.
    const int subtitleHeight = std::max(2 * subtitleLabel->fontMetrics().lineSpacing(), subtitleLabel->heightForWidth(w - 28));
    // Placed from the bottom edge upwards. With a height of 200 and a subtitle height of 28, the
    // subtitle starts at 160 and the title at 140.
    subtitleLabel->setGeometry(14, h - 12 - subtitleHeight, w - 28, subtitleHeight);
    titleLabel->setGeometry(14, h - 12 - subtitleHeight - 20, w - 28, 20);
}

void LargeThumbnailViewItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    BackgroundView::paintCardLook(p, rect());
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedPath(QRectF(rect()).adjusted(1, 1, -1, -1), 15, allCorners));
    // The picture is shown whole and ends above the title: with the title at 140 it may use y = 12
    // to 132. If the title sits too high, the box comes out empty and nothing is drawn.
    paintThumbnailImage(p, image_, QRectF(0, 0, width(), std::max(0, titleLabel->y() - 4)).adjusted(12, 12, -12, -4), false);
}

} // namespace mavrel::ui
