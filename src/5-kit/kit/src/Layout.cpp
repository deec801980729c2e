/*
 * Places child widgets inside a parent by a ConstraintsSet, using a grid without margins that is
 * made on first need. embed reparents, lays out, orders and shows a child; dislodgeFromParent
 * hides and detaches it.
 */
#include "mavrel/kit/Layout.h"

#include <QGridLayout>

namespace mavrel::kit::layout {

namespace {
QGridLayout* gridOf(QWidget* parent)
{
    if (auto* g = qobject_cast<QGridLayout*>(parent->layout()))
        return g;
    // A widget holds one layout at a time, so null sends the caller to the existing layout of
    // another kind.
    if (parent->layout())
        return nullptr;
    auto* g = new QGridLayout(parent);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    return g;
}
} // namespace

void activateConstraints(QWidget* view, ConstraintsSet set)
{
    if (set == ConstraintsSet::pinToSize) {
        view->setFixedSize(view->size());
        return;
    }
    QWidget* parent = view->parentWidget();
    if (!parent)
        qFatal("Must have a super view to construct constraints");
    QGridLayout* grid = gridOf(parent);
    if (!grid) {
        parent->layout()->addWidget(view);
        return;
    }
    // Views share cell 0,0 and overlap, which is why embed sets their stacking order. An empty
    // alignment lets the view fill the cell.
    grid->addWidget(view, 0, 0, set == ConstraintsSet::centerInSuperview ? Qt::AlignCenter : Qt::Alignment());
}

void embed(QWidget* host, QWidget* child, QWidget* container, Ordering ordering, QWidget* sibling)
{
    QWidget* target = container ? container : host;
    if (child->parentWidget() == target)
        return;
    child->setParent(target);
    activateConstraints(child, ConstraintsSet::fillSuperview);
    if (ordering == Ordering::above) {
        if (sibling)
            sibling->stackUnder(child);
        else
            child->raise();
    } else {
        if (sibling)
            child->stackUnder(sibling);
        else
            child->lower();
    }
    // setParent hides the widget, so it must be shown again.
    child->show();
}

void dislodgeFromParent(QWidget* child)
{
    if (!child->parentWidget())
        return;
    child->hide();
    child->setParent(nullptr);
}

} // namespace mavrel::kit::layout
