/*
 * Cuts text to a number of lines and builds the header widgets around such labels. limitedLines
 * does the wrapping and the ellipsis, and the line-limited label keeps its results per width, so
 * measuring and painting work from the same text. The headers place their children by hand when
 * they are resized, without a Qt layout, which is why the height reported to a parent and the
 * positions given to the children must follow the same sums. The wrapping container puts a title
 * bar above a content area and takes over the view it is given.
 */
#include "mavrel/ui/views/TitleViews.h"

#include "mavrel/strings/Localized.h"
#include "mavrel/support/TextMetrics.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace mavrel::ui {

QString limitedLines(const QString& original, const QFont& font, double width, int maxLines)
{
    if (maxLines <= 0 || original.isEmpty() || !(width > 0))
        return original;
    // The layout breaks lines only at line separators, not at the newlines a text brings.
    QString text = original;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what decides where the line ends, so it must come before the line's
        // length is read.
        line.setLineWidth(width);
        // The last permitted line is only marked by its start, since the rest of the text is cut
        // by width further down.
        if (lines.size() == maxLines - 1) {
            lastStart = line.textStart();
            lines.push_back({});
            break;
        }
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.size() < maxLines)
        return lines.join(QLatin1Char('\n'));
    // The last line holds the rest of the text, ended with an ellipsis where it does not fit.
    const QString rest = text.mid(lastStart).simplified();
    // In rest, line breaks have become spaces. With a, b and c on three lines and maxLines 2, the
    // rest starts at b and the second line reads "b c".
    lines.back() = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// ---- line-limited label ----

LineLimitedLabel::LineLimitedLabel(QWidget* parent, ColorRef color, int maxLines) : PlainLabel(parent, color), maxLines_(maxLines)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

LineLimitedLabel* makeLineLimitedLabel(QWidget* parent, double pointSize, int weight, ColorRef color, int maxLines)
{
    auto* label = new LineLimitedLabel(parent, color, maxLines);
    label->setFont(fontAt(pointSize, weight, label->font()));
    return label;
}

void LineLimitedLabel::setMaxLines(int lines)
{
    maxLines_ = lines;
    updateGeometry();
    update();
}

// The returned reference points into fitted_ and holds only until the next call that lays out
// text, which may erase or move entries. Setters need not clear the cache, because an entry is
// used only if width, limit, text and font all match.
const LineLimitedLabel::Fitted& LineLimitedLabel::fitted(int width) const
{
    // A layout asks the height for one width several times per pass, and the paint asks again: the text is laid
    // out once per width while the text, font and limit stay.
    for (const Fitted& f : fitted_)
        if (f.width == width && f.maxLines == maxLines_ && f.text == text() && f.font == font())
            return f;
    ++layouts_;
    Fitted f{width, maxLines_, text(), font(), limitedLines(text(), font(), width, maxLines_), 0};
    if (!f.shown.isEmpty()) {
        const QFontMetricsF fm(font());
        const int lines = int(f.shown.count(QLatin1Char('\n'))) + 1;
        // Wrapped lines of the full text at this width, at most the limit.
        const QRectF box = fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, f.shown);
        // Two shown lines take at least two line spacings, even if the measured box is lower.
        // Empty text keeps height 0.
        f.height = int(std::ceil(std::max(box.height(), fm.lineSpacing() * lines)));
    }
    // The width being tried and the width given are the usual pair.
    if (fitted_.size() >= 2)
        fitted_.erase(fitted_.begin());
    fitted_.push_back(std::move(f));
    return fitted_.back();
}

int LineLimitedLabel::heightForWidth(int width) const
{
    return fitted(width).height;
}

QSize LineLimitedLabel::sizeHint() const
{
    const int w = width() > 0 ? width() : 200;
    return {w, heightForWidth(w)};
}

// Lets a layout squeeze the label below the size of its text, which QLabel's own minimum would
// prevent.
QSize LineLimitedLabel::minimumSizeHint() const { return {0, 0}; }

void LineLimitedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect r = contentsRect();
    beginDrawnTexts(this);
    // The wrap flags equal those fitted() measures with, so the painted lines match the reported
    // height.
    drawRecordedText(p, this, r, int(alignment()) | Qt::TextWordWrap | Qt::TextWrapAnywhere, text(), fitted(r.width()).shown);
}

// ---- group result header ----

size_t qHash(const GroupResultHeaderView::Model& m, size_t seed)
{
    return hashOptional(m.description, hashOptional(m.title, seed));
}

