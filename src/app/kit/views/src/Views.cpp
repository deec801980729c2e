#include "mavrel/viewkit/Views.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Images.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mavrel::viewkit {

// --- Separator

Separator::Separator(double thickness, Qt::Orientations direction, QWidget* parent)
    : QWidget(parent), thickness_(thickness), direction_(direction)
{
    const int t = std::max(0, int(std::ceil(thickness)));
    if (direction == Qt::Vertical)
        setFixedWidth(t);
    else if (direction == Qt::Horizontal)
        setFixedHeight(t);
    setSizePolicy(direction == Qt::Vertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  direction == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize Separator::sizeHint() const
{
    const int t = std::max(0, int(std::ceil(thickness_)));
    return {direction_ == Qt::Vertical ? t : 1, direction_ == Qt::Horizontal ? t : 1};
}

void Separator::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    QRectF r = rect();
    if (direction_ == Qt::Horizontal)
        r = QRectF(0, (height() - thickness_) / 2, width(), thickness_);
    else if (direction_ == Qt::Vertical)
        r = QRectF((width() - thickness_) / 2, 0, thickness_, height());
    p.fillRect(r, separatorColor(env.colorScheme, env.increasedContrast));
}

// --- Custom drawing

CustomDrawingView::CustomDrawingView(Handler handler, QWidget* parent) : QWidget(parent), handler_(std::move(handler)) {}

void CustomDrawingView::setDrawingHandler(Handler handler)
{
    handler_ = std::move(handler);
    update();
}

void CustomDrawingView::paintEvent(QPaintEvent* e)
{
    if (!handler_)
        return;
    QPainter p(this);
    p.setClipRect(rect());
    handler_(p, e->rect());
}

StretchedTextView::StretchedTextView(QString text, QFont font, QColor color, QWidget* parent)
    : CustomDrawingView({}, parent)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    setDrawingHandler([this, text, font, color](QPainter& p, const QRect&) {
        const QFontMetricsF fm(font);
        const QSizeF measured(fm.horizontalAdvance(text), fm.height());
        const auto t = stretchedTextTransform(text.isEmpty() ? QSizeF() : measured, QRectF(rect()));
        if (!t)
            return;
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setTransform(*t, true);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QRectF(QPointF(0, 0), measured), Qt::AlignLeft | Qt::AlignTop, text);
    });
}

// --- Overlay backgrounds and effect views

OverlayBackground::OverlayBackground(QWidget* parent) : QWidget(parent) {}

void OverlayBackground::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const OverlayBackgroundLook look = overlayBackgroundLook(env.colorScheme, env.windowActive);
    const QColor base = adjusted(colors::rgbGray(look.gray, look.alpha), look.brightness, look.contrast);
    QPainter p(this);
    paintVibrant(p, vibrancyLayers(env, look.vibrancy), [&](QPainter& q) { q.fillRect(rect(), base); });
}

VisualEffectView::VisualEffectView(EffectMaterial material, EffectBlending blending, EffectState state, QWidget* parent)
    : QWidget(parent), material_(material), blending_(EffectBlending::withinWindow), state_(state)
{
    blending_ = blending;
    setAttribute(Qt::WA_TranslucentBackground);
}

void VisualEffectView::update(EffectMaterial material, EffectBlending blending, EffectState state)
{
    material_ = material;
    blending_ = blending;
    state_ = state;
    QWidget::update();
}

QColor VisualEffectView::fill(EffectMaterial material, bool dark, bool active)
{
    QColor c;
    switch (material) {
    case EffectMaterial::menu: c = dark ? QColor(40, 40, 44, 200) : QColor(246, 246, 248, 200); break;
    case EffectMaterial::hudWindow: c = dark ? QColor(30, 30, 32, 215) : QColor(236, 236, 238, 215); break;
    case EffectMaterial::windowBackground: c = dark ? QColor(36, 36, 38, 230) : QColor(236, 236, 236, 230); break;
    case EffectMaterial::selection: c = dark ? QColor(10, 132, 255, 110) : QColor(0, 122, 255, 90); break;
    }
    if (!active)
        c.setAlpha(std::min(255, c.alpha() + 30));
    return c;
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const bool active = state_ == EffectState::active || (state_ == EffectState::followsWindowActiveState && env.windowActive);
    QPainter p(this);
    p.fillRect(rect(), fill(material_, env.dark(), active));
}

