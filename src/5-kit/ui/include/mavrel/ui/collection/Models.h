#pragma once
// The models a collection screen is described with: sections of cell models with optional header and footer
// models and a section layout. Identity is the identifier alone; the collection view keys everything by that
// string, never by the model objects, so equality that ignores data never meets a hash table.
#include "mavrel/ui/collection/Layout.h"

#include <QString>
#include <QWidget>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace mavrel::ui {

class CollectionView;
struct Snapshot;

struct IndexPath {
    int section = 0;
    int item = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

// Element kinds of reusable views.
enum class ReusableViewKind { cell, header, footer, separator };
QString kindName(ReusableViewKind kind);
std::optional<ReusableViewKind> kindFromName(const QString& name);

// A value compared through its own ==; two values of different types are unequal.
class AnyEquatable {
public:
    virtual ~AnyEquatable() = default;
    virtual bool equals(const AnyEquatable& other) const = 0;
};

template <class T>
class EquatableBox final : public AnyEquatable {
public:
    explicit EquatableBox(T v) : value(std::move(v)) {}
    bool equals(const AnyEquatable& other) const override
    {
        auto* o = dynamic_cast<const EquatableBox<T>*>(&other);
        return o && o->value == value;
    }
    T value;
};

using AnyData = std::shared_ptr<const AnyEquatable>;

template <class T>
AnyData boxed(T value)
{
    return std::make_shared<EquatableBox<T>>(std::move(value));
}
template <class T>
const T* unboxed(const AnyData& data)
{
    auto* b = dynamic_cast<const EquatableBox<T>*>(data.get());
    return b ? &b->value : nullptr;
}
// Two absent values are equal; an absent and a present one are not.
bool dataEqual(const AnyData& a, const AnyData& b);

// A view class the kit can make and set up: a widget with a Data type and setup(const Data&). Optional:
// `static std::optional<double> estimatedHeight(double width, const Data&)`, a static `height` (fixed height) or
// `fittedHeight()` (that height grown for the application's font),
// `static QString staticReuseIdentifier()` (default: the class name), `static constexpr bool isSpacer`.
template <class V>
concept DataSetupable = std::derived_from<V, QWidget> && requires(V& v, const typename V::Data& d) { v.setup(d); };

template <class V>
QString reuseIdentifierOf()
{
    if constexpr (requires { V::staticReuseIdentifier(); })
        return V::staticReuseIdentifier();
    else {
        QString name = QString::fromLatin1(V::staticMetaObject.className());
        return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    }
}

template <class V>
double estimatedHeightOf(double width, const typename V::Data* data, bool* known = nullptr)
{
    if (known)
        *known = true;
    if constexpr (requires(const typename V::Data& d) { V::estimatedHeight(width, d); }) {
        if (data)
            if (std::optional<double> h = V::estimatedHeight(width, *data))
                return *h;
    }
    if constexpr (requires { V::fittedHeight(); })
        return V::fittedHeight();
    else if constexpr (requires { V::height; })
        return static_cast<double>(V::height);
    if (known)
        *known = false;
    return 100.0;
}

// A new random identifier, upper-case canonical form.
QString defaultIdentifier();

[[noreturn]] void collectionFatal(const char* message);

template <class Cell>
struct CellOptions {
    QString identifier = defaultIdentifier();
    bool itemIsSelectable = true;
    std::function<void(CollectionView&, Cell&, const class CollectionViewCellModel&)> configurator = {};
    std::function<void(CollectionView&, IndexPath, Cell&)> selectionHandler = {};
    std::function<void(CollectionView&, IndexPath, Cell&)> deselectionHandler = {};
    std::function<void(CollectionView&, IndexPath, Cell&)> willDisplayHandler = {};
    std::function<void(CollectionView&, IndexPath, Cell&)> didEndDisplayHandler = {};
};

class CollectionViewCellModel {
public:
    using Configurator = std::function<void(CollectionView&, QWidget&, const CollectionViewCellModel&)>;
    using PathHandler = std::function<void(CollectionView&, IndexPath)>;
    using DisplayHandler = std::function<void(CollectionView&, QWidget&, IndexPath)>;

    virtual ~CollectionViewCellModel() = default;

    QString identifier;
    QString cellReuseIdentifier;
    AnyData data;
    std::function<QWidget*()> cellFactory;   // makes a new item view of the cell type
    const std::type_info* cellType = nullptr;
    bool isSpacer = false;
    Configurator cellConfigurator;
    PathHandler selectionHandler;
    PathHandler deselectionHandler;
    DisplayHandler willDisplayHandler;
    DisplayHandler didEndDisplayHandler;
    bool itemIsSelectable = true;

