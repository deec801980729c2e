/*
 * Builds a fixed-size card whose pages sit side by side on one wide row, and moves between them by
 * sliding that row left under the card. The constructor turns the steps into pages; each page
 * builder also appends its button to a shared list, so button and page share an index, and titles
 * and click handlers are attached once the pages exist. A click goes to advance(), which either
 * slides the row or runs the completion callback. Pages that carry an animation embed a player
 * that steps a frame number, by timer when looping or by a value animation for a single run, and
 * renders that frame when painted.
 */
#include "mavrel/kit/Product.h"

#include "ProductPrivate.h"
#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Views.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/Appearance.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/support/Widgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mavrel::kit {

using namespace product_detail;

// ----- Onboarding -----

AnimationPlayerView::AnimationPlayerView(MavrelAnimation animation, QWidget* parent, Playback playback)
    : QWidget(parent), animation_(animation), playback_(playback)
{
    connect(&timer_, &QTimer::timeout, this, &AnimationPlayerView::tick);
    // Loads the frame count and timer interval, which play() relies on, so it has to run before
    // the play() below.
    setAnimation(animation);
    if (playback_ == Playback::loop)
        play();
}

// Swaps the picture without losing the playback state: a running loop keeps its timer and restarts
// at frame 0, and a running single play is started afresh, because its end value and duration came
// from the old frame count.
void AnimationPlayerView::setAnimation(MavrelAnimation animation)
{
    animation_ = animation;
    frameCount_ = mavrelAnimation::frameCount(animation);
    const double rate = mavrelAnimation::frameRate(animation);
    // The interval is whole milliseconds with a floor of 10: 60 frames a second gives 16 ms, while
    // 200 would give 5 and is raised to 10. A zero, negative or NaN rate leaves the old interval,
    // and the next test stops the timer.
    if (rate > 0)
        timer_.setInterval(std::max(10, int(1000.0 / rate)));
    if (frameCount_ <= 0 || !(rate > 0))
        timer_.stop();
    // Read before the frame is chosen, since a single play that is under way must not jump to its
    // last frame.
    const bool playing = isPlaying();
    // A single play rests on its whole picture until it is played; a loop starts from its first frame.
    frame_ = playback_ == Playback::once && !playing ? std::max(0, frameCount_ - 1) : 0;
    update();
    if (playback_ == Playback::once && playing)
        play();
}

// The two modes keep their state in different places: a single play in the once_ animation, a loop
// in the timer. once_ is null until the first single play, hence the test before its state is
// read.
bool AnimationPlayerView::isPlaying() const
{
    return playback_ == Playback::once ? once_ && once_->state() != QAbstractAnimation::Stopped : timer_.isActive();
}

void AnimationPlayerView::stop()
{
    timer_.stop();
    if (once_)
        once_->stop();
}

// Restarts from the first frame whatever was running. Stopping first keeps an earlier single run
// from going on setting frames beside the new one. Without frames or a usable rate it ends there,
// at rest.
void AnimationPlayerView::play()
{
    stop();
    setFrame(0);
    const double rate = mavrelAnimation::frameRate(animation_);
    if (frameCount_ <= 0 || !(rate > 0))
        return;
    if (playback_ == Playback::loop) {
        timer_.start();
        return;
    }
    auto* run = new QVariantAnimation(this);
    run->setStartValue(0);
    run->setEndValue(frameCount_ - 1);
    // Counts the steps between frames, not the frames: 61 frames at 60 a second make 60 steps and
    // last 1000 ms. A single frame would give 0 ms and is raised to 1.
    run->setDuration(std::max(1, int(std::lround(1000.0 * (frameCount_ - 1) / rate))));
    connect(run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFrame(v.toInt()); });
    once_ = run;
    AnimationClock::current().start(run);
}

AnimationPlayerView::~AnimationPlayerView()
{
    timer_.stop();
}

void AnimationPlayerView::setFrame(int frame)
{
    // Wraps any number into 0 to frameCount_ - 1. Adding the count before the second remainder
    // handles negatives, as C++ keeps the sign: with 10 frames, 10 becomes 0 and -1 becomes 9. An
    // empty animation stays at 0, which avoids dividing by zero.
    frame_ = frameCount_ > 0 ? ((frame % frameCount_) + frameCount_) % frameCount_ : 0;
    update();
}