OverlayControlBackground::OverlayControlBackground(bool disabled, QWidget* parent)
    : VisualEffectView(EffectMaterial::menu, EffectBlending::withinWindow, EffectState::followsWindowActiveState, parent)
{
    if (disabled)
        kit::setOpacity(this, 0);
}

// --- Highlight button

HighlightButton::HighlightButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(systemFont(15, QFont::Medium));
    setMouseTracking(true);
}

void HighlightButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void HighlightButton::setHovered(bool hovered)
{
    hovered_ = hovered;
    update();
}

HighlightLook HighlightButton::look() const
{
    return highlightLook(selected_, isDown(), hovered_, renderEnv(this).colorScheme);
}

QSize HighlightButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 20, fm.height() + 6};
}

void HighlightButton::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const HighlightLook l = look();
    const QColor label = colors::labelColor(appearance(env));
    const QColor primary = env.dark() ? QColor(Qt::white) : QColor(Qt::black);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (l.fill > 0) {
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.setOpacity(l.fill);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 5), primary);
        p.restore();
    }
    p.setFont(font());
    p.setOpacity(l.content);
    // The dimmed copy behind, then the same text overlay-blended in front.
    QColor back = label;
    back.setAlphaF(float(label.alphaF() * l.backLabel));
    p.setPen(back);
    p.drawText(rect(), Qt::AlignCenter, text());
    p.setCompositionMode(QPainter::CompositionMode_Overlay);
    p.setPen(label);
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- Segmented control

SegmentedControlView::SegmentedControlView(kit::Binding<int64_t> selected, std::optional<int64_t> hoveredSegment,
                                           std::vector<Segment> segments, QWidget* parent)
    : QWidget(parent), selected_(std::move(selected)), hovered_(hoveredSegment), segments_(std::move(segments))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(0);
    row->addStretch(1);
    for (const Segment& s : segments_) {
        auto* b = new HighlightButton(s.name, this);
        const int64_t id = s.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            selected_.set(id);
            refresh();
        });
        b->installEventFilter(this);
        buttons_.push_back(b);
        row->addWidget(b);
        row->addStretch(1);
    }
    setMouseTracking(true);
    refresh();
}

HighlightButton* SegmentedControlView::button(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void SegmentedControlView::refresh()
{
    const int64_t chosen = selected_.get();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setSelected(segments_[i].id == chosen);
        buttons_[i]->setHovered(hovered_ && *hovered_ == segments_[i].id);
    }
}

void SegmentedControlView::setHovered(std::optional<int64_t> id)
{
    hovered_ = id;
    refresh();
}

bool SegmentedControlView::eventFilter(QObject* watched, QEvent* event)
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (watched != buttons_[i])
            continue;
        if (event->type() == QEvent::Enter)
            setHovered(segments_[i].id);
        else if (event->type() == QEvent::Leave)
            setHovered(std::nullopt);
    }
    return QWidget::eventFilter(watched, event);
}

void SegmentedControlView::leaveEvent(QEvent*) { setHovered(std::nullopt); }

// --- Setting rows

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor off = env.dark() ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? colors::controlAccentColor() : off);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - d : track.left() + 1.5;
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 1.5, d, d));
}

SettingRow::SettingRow(QWidget* parent) : QWidget(parent) {}

void SettingRow::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    const SidebarSettingStyle style = sidebarSettingStyle(env.colorScheme, palette());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(continuousRoundedRect(QRectF(rect()), style.cornerRadius));
    paintVibrant(p, vibrancyLayers(env, env.dark() ? 0 : style.vibrancyLevel), [&](QPainter& q) { q.fillRect(rect(), style.background); });
}

