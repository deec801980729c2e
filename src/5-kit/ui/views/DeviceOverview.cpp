/*
 * Lays out a device card, with a title and icon on top, a ring gauge beside a column of rows, and
 * more rows under a separator, along with small widgets of labels, bars, charts and legend rows. A
 * model passed to setup() is handed down to the child views, which decide for themselves whether
 * to repaint. RowStack and the legend keep their row widgets while the types or identifiers stay
 * the same, and otherwise delete and rebuild the whole set. Row heights are measured during setup
 * and reused by later layouts. Where a new text needs other widths, setup() calls
 * resizeEvent(nullptr), so those handlers must not touch their event.
 */
#include "mavrel/ui/views/DeviceOverview.h"

#include "mavrel/support/TextMetrics.h"

#include <QHash>
#include <QPainter>

#include <numeric>

namespace mavrel::ui {

size_t qHash(const DataSetupableViewModel& model, size_t seed)
{
    // Only the type name enters the hash, so models of one type collide and equality has to tell
    // them apart.
    return qHash(model.viewTypeName, seed);
}

size_t hashViewModels(const std::vector<DataSetupableViewModel>& models, size_t seed)
{
    for (const DataSetupableViewModel& m : models)
        seed = qHash(m, seed);
    return qHash(models.size(), seed);
}

namespace {

QString deviceViewTypeName(const QWidget* w)
{
    const QString name = QString::fromLatin1(w->metaObject()->className());
    // Cuts the namespace: "mavrel::ui::BarView" becomes "BarView". Without a colon lastIndexOf
    // gives -1, and mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

// ----- Block chart widget: title and value on top, the chart, the detail at the bottom left -----

size_t qHash(const BlockChartWidgetView::Model& m, size_t seed)
{
    return qHash(m.chartModel, hashOptional(m.detail, qHashMulti(seed, m.title, m.value)));
}

BlockChartWidgetView::BlockChartWidgetView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 12, 500)),
      valueLabel(makePlainLabel(this, 12, 600)),
      bottomLeftLabel(makePlainLabel(this, 10, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      chartView(new NSBlockChartView(this))
{
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(200, int(fittedHeight()));
}

int BlockChartWidgetView::titleLineHeight() { return lineHeight(fontAt(12, 600), 19); }
int BlockChartWidgetView::detailLineHeight() { return lineHeight(fontAt(10), 16); }
// Title line, chart of 28 and detail line, the same stack that resizeEvent lays out; the two must
// change together.
double BlockChartWidgetView::fittedHeight() { return titleLineHeight() + 28 + detailLineHeight(); }

void BlockChartWidgetView::setup(const Model& model)
{
    // Compared before the labels take the new texts, since afterwards they would always be equal.
    const bool textsChanged = titleLabel->text() != model.title || valueLabel->text() != model.value;
    titleLabel->setText(model.title);
    valueLabel->setText(model.value);
    bottomLeftLabel->setText(textOrEmpty(model.detail));
    chartView->setup(model.chartModel);
    // The first reading ("50 %" after nothing) needs its width as much as a resize does.
    if (textsChanged)
        resizeEvent(nullptr);
}

void BlockChartWidgetView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int title = titleLineHeight();
    fitTitleAndValue(titleLabel, 12, valueLabel, 12, QRect(0, 0, w, title), 4);
    chartView->setGeometry(0, title, w, 28);
    bottomLeftLabel->setGeometry(0, title + 28, w, detailLineHeight());
}

// ----- Bar widget: title and value over a bar in the accent colour -----

size_t qHash(const DeviceBarWidgetView::Model& m, size_t seed)
{
    return qHashMulti(seed, m.title, m.value, m.fraction);
}

DeviceBarWidgetView::DeviceBarWidgetView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 12, 500)), valueLabel(makePlainLabel(this, 12, 600)),
      barView(new BarView(this))
{
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    barView->setCornerRadius(4);
    resize(200, int(fittedHeight()));
}

int DeviceBarWidgetView::titleLineHeight() { return lineHeight(fontAt(12, 600), 22); }
// The nominal height with its 22 for the title line exchanged for the real line height, so a
// taller font makes the widget grow by just the difference.
double DeviceBarWidgetView::fittedHeight() { return height - 22 + titleLineHeight(); }

void DeviceBarWidgetView::setup(const Model& model)
{
    const bool textsChanged = titleLabel->text() != model.title || valueLabel->text() != model.value;
    titleLabel->setText(model.title);
    valueLabel->setText(model.value);
    // No title, icon or background colour: the bar shows only its default track and the accent
    // fill, as the texts are labels above it.
    barView->setup({std::nullopt, nullptr, model.fraction, ColorRef::accent(), std::nullopt});
    // The texts' widths are measured again only when they changed.
    if (textsChanged)
        resizeEvent(nullptr);
}

