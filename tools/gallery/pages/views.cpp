// The title views, card surfaces, materials (every preset, enabled and disabled, with a rim), and the small
// single-behaviour widgets, each with long texts and empty values.
#include "Gallery.h"

#include "mavrel/kit/AspectFillImageView.h"
#include "mavrel/kit/Material.h"
#include "mavrel/support/Assets.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/views/CardSurfaces.h"
#include "mavrel/ui/views/PlainViews.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>

namespace gallery_views {

using namespace mavrel;
using namespace mavrel::ui;
using kit::AspectFillImageView;

const QString longText = QStringLiteral("<b>A very long group name</b> with markup that must show as plain text, kept by com.example.helper and "
                                        "its agents in three folders of the home directory, which goes on for more lines than fit");

// A page with the window colour, children placed by hand.
QWidget* viewsPage()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    return page;
}

QLabel* viewsCaption(QWidget* page, const QString& text, int x, int y)
{
    auto* label = makePlainLabel(page, 10, 400, ColorRef::named(ColorRef::Role::secondaryLabel));
    label->setText(text);
    label->setGeometry(x, y, 420, 16);
    return label;
}

// Stripes behind the materials, so what blends and what covers shows.
class StripedBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor colors[] = {QColor(255, 59, 48), QColor(0, 122, 255), QColor(52, 199, 89), QColor(255, 204, 0)};
        for (int i = 0; i * 24 < width() + height(); ++i) {
            p.setPen(QPen(colors[i % 4], 10));
            p.drawLine(i * 24, 0, i * 24 - height(), height());
        }
    }
};

QWidget* titlesPage()
{
    QWidget* page = viewsPage();
    viewsCaption(page, QStringLiteral("Header before a group is chosen"), 16, 8);
    auto* fresh = new GroupResultHeaderView(page);
    fresh->setGeometry(16, 26, 420, 110);
    viewsCaption(page, QStringLiteral("Header with long texts (four lines at most)"), 460, 8);
    auto* full = new GroupResultHeaderView(page);
    full->setGeometry(460, 26, 420, 110);
    full->setup({longText, longText + QLatin1Char(' ') + longText});
    viewsCaption(page, QStringLiteral("Header with no texts"), 16, 146);
    auto* none = new GroupResultHeaderView(page);
    none->setGeometry(16, 164, 420, 80);
    none->setup({});
    viewsCaption(page, QStringLiteral("Title bar over a content view"), 460, 146);
    auto* wrapping = new NavigationHeaderWrappingView(page);
    wrapping->setGeometry(460, 164, 420, 220);
    auto* content = new CardBackgroundView;
    wrapping->setup({content, longText});
    viewsCaption(page, QStringLiteral("Title bar with an empty title"), 16, 254);
    auto* emptyTitle = new NavigationHeaderWrappingView(page);
    emptyTitle->setGeometry(16, 272, 420, 112);
    emptyTitle->setup({nullptr, QString()});
    return page;
}

QWidget* surfacesPage()
{
    QWidget* page = viewsPage();
    int x = 16;
    for (bool vibrant : {true, false}) {
        viewsCaption(page, vibrant ? QStringLiteral("Card background, vibrant") : QStringLiteral("Card background"), x, 8);
        auto* card = new CardBackgroundView(page);
        card->isVibrant = vibrant;
        card->updateAppearance();
        card->setGeometry(x, 26, 200, 120);
        x += 216;
    }
    viewsCaption(page, QStringLiteral("Borders: hairline, fill, none"), x, 8);
    for (int i = 0; i < 3; ++i) {
        auto* border = new BorderView(page);
        border->setGeometry(x, 30 + i * 36, 200, 24);
        if (i < 2)
            border->color = QColor(0, 122, 255);
        border->isHairline = i == 0;
    }
    viewsCaption(page, QStringLiteral("Card material (draws nothing)"), 16, 160);
    auto* stripes = new StripedBackdrop(page);
    stripes->setGeometry(16, 178, 200, 100);
    (new CardMaterialView(stripes))->setGeometry(20, 20, 160, 60);
    viewsCaption(page, QStringLiteral("Large badges: health, temperature, no model"), 232, 160);
    const std::pair<ImageAsset, QColor> badges[] = {{Asset::Icons::healthBadgeIcon, QColor(52, 199, 89)}, {Asset::Icons::tempBadgeIcon, QColor(255, 149, 0)}};
    int bx = 232;
    for (const auto& [icon, color] : badges) {
        auto* badge = new LargeBadgeView(page);
        badge->setGeometry(bx, 178, 120, 120);
        badge->setup({assetImage(icon, {68, 68}, Qt::white), ColorRef::fixedColor(color.lighter(130)), ColorRef::fixedColor(color.darker(140))});
        bx += 136;
    }
    (new LargeBadgeView(page))->setGeometry(bx, 178, 120, 120);
    return page;
}