namespace {

QVBoxLayout* rowLayout(QWidget* row)
{
    const SidebarSettingStyle style = sidebarSettingStyle(ColorScheme::light, row->palette());
    row->setFont(systemFont(style.pointSize, style.weight));
    auto* l = new QVBoxLayout(row);
    l->setContentsMargins(style.padding);
    l->setSpacing(2);
    return l;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

BoolSettingView::BoolSettingView(kit::Binding<bool> value, const QString& title, bool disabled, QWidget* parent) : SettingRow(parent)
{
    auto* line = new QHBoxLayout;
    rowLayout(this)->addLayout(line);
    line->addWidget(plainLabel(title, this));
    line->addStretch(1);
    switch_ = new Switch(this);
    switch_->setChecked(value.get());
    switch_->setEnabled(!disabled);
    connect(switch_, &QAbstractButton::toggled, this, [value](bool on) { value.set(on); });
    line->addWidget(switch_);
}

FloatSliderSettingView::FloatSliderSettingView(kit::Binding<float> value, const QString& name, float lower, float upper, QWidget* parent)
    : SettingRow(parent), value_(std::move(value)), lower_(lower), upper_(upper)
{
    auto* column = rowLayout(this);
    auto* line = new QHBoxLayout;
    column->addLayout(line);
    line->addWidget(plainLabel(name, this));
    line->addStretch(1);
    text_ = plainLabel(floatSliderText(value_.get()), this);
    line->addWidget(text_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, steps);
    const double span = double(upper_) - double(lower_);
    const double at = span > 0 ? (double(value_.get()) - lower_) / span : 0;
    slider_->setValue(int(std::lround(std::clamp(std::isfinite(at) ? at : 0.0, 0.0, 1.0) * steps)));
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        setPosition(float(lower_ + (double(upper_) - lower_) * v / steps));
    });
    column->addWidget(slider_);
}

QString FloatSliderSettingView::valueText() const { return text_->text(); }

void FloatSliderSettingView::setPosition(float v)
{
    value_.set(v);
    text_->setText(floatSliderText(value_.get()));
}

IntSliderSettingView::IntSliderSettingView(kit::Binding<int64_t> value, const QString& name, int64_t lower, int64_t upper, QWidget* parent)
    : SettingRow(parent), value_(std::move(value))
{
    auto* column = rowLayout(this);
    auto* line = new QHBoxLayout;
    column->addLayout(line);
    line->addWidget(plainLabel(name, this));
    line->addStretch(1);
    text_ = plainLabel(intSliderText(value_.get()), this);
    line->addWidget(text_);
    slider_ = new QSlider(Qt::Horizontal, this);
    // The slider works in single precision over the bounds, held to what a slider position can hold.
    auto toSlider = [](int64_t v) { return int(std::clamp<double>(double(float(v)), -2147483647.0, 2147483647.0)); };
    slider_->setRange(toSlider(lower), toSlider(upper));
    slider_->setSingleStep(1);
    slider_->setValue(toSlider(value_.get()));
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { setPosition(double(float(v))); });
    column->addWidget(slider_);
}

QString IntSliderSettingView::valueText() const { return text_->text(); }

void IntSliderSettingView::setPosition(double position)
{
    if (const auto w = intSliderWrite(position, value_.get())) {
        value_.set(*w);
        text_->setText(intSliderText(value_.get()));
    }
}

// --- Help buttons

HelpButton::HelpButton(std::function<void()> action, QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(16, 16);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void HelpButton::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colors::labelColor(appearance(env));
    paintVibrant(p, vibrancyLayers(env, 0.3), [&](QPainter& q) {
        paintSymbol(q, QRectF(rect()), 16, QStringLiteral("questionmark.circle.fill"), c, SymbolWeight::regular);
    });
}

InfoPopoverButton::InfoPopoverButton(const QString& title, const QStringList& sections, QWidget* parent)
    : HelpButton({}, parent), help_(viewkit::helpText(title, sections))
{
    setToolTip(plainToolTip(help_));
}

// --- Hover

HoverWatcher* HoverWatcher::install(QWidget* view, std::function<void(bool)> callback)
{
    if (!view)
        return nullptr;
    if (auto* existing = view->findChild<HoverWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        return existing; // the first callback stays
    return new HoverWatcher(view, std::move(callback));
}

HoverWatcher::HoverWatcher(QWidget* view, std::function<void(bool)> callback) : QObject(view), callback_(std::move(callback))
{
    view->setAttribute(Qt::WA_Hover);
    view->installEventFilter(this);
}

bool HoverWatcher::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = static_cast<QWidget*>(watched);
    if (callback_ && w->isActiveWindow()) {
        if (event->type() == QEvent::Enter)
            callback_(true);
        else if (event->type() == QEvent::Leave)
            callback_(false);
    }
    return false;
}

// --- Tap highlight

TapHighlighter* TapHighlighter::install(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress, bool enabled)
{
    return view ? new TapHighlighter(view, std::move(onTap), std::move(onLongPress), enabled) : nullptr;
}

