/*
 * Puts views on top of a host, animates them in and out, and provides the card and sheet that hold
 * the content. animatePresentation() moves the view into the host, gives it a Placement that
 * recomputes its geometry when the host resizes, and animates either the opacity or the
 * placement's offset. animateDismissal() runs the way back and ends in a guarded callback that
 * detaches the view and emits removed(), unless a later dismissal has begun. The view is detached,
 * not deleted, so freeing it is left to others.
 */
#include "mavrel/ui/presentation/Presentation.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/kit/Shapes.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace mavrel::ui {

using kit::AnimationSpec;
using kit::CubicBezierCurve;

namespace {

AnimationSpec spec(double duration)
{
    return {duration, CubicBezierCurve::easeInOut()};
}

// The size a view was given, or the size its layout asks for when nobody sized it.
QSize designedSize(const QWidget* w)
{
    if (w->testAttribute(Qt::WA_Resized))
        return w->size();
    // A plain widget without a layout has an invalid size hint of -1 by -1, so the last step
    // guarantees at least 1 by 1. A minimum size of 280 by 200 with no layout gives 280 by 200.
    return w->sizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(1, 1));
}

QString classNameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    // Turns "a::b::View" into "View". Without a colon lastIndexOf() gives -1, and mid(0) returns
    // the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

QRect fillPlacement(QSize host)
{
    return QRect(QPoint(0, 0), host);
}

QRect centredPlacement(QSize host, QSize view)
{
    // A 300 by 200 view in an 800 by 600 host lands at (250, 200). A view larger than the host
    // gets negative coordinates and overhangs on both sides.
    return QRect(QPoint((host.width() - view.width()) / 2, (host.height() - view.height()) / 2), view);
}

QRect sheetPlacement(QSize host, QSize sheet, double offset)
{
    // For a host 600 high and a sheet 200 high, offset 0 puts the top at 400 and offset 200 puts
    // it at 600, just out of sight.
    return QRect(QPoint((host.width() - sheet.width()) / 2, host.height() - sheet.height() + qRound(offset)), sheet);
}

QRect slideUpPlacement(QSize host, double offset)
{
    // Offset 0 covers the host; minus the host's height puts the view completely above it.
    return QRect(0, qRound(offset), host.width(), host.height());
}

// ----- Placement -----

Placement::Placement(QWidget* view, QWidget* host, Compute compute) : QObject(view), view_(view), host_(host), compute_(std::move(compute))
{
    // The filter lets the placement follow the host's size without the host knowing of it. The
    // placement is a child of the view and so ends with it at the latest.
    host->installEventFilter(this);
}

void Placement::setOffset(double o)
{
    offset_ = o;
    apply();
}

void Placement::apply()
{
    if (view_ && host_ && compute_)
        view_->setGeometry(compute_(host_->size(), view_, offset_));
}

// deleteLater() leaves the object alive until the event loop gets to it. Emptying compute_ makes
// apply() do nothing from now on, so a late offset change cannot move the view any more.
void Placement::drop()
{
    if (host_)
        host_->removeEventFilter(this);
    compute_ = {};
    deleteLater();
}

bool Placement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        apply();
    // The event is only observed here; the host still handles its resize itself.
    return QObject::eventFilter(watched, event);
}

// ----- Animators -----

quint64 PresentationAnimator::nextGeneration()
{
    // Each dismissal takes a new number, which makes the end callbacks of earlier dismissals do
    // nothing.
    generation_ = ++counter_;
    return *generation_;
}

// Builds the callback that ends a dismissal. It first detaches the view, then runs the animator's
// own removal step, and emits removed() last, so receivers find everything taken down. The weak
// pointers are needed because the animation may outlast the animator or the view; if the view is
// gone, the other steps still run and the signal carries null.
std::function<void()> PresentationAnimator::guarded(quint64 g, QWidget* presented, std::function<void()> removal)
{
    QPointer<PresentationAnimator> self(this);
    QPointer<QWidget> view(presented);
    return [self, view, g, removal = std::move(removal)] {
        if (!self || self->generation_ != g)
            return;
        if (view)
            removeFromHost(view);
        if (removal)
            removal();
        Q_EMIT self->removed(view);
    };
}

void PresentationAnimator::removeFromHost(QWidget* presented)
{
    presented->hide();
    // From here on the host no longer owns the view and will not delete it.
    presented->setParent(nullptr);
}

// setParent() hides a widget, so show() has to follow it; raise() puts the view above the host's
// other children.
static void attach(QWidget* presented, QWidget* host)
{
    presented->setParent(host);
    presented->raise();
    presented->show();
}

