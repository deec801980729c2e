/*
 * Builds the Qt widgets that show a widget's items, in a panel column or a status row, and keeps
 * them current. composeWidgetItems makes one component per item and serves both the live
 * WidgetView and renderStatusStrip, which paints a row of status widgets into an image. WidgetView
 * listens to the widget, the data provider and the shown entries; their announcements are gathered
 * into one queued turn, which hands new readings to the existing status components when they fit
 * and otherwise rebuilds through refresh(). ShortcutsRow lays out, paints and starts program
 * icons, with one geometry function behind all three.
 */
#include "mavrel/monitor/widgets/WidgetViews.h"

#include "mavrel/monitor/components/Components.h"
#include "mavrel/monitor/widgets/DesktopEntry.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace mavrel {

namespace c = components;
using T = WidgetItem::Type;

namespace {

QLabel* plainLabel(const QString& text, int height)
{
    auto* l = new QLabel;
    // Set explicitly because QLabel's default format guesses, and would render a value that looks
    // like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedHeight(height);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    l->setPalette(pal);
    return l;
}

// Uses the first two colours, at positions 0 and 1; further ones are ignored. Fewer than two make
// no gradient and give nullopt.
std::optional<QGradientStops> stops(const std::vector<QColor>& colors)
{
    if (colors.size() < 2)
        return std::nullopt;
    return QGradientStops{{0.0, colors[0]}, {1.0, colors[1]}};
}

// Makes the panel component for one item, without a parent: the layout it is added to takes
// ownership. Types that have no panel form give null, which the caller has to skip.
QWidget* panelComponent(const WidgetItem& i, bool preview)
{
    switch (i.type) {
    case T::chart: return new c::PanelBarChart(i.readings);
    case T::bar: {
        const auto gradient = stops(i.colors);
        c::PanelBarIndicator::GradientFunction fn;
        // The gradient does not depend on the fraction: the function ignores its argument and
        // returns the same stops for each reading. With fewer than two colours fn stays empty.
        if (gradient)
            fn = [gradient](std::optional<float>) { return gradient; };
        return new c::PanelBarIndicator(i.title, i.icon, i.fraction, i.value, i.showValue, fn);
    }
    case T::largeBar: {
        c::LargeBarOptions o;
        o.icon = i.icon;
        o.topRightSymbol = i.topRightSymbol;
        if (i.topRightSymbol && *i.topRightSymbol == QStringLiteral("heart.fill"))
            o.topRightSymbolColors = QGradientStops{{0.0, QColor(255, 105, 97)}, {1.0, QColor(255, 45, 85)}};
        if (!i.title.isEmpty())
            o.topLeftTitle = i.title;
        o.topRightTitle = i.topRight;
        o.bottomLeftTitle = i.bottomLeft;
        o.bottomRightTitle = i.bottomRight;
        o.fraction = i.fraction;
        return new c::PanelLargeBarIndicator(o);
    }
    case T::valueRow: return new c::ValueLabel(i.title, i.value, i.icon);
    case T::gradientBar: return new c::PanelContinuousGradientBarIndicator(i.title, i.number, i.value, i.showValue, i.colors);
    case T::largeValue: {
        c::LargeValueOptions o;
        o.title = i.title;
        o.subtitle = i.subtitle;
        o.topRightTitle = i.topRight;
        o.bottomRightTitle = i.bottomRight;
        o.symbol = i.symbol;
        o.valueSymbol = QStringLiteral("dot.radiowaves.left.and.right");
        return new c::PanelLargeValueLabel(o);
    }
    case T::header: {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        auto* title = new QLabel;
        title->setTextFormat(Qt::PlainText);
        title->setText(i.title);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        h->addWidget(title);
        h->addStretch();
        auto* icon = new c::PanelSymbolIcon(i.symbol.value_or(QStringLiteral("network")), c::accentSymbolColors());
        h->addWidget(icon);
        return row;
    }
    case T::shortcuts: return new ShortcutsRow(i.shortcuts, i.center, preview);
    case T::text: return plainLabel(i.value.value_or(QString()), 20);
    case T::missingData: return missingDataLabel(WidgetContext::panel);
    default: return nullptr;
    }
}

// The status row's counterpart of panelComponent. Null comes back for types without a status form,
// and also for a chart without its entry or bars without their list, since those views are built
// on that object.
QWidget* statusComponent(const WidgetItem& i)
{
    switch (i.type) {
    case T::statusChart: return i.entry ? new c::StatusChartView(i.entry) : nullptr;
    case T::statusBars: return i.list ? new c::StatusBarChartView(i.list, c::StatusBarChartStyle::grouped) : nullptr;
    case T::statusIndicator: return new c::StatusIndicatorView(i.fraction, i.value, c::StatusIndicatorStyle::rectangularBar);
    case T::statusLabel: return new c::StatusValueLabel(i.value.value_or(QString()));
    case T::statusIcon: {
        auto* l = new QLabel;
        // Scaled in two smooth steps, so a 72-pixel square goes to 36 and then to 18. A missing or
        // null image leaves the label blank but still 18 by 18, so the items beside it do not
        // move.
        if (i.icon && !i.icon->isNull())
            l->setPixmap(QPixmap::fromImage(i.icon->scaled(QSize(18, 18) * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)).scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        l->setFixedSize(18, 18);
        return l;
    }
    case T::text: return plainLabel(i.value.value_or(QString()), 18);
    case T::missingData: return missingDataLabel(WidgetContext::status);
    default: return nullptr;
    }
}

} // namespace

QWidget* missingDataLabel(WidgetContext context, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("Missing data"), parent);
    l->setTextFormat(Qt::PlainText);
    if (context == WidgetContext::panel) {
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(0, 12, 0, 12);
        l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return l;
}

namespace {
// The widget's content for these items; a status row also lists the component made for each item.
QWidget* composeWidgetItems(const BaseWidget& widget, const WidgetDataProvider& data, const std::vector<WidgetItem>& items,
                            const std::optional<QString>& title, const WidgetPaintStyle& style, QWidget* parent,
                            std::vector<QPointer<QWidget>>* statusComponents)
{
    auto* root = new QWidget(parent);
    // The style, its title included, is applied also to empty content; only a widget with neither takes no room.
    if (items.empty() && !title) {
        root->setFixedSize(0, 0);
        return root;
    }
    if (widget.context() == WidgetContext::panel) {
        auto* v = new QVBoxLayout(root);
        v->setContentsMargins(8, 4, 8, 4);
        v->setSpacing(0);
        if (title)
            v->addWidget(new c::PanelTitleHeaderView(*title, data.symbol(widget), PanelTitleAlignment::leading));
        for (const auto& i : items) {
            // A null component is skipped before the indent is looked at, so no empty holder is
            // left in the column.
            QWidget* w = panelComponent(i, style.preview);
            if (!w)
                continue;
            if (i.indent > 0) {
                // Nested volumes indent by the sum of their levels' steps: 8, 24, 48…
                auto* holder = new QWidget;
                auto* h = new QHBoxLayout(holder);
                // Level k adds 8k pixels, and 8 + 16 + … + 8n equals 4n(n + 1); an indent of 3
                // gives 4 * 3 * 4 = 48.
                h->setContentsMargins(4 * i.indent * (i.indent + 1), 0, 0, 0);
                h->addWidget(w);
                w = holder;
            }
            v->addWidget(w);
        }
        root->setFixedWidth(style.panelWidth);
    } else {
        auto* h = new QHBoxLayout(root);
        h->setContentsMargins(2, 0, 2, 0);
        h->setSpacing(0);
        if (title)
            h->addWidget(new c::StatusTitleLabel(*title));
        for (const auto& i : items) {
            QWidget* w = statusComponent(i);
            if (w)
                h->addWidget(w, 0, Qt::AlignVCenter);
            // Null is recorded too, so position k here belongs to item k. updateStatusInPlace
            // pairs the two vectors by index.
            if (statusComponents)
                statusComponents->emplace_back(w);
        }
        root->setFixedHeight(style.statusHeight);
    }
    root->adjustSize();
    return root;
}

std::optional<QString> shownTitle(const BaseWidget& widget, const WidgetDataProvider& data)
{
    return widget.titleSettings().showTitle ? data.title(widget) : std::nullopt;
}

// Two absent icons are equal, one absent icon is not. The cacheKey test is the cheap path for
// copies that share pixels; the full comparison catches equal pictures that were made separately.
bool sameIcon(const std::optional<QImage>& a, const std::optional<QImage>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->cacheKey() == b->cacheKey() || *a == *b;
}

// Whether `next` can be shown by the status component made for `shown`, and hands it over when it can.
bool updateStatusComponent(const WidgetItem& shown, const WidgetItem& next, QWidget* component)
{
    if (shown.type != next.type)
        return false;
    switch (next.type) {
    case T::statusChart:
        // The chart follows its entry itself.
        return shown.entry == next.entry;
    case T::statusBars:
        // The new fractions are not handed over here; the view stays as long as it is bound to the
        // same list and the number of bars is unchanged. Going from 8 bars to 10 asks for a new
        // row.
        return shown.list == next.list && shown.bars.size() == next.bars.size();
    case T::statusIndicator:
        // A component that has been deleted arrives as null, and qobject_cast then gives null as
        // well, so the answer is false and the row is rebuilt. Otherwise setReading itself decides
        // whether the view can take the reading.
        if (auto* v = qobject_cast<c::StatusIndicatorView*>(component))
            return v->setReading(next.fraction, next.value);
        return false;
    case T::statusLabel:
        if (auto* v = qobject_cast<c::StatusValueLabel*>(component)) {
            v->setValue(next.value.value_or(QString()));
            return true;
        }
        return false;
    // Icons and plain texts are not updated in place: their component stays only while the content
    // is equal.
    case T::statusIcon: return sameIcon(shown.icon, next.icon);
    case T::text: return shown.value == next.value;
    // Other types, missingData among them, never count as updatable, so a status row holding one
    // is rebuilt on each queued turn.
    default: return false;
    }
}
} // namespace

QWidget* composeWidget(const BaseWidget& widget, const WidgetDataProvider& data, const WidgetPaintStyle& style, QWidget* parent)
{
    return composeWidgetItems(widget, data, widgetItems(widget, data, {style.preview, style.dark}), shownTitle(widget, data), style, parent,
                              nullptr);
}

QImage renderStatusStrip(const std::vector<WidgetPtr>& widgets, const WidgetDataProvider& data, const WidgetPaintStyle& style, qreal scale)
{
    // The row lives on the stack and owns the composed widgets through its layout, so they are
    // destroyed with it on return. It is rendered without being shown.
    QWidget row;
    row.setAttribute(Qt::WA_DontShowOnScreen);
    auto* h = new QHBoxLayout(&row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (const auto& w : widgets)
        if (w)
            h->addWidget(composeWidget(*w, data, style));
    row.setFixedHeight(style.statusHeight);
    row.adjustSize();
    // With no widgets the row may have no width, and an image of zero width cannot be painted on;
    // hence at least 1 by 1.
    const QSize size = row.size().expandedTo(QSize(1, 1));
    // Rounded up so that no partial pixel is cut off: a width of 101 at scale 1.5 is 151.5 and
    // becomes 152. The device pixel ratio set below lets render() go on working in logical
    // coordinates.
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * scale)), static_cast<int>(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the row's own window background, which would otherwise cover
    // the transparent fill.
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// ---- WidgetView ----

WidgetView::WidgetView(WidgetPtr widget, std::shared_ptr<const WidgetDataProvider> data, WidgetPaintStyle style, QWidget* parent)
    : QWidget(parent), widget_(std::move(widget)), data_(std::move(data)), style_(style)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A change of the widget itself (its settings, its title) needs new components; new readings may not.
    if (widget_)
        subscriptions_.push_back(widget_->objectWillChange().sink([this](const tolvane::Unit&) {
            // Kept apart from refreshQueued_ because a turn may already be waiting for mere
            // readings: queueRefresh() then returns early, and that waiting turn still learns that
            // it has to rebuild.
            rebuildQueued_ = true;
            queueRefresh();
        }));
    if (data_)
        subscriptions_.push_back(data_->objectWillChange().sink([this](const tolvane::Unit&) { queueRefresh(); }));
    refresh();
}

// Changes come in bursts (a beat updates many entries, each announcing before it changes): handled once, after.
void WidgetView::queueRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // Queued, so it runs after the announcing code has returned and the entries hold their new
    // values. With `this` as context object, Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!refreshQueued_)
                return; // refresh() ran in between
            // Cleared before the work starts, so that a change announced during an in-place update
            // queues another turn instead of being lost.
            refreshQueued_ = false;
            const bool rebuild = rebuildQueued_;
            rebuildQueued_ = false;
            if (!rebuild && updateStatusInPlace()) {
                // The updated table may hold other entry objects than before, so the subscriptions
                // are renewed even though the components stay. refresh() does this for itself.
                followEntries();
                return;
            }
            refresh();
        },
        Qt::QueuedConnection);
}