TapHighlighter::TapHighlighter(QWidget* view, std::function<void()> onTap, std::function<void()> onLongPress, bool enabled)
    : QObject(view), view_(view), shade_(new QWidget(view)), timer_(new QTimer(this)), onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)), enabled_(enabled)
{
    // Brightness lowered by 0.1: a black veil at 10 %.
    shade_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shade_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,26)"));
    shade_->hide();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { setPressed(true); });
    view->installEventFilter(this);
}

void TapHighlighter::setPressed(bool pressed)
{
    pressed_ = pressed;
    if (!view_)
        return;
    shade_->setGeometry(view_->rect());
    shade_->setVisible(pressed && enabled_);
    shade_->raise();
}

bool TapHighlighter::eventFilter(QObject*, QEvent* event)
{
    if (!enabled_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        start_ = static_cast<QMouseEvent*>(event)->position();
        setPressed(true);
        timer_->start(longPressMs);
        break;
    case QEvent::MouseMove:
        if (timer_->isActive() && QLineF(start_, static_cast<QMouseEvent*>(event)->position()).length() > longPressDistance) {
            timer_->stop();
            setPressed(false);
        }
        break;
    case QEvent::MouseButtonRelease: {
        const bool longPress = pressed_ && !timer_->isActive();
        timer_->stop();
        setPressed(false);
        if (longPress && onLongPress_)
            onLongPress_();
        if (view_ && view_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()) && onTap_)
            onTap_();
        break;
    }
    default:
        break;
    }
    return false;
}

// --- Tap, drag and drop views

TapView::TapView(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {}

void TapView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void TapView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (onTap_)
        onTap_();
}

DragView::DragView(DragDelegate* delegate, std::function<QMimeData*()> data, std::function<void()> onTap, QWidget* parent)
    : TapView(std::move(onTap), parent), delegate_(delegate), data_(std::move(data))
{
}

void DragView::mousePressEvent(QMouseEvent* e)
{
    last_ = e->position();
    e->accept();
}

void DragView::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF d = e->position() - last_;
    last_ = e->position();
    // Without a delegate or data no drag can run, so none is started (it would never finish).
    if (!tracker_.moved(d.x(), d.y(), delegate_ && data_))
        return;
    QMimeData* mime = data_();
    if (!mime) {
        tracker_.finished();
        return;
    }
    QImage preview(200, 100, QImage::Format_ARGB32_Premultiplied);
    preview.fill(Qt::red);
    QPointer<DragView> self(this);
    delegate_->startDrag(this, mime, preview, [self] {
        if (self)
            self->tracker_.finished();
    });
}

void DragView::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (!tracker_.isDragging() && onTap_)
        onTap_();
}

DragDestinationView::DragDestinationView(DragDestinationDelegate* delegate, std::function<void()> onTap, QWidget* parent)
    : TapView(std::move(onTap), parent), delegate_(nullptr)
{
    setDelegate(delegate);
}

void DragDestinationView::setDelegate(DragDestinationDelegate* delegate)
{
    delegate_ = delegate;
    setAcceptDrops(delegate_ && !delegate_->acceptedTypes().isEmpty());
}

bool DragDestinationView::carriesAccepted(const QMimeData* data) const
{
    if (!delegate_ || !data)
        return false;
    for (const QString& t : delegate_->acceptedTypes())
        if (data->hasFormat(t))
            return true;
    return false;
}

void DragDestinationView::dragEnterEvent(QDragEnterEvent* e)
{
    if (!carriesAccepted(e->mimeData())) {
        e->ignore();
        return;
    }
    const Qt::DropAction a = delegate_->entered(e->mimeData(), e->position());
    if (a == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(a);
    e->accept();
}

void DragDestinationView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!carriesAccepted(e->mimeData())) {
        e->ignore();
        return;
    }
    const Qt::DropAction a = delegate_->updated(e->mimeData(), e->position());
    if (a == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(a);
    e->accept();
}

void DragDestinationView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (delegate_)
        delegate_->exited();
}

void DragDestinationView::dropEvent(QDropEvent* e)
{
    if (carriesAccepted(e->mimeData()) && delegate_->perform(e->mimeData(), e->position()))
        e->acceptProposedAction();
    else
        e->ignore();
}

// --- Images

AnimatingImageView::AnimatingImageView(const QImage& image, bool aspectFill, QWidget* parent)
    : QWidget(parent), current_(image), aspectFill_(aspectFill)
{
    setMinimumSize(1, 1);
}