void FadeAnimator::animatePresentation(QWidget* presented, QWidget* host)
{
    // Set before the view is shown, so that it does not appear at full opacity for a moment before
    // the fade.
    kit::setOpacity(presented, 0);
    attach(presented, host);
    (new Placement(presented, host, [](QSize h, QWidget*, double) { return fillPlacement(h); }))->apply();
    kit::animateOpacity(presented, 1, spec(kit::durations::medium));
}

void FadeAnimator::animateDismissal(QWidget* presented, QWidget*)
{
    const quint64 g = nextGeneration();
    kit::animateOpacity(presented, 0, spec(kit::durations::medium), guarded(g, presented));
}

void OverlayAnimator::animatePresentation(QWidget* presented, QWidget* host)
{
    kit::setOpacity(presented, 0);
    attach(presented, host);
    // The view keeps the size it had when presented and stays centred.
    const QSize fixed = presented->size();
    (new Placement(presented, host, [fixed](QSize h, QWidget*, double) { return centredPlacement(h, fixed); }))->apply();
    kit::animateOpacity(presented, 1, spec(kit::durations::quick));
}

void OverlayAnimator::animateDismissal(QWidget* presented, QWidget*)
{
    const quint64 g = nextGeneration();
    kit::animateOpacity(presented, 0, spec(kit::durations::standard), guarded(g, presented));
}

void SheetAnimator::animatePresentation(QWidget* presented, QWidget* host)
{
    attach(presented, host);
    // The placement is kept until the dismissal has ended. It asks the sheet for its size each
    // time it is applied, so it follows a sheet whose size has changed.
    if (!bottom_)
        bottom_ = new Placement(presented, host, [](QSize h, QWidget* v, double offset) { return sheetPlacement(h, v->size(), offset); });
    // Starts one sheet height below the host's bottom edge.
    bottom_->setOffset(presented->height());
    kit::animateProperty(bottom_, "offset", 0.0, spec(kit::durations::quick));
}

void SheetAnimator::animateDismissal(QWidget* presented, QWidget* host)
{
    Q_UNUSED(host);
    const quint64 g = nextGeneration();
    QPointer<SheetAnimator> self(this);
    // The placement is dropped only after the slide, because it is what moves the sheet.
    auto done = guarded(g, presented, [self] {
        if (self && self->bottom_) {
            self->bottom_->drop();
            self->bottom_ = nullptr;
        }
    });
    // Without a placement there is no offset to animate, so the sheet fades out instead and ends
    // through the same callback.
    if (!bottom_) {
        kit::animateOpacity(presented, 0, spec(kit::durations::standard), done);
        return;
    }
    kit::animateProperty(bottom_, "offset", double(presented->height()), spec(kit::durations::standard), done);
}

void SlideUpAnimator::animatePresentation(QWidget* presented, QWidget* host)
{
    attach(presented, host);
    // The starting offset is set only for a new placement; with an existing one the slide goes on
    // from where the view is.
    if (!top_) {
        top_ = new Placement(presented, host, [](QSize h, QWidget*, double offset) { return slideUpPlacement(h, offset); });
        // Starts one host height above the host's top edge.
        top_->setOffset(-host->height());
    }
    kit::animateProperty(top_, "offset", 0.0, spec(kit::durations::medium));
}

void SlideUpAnimator::animateDismissal(QWidget* presented, QWidget* host)
{
    const quint64 g = nextGeneration();
    if (!top_) {
        // A view shown by another animator still has that animator's Placement. It would set its
        // own geometry again on the next host resize and work against the slide, so it is dropped
        // first.
        for (auto* other : presented->findChildren<Placement*>(QString(), Qt::FindDirectChildrenOnly))
            other->drop();
        top_ = new Placement(presented, host, [](QSize h, QWidget*, double offset) { return slideUpPlacement(h, offset); });
        // Offset 0 is the resting position, from which the view leaves upwards: a view 600 high
        // ends at -600.
        top_->setOffset(0);
    }
    QPointer<SlideUpAnimator> self(this);
    kit::animateProperty(top_, "offset", double(-presented->height()), spec(kit::durations::medium), guarded(g, presented, [self] {
                             if (self && self->top_) {
                                 self->top_->drop();
                                 self->top_ = nullptr;
                             }
                         }));
}

// ----- Containers -----

