#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"
#include "mavrel/ui/collection/CollectionView.h"
#include "mavrel/ui/collection/SectionLayouts.h"
#include "mavrel/ui/collection/SupplementaryViews.h"
#include "mavrel/ui/items/ListItems.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ViewHelpers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include "mavrel/viewkit/Painting.h"

namespace mavrel::shell {

using detail::plainLabel;

// ----- Sidebar -----

namespace {

// A menu section without a caption takes no caption's room: the kit's menu rows, with the header kept only where the
// section has one, so that the whole menu fits the window's least height.
class SidebarSectionLayout : public ui::CollectionViewSectionLayout {
public:
    ui::LayoutSection layout(const ui::LayoutEnvironment& env, int sectionIndex, const ui::Snapshot& snapshot) const override
    {
        ui::LayoutSection s = ui::MenuSectionLayout().layout(env, sectionIndex, snapshot);
        const ui::CollectionViewSection* section = snapshot.section(sectionIndex);
        if (!section || !section->header)
            s.boundaryItems.clear();
        return s;
    }
};

// The foot of the sidebar: the kit's bottom-menu spacing, taken once above the section's first row, so that a foot
// of two rows (feedback and settings) sits together at the bottom instead of the second row below the window.
class SidebarFootLayout : public ui::CollectionViewSectionLayout {
public:
    ui::LayoutSection layout(const ui::LayoutEnvironment& env, int sectionIndex, const ui::Snapshot& snapshot) const override
    {
        ui::LayoutSection s = ui::MenuSectionBottomLayout().layout(env, sectionIndex, snapshot);
        s.contentInsets.top = s.group.edgeSpacing.top.value_or(0);
        s.group.edgeSpacing.top.reset();
        return s;
    }
};

} // namespace

SidebarMenu::SidebarMenu(Router& router, QWidget* parent)
    : QWidget(parent), router_(router), current_(router.route()), list_(new ui::CollectionView(this)), source_(new ui::CollectionViewDataSource(this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 0, 6, 0);
    outer->setSpacing(0);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::StrongFocus);
    // A window too short for the whole menu (the daemon's notice under it) shows a scroll bar, so the rows below
    // are seen to be there and reached with the mouse as with the wheel; the keys scroll to the row they select.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->installEventFilter(this);
    setFocusProxy(list_);
    // The selection is the route's: it stays on the row until the router moves elsewhere.
    source_->momentarySelection = false;
    source_->setup(list_);
    outer->addWidget(list_, 1);
    notice_ = plainLabel(QString(), this);
    notice_->setWordWrap(true);
    // As far from the window's bottom edge as from the rows above it.
    notice_->setContentsMargins(6, 8, 6, 8);
    notice_->setForegroundRole(QPalette::PlaceholderText);
    notice_->hide();
    outer->addWidget(notice_);
    connect(&router_, &Router::routesChanged, this, [this] {
        auto next = Router::visibleSections(router_.routes());
        if (next != sections_) {
            sections_ = std::move(next);
            rebuild();
        }
    });
    connect(&router_, &Router::routeChanged, this, &SidebarMenu::select);
    sections_ = Router::visibleSections(router_.routes());
    rebuild();
}

