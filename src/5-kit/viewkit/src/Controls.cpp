/*
 * Draws and wires the small controls of the kit: highlight buttons and the segmented row made of
 * them, setting rows with a switch or slider, and help buttons with their tip. The controls that
 * edit a value do so through a kit::Binding: they read it when built, write it on user input, and
 * mostly read it back to show what was really stored. Colours are looked up from the render
 * environment at each paint, so no scheme is cached. Segments and buttons are matched by index,
 * and the hover state is pushed into the buttons by the row that holds them.
 */
#include "mavrel/viewkit/Controls.h"

#include "mavrel/viewkit/Environment.h"
#include "mavrel/viewkit/Painting.h"
#include "mavrel/viewkit/Shapes.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace mavrel::viewkit {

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

// The button does not track the pointer for this itself; whoever holds it decides, as
// SegmentedControlView does from its event filter.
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
    // Leaves 10 points at each side and 3 above and below the text, so a text 40 wide asks for 60.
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
        // Saved and restored so that the fill's blend mode and opacity do not carry over to the
        // labels.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Overlay);
        p.setOpacity(l.fill);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 5), primary);
        p.restore();
    }
    p.setFont(font());
    // Applies to both copies, and the back one is dimmed further by its own alpha: content 0.5
    // with backLabel 0.6 leaves 0.3 of the label colour's alpha.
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
    // One stretch before the first button and one after each gives equal gaps, so three buttons
    // share the free width among four stretches.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(0);
    row->addStretch(1);
    for (const Segment& s : segments_) {
        auto* b = new HighlightButton(s.name, this);
        // Copied out because the closure outlives the loop's reference `s`.
        const int64_t id = s.id;
        connect(b, &QAbstractButton::clicked, this, [this, id] {
            // Written first, then read back by refresh(), so the highlight follows what the
            // binding holds even if the write was not taken.
            selected_.set(id);
            refresh();
        });
        b->installEventFilter(this);
        // Must stay in the order of segments_: refresh() and eventFilter() pair the two lists by
        // index.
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

// Brings the buttons in line with the binding and hovered_. The binding is not observed here, so a
// change made elsewhere shows only at the next refresh. Segments that share an id light up
// together.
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

// Turns the buttons' Enter and Leave events into the hovered segment. Qt sends the Leave of the
// old widget before the Enter of the new one, so moving straight across ends on the new segment.
// The events are passed on, and the buttons still handle them.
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

// Leaving the whole row clears the hover as well, including one given at construction.
void SegmentedControlView::leaveEvent(QEvent*) { setHovered(std::nullopt); }

// --- Setting rows

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Inside a constructor the virtual call goes no further than Switch, so a subclass with
    // another sizeHint() has to set its size again.
    setFixedSize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*)
{
    const RenderEnv env = renderEnv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    // Inset by half a point to keep the antialiased edge inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor off = env.dark() ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? colors::controlAccentColor() : off);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 1.5 clear all round. In a widget of 38 × 22 the track is 37 × 21 from 0.5,
    // the knob is 18 wide, and it starts at x = 2 when off and 18 when on.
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
    // The clip is set before the fill is painted, so the corners stay round for whichever copies
    // paintVibrant draws.
    p.setClipPath(continuousRoundedRect(QRectF(rect()), style.cornerRadius));
    paintVibrant(p, vibrancyLayers(env, env.dark() ? 0 : style.vibrancyLevel), [&](QPainter& q) { q.fillRect(rect(), style.background); });
}

namespace {

// Gives the row its font, which its labels inherit, and its one layout; call it once per row. The
// scheme is fixed at light because only the size, weight and padding are taken from the style
// here, while paintEvent asks again for the colours.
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
    // QLabel otherwise guesses the format, and a title that looks like markup would be rendered as
    // such.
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
    // Set before the signal is connected, so building the row does not write the value back.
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
    // The range comes before the value, since a slider holds its value to the range in force at
    // that moment.
    slider_->setRange(0, steps);
    const double span = double(upper_) - double(lower_);
    // The value's share of the range: 0.5 between 0 and 2 is 0.25, a quarter of the way along. An
    // empty or reversed range and a value that is not finite start at the left end.
    const double at = span > 0 ? (double(value_.get()) - lower_) / span : 0;
    slider_->setValue(int(std::lround(std::clamp(std::isfinite(at) ? at : 0.0, 0.0, 1.0) * steps)));
    // Connected after the initial value is set; otherwise the value rounded to a slider step would
    // overwrite the stored one just by showing the row.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        setPosition(float(lower_ + (double(upper_) - lower_) * v / steps));
    });
    column->addWidget(slider_);
}