void DeviceBarWidgetView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int title = titleLineHeight();
    fitTitleAndValue(titleLabel, 12, valueLabel, 12, QRect(0, 0, w, title), 4);
    barView->setGeometry(0, title + 3, w, 12);
}

// ----- Bottom entry: icon, left text, right text -----

size_t qHash(const DeviceBottomEntryView::Model& m, size_t seed)
{
    return hashImage(m.icon, qHashMulti(seed, m.leftTitle, m.rightTitle));
}

DeviceBottomEntryView::DeviceBottomEntryView(QWidget* parent)
    : QWidget(parent), leftLabel(makePlainLabel(this, 11, 400)),
      rightLabel(makePlainLabel(this, 11, 500, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    leftLabel->setTextFormat(Qt::PlainText);
    resize(200, int(fittedHeight()));
}

double DeviceBottomEntryView::fittedHeight() { return lineHeight(fontAt(11, 500), height); }

void DeviceBottomEntryView::setup(const Model& model)
{
    // The labels repaint themselves when their text changes; this view draws only the icon.
    const bool rightChanged = rightLabel->text() != model.rightTitle || leftLabel->text() != model.leftTitle;
    leftLabel->setText(model.leftTitle);
    rightLabel->setText(model.rightTitle);
    const bool iconChanged = icon_ != model.icon;
    icon_ = model.icon;
    // An icon that comes or goes also shifts the left label, so it needs a new layout as well as
    // the repaint below.
    if (rightChanged || iconChanged)
        resizeEvent(nullptr);
    if (iconChanged)
        update();
}

void DeviceBottomEntryView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // 16 for the icon and 4 of space; without an icon the text starts at the left edge.
    const int iconW = icon_ ? 20 : 0;
    fitTitleAndValue(leftLabel, 11, rightLabel, 11, QRect(iconW, 0, std::max(0, w - iconW), QWidget::height()), 6);
}

void DeviceBottomEntryView::paintEvent(QPaintEvent*)
{
    if (!icon_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The division is between integers, so the icon sits on a whole point: a height of 19 puts it
    // at 1.
    p.drawImage(QRectF(0, (QWidget::height() - 16) / 2, 16, 16), *icon_);
}

// ----- Legend row: swatch, title, value -----

size_t qHash(const ChartEntriesEntryView::Model& m, size_t seed)
{
    return hashColor(m.color, qHashMulti(seed, m.title, m.value));
}

ChartEntriesEntryView::ChartEntriesEntryView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 11, 400, ColorRef::named(ColorRef::Role::secondaryLabel))),
      valueLabel(makePlainLabel(this, 11, 600)), colorView(new BackgroundView(this))
{
    colorView->cornerRadius = 2;
    colorView->roundedCorners = allCorners;
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(200, int(fittedHeight()));
}

double ChartEntriesEntryView::fittedHeight() { return lineHeight(fontAt(11, 600), height); }

void ChartEntriesEntryView::setup(const Model& model)
{
    const bool valueChanged = valueLabel->text() != model.value || titleLabel->text() != model.title;
    titleLabel->setText(model.title);
    valueLabel->setText(model.value);
    colorView->setBackgroundColor(model.color);
    // A longer value ("10.1 GB" after "9.8 GB") takes its width from the title, as at a resize.
    if (valueChanged)
        resizeEvent(nullptr);
}

void ChartEntriesEntryView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    colorView->setGeometry(0, (QWidget::height() - 8) / 2, 8, 8);
    // The title starts at 14, past the swatch of 8 and a gap of 6. The max keeps the width from
    // going negative in a very narrow row.
    fitTitleAndValue(titleLabel, 11, valueLabel, 11, QRect(14, 0, std::max(0, w - 14), QWidget::height()), 4);
}

// ----- Legend: rows by identifier -----

ChartEntriesWidgetView::ChartEntriesWidgetView(QWidget* parent) : QWidget(parent) {}

// The empty list is answered first because size() - 1 is unsigned and would wrap to a huge number.
// Three rows count two gaps.
std::optional<double> ChartEntriesWidgetView::estimatedHeight(double width, const Model& model)
{
    if (model.entries.empty())
        return 0.0;
    double sum = 0;
    for (const DataSetupableViewModel& e : model.entries)
        sum += e.estimatedHeight(width);
    return sum + spacing * double(model.entries.size() - 1);
}

