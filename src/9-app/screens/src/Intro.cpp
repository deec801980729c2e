/*
 * Shows an introduction page whose texts, features, artwork and buttons come from an
 * IntroProvider. setIntroProvider() takes ownership of the provider and setup() fills the fixed
 * skeleton made in the constructor, while the buttons and the warning row wait for
 * updateActions(), which runs at each show. Rows and buttons are rebuilt rather than updated, with
 * clearLayout() removing the old ones first. Views handed over by the provider are reparented into
 * the page and remembered in children_, so that the next setup() can remove them.
 */
#include "mavrel/screens/Intro.h"

#include "mavrel/support/AssetTypes.h"
#include "mavrel/ui/views/TitleViews.h"

#include <QApplication>
#include <algorithm>
#include <deque>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace mavrel::screens {

// Empties the layout but keeps the layout itself for refilling. Widgets are deleted at once, not
// on the next event loop turn, so pointers to them are dead on return.
void clearLayout(QBoxLayout* layout)
{
    // takeAt() hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the widget goes separately. A
        // nested layout is emptied first and is then itself the item deleted below; a stretch has
        // neither and just goes.
        if (QWidget* w = item->widget())
            delete w;
        else if (auto* inner = qobject_cast<QBoxLayout*>(item->layout()))
            clearLayout(inner);
        delete item;
    }
}

QPixmap accentPixmap(const QIcon& icon, QSize size, qreal dpr)
{
    if (icon.isNull())
        return {};
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    // The intro pages are made again on every visit: a drawing rendered and tinted once is kept per icon, size,
    // scale and accent (and icon theme, which may draw a themed icon differently). A few dozen at most.
    struct Kept {
        qint64 icon;
        QSize size;
        qreal dpr;
        QRgb accent;
        QString theme;
        QPixmap pixmap;
    };
    // Shared by all callers and searched from the front. When 48 drawings are held, the one stored
    // longest ago makes room, however recently it was used.
    static std::deque<Kept> kept;
    constexpr std::size_t keptMost = 48;
    const QString theme = QIcon::themeName();
    for (const Kept& k : kept)
        if (k.icon == icon.cacheKey() && k.size == size && k.dpr == dpr && k.accent == accent.rgba() && k.theme == theme)
            return k.pixmap;
    // A null result is returned without being kept, so an icon that could not be drawn is tried
    // again next time.
    QPixmap pm = icon.pixmap(size, dpr);
    if (pm.isNull())
        return pm;
    // The catalogue's line icons are drawn in black; the accent keeps them visible in both appearances.
    QPainter p(&pm);
    // SourceIn takes the colour from the accent and multiplies its alpha by that of the drawing,
    // so transparent areas stay transparent and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), accent);
    // Painting has to end before the pixmap is copied into the list and returned.
    p.end();
    if (kept.size() >= keptMost)
        kept.pop_front();
    kept.push_back({icon.cacheKey(), size, dpr, accent.rgba(), theme, pm});
    return pm;
}

// ----- Feature row -----

