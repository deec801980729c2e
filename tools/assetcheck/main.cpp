/*
 * Draws the catalogued images and colours, four status titles and five animations into PNG files,
 * in the folder named by the first argument or else in "support-renders". One running index places
 * both images and colours on the catalogue sheet, so their two loops have to run in this order.
 * Each picture has its own painter, which is ended before the picture is saved. The folder's
 * absolute path is printed last.
 */
#include "mavrel/support/Animations.h"
#include "mavrel/support/Assets.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>

using namespace mavrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("support-renders");
    QDir().mkpath(out);

    // Every catalogued image and colour on one sheet.
    const int cell = 72, columns = 12;
    const int imageCount = static_cast<int>(std::size(Asset::allImageNames));
    const int colorCount = static_cast<int>(std::size(Asset::allColorNames));
    // Images and colours are rounded up to whole rows separately, because the colours start on a
    // row of their own: 25 images and 12 colours take 3 + 1 rows.
    const int rows = (imageCount + columns - 1) / columns + (colorCount + columns - 1) / columns;
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont small = p.font();
    small.setPointSizeF(5.5);
    p.setFont(small);
    int i = 0;
    for (const char* name : Asset::allImageNames) {
        const QRect r((i % columns) * cell, (i / columns) * cell, cell, cell);
        assets::imageNamed(name)->paint(&p, r.adjusted(16, 6, -16, -22));
        p.drawText(r.adjusted(2, cell - 18, -2, 0), Qt::AlignHCenter | Qt::TextWordWrap, name);
        ++i;
    }
    // Rounds the index up to the next row start: 25 becomes 36, while 24 stays 24.
    i = ((i + columns - 1) / columns) * columns;
    for (const char* name : Asset::allColorNames) {
        const QRect r((i % columns) * cell, (i / columns) * cell, cell, cell);
        const auto c = assets::colorNamed(name);
        p.fillRect(r.adjusted(6, 6, -cell / 2, -22), c->resolved(AppearanceName::aqua));
        p.fillRect(r.adjusted(cell / 2, 6, -6, -22), c->resolved(AppearanceName::darkAqua));
        p.drawText(r.adjusted(2, cell - 18, -2, 0), Qt::AlignHCenter | Qt::TextWordWrap, name);
        ++i;
    }
    p.end();
    sheet.save(out + "/catalog.png");

    // Title images at 8x scale.
    QImage titles(6 * 8 * 4 + 30, 18 * 8, QImage::Format_ARGB32_Premultiplied);
    titles.fill(Qt::white);
    QPainter tp(&titles);
    // Four titles 48 pixels wide at steps of 58 end at 3 * 58 + 48 = 222, the exact width of the
    // picture.
    int x = 0;
    for (const char* t : {"CPU", "GPU", "TEMP", "FN"}) {
        tp.drawPixmap(x, 0, StatusTitleImage::render(t).pixmap(QSize(48, 144)));
        x += 58;
    }
    tp.end();
    titles.save(out + "/status-titles.png");

    for (auto a : {MavrelAnimation::success, MavrelAnimation::error, MavrelAnimation::rippleLoading, MavrelAnimation::radar,
                   MavrelAnimation::heart}) {
        // The strip takes the frames at 0, 1/4, 1/2 and 3/4 of the run: of 40 frames, 0, 10, 20
        // and 30. The index stays below n.
        const int n = mavrelAnimation::frameCount(a);
        QImage strip(4 * 100, 100, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::white);
        QPainter sp(&strip);
        for (int k = 0; k < 4; ++k)
            sp.drawImage(k * 100, 0, mavrelAnimation::renderFrame(a, n * k / 4, QSize(100, 100)));
        sp.end();
        strip.save(out + "/animation-" + mavrelAnimation::name(a) + ".png");
    }
    std::printf("wrote %s\n", qPrintable(QDir(out).absolutePath()));
    return 0;
}