void ChartEntriesWidgetView::setup(const Model& model)
{
    // Rows are reused only if the identifiers match in number and order. A reused widget goes to
    // the new model's configurator, so an identifier has to stand for the same kind of view
    // throughout.
    bool same = rows_.size() == model.entries.size();
    for (size_t i = 0; same && i < rows_.size(); ++i)
        same = rows_[i]->objectName() == model.entries[i].identifier;
    if (!same) {
        for (QWidget* row : rows_)
            delete row;
        rows_.clear();
        for (const DataSetupableViewModel& e : model.entries) {
            QWidget* row = e.viewFactory ? e.viewFactory() : new QWidget;
            // The parent takes ownership of the new row. A child added to a parent that is already
            // visible stays hidden until show() is called.
            row->setParent(this);
            row->setObjectName(e.identifier);
            row->show();
            rows_.push_back(row);
        }
    }
    // Measured again on every setup, even for reused rows; layoutRows() needs exactly one height
    // for each row.
    rowHeights_.clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (model.entries[i].viewConfigurator)
            model.entries[i].viewConfigurator(*rows_[i], model.entries[i]);
        rowHeights_.push_back(model.entries[i].estimatedHeight(width()));
    }
    layoutRows();
}

void ChartEntriesWidgetView::resizeEvent(QResizeEvent*)
{
    layoutRows();
}

void ChartEntriesWidgetView::layoutRows()
{
    double y = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // y is kept as a double and cut to whole points only here, so fractions do not pile up:
        // with no spacing, rows 16.5 high would start at 0, 16 and 33.
        rows_[i]->setGeometry(0, int(y), width(), int(rowHeights_[i]));
        y += rowHeights_[i] + spacing;
    }
}

// ----- Row stack -----

bool RowStack::apply(const std::vector<DataSetupableViewModel>& models, double width)
{
    bool same = typeNames_.size() == models.size();
    for (size_t i = 0; same && i < models.size(); ++i)
        same = typeNames_[i] == models[i].viewTypeName;
    if (!same) {
        for (QWidget* v : views_)
            delete v;
        views_.clear();
        typeNames_.clear();
        for (const DataSetupableViewModel& m : models) {
            QWidget* v = m.viewFactory ? m.viewFactory() : new QWidget;
            v->setParent(host_);
            v->show();
            views_.push_back(v);
            // Keeps the class name of the widget actually built. A model's viewTypeName has to
            // equal it, without the namespace, or the next apply() finds a difference and rebuilds
            // the rows. The class also needs Q_OBJECT, as className() otherwise names its base
            // class.
            typeNames_.push_back(m.viewFactory ? deviceViewTypeName(v) : m.viewTypeName);
        }
    }
    heights_.clear();
    for (size_t i = 0; i < views_.size(); ++i) {
        if (models[i].viewConfigurator)
            models[i].viewConfigurator(*views_[i], models[i]);
        heights_.push_back(models[i].estimatedHeight(width));
    }
    return !same;
}

// An empty stack gives -spacing, the same as n - 1 gaps for n = 0, and so agrees with place(),
// whose result is y plus this total.
double RowStack::totalHeight(double spacing) const
{
    if (heights_.empty())
        return -spacing;
    return std::accumulate(heights_.begin(), heights_.end(), 0.0) + spacing * double(heights_.size() - 1);
}

double RowStack::place(double x, double y, double w, double spacing) const
{
    for (size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setGeometry(int(x), int(y), int(w), int(heights_[i]));
        y += heights_[i] + spacing;
    }
    // Takes back the gap added after the last row, so the result is that row's bottom edge.
    return y - spacing;
}

// ----- Device overview card -----

size_t qHash(const DeviceOverviewView::Model& m, size_t seed)
{
    seed = hashOptional(m.title, seed);
    seed = hashImage(m.icon, seed);
    seed = qHash(m.circularBarData, seed);
    seed = hashViewModels(m.widgetViewModels, seed);
    return hashViewModels(m.bottomWidgetModels, seed);
}

DeviceOverviewView::DeviceOverviewView(QWidget* parent)
    : QWidget(parent), circularBar_(new NSCircularBar(this)),
      titleLabel_(makePlainLabel(this, 14, 600)), widgets_(this), bottoms_(this)
{
    // A fixed size, so layouts only move the ring and its drawing stays at scale 1.
    circularBar_->setFixedSize(120, 120);
    resize(360, 260);
}