    double estimatedHeight(double width) const { return estimatedHeightClosure_ ? estimatedHeightClosure_(width) : 100.0; }

    template <DataSetupable Cell>
    static std::shared_ptr<CollectionViewCellModel> make(typename Cell::Data data, CellOptions<Cell> options = {})
    {
        auto m = std::make_shared<CollectionViewCellModel>();
        fill<Cell>(*m, std::move(data), std::move(options));
        return m;
    }

protected:
    template <DataSetupable Cell>
    static void fill(CollectionViewCellModel& m, typename Cell::Data data, CellOptions<Cell> o)
    {
        m.identifier = o.identifier;
        m.cellType = &typeid(Cell);
        m.data = boxed(data);
        m.cellReuseIdentifier = reuseIdentifierOf<Cell>();
        m.cellFactory = [] { return new Cell; };
        if constexpr (requires { Cell::isSpacer; })
            m.isSpacer = Cell::isSpacer;
        m.itemIsSelectable = o.itemIsSelectable;
        m.estimatedHeightClosure_ = [data](double width) { return estimatedHeightOf<Cell>(width, &data); };
        m.cellConfigurator = [data, conf = std::move(o.configurator)](CollectionView& view, QWidget& item, const CollectionViewCellModel& model) {
            auto* cell = dynamic_cast<Cell*>(&item);
            if (!cell)
                collectionFatal("Wrong cell type for item");
            if (conf)
                conf(view, *cell, model);
            cell->setup(data);
        };
        m.selectionHandler = wrapPath<Cell>(std::move(o.selectionHandler));
        m.deselectionHandler = wrapPath<Cell>(std::move(o.deselectionHandler));
        m.willDisplayHandler = wrapDisplay<Cell>(std::move(o.willDisplayHandler));
        m.didEndDisplayHandler = wrapDisplay<Cell>(std::move(o.didEndDisplayHandler));
    }

    static QWidget* shownItem(CollectionView& view, IndexPath path);

    template <class Cell>
    static PathHandler wrapPath(std::function<void(CollectionView&, IndexPath, Cell&)> h)
    {
        if (!h)
            return {};
        return [h = std::move(h)](CollectionView& view, IndexPath path) {
            QWidget* item = shownItem(view, path);
            if (!item)
                return;
            auto* cell = dynamic_cast<Cell*>(item);
            if (!cell)
                collectionFatal("Wrong cell type in handler");
            h(view, path, *cell);
        };
    }
    template <class Cell>
    static DisplayHandler wrapDisplay(std::function<void(CollectionView&, IndexPath, Cell&)> h)
    {
        if (!h)
            return {};
        return [h = std::move(h)](CollectionView& view, QWidget& item, IndexPath path) {
            if (auto* cell = dynamic_cast<Cell*>(&item))
                h(view, path, *cell);
        };
    }

    std::function<double(double)> estimatedHeightClosure_;
};

using CellModelPtr = std::shared_ptr<CollectionViewCellModel>;

// A tree-shaped row: its expanded children follow it directly in the section.
class OutlineViewCellModel : public CollectionViewCellModel {
public:
    std::vector<std::shared_ptr<OutlineViewCellModel>> children;
    std::weak_ptr<OutlineViewCellModel> parent;
    bool isExpanded = false;

    int depth() const;
    static void addChild(const std::shared_ptr<OutlineViewCellModel>& parent, std::shared_ptr<OutlineViewCellModel> child);

    template <DataSetupable Cell>
    static std::shared_ptr<OutlineViewCellModel> make(typename Cell::Data data, CellOptions<Cell> options = {})
    {
        auto m = std::make_shared<OutlineViewCellModel>();
        fill<Cell>(*m, std::move(data), std::move(options));
        return m;
    }
};

// Items that take an indentation and a disclosure state in outline sections.
class IndentableViewItem {
public:
    virtual ~IndentableViewItem() = default;
    virtual void setIndentationLevel(int level) = 0;
};
class ExpandableOutlineItem {
public:
    virtual ~ExpandableOutlineItem() = default;
    virtual void setHasChildren(bool hasChildren) = 0;
};
// Items that show whether the collection view has them selected; told on every selection change and each time
// they are placed (a reused item forgets the row it showed before).
class SelectableViewItem {
public:
    virtual ~SelectableViewItem() = default;
    virtual void setSelected(bool selected) = 0;
};

class CollectionHeaderFooterViewModel {
public:
    enum class Style { standardHeader, smallHeader, smallFooter };