// Needs widget_ and data_ to be set; both callers have checked them by then. Clearing first means
// that repeated calls do not pile up subscriptions.
void WidgetView::followEntries()
{
    // The readings of a beat change the entries, not the table: follow the entries this widget shows.
    entries_.clear();
    if (const auto items = data_->dataItems(widget_->statistics()))
        for (const auto& e : *items)
            entries_.push_back(e->objectWillChange().sink([this](const tolvane::Unit&) { queueRefresh(); }));
}

// Tries to show the current readings in the existing status row. False means that the caller must
// call refresh(); panel widgets give false at once, because their components are not recorded.
bool WidgetView::updateStatusInPlace()
{
    if (!content_ || !widget_ || !data_ || widget_->context() != WidgetContext::status)
        return false;
    auto items = widgetItems(*widget_, *data_, {style_.preview, style_.dark});
    auto title = shownTitle(*widget_, *data_);
    // The title label and the number of components are fixed when the row is composed. If three
    // fans were shown and only two now have a value, the sizes differ and the row is made anew.
    if (title != shownTitle_ || items.size() != shownItems_.size() || items.size() != shownComponents_.size())
        return false;
    // An item that does not fit its component makes the whole row new (what was handed over before is replaced).
    for (size_t k = 0; k < items.size(); ++k)
        if (!updateStatusComponent(shownItems_[k], items[k], shownComponents_[k].data()))
            return false;
    // These items become what the next turn compares with. They are stored only after each one was
    // accepted, so a refused update leaves the old list for refresh() to clear.
    shownItems_ = std::move(items);
    return true;
}

