/*
 * Small helpers that the collection models share: names for reusable view kinds, comparison of
 * type-erased data, fresh identifiers, and the parent links of outline items.
 */
#include "mavrel/ui/collection/CollectionView.h"

#include "tolvane/Log.h"

#include <QUuid>

namespace mavrel::ui {

QString kindName(ReusableViewKind kind)
{
    switch (kind) {
    case ReusableViewKind::cell:
        return QStringLiteral("cell");
    case ReusableViewKind::header:
        return QStringLiteral("header");
    case ReusableViewKind::footer:
        return QStringLiteral("footer");
    case ReusableViewKind::separator:
        return QStringLiteral("separator");
    }
    return {};
}

// Searches through kindName, so the spelling lives in one place and the match is case-sensitive. A
// new kind must be added to this list as well as to the switch.
std::optional<ReusableViewKind> kindFromName(const QString& name)
{
    for (auto k : {ReusableViewKind::cell, ReusableViewKind::header, ReusableViewKind::footer, ReusableViewKind::separator})
        if (kindName(k) == name)
            return k;
    return std::nullopt;
}

bool dataEqual(const AnyData& a, const AnyData& b)
{
    // Two empty values count as equal, and one empty value differs from a filled one. This check
    // must come first because the next line dereferences both.
    if (!a || !b)
        return !a && !b;
    return a->equals(*b);
}

QString defaultIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void collectionFatal(const char* message)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    qFatal("%s", message);
    std::abort();
}

QWidget* CollectionViewCellModel::shownItem(CollectionView& view, IndexPath path)
{
    return view.itemAt(path);
}

int OutlineViewCellModel::depth() const
{
    // The cap of 1000 ends the walk if the parent links form a loop. A root has depth 0 and its
    // direct child depth 1.
    int d = 0;
    for (auto p = parent.lock(); p && d < 1000; p = p->parent.lock())
        ++d;
    return d;
}

void OutlineViewCellModel::addChild(const std::shared_ptr<OutlineViewCellModel>& parent, std::shared_ptr<OutlineViewCellModel> child)
{
    // The back link is set first, since child is moved from on the next line.
    child->parent = parent;
    parent->children.push_back(std::move(child));
}

bool DataSetupableViewModel::operator==(const DataSetupableViewModel& o) const
{
    const bool sameType = (viewType && o.viewType) ? *viewType == *o.viewType : viewType == o.viewType;
    return sameType && dataEqual(data, o.data);
}

void DataSetupableViewModel::warnUnknownHeight(const QString& typeName)
{
    logWarn(QStringLiteral("Unknown height for ") + typeName);
}

} // namespace mavrel::ui
