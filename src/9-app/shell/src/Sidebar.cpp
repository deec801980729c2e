#include "mavrel/shell/MainWindow.h"

#include "mavrel/shell/AppMenu.h"

#include "mavrel/kit/Analytics.h"
#include "mavrel/kit/Product.h"
#include "mavrel/shell/AppSettings.h"
#include "mavrel/shell/Theme.h"
#include "mavrel/strings/Localized.h"
#include "mavrel/support/AssetTypes.h"

#include <QCheckBox>
#include <QCloseEvent>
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
#include "mavrel/viewkit/Painting.h"

namespace mavrel::shell {

using detail::plainLabel;
using detail::sectionHeader;

// ----- Sidebar -----

SidebarItem::SidebarItem(AppRoute route, QWidget* parent) : QWidget(parent), route_(route)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(appRoute::title(route));
}

void SidebarItem::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize SidebarItem::sizeHint() const { return {180, 40}; }

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0, 2, 0, -2);
    if (selected_ || hovered_) {
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(selected_ ? 0.22 : 0.10);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, fill);
    }
    // The route's picture in a 20-point slot, drawn as a template in the text colour; a disabled item dims both.
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : isActiveWindow() || !window()->isVisible() ? QPalette::Active
                                                                                    : QPalette::Inactive;
    const QColor ink = palette().color(group, QPalette::WindowText);
    const QRect iconRect(int(r.left()) + 10, int(r.center().y()) - 10, 20, 20);
    if (appRoute::iconIsSymbol(route_)) {
        // A symbol keeps its own bold stroke.
        viewkit::paintSymbol(p, QRectF(iconRect), 16, appRoute::icon(route_), ink, viewkit::SymbolWeight::semibold);
    } else if (auto icon = assets::imageNamed(appRoute::icon(route_))) {
        QImage img = icon->pixmap(QSize(20, 20), devicePixelRatioF()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter ip(&img);
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(img.rect(), ink);
        ip.end();
        p.drawImage(iconRect, img);
    }
    p.setPen(ink);
    QFont f = font();
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.drawText(QRectF(iconRect.right() + 10, r.top(), r.width() - iconRect.right() - 14, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, appRoute::title(route_));
}

void SidebarItem::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT clicked(route_);
}

void SidebarItem::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void SidebarItem::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

SidebarMenu::SidebarMenu(Router& router, QWidget* parent) : QWidget(parent), router_(router), current_(router.route())
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(0);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    rows_->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(rows_, 1);
    notice_ = plainLabel(QString(), this);
    notice_->setWordWrap(true);
    notice_->setContentsMargins(6, 8, 6, 0);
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

SidebarItem* SidebarMenu::item(AppRoute route) const
{
    auto it = items_.find(route);
    return it == items_.end() ? nullptr : it->second;
}

void SidebarMenu::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

void SidebarMenu::rebuild()
{
    while (auto* child = rows_->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    items_.clear();
    for (const auto& section : sections_) {
        // The settings section sits at the bottom, however tall the window.
        if (section.id == QLatin1String("settings"))
            rows_->addStretch(1);
        if (section.title)
            rows_->addWidget(sectionHeader(*section.title, this));
        for (AppRoute r : section.routes) {
            auto* row = new SidebarItem(r, this);
            row->setSelected(r == current_);
            connect(row, &SidebarItem::clicked, this, [this](AppRoute route) { router_.navigate(route); });
            rows_->addWidget(row);
            items_[r] = row;
        }
    }
    if (std::none_of(sections_.begin(), sections_.end(), [](const auto& s) { return s.id == QLatin1String("settings"); }))
        rows_->addStretch(1);
}

void SidebarMenu::select(AppRoute route)
{
    current_ = route;
    for (auto& [r, row] : items_)
        row->setSelected(r == route);
}

} // namespace mavrel::shell