void AnimationPlayerView::tick()
{
    // Past the last frame a loop starts again from the first.
    setFrame(frame_ + 1);
}

void AnimationPlayerView::paintEvent(QPaintEvent*)
{
    if (frameCount_ <= 0)
        return;
    // Frames are rendered as the largest centred square that fits: a 300 by 200 widget gets side
    // 200, drawn from x = 50, y = 0.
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

// Paints the whole button itself, so the native style of QPushButton doesn't show; text, pressed
// state and font still come from the base class.
void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // Leaves room for the shadow inside the widget: at a height of 44 the body runs from 1 to 40,
    // and the shadow, 3 lower, ends at 43. A smaller bottom margin would cut it off.
    const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -4);
    QRectF body = r;
    if (pressed) {
        const QPointF c = r.center();
        // Shrinks the body to 95% about its centre; 0.475 is half of 0.95. The text is centred in
        // the same rectangle but keeps its size.
        body = QRectF(c.x() - r.width() * 0.475, c.y() - r.height() * 0.475, r.width() * 0.95, r.height() * 0.95);
    }
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    // Soft blue shadow 3 points below.
    p.fillPath(path.translated(0, 3), QColor(0, 122, 255, int(0.3 * 255 * 0.5)));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    QColor top(0, 122, 255), bottom(0, 122, 255, int(0.8 * 255));
    if (pressed) {
        top = top.darker(125);
        bottom = bottom.darker(125);
    }
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
    p.setPen(Qt::white);
    p.drawText(body, Qt::AlignCenter, text());
}

// Pages count from 0, so with three pages 0 and 1 read as next and page 2 as the start button.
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
    // The row is as wide as all pages together, and at least one card wide when there are no
    // steps. Qt clips children to their parent, so the card shows one page's width of it.
    row_->setGeometry(0, 0, cardWidth * std::max(1, count), cardHeight);
    for (int i = 0; i < count; ++i) {
        QWidget* page = std::holds_alternative<OnboardingHighlight>(steps[size_t(i)])
                            ? makeHighlight(std::get<OnboardingHighlight>(steps[size_t(i)]), i)
                            : makeIntro(std::get<std::vector<OnboardingFeature>>(steps[size_t(i)]), i);
        page->setParent(row_);
        page->setGeometry(i * cardWidth, 0, cardWidth, cardHeight);
        pages_.push_back(page);
    }
    // The buttons were made with empty text and get their title here, where the page count is at
    // hand. The index is captured by value, so each handler keeps its own page number.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* b = buttons_[i];
        b->setText(buttonTitle(int(i), count));
        connect(b, &QPushButton::clicked, this, [this, i] { advance(int(i)); });
    }
}

// On the last page the row stays where it is and the callback, if set, decides what follows.
// Otherwise the row's left edge moves to minus the page number times the card width: -cardWidth
// for page 1, -2 * cardWidth for page 2.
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

namespace {

// The application's icon at 120 points with rounded corners.
QImage onboardingRoundedIcon(const QImage& icon)
{
    // The icon is stretched to a square, so one that isn't square gets distorted instead of
    // letterboxed.
    QImage scaled = icon.scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage rounded(120, 120, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter rp(&rounded);
    rp.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, 120, 120), 24, 24);
    rp.setClipPath(clip);
    rp.drawImage(0, 0, scaled);
    // The painter is ended before the image is handed out, so no painter is still active on it.
    rp.end();
    return rounded;
}

// A feature's picture in white on a circle of its colour.
QImage onboardingFeatureBadge(const OnboardingFeature& f)
{
    QImage badge(40, 40, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter bp(&badge);
    bp.setRenderHint(QPainter::Antialiasing);
    bp.setPen(Qt::NoPen);
    bp.setBrush(f.color);
    bp.drawEllipse(QRectF(0, 0, 40, 40));
    // If no picture has this name, the badge stays a plain coloured circle.
    if (auto icon = assets::imageNamed(f.icon)) {
        QImage glyph = icon->pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter gp(&glyph);
        // SourceIn keeps the glyph's alpha and replaces its colour, so the white fill appears just
        // where the picture has ink. That needs a format with an alpha channel, hence the
        // conversion above.
        gp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        gp.fillRect(glyph.rect(), Qt::white);
        gp.end();
        bp.drawImage(QRectF(10, 10, 20, 20), glyph);
    }
    bp.end();
    return badge;
}

} // namespace