GroupResultHeaderView::GroupResultHeaderView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 15, 600)),
      descriptionLabel(new LineLimitedLabel(this, ColorRef::named(ColorRef::Role::secondaryLabel), descriptionLines)),
      separatorView(new BackgroundView(this))
{
    descriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setText(Localized::groupedNoGroupSelected());
    descriptionLabel->setText(Localized::groupedNoGroupSelectedDescription());
    separatorView->setBackgroundColor(ColorRef::named(ColorRef::Role::separator));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GroupResultHeaderView::setup(const Model& model)
{
    titleLabel->setText(textOrEmpty(model.title));
    descriptionLabel->setText(textOrEmpty(model.description));
    // Places the labels for the present size at once; if the parent then grants another height,
    // the resize places them again.
    layoutLabels();
    updateGeometry();
}

int GroupResultHeaderView::heightForWidth(int width) const
{
    // Leaves 16 on each side and uses the same sums as layoutLabels. A width of 320 gives the text
    // 288; a title of 18 and a description of 30 make 12 + 18 + 4 + 30 + 12 = 76.
    const int w = width - 32;
    return 12 + titleLabel->fontMetrics().height() + 4 + descriptionLabel->heightForWidth(w) + 12;
}

QSize GroupResultHeaderView::sizeHint() const
{
    const int w = std::max(width(), 320);
    return {w, heightForWidth(w)};
}

void GroupResultHeaderView::resizeEvent(QResizeEvent*) { layoutLabels(); }

void GroupResultHeaderView::layoutLabels()
{
    const int w = width() - 32;
    const int titleH = titleLabel->fontMetrics().height();
    titleLabel->setGeometry(16, 12, w, titleH);
    descriptionLabel->setGeometry(16, 12 + titleH + 4, w, descriptionLabel->heightForWidth(w));
    separatorView->setGeometry(0, height() - 1, width(), 1);
}

// ---- navigation title ----

NavigationTitleView::NavigationTitleView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 24, 700)), separatorView(new BackgroundView(this))
{
    separatorView->setBackgroundColor(ColorRef::named(ColorRef::Role::separator));
}

void NavigationTitleView::resizeEvent(QResizeEvent*)
{
    layoutBar();
}

void NavigationTitleView::layoutBar()
{
    const int titleH = titleLabel->fontMetrics().height();
    titleLabel->setGeometry(24, (height() - titleH) / 2, std::max(0, width() - 48), titleH);
    separatorView->setGeometry(0, height() - 1, width(), 1);
}

// ---- header wrapping container ----

size_t qHash(const NavigationHeaderWrappingView::Model& m, size_t seed)
{
    // The view counts by its address, not by its content.
    return qHashMulti(seed, reinterpret_cast<quintptr>(m.view.data()), m.title);
}

NavigationHeaderWrappingView::NavigationHeaderWrappingView(QWidget* parent)
    : QWidget(parent), navigationTitleView(nullptr), contentView(nullptr), titleHeight_(NavigationTitleView::designHeight)
{
    // The content first, the title bar over it.
    contentView = new QWidget(this);
    navigationTitleView = new NavigationTitleView(this);
    layoutContent();
}

// Takes over model.view: it becomes a child of contentView and is deleted when a later call brings
// another view or none. Passing the same view again keeps it.
void NavigationHeaderWrappingView::setup(const Model& model)
{
    for (QWidget* child : contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != model.view.data()) {
            child->hide();
            // Takes the old view out of the child list at once, so layoutContent does not meet it
            // while its deletion waits for the event loop.
            child->setParent(nullptr);
            child->deleteLater();
        }
    if (model.view) {
        model.view->setParent(contentView);
        model.view->setGeometry(contentView->rect());
        // setParent hides a widget that changes parents, so it has to be shown again.
        model.view->show();
    }
    navigationTitleView->titleLabel->setText(model.title);
    layoutContent();
}

void NavigationHeaderWrappingView::resizeEvent(QResizeEvent*) { layoutContent(); }

void NavigationHeaderWrappingView::layoutContent()
{
    const int titleH = int(std::lround(titleHeight_));
    navigationTitleView->setGeometry(0, 0, width(), titleH);
    // Qt holds back a hidden widget's resize event until it is shown, so the bar is laid out
    // directly here.
    navigationTitleView->layoutBar();
    contentView->setGeometry(0, titleH, width(), std::max(0, height() - titleH));
    for (QWidget* child : contentView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(contentView->rect());
}

} // namespace mavrel::ui
