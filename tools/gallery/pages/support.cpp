// The support layer's drawings: the asset catalog sheet, the status-bar title images and frames of the animations.
#include "Gallery.h"

#include "mavrel/support/Animations.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/Assets.h"

#include <QPainter>

#include <iterator>

namespace gallery_support {

using namespace mavrel;

// Draws with a function, at a fixed size.
class Drawing : public QWidget {
public:
    // The function is kept and called again on every repaint, so whatever it captures must stay
    // valid for as long as the widget lives. The pages below capture nothing or a plain value.
    explicit Drawing(std::function<void(QPainter&, const QWidget*)> draw) : draw_(std::move(draw)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A new painter for each event, so a font or pen the function changes doesn't carry over
        // into the next repaint.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        draw_(p, this);
    }

private:
    std::function<void(QPainter&, const QWidget*)> draw_;
};

// Twelve cells of 72 pixels make the catalog 864 pixels wide. The page size and the drawing both
// use these two numbers, so they change together.
constexpr int cell = 72, columns = 12;

// Rounds the images and the colours up to whole rows separately, because the colours start on a
// row of their own. With 25 images and 5 colours that is 3 + 1 = 4 rows, though 30 cells in one
// run would fit in 3.
int catalogRows()
{
    const int images = int(std::size(Asset::allImageNames)), colours = int(std::size(Asset::allColorNames));
    return (images + columns - 1) / columns + (colours + columns - 1) / columns;
}

const bool registered = [] {
    using gallery::add;
    const QString area = QStringLiteral("support");
    add({area, QStringLiteral("support-catalog"), QSize(columns * cell, catalogRows() * cell), [] {
             return new Drawing([](QPainter& p, const QWidget* w) {
                 p.fillRect(w->rect(), w->palette().color(QPalette::Window));
                 QFont small = p.font();
                 small.setPointSizeF(5.5);
                 p.setFont(small);
                 p.setPen(w->palette().color(QPalette::WindowText));
                 int i = 0;
                 for (const char* name : Asset::allImageNames) {
                     // The index runs left to right, then down: cell 14 is column 2 of row 1, at x
                     // 144 and y 72.
                     const QRect r((i % columns) * cell, (i / columns) * cell, cell, cell);
                     // A name without an image still gets its caption, so a gap in the catalog
                     // shows as an empty cell with a name under it. The icon's area is 40 by 44
                     // pixels, and the caption takes the bottom 18.
                     if (const auto icon = assets::imageNamed(QString::fromLatin1(name)))
                         icon->paint(&p, r.adjusted(16, 6, -16, -22));
                     p.drawText(r.adjusted(2, cell - 18, -2, 0), Qt::AlignHCenter | Qt::TextWordWrap, QString::fromLatin1(name));
                     ++i;
                 }
                 // Moves on to the start of the next row unless the images ended exactly on one:
                 // 25 becomes 36, while 24 stays 24. This has to agree with catalogRows(), or the
                 // last colours would fall outside the page.
                 i = ((i + columns - 1) / columns) * columns;
                 for (const char* name : Asset::allColorNames) {
                     const QRect r((i % columns) * cell, (i / columns) * cell, cell, cell);
                     if (const auto c = assets::colorNamed(QString::fromLatin1(name))) {
                         // The light colour fills the left half and the dark one the right, each
                         // 30 pixels wide and meeting in the middle of the cell.
                         p.fillRect(r.adjusted(6, 6, -cell / 2, -22), c->resolved(AppearanceName::aqua));
                         p.fillRect(r.adjusted(cell / 2, 6, -6, -22), c->resolved(AppearanceName::darkAqua));
                     }
                     p.drawText(r.adjusted(2, cell - 18, -2, 0), Qt::AlignHCenter | Qt::TextWordWrap, QString::fromLatin1(name));
                     ++i;
                 }
             });
         }});
    // The size works out to 222 by 144: four images 48 pixels wide with three gaps of 10. The step
    // of 58 in the loop is one image and one gap, so the last image starts at 174 and ends at the
    // right edge.
    add({area, QStringLiteral("support-status-titles"), QSize(6 * 8 * 4 + 30, 18 * 8), [] {
             return new Drawing([](QPainter& p, const QWidget* w) {
                 p.fillRect(w->rect(), Qt::white);
                 int x = 0;
                 for (const char* t : {"CPU", "GPU", "TEMP", "FN"}) {
                     p.drawPixmap(x, 0, StatusTitleImage::render(QString::fromLatin1(t)).pixmap(QSize(48, 144)));
                     x += 58;
                 }
             });
         }});
    for (auto a : {MavrelAnimation::success, MavrelAnimation::error, MavrelAnimation::rippleLoading, MavrelAnimation::radar, MavrelAnimation::heart,
                   MavrelAnimation::envelope, MavrelAnimation::checkStripes}) {
        add({area, QStringLiteral("support-animation-") + mavrelAnimation::name(a), QSize(400, 100), [a] {
                 // The animation is captured by value here as well, since the drawing function
                 // runs on repaints long after the loop has ended.
                 return new Drawing([a](QPainter& p, const QWidget* w) {
                     p.fillRect(w->rect(), w->palette().color(QPalette::Window));
                     const int n = mavrelAnimation::frameCount(a);
                     // Four frames spread evenly from the start. Multiplying before dividing keeps
                     // the integer result useful: 10 frames give 0, 2, 5 and 7, where k / 4 on its
                     // own would be 0 each time. As k stops at 3, the index stays below the frame
                     // count.
                     for (int k = 0; k < 4; ++k)
                         p.drawImage(k * 100, 0, mavrelAnimation::renderFrame(a, n * k / 4, QSize(100, 100)));
                 });
             }});
    }
    return true;
}();

} // namespace gallery_support