void AnimatingImageView::setImage(const QImage& image)
{
    // A new image during a fade cancels it and fades from what is shown.
    previous_ = current_;
    current_ = image;
    progress_ = 0;
    kit::animateProperty(this, "progress", 1.0, kit::AnimationSpec{0.25});
    update();
}

void AnimatingImageView::setProgress(double p)
{
    progress_ = std::clamp(p, 0.0, 1.0);
    update();
}

void AnimatingImageView::drawImage(QPainter& p, const QImage& image)
{
    if (image.isNull())
        return;
    const QRectF target = kit::images::resizeDrawRect(image.deviceIndependentSize(), QSizeF(size()),
                                              aspectFill_ ? kit::images::ResizeMode::aspectFill : kit::images::ResizeMode::aspectFit);
    p.drawImage(target, image);
}

void AnimatingImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    if (progress_ < 1) {
        p.setOpacity(1 - progress_);
        drawImage(p, previous_);
    }
    p.setOpacity(progress_);
    drawImage(p, current_);
}

BlurredWallpaperView::BlurredWallpaperView(QWidget* parent) : QWidget(parent) {}

QImage BlurredWallpaperView::wallpaper(QSize size)
{
    const QSize s = size.expandedTo(QSize(1, 1));
    if (const auto icon = assets::imageNamed(QStringLiteral("sonoma")))
        return icon->pixmap(s).toImage().scaled(s, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage img(s, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(90, 100, 160));
    return img;
}

void BlurredWallpaperView::paintEvent(QPaintEvent*)
{
    if (cache_.size() != size()) {
        // Blur radius 50: drawn small and scaled back up smoothly, then enlarged by 1.2 about the centre.
        const QSize small((width() + 24) / 25 + 1, (height() + 24) / 25 + 1);
        const QImage tiny = wallpaper(size()).scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache_ = tiny.scaled(size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    p.translate(r.center());
    p.scale(1.2, 1.2);
    p.translate(-r.center());
    p.drawImage(r, cache_);
}

InsetScrollView::InsetScrollView(int topInset, QWidget* content, QWidget* parent) : QScrollArea(parent), inset_(std::max(0, topInset))
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(inset_);
    if (content)
        column->addWidget(content);
    setWidget(holder);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    // Lists and scrollers show what lies behind them.
    viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
}

std::optional<QImage> bitmapImage(QWidget* view)
{
    if (!view)
        return std::nullopt;
    const QSize s = view->sizeHint().isValid() ? view->sizeHint() : view->size();
    if (s.isEmpty())
        return std::nullopt;
    view->resize(s);
    QImage img = view->grab().toImage();
    if (img.isNull())
        return std::nullopt;
    return img;
}

// --- Tree searches

QWidget* findChild(QWidget* root, const std::function<bool(QWidget*)>& test)
{
    if (!root)
        return nullptr;
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            continue;
        if (test(w))
            return w;
        if (QWidget* found = findChild(w, test))
            return found;
    }
    return nullptr;
}

namespace {
QList<QWidget*> siblingsOf(QWidget* entry)
{
    QList<QWidget*> out;
    if (!entry || !entry->parentWidget())
        return out;
    for (QObject* o : entry->parentWidget()->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            out.push_back(w);
    return out;
}
} // namespace

QWidget* previousSibling(QWidget* entry, const std::function<bool(QWidget*)>& test)
{
    const QList<QWidget*> s = siblingsOf(entry);
    const qsizetype at = s.indexOf(entry);
    for (qsizetype i = at - 1; i >= 0 && at > 0; --i)
        if (QWidget* found = findChild(s[i], test))
            return found;
    return nullptr;
}

QWidget* nextSibling(QWidget* entry, const std::function<bool(QWidget*)>& test)
{
    const QList<QWidget*> s = siblingsOf(entry);
    const qsizetype at = s.indexOf(entry);
    for (qsizetype i = at; i >= 0 && i < s.size(); ++i)
        if (QWidget* found = findChild(s[i], test))
            return found;
    return nullptr;
}

QWidget* findAncestor(QWidget* entry, const std::function<bool(QWidget*)>& test)
{
    for (QWidget* w = entry ? entry->parentWidget() : nullptr; w; w = w->parentWidget())
        if (test(w))
            return w;
    return nullptr;
}

} // namespace mavrel::viewkit
