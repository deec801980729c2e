/*
 * Builds the product's own windows: About with its acknowledgements, the update notice and the
 * onboarding pages, along with the Markdown conversion and painted widgets they need. Widgets are
 * assembled in code, and most label colours are read from the current appearance while a view is
 * being built. The About controller and the updater are shared objects made on first use.
 * Onboarding lays its pages side by side in one wide row and slides that row behind a card-sized
 * opening.
 */
#include "mavrel/kit/Product.h"
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Views.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/Widgets.h"
#include "tolvane/Bundle.h"
#include "tolvane/Log.h"

#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <rlottie.h>

namespace mavrel::kit {

namespace {
// Reads the appearance at the moment of the call. A colour stored in a palette or style sheet
// therefore keeps the theme it was made under until the widget is built again.
QColor label()
{
    return colors::labelColor(currentAppearance());
}
QColor secondaryLabel()
{
    return colors::secondaryLabelColor(currentAppearance());
}
// Qt's form puts alpha first, so half-transparent black becomes "#80000000". Dropping the alpha
// would turn translucent label colours solid.
QString css(const QColor& c)
{
    return c.name(QColor::HexArgb);
}
QLabel* textLabel(const QString& text, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
                  Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(text, parent);
    // A QLabel guesses the format by default; plain text shows characters such as "<" in a name or
    // a translation as they are.
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    // The size is applied in pixels, rounded to a whole number, so the font does not scale with
    // the screen's points-per-inch setting.
    f.setPixelSize(qRound(double(points)));
    f.setWeight(weight);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->setAlignment(align);
    return l;
}
void centreOnScreen(QWidget* w)
{
    setPosition(w, WindowPosition{WindowPosition::Vertical::center, WindowPosition::Horizontal::center, 0});
}
} // namespace

// ----- Markdown -----

QString markdownToHtml(const QString& markdown)
{
    // Must come before the lookups below: an unregistered extension is not found, and the null
    // test would then skip it without notice. Repeated calls do no harm.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"})
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    const QByteArray utf8 = markdown.toUtf8();
    // The length is counted in bytes of UTF-8, not in characters; "é" counts as 2.
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* doc = cmark_parser_finish(parser);
    // CMARK_OPT_DEFAULT leaves out raw HTML ("unsafe" off).
    char* html = cmark_render_html(doc, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
    // The renderer's buffer comes from the C allocator. The QString copies it, so it can be
    // released with free right away.
    QString out = QString::fromUtf8(html);
    free(html);
    // Qt's rich text knows neither <del> nor check boxes: use its own forms of them.
    out.replace(QStringLiteral("<del>"), QStringLiteral("<s>")).replace(QStringLiteral("</del>"), QStringLiteral("</s>"));
    // These patterns follow the exact attribute order cmark-gfm writes, with an optional space
    // before the slash. The unchecked pattern cannot match a checked box, because "checked" stands
    // between the two attributes it expects to be neighbours.
    static const QRegularExpression checked(QStringLiteral("<input type=\"checkbox\" checked=\"\" disabled=\"\" ?/>"));
    static const QRegularExpression unchecked(QStringLiteral("<input type=\"checkbox\" disabled=\"\" ?/>"));
    out.replace(checked, QStringLiteral("\u2611")).replace(unchecked, QStringLiteral("\u2610"));
    // The renderer walks the document and uses the extension list held by the parser, so both are
    // released only after rendering.
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return out;
}

// ----- About -----

QImage appIcon(int size)
{
    // Starts out transparent, so for a positive size a missing icon asset gives a blank image of
    // the requested size instead of a null one.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (auto icon = assets::imageNamed(QStringLiteral("diskaccess-mavrel"))) {
        // The painter is confined to this block so that it has finished with the image before the
        // image is returned.
        QPainter p(&img);
        icon->paint(&p, img.rect());
    }
    return img;
}

// Reads the file once, during construction. If it cannot be opened, the optional stays empty and
// the window shows the bare card; an empty file still gets a browser, with nothing in it.
AcknowledgementsView::AcknowledgementsView(const QString& path, QWidget* parent) : QWidget(parent)
{
    setFixedSize(540, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new BackgroundView(this);
    card->cornerRadius = 8;
    card->roundedCorners = allCorners;
    // Looks up the appearance whenever it is called, so a call after a theme change yields the new
    // theme's tint.
    card->backgroundColorClosure = [] {
        QColor c = colors::labelColor(currentAppearance());
        c.setAlphaF(0.05f);
        return c;
    };
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(card);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        acknowledgements_ = QString::fromUtf8(file.readAll());
    if (acknowledgements_) {
        browser_ = new QTextBrowser(card);
        browser_->setFrameShape(QFrame::NoFrame);
        // Left on, this would make the browser load a clicked link in place of the text. Clicks go
        // to the handler below instead, which passes only http and https addresses to the desktop;
        // other schemes do nothing.
        browser_->setOpenLinks(false);
        connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
                QDesktopServices::openUrl(url);
        });
        browser_->viewport()->setAutoFillBackground(false);
        browser_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: %1; }").arg(css(label())));
        // Has to be set before setHtml, since a document applies its default style sheet only to
        // HTML inserted afterwards.
        browser_->document()->setDefaultStyleSheet(
            QStringLiteral("table { border-collapse: collapse; } th, td { padding: 3px 8px; border: 1px solid %1; } code { font-family: monospace; }")
                .arg(css(secondaryLabel())));
        browser_->setHtml(markdownToHtml(*acknowledgements_));
        cardLayout->addWidget(browser_);
    }
}

