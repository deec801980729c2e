/*
 * Drives a collection view and the overlay shown over it, either from an explicit state (the
 * coordinator) or from a provider of sections (the entity screen). The screen and its provider
 * point at each other: the screen shares ownership of the provider, which holds a plain pointer
 * back and calls through it to ask for a refresh. Sections go to the data source at once, while
 * overlay changes and sheet toggles wait for the next turn of the event loop. The deferred
 * callbacks hold a QPointer and check it, because the screen may be gone by then.
 */
#include "mavrel/ui/collection/Screens.h"
#include "mavrel/ui/Scenes.h"

#include "mavrel/kit/Animation.h"
#include "mavrel/support/Widgets.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mavrel::ui {

// ----- Coordinator -----

CollectionDataSourceCoordinator::CollectionDataSourceCoordinator(CollectionView* collectionView, State state)
    : state_(std::move(state)), collectionView_(collectionView)
{
    dataSource_.setup(collectionView);
    updateViewsForCurrentState();
}

// Setting an equal state does nothing, so neither the callback nor the overlay factories run
// again. The callback comes before the overlay update, which lets it prepare what emptyView or
// failedView will return.
void CollectionDataSourceCoordinator::setState(State state, bool)
{
    if (state == state_)
        return;
    state_ = std::move(state);
    if (callbacks.stateDidChange)
        callbacks.stateDidChange(state_);
    updateViewsForCurrentState();
}

void CollectionDataSourceCoordinator::updateViewsForCurrentState()
{
    if (!collectionView_)
        return;
    switch (state_.kind) {
    case State::Kind::loading:
    case State::Kind::normal:
        // Loading clears the overlay just as normal does, so whatever the collection already shows
        // stays visible.
        collectionView_->setOverlayView(nullptr);
        break;
    case State::Kind::empty:
        // Without a factory the overlay is cleared, so an older one does not linger.
        collectionView_->setOverlayView(callbacks.emptyView ? callbacks.emptyView() : nullptr);
        break;
    case State::Kind::failed:
        collectionView_->setOverlayView(callbacks.failedView ? callbacks.failedView(state_.error) : nullptr);
        break;
    }
}

// ----- Provider and entity screen -----

void CollectionEntitiesProvider::reload(bool animate)
{
    // The pointer is null before a screen adopts the provider and after that screen is destroyed.
    // A reload is then a no-op.
    if (collectionViewController)
        collectionViewController->updateViewsForCurrentState(animate);
}