QWidget* materialsPage()
{
    using M = kit::NSMaterialView;
    QWidget* page = viewsPage();
    auto* stripes = new StripedBackdrop(page);
    stripes->setGeometry(0, 0, 900, 520);
    const std::pair<const char*, M::Effect*> presets[] = {
        {"clear", &M::Effect::clear()},
        {"mediumLight", &M::Effect::mediumLight()},
        {"panelLight", &M::Effect::panelLight()},
        {"panelDark", &M::Effect::panelDark()},
        {"panelDarkReducedTransparency", &M::Effect::panelDarkReducedTransparency()},
        {"panelDarkIncreasedContrast", &M::Effect::panelDarkIncreasedContrast()},
        {"panelLightReducedTransparency", &M::Effect::panelLightReducedTransparency()},
        {"panelLightIncreasedContrast", &M::Effect::panelLightIncreasedContrast()},
        {"light", &M::Effect::light()},
        {"ultraLight", &M::Effect::ultraLight()},
        {"mediumDark", &M::Effect::mediumDark()},
        {"dark", &M::Effect::dark()},
        {"ultraDark", &M::Effect::ultraDark()},
        {"selection", &M::Effect::selection()},
    };
    int i = 0;
    for (const auto& [name, effect] : presets) {
        auto* view = new M(stripes);
        view->setGeometry(16 + (i % 4) * 220, 16 + (i / 4) * 100, 200, 84);
        view->setCornerRadius(12);
        view->setEffect(*effect);
        view->setState(M::State::active);
        // Light text on the dark looks.
        const bool darkLook = effect->tintColor().lightnessF() < 0.5 && effect->tintColor().alphaF() > 0.3;
        auto* label = makePlainLabel(view, 11, 600, ColorRef::fixedColor(darkLook ? Qt::white : Qt::black));
        label->setText(QString::fromLatin1(name));
        label->setGeometry(10, 8, 180, 18);
        ++i;
    }
    // The panel look with its rim, and the same effect disabled (reduced transparency): opaque, the tint over the
    // backdrop colour.
    M::Effect rimmed = M::Effect::panelDark();
    rimmed.rimWidth = {0.5, 0.5};
    for (bool disabled : {false, true}) {
        auto* view = new M(stripes);
        view->setGeometry(16 + (i % 4) * 220, 16 + (i / 4) * 100, 200, 84);
        view->setCornerRadius(12);
        view->setEffect(rimmed);
        view->setReduceTransparency(disabled);
        view->setState(M::State::active);
        auto* label = makePlainLabel(view, 11, 600, ColorRef::fixedColor(Qt::white));
        label->setText(disabled ? QStringLiteral("panelDark, rim, disabled") : QStringLiteral("panelDark with rim"));
        label->setGeometry(10, 8, 180, 18);
        ++i;
    }
    return page;
}

QWidget* plainWidgetsPage()
{
    QWidget* page = viewsPage();
    QImage wide(320, 120, QImage::Format_ARGB32_Premultiplied);
    {
        wide.fill(QColor(0, 122, 255));
        QPainter p(&wide);
        p.fillRect(0, 0, 40, 120, QColor(255, 59, 48));
        p.fillRect(280, 0, 40, 120, QColor(255, 59, 48));
        p.fillRect(140, 20, 40, 80, Qt::white);
    }
    viewsCaption(page, QStringLiteral("Aspect fill: wide image, empty"), 16, 8);
    auto* fill = new AspectFillImageView(page);
    fill->setGeometry(16, 26, 120, 120);
    fill->setImage(makeImage(wide));
    (new AspectFillImageView(page))->setGeometry(150, 26, 120, 120);

    viewsCaption(page, QStringLiteral("Height hugging (wraps), width hugging, empty"), 300, 8);
    auto* height = new RSHeightHuggingTextField(page);
    height->setText(longText);
    height->setGeometry(300, 26, 260, height->heightForWidth(260));
    auto* width = new RSWidthHuggingTextField(page);
    width->setText(QStringLiteral("One line, as wide as it needs"));
    width->setGeometry(580, 26, width->sizeHint().width(), 20);
    auto* empty = new RSHeightHuggingTextField(page);
    empty->setGeometry(580, 56, 200, empty->heightForWidth(200));

    viewsCaption(page, QStringLiteral("Outline without triangles"), 16, 160);
    auto* model = new QStandardItemModel(page);
    for (const QString& group : {QStringLiteral("Caches"), longText}) {
        auto* item = new QStandardItem(group);
        item->appendRow(new QStandardItem(QStringLiteral("com.example.helper")));
        item->appendRow(new QStandardItem(QString()));
        model->appendRow(item);
    }
    auto* outline = new DisclosurelessOutlineView(page);
    outline->setHeaderHidden(true);
    outline->setModel(model);
    outline->expandAll();
    outline->setGeometry(16, 178, 300, 140);

    viewsCaption(page, QStringLiteral("Split view without a divider"), 340, 160);
    auto* split = new DividerlessSplitView(page);
    auto* left = new CardBackgroundView;
    auto* right = new BorderView;
    right->color = QColor(52, 199, 89);
    right->isHairline = false;
    split->addWidget(left);
    split->addWidget(right);
    split->setGeometry(340, 178, 300, 140);

    viewsCaption(page, QStringLiteral("Vibrant image and text"), 660, 160);
    auto* image = new VibrantImageView(page);
    image->setImage(assetImage(Asset::Icons::healthBadgeIcon, {48, 48}, QColor(52, 199, 89)));
    image->setGeometry(660, 178, 48, 48);
    auto* text = new VibrantTextField(page);
    text->setText(longText);
    text->setGeometry(716, 190, 170, 20);
    return page;
}

const bool registered = [] {
    const QString area = QStringLiteral("views");
    gallery::add({area, QStringLiteral("views-titles-and-headers"), QSize(900, 400), [] { return titlesPage(); }});
    gallery::add({area, QStringLiteral("views-card-surfaces"), QSize(900, 320), [] { return surfacesPage(); }});
    gallery::add({area, QStringLiteral("views-materials"), QSize(900, 520), [] { return materialsPage(); }});
    gallery::add({area, QStringLiteral("views-plain-widgets"), QSize(900, 340), [] { return plainWidgetsPage(); }});
    return true;
}();

} // namespace gallery_views