// An absent resource gives nullopt, and an AboutView made with that has no acknowledgements
// button.
std::optional<QString> AboutView::defaultAcknowledgementsPath()
{
    const QString path = QStringLiteral(":/kit/Acknowledgements.md");
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

// Needs both parts: a version without a build gives no text, and the About bar then leaves the
// label out.
std::optional<QString> AboutView::versionText(const std::optional<QString>& version, const std::optional<QString>& build)
{
    if (!version || !build)
        return std::nullopt;
    return Localized::kitAboutVersion(*version, *build);
}

// Turning the year into plain digits here keeps a grouping separator out of it.
QString AboutView::rightsNotice(int year)
{
    return Localized::kitAboutRights(QString::number(year));
}

AboutView::AboutView(std::optional<QString> acknowledgementsPath, QWidget* parent) : QWidget(parent), ackPath_(std::move(acknowledgementsPath))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new VisualEffectView(Material::sidebar, this);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    auto* iconHolder = new QLabel(top);
    iconHolder->setFixedWidth(260);
    iconHolder->setAlignment(Qt::AlignCenter);
    iconHolder->setPixmap(QPixmap::fromImage(appIcon(194)));
    iconHolder->setContentsMargins(0, 20, 0, 20);
    topRow->addWidget(iconHolder);

    auto* column = new QWidget(top);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 40, 20, 10);
    col->setSpacing(6);
    const auto bundle = tolvane::Bundle::main();
    // The name takes its place but is not seen.
    QColor invisible = label();
    invisible.setAlpha(0);
    title_ = textLabel(bundle.name().value_or(QStringLiteral("Unknown")), 44, QFont::Bold, invisible, column);
    QFont tf = title_->font();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, -0.8);
    title_->setFont(tf);
    col->addWidget(title_);
    auto* tagline = textLabel(Localized::kitAboutTagline(), 15, QFont::DemiBold, secondaryLabel(), column);
    tagline->setContentsMargins(1, 0, 0, 0);
    col->addWidget(tagline);
    col->addStretch(1);
    rights_ = textLabel(rightsNotice(QDate::currentDate().year()), 12, QFont::Normal, secondaryLabel(), column, Qt::AlignRight);
    col->addWidget(rights_);
    topRow->addWidget(column, 1);
    outer->addWidget(top, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    QPalette dp = divider->palette();
    QColor line = label();
    line.setAlphaF(0.15f);
    dp.setColor(QPalette::WindowText, line);
    divider->setPalette(dp);
    outer->addWidget(divider);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(50);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 20, 0);
    const auto info = bundle.info();
    if (auto text = versionText(info.version, info.build)) {
        version_ = textLabel(*text, 14, QFont::Normal, label(), bar);
        barRow->addWidget(version_, 0, Qt::AlignVCenter);
    }
    barRow->addStretch(1);
    // The button exists only when there is a path, yet openAcknowledgements tests the path again
    // because it can be called without a click.
    if (ackPath_) {
        ackButton_ = new QPushButton(Localized::aboutAcknowledgements(), bar);
        connect(ackButton_, &QPushButton::clicked, this, &AboutView::openAcknowledgements);
        barRow->addWidget(ackButton_);
    }
    const QString website = QStringLiteral(MAVREL_WEBSITE_URL);
    // The address is fixed at build time; a build that sets it empty gets no link button. The
    // lambda copies the string, since it runs long after the constructor has returned.
    if (!website.isEmpty()) {
        auto* link = new QPushButton(Localized::aboutVisitWebsite(), bar);
        link->setFlat(true);
        connect(link, &QPushButton::clicked, this, [website] { QDesktopServices::openUrl(QUrl(website)); });
        barRow->addWidget(link);
    }
    outer->addWidget(bar);
    // The fixed size settles the rest: 320 less the 1-pixel divider and the 50-pixel bar leaves
    // 269 for the top row, and 720 less the 260-pixel icon holder leaves 460 for the text column.
    setFixedSize(720, 320);
}