CollectionEntitiesScreen::CollectionEntitiesScreen(QWidget* parent) : QWidget(parent), collectionView_(new CollectionView(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(collectionView_);
    dataSource_.setup(collectionView_);
}

CollectionEntitiesScreen::~CollectionEntitiesScreen()
{
    // The provider is shared and may outlive the screen, so its plain back pointer must be cleared
    // here.
    if (provider_)
        provider_->collectionViewController = nullptr;
}

// A null provider is ignored and the current one stays. The back pointer and the selection mode
// are in place before the first sections are requested.
void CollectionEntitiesScreen::setEntitiesProvider(std::shared_ptr<CollectionEntitiesProvider> provider)
{
    if (!provider)
        return;
    provider_ = std::move(provider);
    provider_->collectionViewController = this;
    QPointer<CollectionEntitiesScreen> self(this);
    // Replaces whatever handler the provider had before.
    provider_->didSelectEntity = [self](const QString&) {
        // Selecting an entity opens no other screen.
    };
    setWindowTitle(provider_->title.value_or(QString()));
    using S = CollectionEntitiesProvider::SelectionStyle;
    switch (provider_->selectionStyle) {
    case S::momentary:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(false);
        dataSource_.momentarySelection = true;
        break;
    case S::single:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(false);
        dataSource_.momentarySelection = false;
        break;
    case S::multiple:
        collectionView_->setSelectable(true);
        collectionView_->setAllowsMultipleSelection(true);
        dataSource_.momentarySelection = false;
        break;
    // The momentary flag is left as it was.
    case S::none:
        collectionView_->setSelectable(false);
        break;
    }
    updateViewsForCurrentState(false);
}

// No value and an empty list both bring up the empty view, but they treat the data source
// differently: without a value it keeps its earlier sections, while an empty list is passed on and
// replaces them.
void CollectionEntitiesScreen::updateViewsForCurrentState(bool animate)
{
    std::optional<std::vector<SectionPtr>> sections = provider_ ? provider_->collectionViewSections() : std::nullopt;
    if (sections)
        dataSource_.updateSections(*sections, animate);
    const bool empty = !sections || sections->empty();
    QPointer<CollectionEntitiesScreen> self(this);
    // The emptiness is fixed now, but the provider is read when the timer fires, so the empty view
    // comes from the provider current at that moment.
    QTimer::singleShot(0, this, [self, empty] {
        if (!self)
            return;
        if (empty) {
            self->setOverlay(self->provider_ ? self->provider_->emptyView() : nullptr);
            self->collectionView_->setScrollEnabled(false);
        } else {
            self->setOverlay(nullptr);
            self->collectionView_->setScrollEnabled(true);
        }
    });
}

void CollectionEntitiesScreen::setOverlay(QWidget* view)
{
    mavrel::views::setOverlayView(this, view);
}

QWidget* CollectionEntitiesScreen::overlayView() const
{
    return mavrel::views::overlayView(const_cast<CollectionEntitiesScreen*>(this));
}

SheetContainer* CollectionEntitiesScreen::sheetViewController()
{
    // The sheet is created on first use and kept hidden, then reused for later presentations.
    if (!sheet_) {
        sheet_ = scenes::Sheet{}.instantiate(this);
        sheet_->hide();
    }
    return sheet_;
}

void CollectionEntitiesScreen::presentSheet(QWidget* view)
{
    // This call also creates the sheet, which is why sheet_ can be used directly below. While a
    // sheet is up, a further view is not handed to it.
    if (sheetViewController()->isPresented())
        return;
    sheet_->setup({view});
    QPointer<CollectionEntitiesScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->toggleSheet(true);
    });
}

void CollectionEntitiesScreen::dismissSheet()
{
    QPointer<CollectionEntitiesScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->toggleSheet(false);
    });
}

// Shows or hides the sheet and scrolls the collection to suit. When showing, the inset is set
// before the scroll begins; when hiding, it is removed after the time the scroll back takes.
void CollectionEntitiesScreen::toggleSheet(bool show)
{
    SheetContainer* sheet = sheetViewController();
    if (show) {
        sheet->present(this);
    } else {
        if (!sheet->isPresented())
            return;
        sheet->dismiss();
    }
    const int h = sheet->height();
    const int inset = show ? h : 0;
    QScrollBar* bar = collectionView_->verticalScrollBar();
    const double docHeight = collectionView_->geometry().height;
    const double visibleTop = bar->value();
    const double visibleHeight = collectionView_->viewport()->height();
    // Distance from the bottom of the viewport to the end of the laid-out content, negative when
    // scrolled past that end.
    const double beyond = docHeight - (visibleTop + visibleHeight);
    if (show) {
        collectionView_->setBottomInset(inset);
        // With content 1000 high, a viewport of 400 at 500 and a sheet of 300, beyond is 100, so
        // the bar moves by 200 to 700.
        if (beyond - h < 0)
            kit::animateProperty(bar, "value", qRound(visibleTop + (h - beyond)),
                                 {kit::durations::medium, kit::CubicBezierCurve::easeInOut()});
    } else {
        // With content 1000 high and a viewport of 400 at 700, beyond is -100 and the bar returns
        // to 600.
        if (beyond < 0)
            kit::animateProperty(bar, "value", qRound(visibleTop - std::abs(beyond)), {kit::durations::standard, kit::CubicBezierCurve::easeInOut()});
        QPointer<CollectionEntitiesScreen> self(this);
        // The delay equals the duration of the scroll above, converted from seconds to
        // milliseconds.
        QTimer::singleShot(qRound(kit::durations::standard * 1000), this, [self, inset] {
            if (self)
                self->collectionView_->setBottomInset(inset);
        });
    }
}

// Data is refreshed whenever the screen is shown, and hideEvent cancels loading that is still
// under way.
void CollectionEntitiesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (provider_)
        provider_->refreshData();
}

void CollectionEntitiesScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (provider_)
        provider_->cancelLoading();
}

void CollectionEntitiesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

} // namespace mavrel::ui
