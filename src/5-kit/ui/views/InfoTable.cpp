/*
 * Paints a table of title and value pairs, and a centred message for empty collections. The table
 * uses no child widgets: setup stores the model and derives a list of column ids, and painting
 * turns the ids into frames and looks up each cell by id and row. The cell's drawing is a static
 * function, so the standalone cell view and the table share it. The ids, the frames and the
 * separators depend on one another by position, so they must come from the same list.
 */
#include "mavrel/ui/views/InfoTable.h"

#include "mavrel/strings/Localized.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace mavrel::ui {

// ----- Cell -----

size_t qHash(const InfoTableEntryCellView::Model& m, size_t seed)
{
    seed = hashOptional(m.title, seed);
    seed = hashOptional(m.value, seed);
    return qHashMulti(seed, m.showSeparator, m.isFaded);
}

InfoTableEntryCellView::InfoTableEntryCellView(QWidget* parent) : QWidget(parent) {}

void InfoTableEntryCellView::setup(const Model& model)
{
    model_ = model;
    update();
}

// Draws one cell into r, title at the left and value at the right, with the sizes worked out
// afresh on each call. The view is the widget that drawRecordedText gets, which for table cells is
// the whole table.
void InfoTableEntryCellView::paintCell(QPainter& p, const QRectF& r, const Model& m, const QFont& base, QWidget* view)
{
    const QColor text = ColorRef::named(m.isFaded ? ColorRef::Role::secondaryLabel : ColorRef::Role::label).resolved();
    const QString titleText = textOrEmpty(m.title), valueText = textOrEmpty(m.value);
    constexpr double gap = 6;
    // Both texts whole where they can be: the value takes the width it needs and the title the rest; where they do
    // not fit side by side, both step down to 9 pixels before either is shortened.
    QFont titleFont = base, valueFont = base;
    double titleNeed = 0, valueNeed = 0;
    for (int px = 12;; --px) {
        titleFont.setPixelSize(px);
        // The value font is copied from the title font after the size is set, so both step down
        // together; measuring has to follow the weight, because semibold text is wider.
        valueFont = titleFont;
        valueFont.setWeight(QFont::DemiBold);
        titleNeed = QFontMetricsF(titleFont).horizontalAdvance(titleText);
        valueNeed = QFontMetricsF(valueFont).horizontalAdvance(valueText);
        if (titleNeed + valueNeed + gap <= r.width() || px <= 9)
            break;
    }
    // The value gets its need plus a pixel of slack, but when space is short it is limited to what
    // the title leaves or to 55 percent, whichever is more. With a width of 200, a title of 120
    // and a value of 150, the value gets 110 and the title 200 - 110 - 6 = 84.
    const double valueW = std::min({valueNeed + 1, std::max(r.width() * 0.55, r.width() - titleNeed - gap), r.width()});
    p.setPen(text);
    p.setFont(titleFont);
    // One pixel at the bottom is left out of both text boxes for the separator line.
    const QRectF titleRect(r.left(), r.top(), std::max(0.0, r.width() - valueW - gap), r.height() - 1);
    const QString title = QFontMetricsF(titleFont).elidedText(titleText, Qt::ElideRight, titleRect.width());
    drawRecordedText(p, view, titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleText, title);
    p.setFont(valueFont);
    const QRectF valueRect(r.right() - valueW, r.top(), valueW, r.height() - 1);
    // Cut in the middle, so the start and the end of a long value stay readable; the title loses
    // its end instead.
    const QString value = QFontMetricsF(valueFont).elidedText(valueText, Qt::ElideMiddle, valueRect.width());
    drawRecordedText(p, view, valueRect, Qt::AlignRight | Qt::AlignVCenter, valueText, value);
    if (m.showSeparator)
        p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), ColorRef::named(ColorRef::Role::separator).resolved());
}

void InfoTableEntryCellView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    beginDrawnTexts(this);
    paintCell(p, rect(), model_, font(), this);
}

// ----- Table -----

size_t qHash(const InfoTableView::Model& m, size_t seed)
{
    for (const auto& c : m.columns) {
        for (const auto& e : c.entries)
            seed = qHashMulti(seed, e.title, e.value);
        // The size marks where a column ends. Without it, columns of two and one entries would
        // hash like columns of one and two with the same entries in order.
        seed = qHash(c.entries.size(), seed);
    }
    return qHash(static_cast<int>(m.style), seed);
}