// Asks for dark mode on each paint, so the background follows a theme change at the next repaint,
// while the label colours stay as the constructor set them.
void AboutView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VisualEffectView::fill(Material::windowBackground, isDarkMode()));
}

// The window is made on the first click and reused after that; closing it merely hides it, because
// deletion on close is switched off.
void AboutView::openAcknowledgements()
{
    if (!ackPath_)
        return;
    if (!ackWindow_) {
        auto* w = new AcknowledgementsView(*ackPath_);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("Acknowledgements"));
        w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        // The window has no parent, so nothing else ties it to this view. Without this connection
        // it would outlive the view that opened it.
        connect(this, &QObject::destroyed, w, &QObject::deleteLater);
        ackWindow_ = w;
    }
    ackWindow_->show();
    centreOnScreen(ackWindow_);
    ackWindow_->raise();
}

AboutWindowController& AboutWindowController::shared()
{
    // The controller is never deleted, so its widgets are not torn down among the static objects
    // at exit, when the QApplication may already be gone.
    static AboutWindowController* c = new AboutWindowController;
    return *c;
}

AboutWindowController::AboutWindowController()
{
    auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the window to its layout's size hint, which comes from the view's fixed size, and so
    // keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new AboutView(AboutView::defaultAcknowledgementsPath(), w);
    layout->addWidget(view_);
    window_ = w;
}

// The previous view goes through deleteLater, which waits for the event loop and so allows this
// call to come from one of that view's own handlers. An acknowledgements window opened from the
// previous view is deleted along with it.
void AboutWindowController::showAbout()
{
    if (!window_)
        return;
    // Every showing starts from a fresh view.
    if (view_)
        view_->deleteLater();
    view_ = new AboutView(AboutView::defaultAcknowledgementsPath(), window_);
    window_->layout()->addWidget(view_);
    window_->adjustSize();
    centreOnScreen(window_);
    window_->show();
    window_->raise();
}

// ----- Updates -----

PackageManagerUpdateController::PackageManagerUpdateController(std::function<void(const QString&, const QString&)> notify)
    : notify_(std::move(notify))
{
}