QString FloatSliderSettingView::valueText() const { return text_->text(); }

// The text is made from the binding read back, not from `v`, so it shows a value the binding has
// adjusted. The slider is not moved from here.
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
    // Single precision holds whole numbers exactly up to 16777216, so 16777217 becomes 16777216.
    // 2147483647 rounds up to 2147483648 as a float, and the clamp brings it back into the range
    // of int.
    slider_->setRange(toSlider(lower), toSlider(upper));
    slider_->setSingleStep(1);
    slider_->setValue(toSlider(value_.get()));
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { setPosition(double(float(v))); });
    column->addWidget(slider_);
}

QString IntSliderSettingView::valueText() const { return text_->text(); }

// Writes only when the truncated position differs from the current value: with 3 stored, 3.7 does
// nothing and 4.0 writes 4. The test is for the presence of a result, so a move to 0 is written
// too.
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
    // Left unconnected without an action, as calling an empty std::function throws.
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
    : HelpButton([this] { showHelpTip(this); }, parent)
{
    // The base has been handed a closure over `this` before this object was complete; that works
    // because it runs only on a click.
    setHelpText(viewkit::helpText(title, sections));
}

// Keeps the text as given in help_ and its escaped form as the tooltip. showHelpTip reads the
// tooltip, so both have to change together.
void InfoPopoverButton::setHelpText(const QString& help)
{
    help_ = help;
    setToolTip(plainToolTip(help_));
}

bool InfoPopoverButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        showHelpTip(this);
        // Reported as handled, so QWidget does not also show its standard tip at the pointer;
        // hovering and clicking give the same placement.
        return true;
    }
    return HelpButton::event(event);
}

// Shows the anchor's tooltip through QToolTip, then finds Qt's tip label and gives it a new size
// and place. Where the label or a usable area is not found, the tip stays as Qt laid it out. An
// anchor without a tooltip shows nothing.
void showHelpTip(QWidget* anchor)
{
    if (!anchor || anchor->toolTip().isEmpty())
        return;
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
    QToolTip::showText(below, anchor->toolTip(), anchor, anchor->rect());
    // Qt's tip sizes a paragraph by a rule of its own and keeps only to the screen: the tip label is found and fitted.
    QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
            tip = qobject_cast<QLabel*>(w);
    if (!tip)
        return;
    // The part of the anchor's window that lies on the screen's usable area, in global
    // coordinates; the tip is placed inside it.
    QRect area = anchor->window()->geometry();
    if (const QScreen* screen = anchor->screen())
        area = area.intersected(screen->availableGeometry());
    if (area.isEmpty())
        return;
    // Needed before the height is asked for: a label without word wrap has no height for a given
    // width.
    tip->setWordWrap(true);
    const int width = std::min(helpTipWidth, area.width());
    const int height = std::max(tip->heightForWidth(width), tip->minimumSizeHint().height());
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    // Its right edge under the anchor's, moved in from the window's sides.
    const int x = std::clamp(top.x() + anchor->width() - width, area.left(), std::max(area.left(), area.right() + 1 - width));
    // Four points below the anchor, or above it when the tip would run past the bottom. In an area
    // 600 high from 0, an anchor 16 high at 560 and a tip 80 high give 580 + 80 = 660, too far, so
    // y becomes 560 − 4 − 80 = 476. A tip that does not fit above either starts at the area's top.
    int y = below.y() + 4;
    if (y + height > area.bottom() + 1)
        y = std::max(area.top(), top.y() - 4 - height);
    // Comes last, as showText has already placed the label by its own rules.
    tip->setGeometry(x, y, width, height);
}

} // namespace mavrel::viewkit