std::optional<double> DeviceOverviewView::estimatedHeight(double width, const Model& m)
{
    double column = 0;
    for (const DataSetupableViewModel& w : m.widgetViewModels)
        column += w.estimatedHeight(width);
    // Converted to double before subtracting, so an empty list gives -1 and not a wrapped unsigned
    // number. The ring's height then wins in the max below.
    column += widgetSpacing * (double(m.widgetViewModels.size()) - 1);
    const double center = std::max(NSCircularBar::height, column);
    double bottom = 0;
    for (const DataSetupableViewModel& b : m.bottomWidgetModels)
        bottom += b.estimatedHeight(width);
    bottom += bottomSpacing * (double(m.bottomWidgetModels.size()) - 1);
    const double separator = m.bottomWidgetModels.empty() ? 0 : separatorArea;
    return center + centerGap + separator + bottom + titleLine() + fixedBottom;
}

double DeviceOverviewView::titleLine()
{
    // The label gets two points more than the area, as laid out below.
    return lineHeight(fontAt(14, 600), titleArea + 2) - 2;
}

void DeviceOverviewView::setup(const Model& model)
{
    // The same figures again change nothing on screen.
    if (model_ && *model_ == model)
        return;
    // The card draws its look, icon and separator; the figures are child views that repaint themselves when
    // theirs change. Repainting the whole card on every new figure would redraw every label of it.
    const double separatorBefore = separatorY();
    // Taken before model_ is replaced, for the comparison at the end.
    const ImageRef iconBefore = model_ ? model_->icon : nullptr;
    const bool wasSet = model_.has_value();
    model_ = model;
    // The same width that layoutContent() gives the column: the card less the ring and three side
    // insets. Heights measured at another width would not fit the rows as placed.
    const double columnWidth = std::max(0.0, width() - 2 * sideInset - NSCircularBar::height - sideInset);
    widgets_.apply(model.widgetViewModels, columnWidth);
    bottoms_.apply(model.bottomWidgetModels, width() - 2 * sideInset);
    separatorShown_ = !model.bottomWidgetModels.empty();
    titleLabel_->setText(textOrEmpty(model.title));
    circularBar_->setup(model.circularBarData);
    // Called directly, since new rows or texts need placing even though the card's own size is
    // unchanged.
    layoutContent();
    if (!wasSet || iconBefore != model.icon || separatorBefore != separatorY())
        update();
}

// Reads the heights from the last apply() and repeats the sums of layoutContent(), so both must
// change together. The -1 for a hidden separator makes its appearing or vanishing count as a move
// in setup().
double DeviceOverviewView::separatorY() const
{
    if (!separatorShown_)
        return -1;
    const double top = topInset + titleLine() + titleGap;
    const double center = std::max(NSCircularBar::height, widgets_.totalHeight(widgetSpacing));
    return top + center + centerGap + separatorArea / 2;
}

void DeviceOverviewView::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void DeviceOverviewView::layoutContent()
{
    const double w = width();
    const double iconW = (model_ && model_->icon) ? titleArea + 8 : 0;
    const double title = titleLine();
    // A long processor name steps down in size rather than end in an ellipsis.
    fitTitleAndValue(titleLabel_, 14, nullptr, 0, QRect(int(sideInset + iconW), int(topInset), int(std::max(0.0, w - 2 * sideInset - iconW)), int(title) + 2), 0);
    const double top = topInset + title + titleGap;
    const double column = widgets_.totalHeight(widgetSpacing);
    const double center = std::max(NSCircularBar::height, column);
    // Whichever is shorter, ring or column, is centred against the other. With a ring of 120, a
    // column of 160 puts the ring 20 lower, and a column of 80 is itself placed 20 lower.
    circularBar_->move(int(sideInset), int(top + (center - NSCircularBar::height) / 2));
    const double columnX = sideInset + NSCircularBar::height + sideInset;
    widgets_.place(columnX, top + std::max(0.0, (center - column) / 2), std::max(0.0, w - columnX - sideInset), widgetSpacing);
    // The separator's area is added even without bottom rows; place() then has nothing to
    // position.
    const double bottomTop = top + center + centerGap + separatorArea;
    bottoms_.place(sideInset, bottomTop, std::max(0.0, w - 2 * sideInset), bottomSpacing);
}

void DeviceOverviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The card look goes first, as the icon and separator are drawn over it.
    BackgroundView::paintCardLook(p, rect());
    if (model_ && model_->icon) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centred on the title line, so a line taller than titleArea moves the icon down by half
        // the difference.
        p.drawImage(QRectF(sideInset, topInset + (titleLine() - titleArea) / 2, titleArea, titleArea), *model_->icon);
    }
    if (separatorShown_) {
        const double y = separatorY();
        // One point high and centred on separatorY(), hence the 0.5.
        p.fillRect(QRectF(sideInset, y - 0.5, width() - 2 * sideInset, 1), ColorRef::named(ColorRef::Role::separator).resolved());
    }
}

} // namespace mavrel::ui