// Performs no check of its own: it logs and tells the user that the package manager handles
// updates. A callback, when given, replaces the message box entirely.
void PackageManagerUpdateController::checkForUpdates()
{
    const QString title = Localized::kitUpdatesManagedTitle();
    const QString message = Localized::kitUpdatesManagedMessage();
    logInfo(QStringLiteral("Update check: updates are installed by the package manager."));
    if (notify_) {
        notify_(title, message);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    // open() returns at once and the box has no parent, so it must delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

namespace {
// Returns a reference to the pointer itself, so that shared() can fill it and resetShared() can
// empty it.
std::unique_ptr<Updater>& sharedUpdater()
{
    static std::unique_ptr<Updater> u;
    return u;
}
// Holds the controller handed to resetShared() until the next shared() call takes it.
std::unique_ptr<UpdateController>& pendingController()
{
    static std::unique_ptr<UpdateController> c;
    return c;
}
} // namespace

Updater::Updater(std::unique_ptr<UpdateController> controller) : controller_(std::move(controller)) {}

// Creates the updater on first use. Moving the pending controller out leaves that slot null, so a
// controller is used for one updater only. The package-manager controller steps in when none is
// waiting, which is why controller_ is never null here.
Updater& Updater::shared()
{
    auto& u = sharedUpdater();
    if (!u) {
        auto controller = std::move(pendingController());
        if (!controller)
            controller = std::make_unique<PackageManagerUpdateController>();
        u.reset(new Updater(std::move(controller)));
    }
    return *u;
}

// Destroys the present updater immediately, so references from earlier shared() calls must not be
// used afterwards. The replacement is built by the next shared() call; passing null brings back
// the package-manager controller.
void Updater::resetShared(std::unique_ptr<UpdateController> controller)
{
    sharedUpdater().reset();
    pendingController() = std::move(controller);
}

// Goes through shared(), so this may be the call that creates the updater and fixes its
// controller. A controller meant to replace the default has to be set before it.
void Updater::start()
{
    shared().controller().startUpdater();
}

bool Updater::automaticallyChecksForUpdates()
{
    return shared().controller().automaticallyChecksForUpdates();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    shared().controller().setAutomaticallyChecksForUpdates(on);
}

void Updater::checkForUpdates()
{
    controller_->checkForUpdates();
}

// ----- Onboarding -----

AnimationPlayerView::AnimationPlayerView(MavrelAnimation animation, QWidget* parent) : QWidget(parent), animation_(animation)
{
    frameCount_ = mavrelAnimation::frameCount(animation);
    const double rate = mavrelAnimation::frameRate(animation);
    // An animation without frames or without a rate never starts the timer, which also keeps the
    // division below from meeting zero.
    if (frameCount_ > 0 && rate > 0) {
        // Each tick advances one frame, so the interval sets the speed. The fraction is cut off:
        // 60 frames a second gives 16 ms. The floor of 10 ms means rates above 100 play slower
        // than stated.
        timer_.setInterval(std::max(10, int(1000.0 / rate)));
        connect(&timer_, &QTimer::timeout, this, &AnimationPlayerView::tick);
        timer_.start();
    }
}

AnimationPlayerView::~AnimationPlayerView()
{
    timer_.stop();
}

void AnimationPlayerView::setFrame(int frame)
{
    // Wraps in both directions. With 10 frames, 10 becomes 0, and -1 becomes 9: the remainder of a
    // negative number is negative in C++, hence the added frame count and the second remainder.
    frame_ = frameCount_ > 0 ? ((frame % frameCount_) + frameCount_) % frameCount_ : 0;
    update();
}

void AnimationPlayerView::tick()
{
    // Loops for ever: past the last frame it starts again from the first.
    setFrame(frame_ + 1);
}

void AnimationPlayerView::paintEvent(QPaintEvent*)
{
    if (frameCount_ <= 0)
        return;
    // Frames are drawn as a centred square on the shorter side: a 300 × 200 widget gets a
    // 200-pixel frame starting 50 pixels from the left.
    const int side = std::min(width(), height());
    if (side <= 0)
        return;
    const QImage img = mavrelAnimation::renderFrame(animation_, frame_, QSize(side, side));
    QPainter p(this);
    p.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), img);
}

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent) : QPushButton(title, parent)
{
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
}

