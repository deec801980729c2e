// The view kit: separators, overlay backgrounds, buttons, the segmented control, setting rows, help buttons,
// stretched text, the wallpaper and a vibrancy strip.
#include "Gallery.h"
#include "Samples.h"

#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"
#include "mavrel/viewkit/Controls.h"
#include "mavrel/viewkit/Images.h"
#include "mavrel/viewkit/Interaction.h"
#include "mavrel/viewkit/Introspection.h"
#include "mavrel/viewkit/Views.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace gallery_viewkit {

using namespace mavrel;
using namespace mavrel::viewkit;
using mavrel::gallery::Context;

// Storage the sample controls bind to; the gallery builds each view afresh, so shared values are fine.
bool switchOn = true;
// Bound to the row shown as disabled. The controls keep the address of these variables, so they
// must outlive the widgets, which globals do.
bool switchOff = false;
// Has to lie within the 0 to 1 range of the opacity slider.
float decimal = 0.5f;
// Has to lie within the 1 to 8 range of the columns slider. The type matters as well, because
// Binding<int64_t> takes a pointer to exactly that.
int64_t whole = 3;
// Holds the value of the chosen segment; 0 is "Popular".
int64_t segment = 0;

// Puts a caption above the content. The layout makes both children of the returned widget, so
// content must be a widget that nothing else owns.
QWidget* labelled(const QString& text, QWidget* content)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(text);
    caption->setTextFormat(Qt::PlainText);
    l->addWidget(caption);
    l->addWidget(content);
    return w;
}

