/*
 * Builds the About window, its acknowledgements window and the helpers behind them. The controller
 * owns one fixed-size window and puts a new view into it at each showing, so the year, version and
 * acknowledgements path are read again each time. The view opens the acknowledgements window on
 * demand and keeps it for later clicks. That window reads a Markdown file, which is converted to
 * HTML and adapted to what Qt's rich text can draw. Parts whose data is absent, such as the
 * version or a button, are left out of the layout.
 */
#include "mavrel/kit/Product.h"

#include "ProductPrivate.h"
#include "mavrel/kit/Views.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/Widgets.h"
#include "tolvane/Bundle.h"

#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace mavrel::kit {

using namespace product_detail;

// ----- Markdown -----

QString markdownToHtml(const QString& markdown)
{
    // Registration has to come before the lookups below, which find extensions by name. Repeated
    // calls do nothing more.
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"})
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
    cmark_node* doc = cmark_parser_finish(parser);
    // CMARK_OPT_DEFAULT leaves out raw HTML ("unsafe" off).
    char* html = cmark_render_html(doc, CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser));
    // fromUtf8 copies the text, so the buffer, which cmark hands over to the caller, can be freed
    // at once.
    QString out = QString::fromUtf8(html);
    free(html);
    // Qt's rich text knows neither <del> nor check boxes: use its own forms of them.
    out.replace(QStringLiteral("<del>"), QStringLiteral("<s>")).replace(QStringLiteral("</del>"), QStringLiteral("</s>"));
    static const QRegularExpression checked(QStringLiteral("<input type=\"checkbox\" checked=\"\" disabled=\"\" ?/>"));
    static const QRegularExpression unchecked(QStringLiteral("<input type=\"checkbox\" disabled=\"\" ?/>"));
    // A task "- [x] done" arrives as an input with checked="" and becomes a ticked box character.
    // The unchecked pattern has no room for that attribute, so the two replacements cannot take
    // each other's matches.
    out.replace(checked, QStringLiteral("\u2611")).replace(unchecked, QStringLiteral("\u2610"));
    // The parser owns the extension list used by the renderer, so both are released only after
    // rendering.
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return out;
}

// ----- About -----

QImage appIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it gives the icon a transparent ground, and a
    // fully transparent image of the same size when the asset is not found.
    img.fill(Qt::transparent);
    if (auto icon = assets::imageNamed(QStringLiteral("diskaccess-mavrel"))) {
        QPainter p(&img);
        icon->paint(&p, img.rect());
    }
    return img;
}

// Shows the file at the given path in a scrolling browser on a rounded card. If the file cannot be
// opened, acknowledgements_ stays unset and the card stays blank; an empty file still gets a
// browser.
AcknowledgementsView::AcknowledgementsView(const QString& path, QWidget* parent) : QWidget(parent)
{
    setFixedSize(540, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* card = new BackgroundView(this);
    card->cornerRadius = 8;
    card->roundedCorners = allCorners;
    // The colour is worked out at each call of the closure, so it follows the current appearance.
    // The text colours further down are fixed at construction.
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
        // The browser must not load a clicked link into itself. anchorClicked still arrives, and
        // the handler passes on http and https links while ignoring other schemes.
        browser_->setOpenLinks(false);
        connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
                QDesktopServices::openUrl(url);
        });
        browser_->viewport()->setAutoFillBackground(false);
        browser_->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: %1; }").arg(css(label())));
        // Qt applies the default style sheet only to HTML set afterwards, so this has to stay
        // ahead of setHtml.
        browser_->document()->setDefaultStyleSheet(
            QStringLiteral("table { border-collapse: collapse; } th, td { padding: 3px 8px; border: 1px solid %1; } code { font-family: monospace; }")
                .arg(css(secondaryLabel())));
        browser_->setHtml(markdownToHtml(*acknowledgements_));
        cardLayout->addWidget(browser_);
    }
}