// Paints the complete button without calling the base class, so the platform style adds nothing to
// it.
void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // The lower inset makes room for the shadow. At a height of 44 the body runs from 1 to 40, and
    // the shadow, moved down by 3, ends at 43, inside the widget.
    const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -4);
    QRectF body = r;
    if (pressed) {
        const QPointF c = r.center();
        // Shrinks the body to 95 percent around its centre, since 0.475 is half of 0.95. A body
        // 200 wide becomes 190, with 5 taken from each side.
        body = QRectF(c.x() - r.width() * 0.475, c.y() - r.height() * 0.475, r.width() * 0.95, r.height() * 0.95);
    }
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    // Soft blue shadow 3 points below.
    p.fillPath(path.translated(0, 3), QColor(0, 122, 255, int(0.3 * 255 * 0.5)));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    QColor top(0, 122, 255), bottom(0, 122, 255, int(0.8 * 255));
    if (pressed) {
        // A factor of 125 divides the brightness by 1.25, so 255 drops to 204; the alpha stays the
        // same.
        top = top.darker(125);
        bottom = bottom.darker(125);
    }
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
    p.setPen(Qt::white);
    p.drawText(body, Qt::AlignCenter, text());
}

// Pages count from 0: of 3 pages, 0 and 1 say next and 2 says get started. advance() uses the same
// last-page test, so label and action agree.
QString OnboardingView::buttonTitle(int page, int count)
{
    return page == count - 1 ? Localized::kitOnboardingGetStarted() : Localized::generalNext();
}

OnboardingView::OnboardingView(const QString& appName, std::optional<QImage> appIcon, std::vector<OnboardingStep> steps,
                               std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), appName_(appName), appIcon_(std::move(appIcon)), onComplete_(std::move(onComplete)), row_(new QWidget(this))
{
    setFixedSize(cardWidth, cardHeight);
    const int count = int(steps.size());
    // The row is as wide as all pages together, and this widget, one card wide, clips it to the
    // visible page. With no steps the row keeps the width of one card.
    row_->setGeometry(0, 0, cardWidth * std::max(1, count), cardHeight);
    for (int i = 0; i < count; ++i) {
        QWidget* page = std::holds_alternative<OnboardingHighlight>(steps[size_t(i)])
                            ? makeHighlight(std::get<OnboardingHighlight>(steps[size_t(i)]), i)
                            : makeIntro(std::get<std::vector<OnboardingFeature>>(steps[size_t(i)]), i);
        page->setParent(row_);
        page->setGeometry(i * cardWidth, 0, cardWidth, cardHeight);
        pages_.push_back(page);
    }
    // Each page builder appends exactly one button, so a button's position equals its page number.
    // Titles are set here because the builders are not told how many pages there are.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* b = buttons_[i];
        b->setText(buttonTitle(int(i), count));
        connect(b, &QPushButton::clicked, this, [this, i] { advance(int(i)); });
    }
}

// The last page ends the flow through onComplete_, if there is one, and the row stays where it is.
// Otherwise the row slides left by one card: going from page 0, its target x is -cardWidth, which
// brings page 1 into view.
void OnboardingView::advance(int page)
{
    if (page == pageCount() - 1) {
        if (onComplete_)
            onComplete_();
        return;
    }
    ++currentPage_;
    animateProperty(row_, "pos", QPoint(-currentPage_ * cardWidth, 0), {0.3, CubicBezierCurve::easeInOut()});
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VisualEffectView::fill(Material::windowBackground, isDarkMode()));
}

