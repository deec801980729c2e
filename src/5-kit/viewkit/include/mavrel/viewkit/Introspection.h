#pragma once
// Widget-tree searches and introspection: a hidden marker laid next to a widget finds, after each update, a widget
// of a wanted class around it (among its ancestors, or inside the siblings before its host) and hands it to a
// customisation; typed forms for the common classes and helpers for a sidebar splitter.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractScrollArea;
class QAbstractSpinBox;
class QDateTimeEdit;
class QLineEdit;
class QSlider;
class QSplitter;
class QTabBar;
class QTableView;

namespace mavrel::viewkit {

// --- Widget-tree searches (the first match in depth-first order; siblings nearest first).
QWidget* findChild(QWidget* root, const std::function<bool(QWidget*)>& test);
QWidget* previousSibling(QWidget* entry, const std::function<bool(QWidget*)>& test); // searched inside each sibling
QWidget* nextSibling(QWidget* entry, const std::function<bool(QWidget*)>& test);     // the entry's own subtree first
QWidget* findAncestor(QWidget* entry, const std::function<bool(QWidget*)>& test);
template <class T>
T* findChildOfType(QWidget* root)
{
    return static_cast<T*>(findChild(root, [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; }));
}

// By class name: the runtime class's full name (as the meta-object gives it) compared exactly.
bool hasClassName(const QWidget* w, const QString& name);
QWidget* findChildByClassName(QWidget* root, const QString& name);
QWidget* previousSiblingByClassName(QWidget* entry, const QString& name);
QWidget* findAncestorByClassName(QWidget* entry, const QString& name);
// The nearest ancestor whose class name contains "HostingView" (or "ViewHost").
QWidget* findHostingView(QWidget* entry);
QWidget* findViewHost(QWidget* entry);

// Selectors from a marker: inside the siblings before its host, or first among its ancestors.
namespace targets {
QWidget* sibling(QWidget* entry, const std::function<bool(QWidget*)>& test);
QWidget* siblingMatching(const QString& name, QWidget* entry);
QWidget* ancestorOrSibling(QWidget* entry, const std::function<bool(QWidget*)>& test);
QWidget* ancestorOrSiblingByName(const QString& name, QWidget* entry);
} // namespace targets

// The hidden, zero-sized marker. It never takes mouse events. Each update queues one search on the event loop
// that, when the selector finds a widget, hands it to the customisation; nothing is called while it is made.
class IntrospectionMarker : public QWidget {
    Q_OBJECT
public:
    using Selector = std::function<QWidget*(IntrospectionMarker* marker)>;
    using Customize = std::function<void(QWidget* target)>;
    IntrospectionMarker(const QString& targetName, Selector selector, Customize customize, QWidget* parent = nullptr);
    // Queues one search-and-customise (the modified widget's show and layout requests do this too).
    void scheduleUpdate();
    int customizations() const { return customizations_; }

private:
    void run();
    Selector selector_;
    Customize customize_;
    int customizations_ = 0;
};

// The zero-sized holder of a marker; its class name is what the sibling searches climb to.
class IntrospectionViewHost : public QWidget {
    Q_OBJECT
public:
    explicit IntrospectionViewHost(QWidget* parent);
};

// Lays the marker, inside a zero-sized host whose class name ends in "ViewHost", right after `view` among its
// parent's children (inside `view` when it has no parent), and queues the first update. Later updates follow the
// view's show and layout requests.
IntrospectionMarker* inject(QWidget* view, IntrospectionMarker* marker);

template <class T>
IntrospectionMarker* introspect(QWidget* view, std::function<QWidget*(QWidget* entry)> selector, std::function<void(T*)> customize)
{
    const QString name = QString::fromLatin1(T::staticMetaObject.className());
    return inject(view, new IntrospectionMarker(
                            name, [selector = std::move(selector)](IntrospectionMarker* m) { return selector(m); },
                            [customize = std::move(customize)](QWidget* w) {
                                if (auto* t = qobject_cast<T*>(w))
                                    customize(t);
                            }));
}
IntrospectionMarker* introspectAny(QWidget* view, const QString& name,
                                   std::function<QWidget*(const QString& name, QWidget* entry)> selector,
                                   std::function<void(QWidget*)> customize);
// `introspectAny` with the class name and the by-name ancestor-or-sibling selector.
IntrospectionMarker* introspectView(QWidget* view, const QString& className, std::function<void(QWidget*)> customize);

// The typed forms: a fixed class, found among the ancestors first or only inside the preceding siblings.
IntrospectionMarker* introspectTableView(QWidget* view, std::function<void(QTableView*)> customize);          // ancestor or sibling
IntrospectionMarker* introspectScrollView(QWidget* view, std::function<void(QAbstractScrollArea*)> customize); // ancestor or sibling
IntrospectionMarker* introspectTextField(QWidget* view, std::function<void(QLineEdit*)> customize);            // sibling
IntrospectionMarker* introspectSplitView(QWidget* view, std::function<void(QSplitter*)> customize);            // ancestor or sibling
IntrospectionMarker* introspectTitleContainerView(QWidget* view, std::function<void(QWidget*)> customize);     // ancestor or sibling
IntrospectionMarker* introspectButton(QWidget* view, std::function<void(QAbstractButton*)> customize);         // ancestor or sibling
IntrospectionMarker* introspectSlider(QWidget* view, std::function<void(QSlider*)> customize);                 // sibling
IntrospectionMarker* introspectStepper(QWidget* view, std::function<void(QAbstractSpinBox*)> customize);       // sibling
IntrospectionMarker* introspectVisualEffectView(QWidget* view, std::function<void(QWidget*)> customize);       // ancestor or sibling
IntrospectionMarker* introspectDatePicker(QWidget* view, std::function<void(QDateTimeEdit*)> customize);       // sibling
IntrospectionMarker* introspectSegmentedControl(QWidget* view, std::function<void(QTabBar*)> customize);       // sibling

// --- Transparent lists and scroll views, reapplied after every update of the modified widget.
// The table's base colour becomes clear and its viewport stops filling its background.
void clearTableBackground(QTableView* table);
// Removes the first effect view among the scroll area's direct children (nothing when there is none).
void removeFirstEffectView(QAbstractScrollArea* scroll);
IntrospectionMarker* removeListBackground(QWidget* view);
IntrospectionMarker* removeScrollBackground(QWidget* view);

// --- Sidebar splitters. The sidebar is the splitter's first widget.
enum class TitlebarSeparatorStyle { automatic = 0, none = 1, line = 2, shadow = 3 };
// A width not given leaves that limit as it is; a splitter without widgets is left alone.
void constrainSidebarWidth(QSplitter* splitter, std::optional<int> minWidth, std::optional<int> maxWidth);
// The sidebar can no longer be collapsed, and is expanded when it was.
void keepSidebarOpen(QSplitter* splitter);
// Kept on the widget at `index` as the property "titlebarSeparatorStyle" for whoever draws a title bar over it;
// an index without a widget changes nothing.
void setSeparatorStyle(QSplitter* splitter, int index, TitlebarSeparatorStyle style);
// The same through introspection of the splitter around (or before) `view`.
IntrospectionMarker* constrainSplitViewSize(QWidget* view, std::optional<int> minWidth, std::optional<int> maxWidth);
IntrospectionMarker* preventSidebarCollapse(QWidget* view);
IntrospectionMarker* splitViewToolbarStyle(QWidget* view, int index, TitlebarSeparatorStyle style);

} // namespace mavrel::viewkit
