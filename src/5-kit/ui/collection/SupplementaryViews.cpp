/*
 * Builds the header, footer and separator widgets of a collection, and the view models that create
 * and configure them. CollectionHeaderFooterViewModel::make picks the widget for a style and adds
 * what the section needs to know, namely when to hide the separator or how tall a footer must be.
 * The footer is measured apart from its widget, so its font scale and margins are shared constants
 * that both sides must use.
 */
#include "mavrel/ui/collection/SupplementaryViews.h"

#include "mavrel/ui/collection/Models.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace mavrel::ui {

namespace {

// A hairline in the text colour of the palette in use, so that it follows a change of theme.
class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The colour is read at each paint instead of being stored, which is what makes the theme
        // change work.
        QColor c = palette().color(QPalette::WindowText);
        c.setAlphaF(0.15f);
        QPainter(this).fillRect(rect(), c);
    }
};

QWidget* separatorLine(QWidget* parent) { return new SeparatorLine(parent); }

// The size is relative to the font passed in, so titles follow the user's font size.
QFont titleFont(QFont f, double pointScale, bool bold)
{
    f.setPointSizeF(f.pointSizeF() * pointScale);
    f.setBold(bold);
    return f;
}

QLabel* titleLabel(QWidget* parent, double pointScale, bool bold)
{
    auto* label = new QLabel(parent);
    // Titles containing markup are shown literally and not rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(titleFont(label->font(), pointScale, bold));
    return label;
}

// Used by both the SmallFooterView constructor and fittedHeight; if the two differed, the reserved
// height would no longer match the label.
constexpr double footerScale = 0.9;
constexpr int footerMargin = 4;

} // namespace

CollectionHeaderView::CollectionHeaderView(QWidget* parent) : QWidget(parent)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 8, 0, 4);
    separatorView = separatorLine(this);
    // The qualifier is needed because the member of the same name hides the helper function.
    titleLabel = ui::titleLabel(this, 1.35, true);
    l->addWidget(separatorView);
    // The stretch takes up spare height, so the line stays at the top and the title at the bottom.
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
    l->setContentsMargins(0, footerMargin, 0, footerMargin);
    titleLabel = ui::titleLabel(this, footerScale, false);
    titleLabel->setWordWrap(true);
    // Text starts at the top, so spare height in the reserved space falls below it.
    titleLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    titleLabel->setForegroundRole(QPalette::PlaceholderText);
    l->addWidget(titleLabel);
}

// Gives the height a title needs at a width without creating a widget, so a layout can ask before
// the footer exists. Text 60 high gives 68 with both margins, unless designHeight is larger.
double SmallFooterView::fittedHeight(const QString& title, double width)
{
    // As the label breaks it: its font's lines at its width.
    const QFontMetrics fm(titleFont(QFont(), footerScale, false));
    // The rectangle is very tall so that just the width limits the text, and at least 1 wide so
    // that a width of 0 still gives a usable rectangle. An empty title counts as no text.
    const int text = title.isEmpty() ? 0 : fm.boundingRect(QRect(0, 0, std::max(1, int(width)), 1 << 20), Qt::TextWordWrap, title).height();
    return std::max(designHeight, double(text + 2 * footerMargin));
}

void SmallFooterView::setup(const Data& model)
{
    // The whole title, in as many lines as it takes: the section gives the footer the height it needs.
    titleLabel->setText(model.title.value_or(QString()));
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
    // Equal stretches above and below keep the line in the vertical middle.
    l->addStretch();
    l->addWidget(separatorView);
    l->addStretch();
}

// The widget has no parent yet, so the caller must give it one or delete it.
QWidget* makeSeparatorView()
{
    auto* v = new SeparatorSupplementaryView;
    v->setProperty("mavrelReuseIdentifier", QStringLiteral("SeparatorSupplementaryView"));
    return v;
}

// Each call creates a new identifier, so two models with the same title are still distinct. The
// closures capture by value because they run after this call has returned.
std::shared_ptr<CollectionHeaderFooterViewModel> CollectionHeaderFooterViewModel::make(Style style, std::optional<QString> title, bool showSeparator)
{
    const TitleModel model{std::move(title)};
    switch (style) {
    case Style::standardHeader:
        return make<CollectionHeaderView>(model, defaultIdentifier(), [showSeparator](CollectionHeaderView& v, int section) {
            // The first section has nothing above it to be separated from, so its line stays
            // hidden even when separators are requested.
            v.separatorView->setVisible(section != 0 && showSeparator);
        });
    case Style::smallHeader:
        return make<SmallHeaderView>(model, defaultIdentifier(), [showSeparator](SmallHeaderView& v, int section) {
            v.separatorView->setVisible(section != 0 && showSeparator);
        });
    case Style::smallFooter:
        // Leaves the switch because a footer also needs its measuring function, added below.
        // Footers ignore showSeparator.
        break;
    }
    auto footer = make<SmallFooterView>(model, defaultIdentifier());
    // The closure keeps its own copy of the title; SettingsTableLayout calls it with the width of
    // its rows.
    footer->fittedHeight = [title = model.title.value_or(QString())](double width) { return SmallFooterView::fittedHeight(title, width); };
    return footer;
}

} // namespace mavrel::ui
