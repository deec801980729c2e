// The animated visualisations: the backdrop in its two looks, the sliding icon grid at two moments and with too few icons to fill a stack, and the
// standalone prism view. The GL ones draw under a display (the gallery run under a virtual one); on the plain
// offscreen platform they show their no-device look.
#include "Gallery.h"

#include "mavrel/support/Appearance.h"
#include "mavrel/visuals/AnimatingGridView.h"
#include "mavrel/visuals/PrismView.h"
#include "mavrel/visuals/VisualizationViewController.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace gallery_visuals {

using namespace mavrel::visuals;

// Rounded application-like icons in a spread of hues, each with its letter.
std::vector<QImage> galleryGridIcons(int count)
{
    std::vector<QImage> icons;
    for (int i = 0; i < count; ++i) {
        QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 128);
        const QColor c = QColor::fromHsv((i * 37) % 360, 170, 235);
        g.setColorAt(0, c.lighter(115));
        g.setColorAt(1, c.darker(120));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
        p.fillPath(shape, g);
        QFont f = p.font();
        f.setPixelSize(60);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(8, 8, 112, 112), Qt::AlignCenter, QString(QChar(u'A' + i % 26)));
        icons.push_back(img);
    }
    return icons;
}

QWidget* galleryGrid(int icons, double at)
{
    auto* v = new AnimatingGridView;
    v->setup({galleryGridIcons(icons)});
    v->freezeAt(at);
    return v;
}

const bool registered = [] {
    const QString area = QStringLiteral("visuals");
    mavrel::gallery::add({area, QStringLiteral("visuals-icon-grid-30s"), QSize(240, 240), [] { return galleryGrid(25, 30); }});
    mavrel::gallery::add({area, QStringLiteral("visuals-icon-grid-95s"), QSize(240, 240), [] { return galleryGrid(40, 95); }});
    mavrel::gallery::add({area, QStringLiteral("visuals-icon-grid-wide"), QSize(420, 300), [] { return galleryGrid(40, 60); }});
    mavrel::gallery::add({area, QStringLiteral("visuals-icon-grid-too-few"), QSize(240, 240), [] { return galleryGrid(8, 30); }});
    // The backdrop in both looks at a page's size.
    for (auto [name, look] : {std::pair{"prism", Visualization::prism}, std::pair{"blocks", Visualization::blocks}})
        mavrel::gallery::add({area, QStringLiteral("visuals-backdrop-") + QLatin1String(name), QSize(640, 400), [look] {
                                  auto* v = new VisualizationViewController;
                                  v->setVisualization(look);
                                  return static_cast<QWidget*>(v);
                              }});
    // The same looks as a session without a graphics processor shows them: one frame drawn on the processor.
    for (auto [name, look] : {std::pair{"prism", Visualization::prism}, std::pair{"blocks", Visualization::blocks}})
        mavrel::gallery::add({area, QStringLiteral("visuals-backdrop-still-") + QLatin1String(name), QSize(640, 400), [look] {
                                  VisualizationViewController::Options options;
                                  options.renderer = [] { return std::optional<mavrel::GLRendererKind>(mavrel::GLRendererKind::software); };
                                  auto* v = new VisualizationViewController(nullptr, options);
                                  v->setVisualization(look);
                                  return static_cast<QWidget*>(v);
                              }});
    mavrel::gallery::add({area, QStringLiteral("visuals-prism-view"), QSize(480, 320), [] {
                              auto* v = new PrismView;
                              v->setColors(mavrel::colors::generateAdjecentColors(QApplication::palette().color(QPalette::Highlight), 5));
                              if (v->prism())
                                  v->prism()->freezeSceneTime(9.0);
                              return static_cast<QWidget*>(v);
                          }});
    return true;
}();

} // namespace gallery_visuals