// Returns nothing when the resource is not built in, and the view then has no acknowledgements
// button.
std::optional<QString> AboutView::defaultAcknowledgementsPath()
{
    const QString path = QStringLiteral(":/kit/Acknowledgements.md");
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

// Needs both values: a version without a build, or the reverse, gives no text at all.
std::optional<QString> AboutView::versionText(const std::optional<QString>& version, const std::optional<QString>& build)
{
    if (!version || !build)
        return std::nullopt;
    return Localized::kitAboutVersion(*version, *build);
}

QString AboutView::rightsNotice(int year)
{
    // The year goes in as text, so no digit grouping can turn 2025 into "2,025".
    return Localized::kitAboutRights(QString::number(year));
}

// The path is moved into ackPath_ before the body runs, so the body must test the member and not
// the parameter.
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
    // The 194 pixel icon sits centred in 260, leaving 33 on either side. With the 20 pixel margins
    // it needs 234 of the height.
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
    // A plain QFrame line is drawn in the WindowText colour, which is why the palette entry is
    // changed here.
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
    if (ackPath_) {
        ackButton_ = new QPushButton(Localized::aboutAcknowledgements(), bar);
        connect(ackButton_, &QPushButton::clicked, this, &AboutView::openAcknowledgements);
        barRow->addWidget(ackButton_);
    }
    const QString website = QStringLiteral(MAVREL_WEBSITE_URL);
    if (!website.isEmpty()) {
        auto* link = new QPushButton(Localized::aboutVisitWebsite(), bar);
        link->setFlat(true);
        // The lambda keeps its own copy of the address, as the local string is gone by the time of
        // a click.
        connect(link, &QPushButton::clicked, this, [website] { QDesktopServices::openUrl(QUrl(website)); });
        barRow->addWidget(link);
    }
    outer->addWidget(bar);
    // Of the 320 pixels of height, the bar takes 50 and the divider 1, which leaves 269 for the
    // top part.
    setFixedSize(720, 320);
}

void AboutView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Asks for dark mode at each paint, so a change of appearance shows with the next repaint.
    p.fillRect(rect(), VisualEffectView::fill(Material::windowBackground, isDarkMode()));
}

void AboutView::openAcknowledgements()
{
    if (!ackPath_)
        return;
    if (!ackWindow_) {
        // A window of the About window's: it goes where that one goes.
        auto* w = new AcknowledgementsView(*ackPath_);
        // setParent also makes it a separate window. The flags that follow replace the whole set,
        // so Qt::Window is named again there.
        w->setParent(window(), Qt::Window);
        // Closing only hides the window, so the next click shows the same one again.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("Acknowledgements"));
        w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        // The parent is the About window, which outlives this view when showAbout() replaces it.
        // Without this connection the old view's acknowledgements window would stay behind.
        connect(this, &QObject::destroyed, w, &QObject::deleteLater);
        ackWindow_ = w;
    }
    ackWindow_->show();
    centreOnScreen(ackWindow_);
    ackWindow_->raise();
}

// A parent that is not a widget casts to null, which leaves the window without a parent and its
// deletion to the destructor.
AboutWindowController::AboutWindowController(QObject* parent) : QObject(parent)
{
    // A window of the widget the controller belongs to (the main window's menu bar): it goes with that window.
    auto* w = new QWidget(qobject_cast<QWidget*>(parent), Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window takes the view's fixed size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new AboutView(AboutView::defaultAcknowledgementsPath(), w);
    layout->addWidget(view_);
    window_ = w;
}

// If the parent widget has already taken the window with it, the pointer is null and the delete
// does nothing. Otherwise the view goes as a child of the window.
AboutWindowController::~AboutWindowController() { delete window_.data(); }

// Does nothing once the window is gone. The old view is deleted from the event loop, and its
// destroyed signal then removes its acknowledgements window too.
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

} // namespace mavrel::kit