// The shapes and helpers drawn outright: line, top-rounded rectangle, continuous corners, trimmed arcs and a
// vibrant fill.
class ShapesSheet : public QWidget {
public:
    // The sheet has no children or layout to give it a size, so it states one. The drawing ends at
    // 506 across (446 for the last shape plus its 60) and 90 down, which fits.
    ShapesSheet() { setMinimumSize(560, 120); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint, so a change in the environment or the palette shows at the next one.
        const RenderEnv env = renderEnv(this);
        const QColor fg = palette().color(QPalette::WindowText);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shifts add up, so each shape is drawn at its own origin: the left edges come to 10,
        // 90, 170 and 270, then 446 after the four arcs. A change to one shift moves everything
        // after it.
        p.translate(10, 10);
        p.setPen(QPen(fg, 2));
        // The two calls use the same rectangle and differ only in the flag, so both lines appear
        // over each other.
        p.drawPath(linePath(QRectF(0, 0, 60, 40), true));
        p.drawPath(linePath(QRectF(0, 0, 60, 40), false));
        p.translate(80, 0);
        p.fillPath(roundedCornerRectangle(QRectF(0, 0, 60, 80), 12), fg);
        p.translate(80, 0);
        p.fillPath(continuousRoundedRect(QRectF(0, 0, 80, 80), 20), colors::controlAccentColor());
        p.translate(100, 0);
        // One arc each for a quarter, a half, three quarters and the full circle.
        for (double f : {0.25, 0.5, 0.75, 1.0}) {
            p.setPen(QPen(fg, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(circleValuePath(QRectF(0, 0, 36, 36), f));
            // The arcs are 36 wide, so a step of 44 leaves 8 between them. The pen of 3 reaches
            // 1.5 past each edge, so 5 stay clear.
            p.translate(44, 0);
        }
        p.translate(0, 0);
        // The fill is drawn with the painter passed to the callback and not with p, so that it
        // goes through the vibrancy layers. Its colour is resolved for the same environment from
        // which the layers were made.
        paintVibrant(p, vibrancyLayers(env, 0.5), [&](QPainter& q) { q.fillRect(QRectF(0, 0, 60, 80), colors::panelBarBackground().resolved(appearance(env))); });
    }
};

// Runs the registration during static initialization. The widgets are made only inside the stored
// functions, because Qt needs its application object first.
const bool registered = [] {
    using gallery::add;
    const QString area = QStringLiteral("viewkit");
    add({area, QStringLiteral("viewkit-shapes"), QSize(580, 110), [] { return gallery::single(Context::panel, new ShapesSheet); }});
    add({area, QStringLiteral("viewkit-separators-and-backgrounds"), QSize(640, 240), [] {
             auto* w = new QWidget;
             auto* grid = new QGridLayout(w);
             grid->addWidget(labelled(QStringLiteral("separator"), gallery::single(Context::panel, new Separator(1, Qt::Horizontal), 200)), 0, 0);
             auto* contrast = new Separator(1, Qt::Horizontal);
             // Changes one value and leaves the others at their defaults, so the contrast is the
             // only difference from the separator beside it.
             RenderEnvValues high;
             high.increasedContrast = true;
             setRenderEnv(contrast, high);
             grid->addWidget(labelled(QStringLiteral("separator, high contrast"), gallery::single(Context::panel, contrast, 200)), 0, 1);
             // Builds the same overlay twice, active in column 0 and inactive in column 1.
             for (bool active : {true, false}) {
                 auto* holder = new QWidget;
                 holder->setFixedSize(200, 80);
                 // Made before the background, because later siblings lie on top in Qt; in the
                 // other order the wallpaper would hide the overlay.
                 auto* wallpaper = new BlurredWallpaperView(holder);
                 wallpaper->setGeometry(0, 0, 200, 80);
                 auto* bg = new OverlayBackground(holder);
                 // Leaves 20 at each side and 15 above and below, so the wallpaper stays visible
                 // around the overlay.
                 bg->setGeometry(20, 15, 160, 50);
                 RenderEnvValues state;
                 state.windowActive = active;
                 // Set once on the holder, not on either of the two views inside it.
                 setRenderEnv(holder, state);
                 grid->addWidget(labelled(active ? QStringLiteral("overlay, active") : QStringLiteral("overlay, inactive"), holder), 1, active ? 0 : 1);
             }
             auto* control = new QWidget;
             // The two backdrops of 95 with a gap of 10 fill the width of 200 exactly. They are
             // placed by hand, as the parent has no layout.
             control->setFixedSize(200, 40);
             (new OverlayControlBackground(false, control))->setGeometry(0, 0, 95, 40);
             (new OverlayControlBackground(true, control))->setGeometry(105, 0, 95, 40);
             grid->addWidget(labelled(QStringLiteral("control backdrop, enabled / disabled"), control), 2, 0);
             grid->addWidget(labelled(QStringLiteral("stretched text"), new StretchedTextView(QStringLiteral("Mavrel"), QFont(), QColor(0, 122, 255))), 2, 1);
             return w;
         }});
    add({area, QStringLiteral("viewkit-images-and-containers"), QSize(640, 250), [] {
             // A sample picture: a diagonal gradient with a mark in one corner, to show cropping and fitting.
             QImage picture(160, 90, QImage::Format_ARGB32_Premultiplied);
             {
                 // The block ends the painter before the picture is handed to any view; an image
                 // should not be passed on while it is still being painted.
                 QPainter p(&picture);
                 QLinearGradient g(0, 0, 160, 90);
                 g.setColorAt(0, QColor(255, 149, 0));
                 g.setColorAt(1, QColor(175, 82, 222));
                 p.fillRect(picture.rect(), g);
                 // The mark sits off centre, so it tells which edge was cropped and whether the
                 // picture was distorted.
                 p.fillRect(QRect(8, 8, 24, 24), Qt::white);
             }
             auto* w = new QWidget;
             auto* grid = new QGridLayout(w);
             struct Sample {
                 QString caption;
                 ImageScaling scaling;
             };
             // The box below is 120 × 120, narrower than the picture's 160 and taller than its 90,
             // so fitting it takes either a smaller scale, a distortion or a crop.
             const Sample samples[] = {{QStringLiteral("image, down"), ImageScaling::proportionallyDown},
                                       {QStringLiteral("image, stretched"), ImageScaling::axesIndependently},
                                       {QStringLiteral("image, up or down"), ImageScaling::proportionallyUpOrDown},
                                       {QStringLiteral("image, none"), ImageScaling::none}};
             int column = 0;
             for (const Sample& sample : samples) {
                 auto* image = new ImageView(picture, sample.scaling);
                 image->setFixedSize(120, 120);
                 grid->addWidget(labelled(sample.caption, image), 0, column++);
             }
             // The 120 × 60 box is wider in proportion than the picture. To fill it the picture
             // becomes 120 × 67.5 and loses some height; to fit, about 107 × 60 with room left at
             // the sides.
             auto* fill = new AnimatingImageView(picture, true);
             fill->setFixedSize(120, 60);
             grid->addWidget(labelled(QStringLiteral("fading image, fill"), fill), 1, 0);
             auto* fit = new AnimatingImageView(picture, false);
             fit->setFixedSize(120, 60);
             grid->addWidget(labelled(QStringLiteral("fading image, fit"), fit), 1, 1);
             auto* large = new QLabel;
             large->setFixedSize(120, 60);
             large->setAutoFillBackground(true);
             large->setPalette(QPalette(QColor(0, 122, 255)));
             auto* small = new QLabel(QStringLiteral("top"));
             small->setTextFormat(Qt::PlainText);
             // The coloured label is as large as the container, so only the small one shows the
             // alignment. It comes second in the list, after the label it has to be seen on.
             auto* container = new ContainerView(Qt::AlignTop | Qt::AlignLeft, {large, small});
             container->setFixedSize(120, 60);
             grid->addWidget(labelled(QStringLiteral("container, top leading"), container), 1, 2);
             return w;
         }});
    add({area, QStringLiteral("viewkit-inset-scroll"), QSize(320, 220), [] {
             auto* host = new QWidget;
             auto* column = new QWidget;
             auto* l = new QVBoxLayout(column);
             // Fourteen rows in the 176 pixels left under the band would have less than 13 each,
             // so the column has to scroll.
             for (int i = 1; i <= 14; ++i) {
                 auto* line = new QLabel(QStringLiteral("Setting %1").arg(i));
                 line->setTextFormat(Qt::PlainText);
                 l->addWidget(line);
             }
             // The inset of 44 has to equal the height of the header below. The scroll view is
             // made first, so that the header, a later sibling, lies over it.
             auto* scroll = new InsetScrollView(44, column, std::nullopt, host);
             scroll->setGeometry(0, 0, 320, 220);
             // The band's header lies over the scrolled content; the scroller starts below it.
             auto* header = new OverlayBackground(host);
             header->setGeometry(0, 0, 320, 44);
             auto* title = new QLabel(QStringLiteral("Widget settings"), header);
             title->setTextFormat(Qt::PlainText);
             title->move(12, 12);
             return host;
         }});
    add({area, QStringLiteral("viewkit-controls"), QSize(520, 360), [] {
             auto* w = new QWidget;
             auto* l = new QVBoxLayout(w);
             // Each segment carries the value written to the bound variable, so the numbers and
             // not the positions in the list decide what is stored.
             l->addWidget(new SegmentedControlView(kit::Binding<int64_t>::of(&segment), int64_t(1),
                                                   {{QStringLiteral("Popular"), 0}, {QStringLiteral("New"), 1}, {QStringLiteral("Follow"), 2}}));
             l->addWidget(new BoolSettingView(kit::Binding<bool>::of(&switchOn), QStringLiteral("Show in menu bar"), false));
             // Differs from the row above in the last argument, which is what disables it, and
             // starts off so that both looks are seen.
             l->addWidget(new BoolSettingView(kit::Binding<bool>::of(&switchOff), QStringLiteral("Disabled setting"), true));
             // The last two arguments here and in the next row are the ends of the range; the
             // bound variables start inside them.
             l->addWidget(new FloatSliderSettingView(kit::Binding<float>::of(&decimal), QStringLiteral("Opacity"), 0, 1));
             l->addWidget(new IntSliderSettingView(kit::Binding<int64_t>::of(&whole), QStringLiteral("Columns"), 1, 8));
             auto* helps = new QWidget;
             auto* hl = new QHBoxLayout(helps);
             // The action is empty, so a click does nothing in the gallery.
             hl->addWidget(new HelpButton([] {}));
             // The angle brackets have to appear as written; read as rich text, the word in them
             // would be taken for a tag and vanish.
             hl->addWidget(new InfoPopoverButton(QStringLiteral("Editing"), {QStringLiteral("Drag widgets <here>."), QStringLiteral("Click to select.")}));
             hl->addStretch(1);
             l->addWidget(helps);
             // Keeps the rows together at the top in place of spreading them over the page's
             // height.
             l->addStretch(1);
             return w;
         }});
    return true;
}();

} // namespace gallery_viewkit