ui::ImageRef SidebarMenu::iconOf(AppRoute route)
{
    // One image per route, so a rebuilt row keeps the picture it had.
    auto& icon = icons_[route];
    if (icon)
        return icon;
    constexpr double scale = 2;
    QImage img(QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (appRoute::iconIsSymbol(route)) {
        // A symbol keeps its own bold stroke.
        viewkit::paintSymbol(p, QRectF(0, 0, 20, 20), 16, appRoute::icon(route), Qt::black, viewkit::SymbolWeight::semibold);
    } else if (auto named = assets::imageNamed(appRoute::icon(route))) {
        p.drawPixmap(QRectF(0, 0, 20, 20), named->pixmap(QSize(20, 20), scale), QRectF(0, 0, 40, 40));
    }
    p.end();
    icon = std::make_shared<const QImage>(std::move(img));
    return icon;
}

void SidebarMenu::rebuild()
{
    std::vector<ui::SectionPtr> sections;
    const auto top = std::make_shared<SidebarSectionLayout>();
    const auto bottom = std::make_shared<SidebarFootLayout>();
    for (const auto& section : sections_) {
        std::vector<ui::CellModelPtr> rows;
        for (AppRoute r : section.routes) {
            ui::CellOptions<ui::MenuViewItem> o;
            o.identifier = appRoute::rawValue(r);
            o.selectionHandler = [this, r](ui::CollectionView&, ui::IndexPath, ui::MenuViewItem&) {
                if (!selecting_)
                    router_.navigate(r);
            };
            rows.push_back(ui::CollectionViewCellModel::make<ui::MenuViewItem>({appRoute::title(r), iconOf(r), true, false}, std::move(o)));
        }
        ui::HeaderFooterPtr header;
        if (section.title)
            header = ui::CollectionHeaderFooterViewModel::make<ui::SidebarMenuHeaderView>({*section.title}, section.id);
        // The settings section sits at the bottom, however tall the window.
        const bool atFoot = section.id == QLatin1String("settings");
        sections.push_back(std::make_shared<ui::CollectionViewSection>(section.id, std::move(rows),
                                                                       atFoot ? std::static_pointer_cast<const ui::CollectionViewSectionLayout>(bottom)
                                                                              : std::static_pointer_cast<const ui::CollectionViewSectionLayout>(top),
                                                                       header));
    }
    source_->updateSections(std::move(sections));
    source_->flushPending();
    // A new snapshot starts without a selection.
    list_->deselectItems(list_->selectionIndexPaths(), false);
    select(current_);
}

std::optional<ui::IndexPath> SidebarMenu::pathOf(AppRoute route) const
{
    for (int s = 0; s < int(sections_.size()); ++s) {
        const auto& routes = sections_[size_t(s)].routes;
        for (int i = 0; i < int(routes.size()); ++i)
            if (routes[size_t(i)] == route)
                return ui::IndexPath{s, i};
    }
    return std::nullopt;
}

ui::MenuViewItem* SidebarMenu::item(AppRoute route) const
{
    const auto path = pathOf(route);
    return path ? dynamic_cast<ui::MenuViewItem*>(list_->itemAt(*path)) : nullptr;
}

void SidebarMenu::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

void SidebarMenu::select(AppRoute route)
{
    current_ = route;
    const auto path = pathOf(route);
    if (path && list_->selectionIndexPaths() == std::set<ui::IndexPath>{*path})
        return;
    // The router moved: the list follows without navigating again.
    selecting_ = true;
    if (path)
        list_->selectItem(*path);
    else
        list_->deselectItems(list_->selectionIndexPaths(), false);
    selecting_ = false;
    scrollToSelection();
}

void SidebarMenu::scrollToSelection()
{
    const auto path = pathOf(current_);
    const auto& sections = list_->geometry().sections;
    if (!path || path->section >= int(sections.size()) || path->item >= int(sections[size_t(path->section)].items.size()))
        return;
    const QRectF frame = sections[size_t(path->section)].items[size_t(path->item)];
    const int top = list_->verticalScrollBar()->value(), height = list_->viewport()->height();
    if (frame.top() < top)
        list_->scrollToY(int(frame.top()));
    else if (frame.bottom() > top + height)
        list_->scrollToY(int(std::ceil(frame.bottom())) - height);
}

AppRoute SidebarMenu::neighbour(const std::vector<RouteSection>& sections, AppRoute route, int step)
{
    std::vector<AppRoute> order;
    for (const auto& s : sections)
        order.insert(order.end(), s.routes.begin(), s.routes.end());
    const auto at = std::find(order.begin(), order.end(), route);
    if (order.empty() || at == order.end())
        return order.empty() ? route : order.front();
    const int next = std::clamp(int(at - order.begin()) + step, 0, int(order.size()) - 1);
    return order[size_t(next)];
}

bool SidebarMenu::eventFilter(QObject* watched, QEvent* event)
{
    // A list made shorter (a smaller window, the notice shown) keeps the selected row in view once it is laid out.
    if (watched == list_ && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &SidebarMenu::scrollToSelection);
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const AppRoute next = neighbour(sections_, current_, key == Qt::Key_Down ? 1 : -1);
            if (next != current_)
                router_.navigate(next);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mavrel::shell
