#include "mavrel/ui/collection/SupplementaryViews.h"

#include "mavrel/ui/collection/Models.h"

#include <QFontMetrics>
#include <QPalette>
#include <QVBoxLayout>

namespace mavrel::ui {

namespace {

QWidget* separatorLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    QColor c = parent->palette().color(QPalette::WindowText);
    c.setAlphaF(0.15);
    p.setColor(QPalette::Window, c);
    line->setPalette(p);
    return line;
}

QLabel* titleLabel(QWidget* parent, double pointScale, bool bold)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * pointScale);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

} // namespace

CollectionHeaderView::CollectionHeaderView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 8, 0, 4);
    separatorView = separatorLine(this);
    titleLabel = ui::titleLabel(this, 1.35, true);
    l->addWidget(separatorView);
    l->addStretch();
    l->addWidget(titleLabel);
}

void CollectionHeaderView::setup(const Data& model)
{
    titleLabel->setText(model.title.value_or(QString()));
}

SmallHeaderView::SmallHeaderView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 6, 0, 4);
    separatorView = separatorLine(this);
    titleLabel = ui::titleLabel(this, 1.0, true);
    l->addWidget(separatorView);
    l->addStretch();
    l->addWidget(titleLabel);
}

void SmallHeaderView::setup(const Data& model)
{
    titleLabel->setText(model.title.value_or(QString()));
}

SmallFooterView::SmallFooterView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 4, 0, 4);
    titleLabel = ui::titleLabel(this, 0.9, false);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QPalette p = titleLabel->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    titleLabel->setPalette(p);
    l->addWidget(titleLabel);
}

void SmallFooterView::setup(const Data& model)
{
    titleLabel->setText(model.title.value_or(QString()));
    maximumNumberOfLines = 2;
    titleLabel->setMaximumHeight(QFontMetrics(titleLabel->font()).lineSpacing() * maximumNumberOfLines);
}

SidebarMenuHeaderView::SidebarMenuHeaderView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(8, 0, 8, 2);
    titleLabel = ui::titleLabel(this, 0.85, true);
    l->addStretch();
    l->addWidget(titleLabel);
}

void SidebarMenuHeaderView::setup(const Data& model)
{
    titleLabel->setText(model.title);
}

SeparatorSupplementaryView::SeparatorSupplementaryView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    separatorView = separatorLine(this);
    l->addStretch();
    l->addWidget(separatorView);
    l->addStretch();
}

QWidget* makeSeparatorView()
{
    auto* v = new SeparatorSupplementaryView;
    v->setProperty("mavrelReuseIdentifier", QStringLiteral("SeparatorSupplementaryView"));
    return v;
}

std::shared_ptr<CollectionHeaderFooterViewModel> CollectionHeaderFooterViewModel::make(Style style, std::optional<QString> title, bool showSeparator)
{
    const TitleModel model{std::move(title)};
    switch (style) {
    case Style::standardHeader:
        return make<CollectionHeaderView>(model, defaultIdentifier(), [showSeparator](CollectionHeaderView& v, int section) {
            v.separatorView->setVisible(section != 0 && showSeparator);
        });
    case Style::smallHeader:
        return make<SmallHeaderView>(model, defaultIdentifier(), [showSeparator](SmallHeaderView& v, int section) {
            v.separatorView->setVisible(section != 0 && showSeparator);
        });
    case Style::smallFooter:
        break;
    }
    return make<SmallFooterView>(model, defaultIdentifier());
}

} // namespace mavrel::ui