// Lays out icon, title, subtitle and feature rows from the top, with the button at the bottom. The
// page is made without a parent; the constructor gives it to the row and sets its geometry.
// Without an application icon the header begins at the title.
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
        icon->setPixmap(QPixmap::fromImage(onboardingRoundedIcon(*appIcon_)));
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
        // With a 40-wide circle and a gap of 16, the texts get the remaining 304 of the 360, and
        // the description wraps within that.
        rowWidget->setFixedWidth(360);
        auto* r = new QHBoxLayout(rowWidget);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(16);
        auto* circle = new QLabel(rowWidget);
        circle->setPixmap(QPixmap::fromImage(onboardingFeatureBadge(f)));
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
    // The stretch takes the spare height, which pushes the button down to the bottom margin.
    col->addStretch(1);
    auto* button = new PrimaryButton(QString(), page);
    // Must happen exactly once per page, in page order, because the constructor pairs buttons with
    // pages by index.
    buttons_.push_back(button);
    col->addWidget(button);
    Q_UNUSED(index);
    return page;
}

namespace {
// A rounded gradient card with a soft shadow, showing an optional white symbol above a line of
// text. Highlight pages use it as finished artwork, or with neither symbol nor text as the
// backdrop for an animation.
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
        // Keeps the lowest 5 units free for the shadow, which is the same outline drawn 5 lower.
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -5);
        QPainterPath path;
        path.addRoundedRect(r, 20, 20);
        p.fillPath(path.translated(0, 5), QColor(0, 0, 0, int(0.1 * 255 * 0.6)));
        QLinearGradient g(r.topLeft(), r.bottomRight());
        // Stops are spread evenly over 0 to 1, so three colours land at 0, 0.5 and 1. One colour
        // is handled apart because the division by size - 1 would be by zero; a gradient with a
        // single stop fills flat. No colours give a grey card.
        if (colors_.empty()) {
            g.setColorAt(0, QColor(90, 90, 100));
        } else if (colors_.size() == 1) {
            g.setColorAt(0, colors_.front());
        } else {
            for (size_t i = 0; i < colors_.size(); ++i)
                g.setColorAt(double(i) / double(colors_.size() - 1), colors_[i]);
        }
        p.fillPath(path, g);
        // At height 220 the body is 215 high with its centre at 107.5. The symbol covers 59.5 to
        // 107.5 and the text starts 6 below it, at 113.5. Without a symbol the text starts at the
        // centre line.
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

// Puts artwork on top, then an optional badge beside the title, the description and the button. As
// in makeIntro(), the page gets its parent later and its button joins the shared list.
QWidget* OnboardingView::makeHighlight(const OnboardingHighlight& h, int index)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(40, 40, 40, 40);
    col->setSpacing(32);
    // An animation that has no frames counts as absent, so the page falls back to the still
    // artwork with symbol and subtitle instead of an empty card.
    if (h.animation && mavrelAnimation::frameCount(*h.animation) > 0) {
        // The animation plays on the highlight's gradient card.
        auto* card = new GradientArtwork(h.artworkGradient, std::nullopt, QString(), page);
        auto* cardLayout = new QVBoxLayout(card);
        // The bottom margin is 5 larger than the others to match the card's shadow strip, which
        // centres the animation on the visible body and leaves it 175 of the 220 in height.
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
    // This stretch and the one after the title share the spare width equally, so badge and title
    // are centred as a pair.
    titleRow->addStretch(1);
    if (h.badge) {
        auto* badge = textLabel(*h.badge, 10, QFont::Bold, Qt::white, page, Qt::AlignCenter);
        badge->setContentsMargins(8, 4, 8, 4);
        // Qt style sheets read eight hex digits with alpha first: cc is 204 of 255, the same 80%
        // the button gradient ends on.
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
    // Measured after the font and word wrap are set, since both change how many lines the text
    // needs at this width.
    desc->setMinimumHeight(desc->heightForWidth(330));
    text->addWidget(desc, 0, Qt::AlignHCenter);
    col->addLayout(text);
    col->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(32, 0, 32, 0);
    auto* button = new PrimaryButton(QString(), page);
    buttons_.push_back(button);
    buttonRow->addWidget(button);
    col->addLayout(buttonRow);
    Q_UNUSED(index);
    return page;
}

} // namespace mavrel::kit
