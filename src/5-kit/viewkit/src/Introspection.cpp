/*
 * Finds a widget near a given one in the Qt widget tree and hands it to a callback that changes
 * it. The introspect functions build a marker from a selector and a callback, and inject puts it
 * in a zero-size host just after the view, where searches start. Show and layout events on the
 * view queue an update, which runs the selector from the marker and passes a found widget to the
 * callback. This can repeat for the same widget, so callbacks must bear being run again.
 */
#include "mavrel/viewkit/Introspection.h"

#include "mavrel/viewkit/Controls.h"
#include "mavrel/viewkit/Views.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QList>
#include <QSlider>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>

namespace mavrel::viewkit {

// --- Tree searches

QWidget* findChild(QWidget* root, const std::function<bool(QWidget*)>& test)
{
    // Depth first: a child is tested before its own subtree, and that subtree before the next
    // child. The root itself is not tested, so a caller that may already hold the target has to
    // check it separately.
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
    // The list follows the parent's child order and includes entry itself, which gives the callers
    // their starting index. Without an entry or a parent it is empty, and indexOf then returns -1.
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
    // Nearest sibling first, going backwards. The search looks below each sibling and does not
    // test the sibling itself. With entry at index 2 it looks inside 1, then 0; at 0 or -1 the
    // loop does not run.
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

// --- By class name

bool hasClassName(const QWidget* w, const QString& name)
{
    // The match is exact: a class declared with Q_OBJECT inside a namespace reports its qualified
    // name, and a subclass with its own meta-object does not match its base's name.
    return w && QLatin1String(w->metaObject()->className()) == name;
}

QWidget* findChildByClassName(QWidget* root, const QString& name)
{
    return findChild(root, [&](QWidget* w) { return hasClassName(w, name); });
}

QWidget* previousSiblingByClassName(QWidget* entry, const QString& name)
{
    return previousSibling(entry, [&](QWidget* w) { return hasClassName(w, name); });
}

QWidget* findAncestorByClassName(QWidget* entry, const QString& name)
{
    return findAncestor(entry, [&](QWidget* w) { return hasClassName(w, name); });
}

QWidget* findHostingView(QWidget* entry)
{
    return findAncestor(entry, [](QWidget* w) { return QLatin1String(w->metaObject()->className()).contains(QLatin1String("HostingView")); });
}

QWidget* findViewHost(QWidget* entry)
{
    return findAncestor(entry, [](QWidget* w) { return QLatin1String(w->metaObject()->className()).contains(QLatin1String("ViewHost")); });
}

namespace targets {

QWidget* sibling(QWidget* entry, const std::function<bool(QWidget*)>& test)
{
    // The marker sits inside a host, so the search first climbs to the nearest host and goes
    // backwards among that one's siblings.
    QWidget* host = findViewHost(entry);
    return host ? previousSibling(host, test) : nullptr;
}

QWidget* siblingMatching(const QString& name, QWidget* entry)
{
    QWidget* host = findViewHost(entry);
    return host ? previousSiblingByClassName(host, name) : nullptr;
}

QWidget* ancestorOrSibling(QWidget* entry, const std::function<bool(QWidget*)>& test)
{
    // Ancestors win over siblings: a widget that encloses the view is chosen before one found
    // beside it.
    if (QWidget* w = findAncestor(entry, test))
        return w;
    return sibling(entry, test);
}

QWidget* ancestorOrSiblingByName(const QString& name, QWidget* entry)
{
    if (QWidget* w = findAncestorByClassName(entry, name))
        return w;
    return siblingMatching(name, entry);
}

} // namespace targets

// --- Markers

namespace {

// Queues an update of the marker whenever the modified widget is shown or lays itself out again.
class UpdateForwarder : public QObject {
public:
    // The marker is the parent, so the filter is destroyed with it, and Qt then stops calling it
    // for the view's events.
    UpdateForwarder(QWidget* view, IntrospectionMarker* marker) : QObject(marker), marker_(marker) { view->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The kind first: the marker is read only for these, never for an event its own destructor causes.
        if ((e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) && marker_)
            marker_->scheduleUpdate();
        return false;
    }

private:
    QPointer<IntrospectionMarker> marker_;
};

template <class T>
std::function<bool(QWidget*)> isA()
{
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

// The flag picks the search: true tries enclosing widgets before earlier siblings, false goes
// straight to the siblings, so an enclosing widget of type T is not taken.
template <class T>
IntrospectionMarker* typedIntrospection(QWidget* view, bool ancestors, std::function<void(T*)> customize)
{
    return introspect<T>(
        view,
        [ancestors](QWidget* entry) { return ancestors ? targets::ancestorOrSibling(entry, isA<T>()) : targets::sibling(entry, isA<T>()); },
        std::move(customize));
}

} // namespace

IntrospectionViewHost::IntrospectionViewHost(QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

IntrospectionMarker::IntrospectionMarker(const QString& targetName, Selector selector, Customize customize, QWidget* parent)
    : QWidget(parent), selector_(std::move(selector)), customize_(std::move(customize))
{
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Keeps what follows the last colon, so a::b::Foo is shortened to Foo. With no colon
    // lastIndexOf returns -1 and the whole name stays.
    setAccessibleName(QStringLiteral("IntrospectionMarker<%1>").arg(targetName.mid(targetName.lastIndexOf(QLatin1Char(':')) + 1)));
    hide();
}

void IntrospectionMarker::scheduleUpdate()
{
    // Queued so that the search runs from the event loop, after the current call has finished
    // building or laying out the tree. Requests are not merged: two events give two runs. Qt
    // discards a pending call if the marker is destroyed first.
    QMetaObject::invokeMethod(this, &IntrospectionMarker::run, Qt::QueuedConnection);
}

void IntrospectionMarker::run()
{
    if (!selector_ || !customize_)
        return;
    if (QWidget* target = selector_(this)) {
        ++customizations_;
        customize_(target);
    }
}

IntrospectionMarker* inject(QWidget* view, IntrospectionMarker* marker)
{
    if (!view || !marker)
        return marker;
    // A view without a parent becomes the parent of the host, which makes it an ancestor of the
    // marker.
    QWidget* parent = view->parentWidget() ? view->parentWidget() : view;
    auto* host = new IntrospectionViewHost(parent);
    if (parent != view) {
        // Right after the view among its siblings, so that the view is the nearest one before the host.
        const QObjectList& kids = parent->children();
        const qsizetype at = kids.indexOf(view);
        // A new child goes to the end of the list, so the host needs moving only if another widget
        // follows the view. The loop must end after the move, because kids refers to the very list
        // that stackUnder reorders.
        for (qsizetype i = at + 1; at >= 0 && i < kids.size(); ++i)
            if (auto* next = qobject_cast<QWidget*>(kids[i]); next && next != host) {
                host->stackUnder(next);
                break;
            }
    }
    // Ownership runs from parent to host to marker to forwarder, each deleting the next.
    marker->setParent(host);
    marker->hide();
    new UpdateForwarder(view, marker);
    // The view may already be shown and laid out, with no further event to come, so the first run
    // is queued here.
    marker->scheduleUpdate();
    return marker;
}

IntrospectionMarker* introspectAny(QWidget* view, const QString& name, std::function<QWidget*(const QString&, QWidget*)> selector,
                                   std::function<void(QWidget*)> customize)
{
    return inject(view, new IntrospectionMarker(
                            name, [name, selector = std::move(selector)](IntrospectionMarker* m) { return selector(name, m); },
                            std::move(customize)));
}

IntrospectionMarker* introspectView(QWidget* view, const QString& className, std::function<void(QWidget*)> customize)
{
    return introspectAny(view, className, &targets::ancestorOrSiblingByName, std::move(customize));
}

IntrospectionMarker* introspectTableView(QWidget* view, std::function<void(QTableView*)> c) { return typedIntrospection(view, true, std::move(c)); }
IntrospectionMarker* introspectScrollView(QWidget* view, std::function<void(QAbstractScrollArea*)> c) { return typedIntrospection(view, true, std::move(c)); }
IntrospectionMarker* introspectTextField(QWidget* view, std::function<void(QLineEdit*)> c) { return typedIntrospection(view, false, std::move(c)); }
IntrospectionMarker* introspectSplitView(QWidget* view, std::function<void(QSplitter*)> c) { return typedIntrospection(view, true, std::move(c)); }
IntrospectionMarker* introspectTitleContainerView(QWidget* view, std::function<void(QWidget*)> c) { return typedIntrospection(view, true, std::move(c)); }
IntrospectionMarker* introspectButton(QWidget* view, std::function<void(QAbstractButton*)> c) { return typedIntrospection(view, true, std::move(c)); }
IntrospectionMarker* introspectSlider(QWidget* view, std::function<void(QSlider*)> c) { return typedIntrospection(view, false, std::move(c)); }
IntrospectionMarker* introspectStepper(QWidget* view, std::function<void(QAbstractSpinBox*)> c) { return typedIntrospection(view, false, std::move(c)); }
IntrospectionMarker* introspectDatePicker(QWidget* view, std::function<void(QDateTimeEdit*)> c) { return typedIntrospection(view, false, std::move(c)); }
IntrospectionMarker* introspectSegmentedControl(QWidget* view, std::function<void(QTabBar*)> c) { return typedIntrospection(view, false, std::move(c)); }
IntrospectionMarker* introspectVisualEffectView(QWidget* view, std::function<void(QWidget*)> c)
{
    // T is named because deduction from the callback would give QWidget, which any widget
    // satisfies. The wrapper adapts the typed pointer to the callback's parameter.
    return typedIntrospection<VisualEffectView>(view, true, [c = std::move(c)](VisualEffectView* v) { c(v); });
}

// --- Transparent lists and scroll views

void clearTableBackground(QTableView* table)
{
    if (!table)
        return;
    QPalette p = table->palette();
    // Item views paint their background with the Base role, while the viewport can fill itself as
    // well, so both have to be turned off.
    p.setColor(QPalette::Base, Qt::transparent);
    table->setPalette(p);
    table->viewport()->setAutoFillBackground(false);
}

void removeFirstEffectView(QAbstractScrollArea* scroll)
{
    if (!scroll)
        return;
    for (QObject* child : scroll->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && (qobject_cast<VisualEffectView*>(w) || qobject_cast<kit::VisualEffectView*>(w))) {
            // Detaching changes the child list being walked, so the function returns straight
            // after it, and one call removes at most one view. Deletion waits for the event loop,
            // in case the view is still in use further up the stack.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
            return;
        }
    }
}

IntrospectionMarker* removeListBackground(QWidget* view)
{
    return introspectTableView(view, &clearTableBackground);
}

IntrospectionMarker* removeScrollBackground(QWidget* view)
{
    return introspectScrollView(view, &removeFirstEffectView);
}

// --- Sidebar splitters

void constrainSidebarWidth(QSplitter* splitter, std::optional<int> minWidth, std::optional<int> maxWidth)
{
    QWidget* sidebar = splitter && splitter->count() > 0 ? splitter->widget(0) : nullptr;
    if (!sidebar)
        return;
    // An absent limit leaves the current one alone, while a negative one counts as 0.
    if (minWidth)
        sidebar->setMinimumWidth(std::max(0, *minWidth));
    if (maxWidth)
        sidebar->setMaximumWidth(std::clamp(*maxWidth, 0, QWIDGETSIZE_MAX));
}

void keepSidebarOpen(QSplitter* splitter)
{
    if (!splitter || splitter->count() == 0)
        return;
    splitter->setCollapsible(0, false);
    QList<int> sizes = splitter->sizes();
    // A collapsed pane reports size 0. With sizes 0 and 600, a minimum width of 150 and a hint of
    // 180, the sidebar gets 180 and its neighbour drops to 420. The floor of 1 keeps the pane from
    // staying at 0 when neither width is positive.
    if (!sizes.isEmpty() && sizes.first() == 0) {
        QWidget* sidebar = splitter->widget(0);
        const int want = std::max({sidebar->minimumWidth(), sidebar->sizeHint().width(), 1});
        sizes[0] = want;
        if (sizes.size() > 1)
            sizes[1] = std::max(0, sizes[1] - want);
        splitter->setSizes(sizes);
    }
}

void setSeparatorStyle(QSplitter* splitter, int index, TitlebarSeparatorStyle style)
{
    if (!splitter || index < 0 || index >= splitter->count())
        return;
    // The style is kept as an int in a dynamic property of the pane, so a reader has to look it up
    // under this exact name.
    splitter->widget(index)->setProperty("titlebarSeparatorStyle", int(style));
}

IntrospectionMarker* constrainSplitViewSize(QWidget* view, std::optional<int> minWidth, std::optional<int> maxWidth)
{
    return introspectSplitView(view, [minWidth, maxWidth](QSplitter* s) { constrainSidebarWidth(s, minWidth, maxWidth); });
}

IntrospectionMarker* preventSidebarCollapse(QWidget* view)
{
    return introspectSplitView(view, [](QSplitter* s) { keepSidebarOpen(s); });
}

IntrospectionMarker* splitViewToolbarStyle(QWidget* view, int index, TitlebarSeparatorStyle style)
{
    return introspectSplitView(view, [index, style](QSplitter* s) { setSeparatorStyle(s, index, style); });
}

} // namespace mavrel::viewkit