IntroFeatureView::IntroFeatureView(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    icon_ = new QLabel(this);
    // The icon column keeps its 36 by 36 even without a picture, so the texts of all features line
    // up.
    icon_->setFixedSize(36, 36);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Two lines of title and three of description at most, the last cut with an ellipsis.
    title_ = new ui::LineLimitedLabel(this, ui::ColorRef::named(ui::ColorRef::Role::label), 2);
    QFont tf = title_->font();
    tf.setPixelSize(14);
    tf.setWeight(QFont::DemiBold);
    title_->setFont(tf);
    description_ = new ui::LineLimitedLabel(this, ui::ColorRef::named(ui::ColorRef::Role::secondaryLabel), 3);
    QFont df = description_->font();
    df.setPixelSize(12);
    description_->setFont(df);
    texts->addWidget(title_);
    texts->addWidget(description_);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

// A feature without an icon clears the picture. The tint and the pixel ratio are those of this
// moment; the row does not follow later changes by itself.
void IntroFeatureView::setup(const IntroFeature& model)
{
    title_->setText(model.title);
    description_->setText(model.description);
    icon_->setPixmap(model.icon.isNull() ? QPixmap() : accentPixmap(model.icon, QSize(32, 32), devicePixelRatioF()));
}

QString IntroFeatureView::title() const { return title_->text(); }

// ----- Provider -----

IntroProvider::~IntroProvider()
{
    // The screen owns the views it was handed; a provider outliving its screen must not leave them behind.
    if (!introViewController) {
        // setup() sets introViewController, so a provider never given to a screen deletes its
        // views here as well.
        delete backgroundViewController.data();
        delete artworkView.data();
    }
}

// ----- Screen -----

IntroViewController::IntroViewController(QWidget* parent) : QWidget(parent)
{
    // Background and content overlap and belong to no common layout: resizeEvent() sizes both, and
    // the raise() at the end of the constructor keeps the content in front.
    background_ = new QWidget(this);
    background_->setObjectName(QStringLiteral("introBackground"));
    new QVBoxLayout(background_);
    background_->layout()->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    auto* outer = new QHBoxLayout(content_);
    outer->setContentsMargins(48, 36, 48, 36);
    outer->setSpacing(36);

    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    titleLabel_ = new QLabel(content_);
    titleLabel_->setObjectName(QStringLiteral("introTitle"));
    QFont tf = titleLabel_->font();
    tf.setPixelSize(32);
    tf.setBold(true);
    titleLabel_->setFont(tf);
    titleLabel_->setWordWrap(true);
    descriptionLabel_ = new QLabel(content_);
    descriptionLabel_->setObjectName(QStringLiteral("introDescription"));
    descriptionLabel_->setWordWrap(true);
    QFont df = descriptionLabel_->font();
    df.setPixelSize(14);
    descriptionLabel_->setFont(df);
    auto* separator = new QFrame(content_);
    separator->setFrameShape(QFrame::HLine);
    separator->setForegroundRole(QPalette::Mid);
    featuresBox_ = new QWidget(content_);
    featuresLayout_ = new QVBoxLayout(featuresBox_);
    featuresLayout_->setContentsMargins(0, 6, 0, 6);
    featuresLayout_->setSpacing(16);
    actions_ = new QWidget(content_);
    actionsLayout_ = new QHBoxLayout(actions_);
    actionsLayout_->setContentsMargins(0, 0, 0, 0);
    actionsLayout_->setSpacing(10);
    actionsLayout_->addStretch(1);
    accessory_ = new QWidget(content_);
    accessoryLayout_ = new QHBoxLayout(accessory_);
    accessoryLayout_->setContentsMargins(0, 0, 0, 0);
    accessoryLayout_->setSpacing(12);

    // This stretch and the one at the end of the column share the spare height and keep the texts
    // vertically centred.
    column->addStretch(1);
    column->addWidget(titleLabel_);
    column->addWidget(descriptionLabel_);
    column->addWidget(separator);
    column->addWidget(featuresBox_);
    column->addWidget(accessory_);
    column->addWidget(actions_);
    column->addStretch(1);
    side_ = new QWidget(content_);
    side_->setObjectName(QStringLiteral("introSide"));
    new QVBoxLayout(side_);
    side_->layout()->setContentsMargins(0, 0, 0, 0);
    // The side keeps its width without artwork, so the text column does not change width between
    // providers.
    side_->setFixedWidth(240);
    outer->addLayout(column, 1);
    outer->addWidget(side_, 0, Qt::AlignVCenter);
    content_->raise();
}

IntroViewController::~IntroViewController() = default;

// A null provider is ignored and the current one stays.
void IntroViewController::setIntroProvider(std::unique_ptr<IntroProvider> provider)
{
    if (!provider)
        return;
    // This destroys the previous provider while the screen still exists. Its destructor therefore
    // leaves its views alone, and setup() deletes them through children_.
    provider_ = std::move(provider);
    setup(*provider_);
}

// Can run again for another provider: rows and views are replaced, and a missing title or
// description becomes empty text instead of keeping the old one. Actions are left to
// updateActions().
void IntroViewController::setup(IntroProvider& provider)
{
    provider.introViewController = this;
    setWindowTitle(provider.title.value_or(QString()));
    titleLabel_->setText(provider.title.value_or(QString()));
    descriptionLabel_->setText(provider.description.value_or(QString()));
    clearLayout(featuresLayout_);
    for (const auto& feature : provider.features) {
        auto* row = new IntroFeatureView(featuresBox_);
        row->setup(feature);
        featuresLayout_->addWidget(row);
    }
    // Views of an earlier provider leave the screen.
    for (auto& child : children_)
        delete child.data();
    children_.clear();
    if (QWidget* bg = provider.backgroundViewController) {
        // Reparenting gives the screen ownership of the view. It also hides the widget, which is
        // why show() follows.
        bg->setParent(background_);
        background_->layout()->addWidget(bg);
        bg->show();
        children_.emplace_back(bg);
    }
    if (QWidget* art = provider.artworkView) {
        art->setParent(side_);
        side_->layout()->addWidget(art);
        art->show();
        children_.emplace_back(art);
    }
}

// Asks the provider for its actions anew, so what it offers may differ from one visit to the next.
void IntroViewController::updateActions()
{
    if (!provider_)
        return;
    clearLayout(actionsLayout_);
    // Clearing also removed the stretch, which has to come first to push the buttons to the right.
    actionsLayout_->addStretch(1);
    for (const auto& action : provider_->actions()) {
        // Its minimum width ends up as the larger of 160 and the title's width plus 48: a title
        // 100 wide gives 160, one 130 wide gives 178.
        auto* button = new ui::MavrelButtonView(actions_);
        button->setTitle(action.title);
        button->action = action.didPerformCallback;
        button->setStyle(action.style);
        button->setSize(ui::MavrelButtonView::Size::standard);
        button->cornerRadius = 6;
        button->setAccessibleName(action.title);
        // The drawn button has one fixed width; a longer title widens it.
        button->setMinimumWidth(std::max(160, button->textField()->fontMetrics().horizontalAdvance(action.title) + 48));
        actionsLayout_->addWidget(button);
    }
    // Cleared before asking, so the warning row disappears when the provider no longer returns an
    // accessory action.
    clearLayout(accessoryLayout_);
    if (auto accessory = provider_->accessoryAction())
        buildWarningRow(*accessory);
}

// Adds to accessoryLayout_ without clearing it, so the caller has to empty it first or a second
// row appears beside the old one.
void IntroViewController::buildWarningRow(const IntroProvider::Action& action)
{
    auto* image = new QLabel(accessory_);
    image->setFixedSize(32, 32);
    image->setAccessibleName(QStringLiteral("Warning"));
    // The desktop theme's icon is preferred, then the catalogue's. With neither, the label stays
    // blank but keeps its space.
    QIcon warning = QIcon::fromTheme(QStringLiteral("dialog-warning"));
    if (warning.isNull())
        warning = assets::imageNamed(QStringLiteral("warning-indicator")).value_or(QIcon());
    if (!warning.isNull()) {
        // Tinted to the system yellow whatever colours the theme drew it in.
        QPixmap pm = warning.pixmap(QSize(28, 28), devicePixelRatioF());
        QPainter p(&pm);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), QColor(255, 204, 0));
        p.end();
        image->setPixmap(pm);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Enable Disk Access"), accessory_);
    QFont hf = heading->font();
    hf.setPixelSize(13);
    hf.setWeight(QFont::Medium);
    heading->setFont(hf);
    auto* detail = new QLabel(QStringLiteral("Mavrel needs Full Disk Access to scan for certain items such as Email Attachments."), accessory_);
    detail->setWordWrap(true);
    detail->setForegroundRole(QPalette::PlaceholderText);
    QFont f = detail->font();
    f.setPixelSize(12);
    detail->setFont(f);
    auto* button = new QPushButton(action.title, accessory_);
    // The callback is copied because the action passed in lives only as long as the
    // updateActions() call. With the button as context, the connection ends when the button is
    // deleted.
    connect(button, &QPushButton::clicked, button, [cb = action.didPerformCallback] {
        if (cb)
            cb();
    });
    texts->addWidget(heading);
    texts->addWidget(detail);
    texts->addWidget(button, 0, Qt::AlignLeft);
    accessoryLayout_->addWidget(image, 0, Qt::AlignTop);
    accessoryLayout_->addLayout(texts, 1);
}

// The buttons are rebuilt before the provider hears viewWillAppear(), so it finds the page
// complete when it reacts.
void IntroViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!provider_)
        return;
    updateActions();
    provider_->viewWillAppear();
}

void IntroViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (provider_)
        provider_->viewDidDisappear();
}

void IntroViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    background_->setGeometry(rect());
    content_->setGeometry(rect());
}

} // namespace mavrel::screens