void WidgetView::refresh()
{
    // A direct call also settles a turn that is still queued: its lambda finds the flag down and
    // returns without building the content a second time.
    refreshQueued_ = false;
    rebuildQueued_ = false;
    if (content_) {
        layout()->removeWidget(content_);
        // Gone from the screen now, not when deleted: the new content takes its place in this turn.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    // All of this describes the content just removed. It is cleared before the early return, so a
    // view without widget or data keeps no leftovers.
    entries_.clear();
    shownItems_.clear();
    shownComponents_.clear();
    shownTitle_.reset();
    if (!widget_ || !data_)
        return;
    followEntries();
    auto items = widgetItems(*widget_, *data_, {style_.preview, style_.dark});
    auto title = shownTitle(*widget_, *data_);
    const bool status = widget_->context() == WidgetContext::status;
    content_ = composeWidgetItems(*widget_, *data_, items, title, style_, this, status ? &shownComponents_ : nullptr);
    if (status) {
        // Moved only now because composeWidgetItems reads both by reference. Together with
        // shownComponents_, filled by that call, they are the state that updateStatusInPlace
        // compares.
        shownItems_ = std::move(items);
        shownTitle_ = std::move(title);
    }
    layout()->addWidget(content_);
    // A layout shows a new child of a shown widget only on the next turn, and counts it as empty until then: the
    // view would take no room for that turn, and an open panel would shrink and grow again with every beat.
    content_->show();
    adjustSize();
}

// ---- Shortcuts ----

ShortcutsRow::ShortcutsRow(std::vector<QUrl> urls, bool center, bool preview, QWidget* parent)
    : QWidget(parent), urls_(std::move(urls)), center_(center), preview_(preview)
{
    // The 20-pixel icons and one pixel above and below, matching the y of 1 in iconRects().
    setFixedHeight(22);
}

// Painting, tool tips and clicks all use these rectangles, so they agree after a resize. With four
// icons in a width of 200, centred rows have five gaps of (200 - 80) / 5 = 24 and start at 24, 68,
// 112 and 156; others have three gaps of 40 and start at 0, 60, 120 and 180. A single icon that is
// not centred sits at the left edge. In too narrow a row the gap stops at 0 and the icons run past
// the right edge.
std::vector<QRectF> ShortcutsRow::iconRects() const
{
    const int n = static_cast<int>(urls_.size());
    const qreal icon = 20;
    const int gaps = center_ ? n + 1 : n - 1;
    const qreal gap = gaps > 0 ? std::max<qreal>(0, (width() - n * icon) / gaps) : 0;
    qreal x = center_ ? gap : 0;
    std::vector<QRectF> out;
    for (int k = 0; k < n; ++k) {
        out.emplace_back(x, 1, icon, icon);
        x += icon + gap;
    }
    return out;
}

void ShortcutsRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto rects = iconRects();
    // Looked up once per row: an entry is read and the icon folders searched only when the row is made.
    if (icons_.size() != urls_.size()) {
        icons_.clear();
        for (const auto& url : urls_)
            icons_.push_back(applicationIcon(url));
    }
    for (size_t k = 0; k < urls_.size(); ++k)
        icons_[k].paint(&p, rects[k].toRect());
}