QWidget* OnboardingView::makeIntro(const std::vector<OnboardingFeature>& features, int index)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(40, 40, 40, 40);
    col->setSpacing(32);
    auto* header = new QVBoxLayout;
    header->setSpacing(20);
    if (appIcon_) {
        auto* icon = new QLabel(page);
        QImage scaled = appIcon_->scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage rounded(120, 120, QImage::Format_ARGB32_Premultiplied);
        rounded.fill(Qt::transparent);
        QPainter rp(&rounded);
        rp.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 120, 120), 24, 24);
        // The clip rounds the icon's corners, which the transparent fill leaves see-through. The
        // painter is ended before the image is turned into a pixmap.
        rp.setClipPath(clip);
        rp.drawImage(0, 0, scaled);
        rp.end();
        icon->setPixmap(QPixmap::fromImage(rounded));
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedHeight(120);
        header->addWidget(icon);
        // The icon sits 10 points higher: the gap below it shrinks by as much.
        header->addSpacing(-10);
    }
    auto* title = textLabel(Localized::kitOnboardingWelcomeTitle(appName_), 26, QFont::Bold, label(), page, Qt::AlignCenter);
    title->setWordWrap(true);
    header->addWidget(title);
    QColor sub = label();
    sub.setAlphaF(0.7f);
    auto* subtitle = textLabel(Localized::kitOnboardingSubtitle(), 15, QFont::Normal, sub, page, Qt::AlignCenter);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    col->addLayout(header);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(20);
    for (const auto& f : features) {
        auto* rowWidget = new QWidget(page);
        rowWidget->setFixedWidth(360);
        auto* r = new QHBoxLayout(rowWidget);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(16);
        auto* circle = new QLabel(rowWidget);
        QImage badge(40, 40, QImage::Format_ARGB32_Premultiplied);
        badge.fill(Qt::transparent);
        {
            // The enclosing block ends this painter before the badge is converted to a pixmap. If
            // the icon cannot be found, the plain coloured circle remains.
            QPainter bp(&badge);
            bp.setRenderHint(QPainter::Antialiasing);
            bp.setPen(Qt::NoPen);
            bp.setBrush(f.color);
            bp.drawEllipse(QRectF(0, 0, 40, 40));
            if (auto icon = assets::imageNamed(f.icon)) {
                QImage glyph = icon->pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter gp(&glyph);
                // SourceIn keeps the glyph's alpha and replaces its colour, so the fill turns any
                // icon into a white silhouette instead of a white square.
                gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                gp.fillRect(glyph.rect(), Qt::white);
                gp.end();
                // An inset of 10 centres the 20-pixel glyph in the 40-pixel circle.
                bp.drawImage(QRectF(10, 10, 20, 20), glyph);
            }
        }
        circle->setPixmap(QPixmap::fromImage(badge));
        circle->setFixedSize(40, 40);
        r->addWidget(circle);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(textLabel(f.title, 15, QFont::DemiBold, label(), rowWidget));
        QColor d = label();
        d.setAlphaF(0.8f);
        auto* desc = textLabel(f.description, 12, QFont::Medium, d, rowWidget);
        desc->setWordWrap(true);
        texts->addWidget(desc);
        r->addLayout(texts, 1);
        rows->addWidget(rowWidget, 0, Qt::AlignHCenter);
    }
    col->addLayout(rows);
    col->addStretch(1);
    auto* button = new PrimaryButton(QString(), page);
    // Registered without a title; the constructor fills that in once all pages exist.
    buttons_.push_back(button);
    col->addWidget(button);
    Q_UNUSED(index);
    return page;
}