InfoTableView::InfoTableView(QWidget* parent) : QWidget(parent) {}

// The longest column sets the number of rows; in shorter columns cell returns nothing for the rows
// past their end.
int InfoTableView::rowCount(const Model& model)
{
    size_t n = 0;
    for (const Column& c : model.columns)
        n = std::max(n, c.entries.size());
    return int(n);
}

std::optional<double> InfoTableView::estimatedHeight(double, const Model& model)
{
    return rowHeight(model.style) * rowCount(model);
}

// Keeps the current ids as long as their number of data columns still matches the model, and
// builds a new list otherwise. Data columns are named by their index in decimal, and the compact
// style puts a spacer between neighbours: three columns become 0, spacer, 1, spacer, 2.
std::vector<QString> InfoTableView::updatedColumns(const std::vector<QString>& current, const Model& model)
{
    const auto dataColumns = std::count_if(current.begin(), current.end(), [](const QString& id) { return id != emptyColumn; });
    if (size_t(dataColumns) == model.columns.size())
        return current;
    std::vector<QString> out;
    for (size_t i = 0; i < model.columns.size(); ++i) {
        out.push_back(QString::number(i));
        if (model.style == Style::compact && i + 1 < model.columns.size())
            out.push_back(emptyColumn);
    }
    return out;
}

// Turns a column id and a row into a cell, or nothing for spacers, ids that are no valid index and
// rows outside the column. The painter simply leaves such places blank.
std::optional<InfoTableEntryCellView::Model> InfoTableView::cell(const Model& model, const QString& columnId, int row)
{
    if (columnId == emptyColumn)
        return std::nullopt;
    bool ok = false;
    const int index = columnId.toInt(&ok, 10);
    if (!ok || index < 0 || size_t(index) >= model.columns.size() || row < 0)
        return std::nullopt;
    const Column& column = model.columns[size_t(index)];
    if (size_t(row) >= column.entries.size())
        return std::nullopt;
    const Entry& entry = column.entries[size_t(row)];
    // Compact cells are faded and have no separator line.
    const bool compact = model.style == Style::compact;
    const bool showSeparator = !compact && !(entry == column.entries.back());
    return InfoTableEntryCellView::Model{entry.title, entry.value, showSeparator, compact};
}

// Returns the left edge and width of every column, in the order of the ids. Example without
// intercell gaps: a width of 340 for data, spacer, data gives a share of 113, so the spacer is
// held at 40 and each data column gets 150, with left edges at 0, 150 and 190.
std::vector<std::pair<double, double>> InfoTableView::columnFrames(double width, const std::vector<QString>& columns, Style style)
{
    std::vector<std::pair<double, double>> out;
    // Also protects the gap count below, where size() - 1 would wrap around for an empty list.
    if (columns.empty())
        return out;
    const double spacing = intercellSpacing(style);
    const auto spacers = std::count(columns.begin(), columns.end(), emptyColumn);
    const size_t data = columns.size() - size_t(spacers);
    const double room = std::max(0.0, width - spacing * double(columns.size() - 1));
    // Uniform share, spacers held between 20 and 40.
    double spacerWidth = std::clamp(room / double(columns.size()), 20.0, 40.0);
    // With no data columns the width is 0, which avoids a division by zero. In narrow tables the
    // spacers keep their 20 and the data columns shrink, down to 0 at the least.
    const double dataWidth = data ? std::max(0.0, (room - spacerWidth * double(spacers)) / double(data)) : 0;
    double x = 0;
    for (const QString& id : columns) {
        const double w = id == emptyColumn ? spacerWidth : dataWidth;
        out.emplace_back(x, w);
        x += w + spacing;
    }
    return out;
}

// Yields one centre fewer than there are data columns. For data columns ending at 150 and starting
// again at 190 the centre is 170.
std::vector<double> InfoTableView::separatorCenters(double width, const std::vector<QString>& columns, Style style)
{
    // Midway between each data column and the next one (the spacer or the intercell gap between them).
    const auto frames = columnFrames(width, columns, style);
    std::vector<double> out;
    std::optional<double> lastRight;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == emptyColumn)
            continue;
        if (lastRight)
            out.push_back((*lastRight + frames[i].first) / 2);
        lastRight = frames[i].first + frames[i].second;
    }
    return out;
}