namespace {

// Paints the card's translucent base and a faint rim in palette colours, so it follows the
// widget's palette.
class RoundedBackground : public QWidget {
public:
    RoundedBackground(int radius, bool topOnly, QWidget* parent) : QWidget(parent), radius_(radius), topOnly_(topOnly) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r, radius_, radius_);
        // Joining a rectangle over the lower half squares off the bottom corners and leaves the
        // top ones round.
        if (topOnly_) {
            QPainterPath bottom;
            bottom.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
            path = path.united(bottom);
        }
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.97);
        p.fillPath(path, fill);
        QColor rim = palette().color(QPalette::WindowText);
        rim.setAlphaF(0.12);
        p.setPen(QPen(rim, 1));
        p.drawPath(path);
    }

private:
    int radius_;
    bool topOnly_;
};

} // namespace

OverlayContainer::OverlayContainer(QWidget* parent) : QWidget(parent)
{
    // The shadow is painted by the container itself: a graphics effect here would nest inside the opacity effect
    // the animators fade the container with, which Qt cannot paint.
    backgroundView = new RoundedBackground(cornerRadius, false, this);
    // The outer margins leave a free strip around the card, where paintEvent() draws the shadow.
    // The hosted view sits two levels further in, in the layout of contentView.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    outer->addWidget(backgroundView);
    contentView = new QWidget(backgroundView);
    auto* inner = new QVBoxLayout(backgroundView);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(contentView);
    auto* contentLayout = new QVBoxLayout(contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
}

void OverlayContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Offset 5 down, blur 10, black at 35 %, shown only outside the card.
    QPainterPath card;
    card.addRoundedRect(QRectF(backgroundView->geometry()), cornerRadius, cornerRadius);
    shadow_.paint(p, card, QColor(0, 0, 0, qRound(0.35 * 255)), 10, 0, 5, true);
}

// The comparison uses the class name without its namespace, so viewTypeName has to be given in
// that form. With no content yet the answer is true.
bool OverlayContainer::needsNewContentView(const DataSetupableViewModel& model) const
{
    const auto children = contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty())
        return true;
    return classNameOf(children.first()) != model.viewTypeName;
}

void OverlayContainer::setup(const DataSetupableViewModel& model)
{
    presentingOverlayIdentifier = model.identifier;
    if (needsNewContentView(model)) {
        // Deleted at once rather than later, so the lookup further down finds the new view as the
        // first child.
        for (QWidget* old : contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete old;
        // Without a factory an empty widget takes the place, which keeps the code below free of
        // null checks.
        QWidget* view = model.viewFactory ? model.viewFactory() : new QWidget;
        contentView->layout()->addWidget(view);
        // The card takes the hosted view's size.
        resize(designedSize(view) + QSize(2 * shadowMargin, 2 * shadowMargin));
    }
    const auto children = contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!children.isEmpty() && model.viewConfigurator)
        model.viewConfigurator(*children.first(), model);
}

SheetContainer::SheetContainer(QWidget* parent) : QWidget(parent), animator_(new SheetAnimator(this)), stack_(new QWidget(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 16, 20, 16);
    l->addWidget(stack_);
    auto* sl = new QVBoxLayout(stack_);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setAlignment(Qt::AlignCenter);
}

void SheetContainer::setup(const Model& model)
{
    // Measured before the layout takes the view over, because the layout would then set the size
    // itself. The 40 by 32 are the layout margins on both sides: a 300 by 168 view gives a 340 by
    // 200 sheet.
    if (model.view)
        resize(designedSize(model.view) + QSize(40, 32));
    // Earlier views are handed back without a parent and not deleted. Passing the same view again
    // leaves it where it is, and a null view empties the sheet.
    for (QWidget* old : stack_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != model.view)
            old->setParent(nullptr);
    hosted_ = model.view;
    if (model.view)
        stack_->layout()->addWidget(model.view);
}

void SheetContainer::present(QWidget* host)
{
    // A second call while the sheet is up does nothing, so the slide does not start over.
    if (presented_ || !host)
        return;
    presented_ = true;
    host_ = host;
    animator_->animatePresentation(this, host);
}

void SheetContainer::dismiss()
{
    if (!presented_)
        return;
    // Cleared when the slide out begins, so a repeated dismiss() does not start another one.
    presented_ = false;
    animator_->animateDismissal(this, host_);
}

void SheetContainer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // The path runs cornerRadius past the bottom edge, so its lower corners fall outside the
    // widget and only the upper ones look round. The half pixel on the other sides puts the 1 px
    // rim fully inside.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, cornerRadius), cornerRadius, cornerRadius);
    p.fillPath(path, palette().color(QPalette::Base));
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.15);
    p.setPen(QPen(rim, 1));
    p.drawPath(path);
}

} // namespace mavrel::ui