namespace {
// A rounded gradient card with an optional white symbol and a line of text, used as the artwork on
// highlight pages. It paints itself afresh from the stored values each time.
class GradientArtwork : public QWidget {
public:
    GradientArtwork(std::vector<QColor> colors, std::optional<QString> symbol, QString subtitle, QWidget* parent)
        : QWidget(parent), colors_(std::move(colors)), symbol_(std::move(symbol)), subtitle_(std::move(subtitle))
    {
        setFixedHeight(220);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Five pixels are kept free below for the shadow: of the height of 220 the body takes 215,
        // and the shadow reaches exactly to the edge.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -5);
        QPainterPath path;
        path.addRoundedRect(r, 20, 20);
        p.fillPath(path.translated(0, 5), QColor(0, 0, 0, int(0.1 * 255 * 0.6)));
        QLinearGradient g(r.topLeft(), r.bottomRight());
        // No colours fall back to grey, and a single colour is handled apart because the spacing
        // below divides by the count less one. Three colours land at 0, 0.5 and 1.
        if (colors_.empty()) {
            g.setColorAt(0, QColor(90, 90, 100));
        } else if (colors_.size() == 1) {
            g.setColorAt(0, colors_.front());
        } else {
            for (size_t i = 0; i < colors_.size(); ++i)
                g.setColorAt(double(i) / double(colors_.size() - 1), colors_[i]);
        }
        p.fillPath(path, g);
        // Symbol and text share the middle line, at 107.5 in a 215-pixel body. The symbol fills
        // 59.5 to 107.5 and the text box starts at 113.5. Without a symbol name the text box
        // starts at 107.5.
        double y = r.center().y();
        if (symbol_) {
            if (auto icon = assets::imageNamed(*symbol_)) {
                QImage glyph = icon->pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter gp(&glyph);
                gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                gp.fillRect(glyph.rect(), Qt::white);
                gp.end();
                p.drawImage(QRectF(r.center().x() - 24, y - 48, 48, 48), glyph);
            }
            y += 6;
        }
        QFont f = font();
        f.setPixelSize(17);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(r.left(), y, r.width(), 30), Qt::AlignCenter, subtitle_);
    }

private:
    std::vector<QColor> colors_;
    std::optional<QString> symbol_;
    QString subtitle_;
};
} // namespace

QWidget* OnboardingView::makeHighlight(const OnboardingHighlight& h, int index)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(40, 40, 40, 40);
    col->setSpacing(32);
    // An animation that yields no frames counts as absent, so the page shows the symbol and
    // subtitle instead of an empty card.
    if (h.animation && mavrelAnimation::frameCount(*h.animation) > 0) {
        // The animation plays on the highlight's gradient card.
        auto* card = new GradientArtwork(h.artworkGradient, std::nullopt, QString(), page);
        auto* cardLayout = new QVBoxLayout(card);
        // The bottom margin is 5 larger to match the card's shadow strip, which centres the player
        // on the painted body and leaves it 175 of the 220 pixels.
        cardLayout->setContentsMargins(20, 20, 20, 25);
        cardLayout->addWidget(new AnimationPlayerView(*h.animation, card));
        col->addWidget(card);
    } else {
        col->addWidget(new GradientArtwork(h.artworkGradient, h.artworkSystemName, h.subtitle, page));
    }
    auto* text = new QVBoxLayout;
    text->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addStretch(1);
    if (h.badge) {
        auto* badge = textLabel(*h.badge, 10, QFont::Bold, Qt::white, page, Qt::AlignCenter);
        badge->setContentsMargins(8, 4, 8, 4);
        // Qt reads eight-digit colours with alpha first, so the last stop is the same blue at
        // alpha 204, the pair of colours PrimaryButton uses.
        badge->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #007aff, stop:1 #cc007aff);"
                                            "border-radius: 6px; color: white;"));
        titleRow->addWidget(badge);
    }
    auto* title = textLabel(h.title, 22, QFont::Bold, label(), page, Qt::AlignCenter);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    QColor d = label();
    d.setAlphaF(0.8f);
    auto* desc = textLabel(h.description, 15, QFont::Normal, d, page, Qt::AlignCenter);
    desc->setWordWrap(true);
    // Wraps within 330 points and keeps the height its lines need.
    desc->setFixedWidth(330);
    desc->setMinimumHeight(desc->heightForWidth(330));
    text->addWidget(desc, 0, Qt::AlignHCenter);
    col->addLayout(text);
    col->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    // These margins add to the page's own 40, so the button is 144 narrower than the card, against
    // 80 on the intro page.
    buttonRow->setContentsMargins(32, 0, 32, 0);
    auto* button = new PrimaryButton(QString(), page);
    buttons_.push_back(button);
    buttonRow->addWidget(button);
    col->addLayout(buttonRow);
    Q_UNUSED(index);
    return page;
}

} // namespace mavrel::kit