void InfoTableView::setup(const Model& model)
{
    model_ = model;
    // Reads the previous ids, so the order of earlier models can matter to the result. Frames and
    // cells in paintEvent are matched by the index in this list.
    columns_ = updatedColumns(columns_, model);
    update();
}

void InfoTableView::paintEvent(QPaintEvent*)
{
    if (!model_)
        return;
    QPainter p(this);
    beginDrawnTexts(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Style style = model_->style;
    const QRectF bounds = rect();
    if (style == Style::standard) {
        QPainterPath frame;
        // The half pixel inset puts the centre of the one pixel outline on pixel centres, so it is
        // drawn sharp and stays inside the widget.
        frame.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(frame, ColorRef::named(ColorRef::Role::alternatingBackground).resolved());
        p.setPen(QPen(ColorRef::named(ColorRef::Role::systemGray).resolved(), 1));
        p.drawPath(frame);
    }
    // Off from here on, so the straight one pixel lines are not smeared across two pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Cells sit inside a 12-point inset in the standard frame, at the edges in the compact style.
    const double inset = style == Style::standard ? 12 : 0;
    const double innerWidth = std::max(0.0, bounds.width() - 2 * inset);
    const auto frames = columnFrames(innerWidth, columns_, style);
    const double rh = rowHeight(style);
    const int rows = rowCount(*model_);
    for (size_t c = 0; c < columns_.size(); ++c) {
        for (int r = 0; r < rows; ++r) {
            if (auto m = cell(*model_, columns_[c], r))
                InfoTableEntryCellView::paintCell(p, QRectF(inset + frames[c].first, r * rh, frames[c].second, rh), *m, font(), this);
        }
    }
    // The separators are shorter than the table by separatorInset in total, split evenly above and
    // below.
    const double h = std::max(0.0, bounds.height() - separatorInset(style));
    for (double x : separatorCenters(innerWidth, columns_, style))
        p.fillRect(QRectF(inset + x - 0.5, (bounds.height() - h) / 2, 1, h), ColorRef::named(ColorRef::Role::systemGray).resolved());
}

// ----- Empty state -----

EmptyStateView::Model::Model(std::optional<QString> t, std::optional<QString> d, ImageRef i)
    : title(t.value_or(Localized::collectionEmptyTitle())), description(d.value_or(Localized::collectionEmptyDescription())),
      image(std::move(i))
{
}

size_t qHash(const EmptyStateView::Model& m, size_t seed)
{
    return hashImage(m.image, qHashMulti(seed, m.title, m.description));
}

EmptyStateView::EmptyStateView(QWidget* parent)
    : QWidget(parent), titleLabel(makePlainLabel(this, 17, 600)),
      descriptionLabel(makePlainLabel(this, 13, 400, ColorRef::named(ColorRef::Role::secondaryLabel)))
{
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    descriptionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titleLabel->setWordWrap(true);
    descriptionLabel->setWordWrap(true);
}

void EmptyStateView::setup(const Model& model)
{
    image_ = model.image;
    titleLabel->setText(model.title);
    descriptionLabel->setText(model.description);
    // New texts can wrap to other heights, so the layout is redone even though the size is
    // unchanged; paintEvent then finds the title in its new place.
    resizeEvent(nullptr);
    update();
}

void EmptyStateView::resizeEvent(QResizeEvent*)
{
    const int w = std::min(width() - 32, 420);
    const int x = (width() - w) / 2;
    const int imageH = image_ ? 72 : 0;
    const int titleH = titleLabel->heightForWidth(w);
    const int descH = descriptionLabel->heightForWidth(w);
    // Centres image, title and description as one block. With a height of 300, an image, a title
    // of 20 and a description of 32, the block is 146 high and starts at 77, so the title lands at
    // 77 + 88 = 165.
    int y = (height() - (imageH + (image_ ? 16 : 0) + titleH + 6 + descH)) / 2;
    y += imageH + (image_ ? 16 : 0);
    titleLabel->setGeometry(x, y, w, titleH);
    descriptionLabel->setGeometry(x, y + titleH + 6, w, descH);
}

void EmptyStateView::paintEvent(QPaintEvent*)
{
    if (!image_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Placed from the title's position, using the same 16 gap and 72 size as resizeEvent; the
    // numbers must change together.
    p.drawImage(QRectF((width() - 72) / 2.0, titleLabel->y() - 16 - 72, 72, 72), *image_);
}

} // namespace mavrel::ui
