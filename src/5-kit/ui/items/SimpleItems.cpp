/*
 * Fills small list-item widgets from a model value and places or paints their content by hand
 * instead of through Qt layouts. setup() moves the model's values into labels, buttons or flags,
 * and resizeEvent() works out child geometry from the current size. Where the geometry also
 * depends on the content, setup() calls resizeEvent(nullptr) itself. The last two items host a
 * foreign widget: one builds it with the model's factory, the other takes over a widget the model
 * brings. Both stretch it over their whole area and then let the model's configurator fill it.
 */
#include "mavrel/ui/items/SimpleItems.h"

#include "tolvane/Log.h"
#include "mavrel/support/TextMetrics.h"
#include "mavrel/ui/views/DeviceOverview.h"

#include <QHash>
#include <QPainter>

namespace mavrel::ui {

// ----- Entity -----

CollectionEntityViewItem::CollectionEntityViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 14, 600)),
      subtitleLabel(makePlainLabel(this, 12, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
}

void CollectionEntityViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    subtitleLabel->setText(textOrEmpty(m.subtitle));
}

// The subtitle starts 2 px under the title's bottom edge, so a taller title font pushes it down.
// With a title height of 20 the title covers 8 to 28 and the subtitle begins at 30.
void CollectionEntityViewItem::resizeEvent(QResizeEvent*)
{
    const int title = lineHeight(titleLabel->font(), 20);
    titleLabel->setGeometry(16, 8, width() - 32, title);
    subtitleLabel->setGeometry(16, 10 + title, width() - 32, lineHeight(subtitleLabel->font(), 18));
}

// ----- Article -----

ArticleViewItem::ArticleViewItem(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 16, 600)), contentLabel(makePlainLabel(this, 13, 400))
{
    contentLabel->setWordWrap(true);
    contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ArticleViewItem::setup(const Model& m)
{
    titleLabel->setText(textOrEmpty(m.title));
    contentLabel->setText(textOrEmpty(m.text));
    // A missing string and an empty one hide the label alike. The flag is set explicitly, so
    // isHidden() in resizeEvent() gives the right answer even while the item itself is not on
    // screen.
    titleLabel->setHidden(!m.title || m.title->isEmpty());
    contentLabel->setHidden(!m.text || m.text->isEmpty());
    // A change of content sends no resize event, yet hiding the title moves the text up, so the
    // layout is run by hand. The handler ignores its argument, so null will do.
    resizeEvent(nullptr);
}

void ArticleViewItem::resizeEvent(QResizeEvent*)
{
    const int title = lineHeight(titleLabel->font(), 22);
    // With a title height of 22 the text starts at 36, 6 px under the title; without a title it
    // takes the title's place at 8.
    const int top = titleLabel->isHidden() ? 8 : 14 + title;
    titleLabel->setGeometry(16, 8, width() - 32, title);
    contentLabel->setGeometry(16, top, width() - 32, std::max(0, height() - top - 8));
}

// ----- Spacer -----

SpacerViewItem::SpacerViewItem(QWidget* parent) : QWidget(parent) {}

void SpacerViewItem::setup(const Model& m)
{
    showSeparator_ = m.showSeparator;
    update();
}

void SpacerViewItem::paintEvent(QPaintEvent*)
{
    if (!showSeparator_)
        return;
    QPainter p(this);
    p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), ColorRef::named(ColorRef::Role::separator).resolved());
}

// ----- Action row -----

ActionViewItem::ActionViewItem(QWidget* parent) : QWidget(parent) {}

// Centres one button in its container. The width is the container's less a margin on both sides,
// capped at maxButtonWidth, and becomes zero rather than negative in a container narrower than the
// margins.
QRectF ActionViewItem::buttonFrame(QSizeF container, double buttonHeight)
{
    const double w = std::clamp(container.width() - 2 * buttonMargin, 0.0, maxButtonWidth);
    return QRectF((container.width() - w) / 2, (container.height() - buttonHeight) / 2, w, buttonHeight);
}