    QString identifier;
    QString viewReuseIdentifier;
    std::function<QWidget*()> viewFactory;
    AnyData data;
    std::function<void(QWidget&, int section)> configurator;
    // The height the view needs at a width in the application's font, where it is not a fixed one (a footer's
    // wrapped text).
    std::function<double(double width)> fittedHeight;

    template <DataSetupable View>
    static std::shared_ptr<CollectionHeaderFooterViewModel> make(typename View::Data data, QString identifier = defaultIdentifier(),
                                                                 std::function<void(View&, int)> additional = {})
    {
        auto m = std::make_shared<CollectionHeaderFooterViewModel>();
        m->identifier = std::move(identifier);
        m->data = boxed(data);
        m->viewReuseIdentifier = reuseIdentifierOf<View>();
        m->viewFactory = [] { return new View; };
        m->configurator = [data, additional = std::move(additional)](QWidget& w, int section) {
            auto* v = dynamic_cast<View*>(&w);
            if (!v)
                collectionFatal("Wrong view type for model");
            v->setup(data);
            if (additional)
                additional(*v, section);
        };
        return m;
    }
    // The standard header, small header and small footer with a title (SupplementaryViews.cpp).
    static std::shared_ptr<CollectionHeaderFooterViewModel> make(Style style, std::optional<QString> title, bool showSeparator = true);

    bool operator==(const CollectionHeaderFooterViewModel& o) const { return identifier == o.identifier; }
};

using HeaderFooterPtr = std::shared_ptr<CollectionHeaderFooterViewModel>;

struct LayoutEnvironment {
    QSizeF effectiveContentSize;
    QSizeF contentSize;
};

class CollectionViewSectionLayout {
public:
    virtual ~CollectionViewSectionLayout() = default;
    virtual LayoutSection layout(const LayoutEnvironment& environment, int sectionIndex, const Snapshot& snapshot) const = 0;
};

class CollectionViewSection {
public:
    CollectionViewSection(QString identifier, std::vector<CellModelPtr> items, std::shared_ptr<const CollectionViewSectionLayout> layout,
                          HeaderFooterPtr header = {}, HeaderFooterPtr footer = {})
        : identifier(std::move(identifier)), items(std::move(items)), sectionLayout(std::move(layout)), header(std::move(header)),
          footer(std::move(footer))
    {
    }
    QString identifier;
    std::vector<CellModelPtr> items;
    std::shared_ptr<const CollectionViewSectionLayout> sectionLayout;
    HeaderFooterPtr header;
    HeaderFooterPtr footer;
};

using SectionPtr = std::shared_ptr<CollectionViewSection>;

// A type-erased description of one view: class, data, configurator, identifier and height estimate. Equality
// compares the view class and the data; it is a comparable value, never a hash key.
class DataSetupableViewModel {
public:
    const std::type_info* viewType = nullptr;
    QString viewTypeName;
    AnyData data;
    QString identifier;
    std::function<void(QWidget&, const DataSetupableViewModel&)> viewConfigurator;
    std::function<QWidget*()> viewFactory;

    double estimatedHeight(double width) const { return estimatedHeightClosure_ ? estimatedHeightClosure_(width) : 100.0; }
    bool operator==(const DataSetupableViewModel& o) const;

    template <DataSetupable View>
    static DataSetupableViewModel make(QString identifier, std::optional<typename View::Data> data = std::nullopt,
                                       std::function<void(View&)> configurator = {})
    {
        DataSetupableViewModel m;
        m.viewType = &typeid(View);
        m.viewTypeName = reuseIdentifierOf<View>();
        m.identifier = std::move(identifier);
        if (data)
            m.data = boxed(*data);
        m.viewFactory = [] { return new View; };
        m.viewConfigurator = [data, configurator = std::move(configurator)](QWidget& w, const DataSetupableViewModel&) {
            auto* v = dynamic_cast<View*>(&w);
            if (!v)
                collectionFatal("Wrong view type for model");
            if (configurator)
                configurator(*v);
            if (data)
                v->setup(*data);
        };
        m.estimatedHeightClosure_ = [data, name = m.viewTypeName](double width) {
            bool known = false;
            const double h = estimatedHeightOf<View>(width, data ? &*data : nullptr, &known);
            if (!known)
                warnUnknownHeight(name);
            return h;
        };
        return m;
    }

private:
    static void warnUnknownHeight(const QString& typeName);
    std::function<double(double)> estimatedHeightClosure_;
};

} // namespace mavrel::ui