bool ShortcutsRow::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const auto rects = iconRects();
        // The target is the icon grown by 4 pixels on each side, 28 by 28. With gaps under 8
        // pixels neighbouring targets overlap, and the earlier icon wins, as it does for clicks.
        for (size_t k = 0; k < rects.size(); ++k)
            if (rects[k].adjusted(-4, -4, 4, 4).contains(help->pos())) {
                // Plain text: a file name is outside text.
                QToolTip::showText(help->globalPos(), applicationFileName(urls_[k]).toHtmlEscaped(), this);
                return true;
            }
        // Between the icons a tip left from one of them is hidden, and the event counts as
        // handled, so it does not travel on to the parent.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void ShortcutsRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (preview_)
        return QWidget::mouseReleaseEvent(event);
    const auto rects = iconRects();
    for (size_t k = 0; k < rects.size(); ++k)
        if (rects[k].adjusted(-4, -4, 4, 4).contains(event->position())) {
            // A copy for the worker thread: the row, and urls_ with it, may be deleted by a
            // refresh while the program is still starting.
            const QUrl url = urls_[k];
            // Starting a program may wait on the disk; keep it off the main thread.
            (void)QtConcurrent::run([url] { openApplication(url); });
            return;
        }
    QWidget::mouseReleaseEvent(event);
}

} // namespace mavrel