void ActionViewItem::setup(const Model& m)
{
    // The row is rebuilt on every setup, so button pointers taken earlier do not outlive it.
    for (MavrelButtonView* b : buttons_)
        delete b;
    buttons_.clear();
    for (const Action& a : m.actions) {
        auto* b = new MavrelButtonView(this);
        b->setTitle(a.title);
        b->action = a.didPerformCallback;
        b->setStyle(a.style);
        b->setSize(MavrelButtonView::Size::large);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        b->show();
        buttons_.push_back(b);
    }
    resizeEvent(nullptr);
}

void ActionViewItem::resizeEvent(QResizeEvent*)
{
    // Also keeps the division below from running with zero buttons.
    if (buttons_.empty())
        return;
    // One container per action, side by side with equal widths.
    const double cw = double(width()) / double(buttons_.size());
    // With a width of 300 and two actions each container is 150 wide; both frames are computed for
    // a container at x = 0 and the second is then shifted right by 150.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const QRectF f = buttonFrame(QSizeF(cw, QWidget::height()), buttons_[i]->fixedHeight());
        buttons_[i]->setGeometry(f.translated(cw * double(i), 0).toRect());
    }
}

// ----- Generic host -----

size_t qHash(const GenericViewItem::Model& m, size_t seed)
{
    return qHash(m.viewModel, seed);
}

GenericViewItem::GenericViewItem(QWidget* parent) : QWidget(parent) {}

// A hosted view that matches is kept with its state and only configured again. The class test uses
// endsWith() because className() includes the namespace, while the model's type name may leave it
// out.
void GenericViewItem::setup(const Model& m)
{
    // The identifier stands for the hosted view; a different view class under the same identifier is replaced too,
    // since the model's configurator only fits its own class.
    const bool matches = hosted_ && hosted_->objectName() == m.viewModel.identifier &&
                         QString::fromLatin1(hosted_->metaObject()->className()).endsWith(m.viewModel.viewTypeName);
    if (!matches) {
        delete hosted_;
        hosted_ = m.viewModel.viewFactory ? m.viewModel.viewFactory() : nullptr;
        if (hosted_) {
            hosted_->setParent(this);
            hosted_->setObjectName(m.viewModel.identifier);
            // resizeEvent() only answers later size changes, so a new view gets its first geometry
            // here.
            hosted_->setGeometry(rect());
            hosted_->show();
        }
    }
    // Reached when the model has no factory or the factory returned null; leaving here keeps the
    // configurator from being handed a null view.
    if (!hosted_) {
        logWarn(QStringLiteral("Unable to setup embedding view item"));
        return;
    }
    if (m.viewModel.viewConfigurator)
        m.viewModel.viewConfigurator(*hosted_, m.viewModel);
}

void GenericViewItem::resizeEvent(QResizeEvent*)
{
    if (hosted_)
        hosted_->setGeometry(rect());
}

// ----- Embedding host -----

size_t qHash(const ViewEmbeddingViewItem::Model& m, size_t seed)
{
    // The view's address goes into the hash too, so the same view model around another widget
    // counts as different input.
    return qHash(m.viewModel, qHash(reinterpret_cast<quintptr>(m.view.data()), seed));
}

ViewEmbeddingViewItem::ViewEmbeddingViewItem(QWidget* parent) : QWidget(parent) {}

void ViewEmbeddingViewItem::setup(const Model& m)
{
    // Kept only when it is the very view the model brings and it carries the model's identifier.
    const bool matches = hosted_ && hosted_ == m.view && !hosted_->objectName().isEmpty() && hosted_->objectName() == m.viewModel.identifier;
    // A model without a view leaves the hosted one in place and skips the configurator. A view
    // with an empty identifier never matches, so it is attached again on each setup.
    if (!matches && m.view) {
        // The old view is only detached, not deleted, and only if it is still a child here:
        // another parent may have taken it over in the meantime.
        if (hosted_ && hosted_ != m.view && hosted_->parent() == this)
            hosted_->setParent(nullptr);
        hosted_ = m.view;
        hosted_->setParent(this);
        hosted_->setGeometry(rect());
        hosted_->show();
    }
    if (m.view && m.viewModel.viewConfigurator)
        m.viewModel.viewConfigurator(*m.view, m.viewModel);
}

void ViewEmbeddingViewItem::resizeEvent(QResizeEvent*)
{
    if (hosted_)
        hosted_->setGeometry(rect());
}

} // namespace mavrel::ui
