#pragma once
// The read-only table of title/value pairs in side-by-side columns (standard and compact styles), its cell,
// and the empty-state message.
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace mavrel::ui {

class InfoTableEntryCellView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> value;
        bool showSeparator = false;
        bool isFaded = false;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit InfoTableEntryCellView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const Model& model() const { return model_; }
    // Title over value, and a hairline at the bottom when asked; all text plain.
    static void paintCell(QPainter& painter, const QRectF& rect, const Model& model, const QFont& font, QWidget* view = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Model model_;
};

class InfoTableView : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QString value;
        bool operator==(const Entry&) const = default;
    };
    struct Column {
        std::vector<Entry> entries;
        bool operator==(const Column&) const = default;
    };
    struct Model {
        enum class Style { standard = 0, compact = 1 };
        // 0 and 1 name the two styles; any other number none.
        static std::optional<Style> styleFromRaw(int raw)
        {
            return raw == 0 || raw == 1 ? std::optional<Style>(static_cast<Style>(raw)) : std::nullopt;
        }
        std::vector<Column> columns;
        Style style = Style::standard;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    using Style = Model::Style;
    static inline const QString emptyColumn = QStringLiteral("empty");

    explicit InfoTableView(QWidget* parent = nullptr);
    void setup(const Model& model);
    static std::optional<double> estimatedHeight(double width, const Model& model);

    // ----- Rules (pure) -----
    static int rowCount(const Model& model);
    static double rowHeight(Style style) { return style == Style::standard ? 32 : 18; }
    static double intercellSpacing(Style style) { return style == Style::standard ? 24 : 0; }
    static double separatorInset(Style style) { return style == Style::standard ? 18 : 8; }
    // The table's column identifiers after a new model: kept while the number of data columns agrees, else
    // "0", "1", … with an "empty" spacer between data columns in the compact style.
    static std::vector<QString> updatedColumns(const std::vector<QString>& current, const Model& model);
    // The cell of a column identifier and row: none for spacer columns, foreign identifiers and rows past the
    // column's end.
    static std::optional<InfoTableEntryCellView::Model> cell(const Model& model, const QString& columnId, int row);
    // Left edge and width of each table column in a table of the given width (spacers 20 to 40 wide).
    static std::vector<std::pair<double, double>> columnFrames(double width, const std::vector<QString>& columns, Style style);
    // Horizontal centres of the vertical separators: one between each two neighbouring data columns.
    static std::vector<double> separatorCenters(double width, const std::vector<QString>& columns, Style style);

    const std::optional<Model>& model() const { return model_; }
    const std::vector<QString>& columns() const { return columns_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
    std::vector<QString> columns_;
};

class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        // Absent texts take the catalogue's "collection_empty_title" and "collection_empty_description".
        Model(std::optional<QString> title = std::nullopt, std::optional<QString> description = std::nullopt, ImageRef image = nullptr);
        QString title;
        QString description;
        ImageRef image;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit EmptyStateView(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* descriptionLabel;
    bool imageHidden() const { return !image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ImageRef image_;
};

} // namespace mavrel::ui
