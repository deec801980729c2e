#pragma once
// Items of the hardware pages that the item library does not have: the fixed-size card grid of the storage and
// graphics pages.
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/items/CardItems.h"
#include "mavrel/ui/views/Bars.h"
#include "mavrel/ui/views/FixedCardGridLayout.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

namespace mavrel::pages {

// The export action of a GPU's firmware: a button, or, where the image cannot be read, the button disabled over
// the reason (never a button that silently does nothing).
class FirmwareExportItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        std::optional<QString> unavailableReason;
        std::function<void()> perform;   // not compared
        bool operator==(const Model& o) const { return title == o.title && unavailableReason == o.unavailableReason; }
        friend size_t qHash(const Model& m, size_t seed) { return qHashMulti(seed, m.title, m.unavailableReason.value_or(QString())); }
    };
    using Data = Model;
    explicit FirmwareExportItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    static std::optional<double> estimatedHeight(double width, const Model& m);
    ui::MavrelButtonView* button() const { return button_; }
    QLabel* noteLabel() const { return note_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ui::MavrelButtonView* button_;
    QLabel* note_;
};

// The fixed 270 × 220 card of the storage and graphics pages: a picture (144 × 120, aspect kept) over a
// semibold title that wraps as it needs, a grey subtitle of at most two lines, and an optional badge tinted with
// the accent in the top-right corner. It draws only; its texts come from outside and are drawn plainly.
class CardItemView : public QWidget {
    Q_OBJECT
public:
    using Model = ui::CardViewItem::Model;
    static constexpr double width = 270, height = 220, inset = 16, rowSpacing = 6, imageWidth = 144, imageHeight = 120,
                            imageGap = 4, cornerRadius = 12;
    // Where the parts go, for a card of the fixed size; the title's height comes from its wrapped text.
    struct Geometry {
        std::optional<QRectF> image;
        QRectF title;
        std::optional<QRectF> subtitle;
        std::optional<QRectF> badge;
    };
    static Geometry geometry(const Model& m, const QFont& titleFont, const QFont& subtitleFont, const QFont& badgeFont);
    static QFont titleFont(const QFont& base);
    static QFont subtitleFont(const QFont& base);
    static QFont badgeFont(const QFont& base);

    explicit CardItemView(QWidget* parent = nullptr);
    void setup(const Model& model);
    const Model& model() const { return model_; }
    QSize sizeHint() const override { return QSize(int(width), int(height)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Model model_;
};

// A titled grid of 270 × 220 cards, left to right then top to bottom, from the top-leading corner.
class CardGridView : public QWidget {
    Q_OBJECT
public:
    static inline const ui::FixedCardGridLayout layout{QSizeF(270, 220), 16};
    struct Section {
        QString title;
        std::vector<std::pair<QString, ui::CardViewItem::Model>> cards;   // id, card
    };
    explicit CardGridView(QWidget* parent = nullptr);
    void setSections(const std::vector<Section>& sections);
    std::function<void(const QString& id)> onOpen;
    int cardCount() const { return int(cards_.size()); }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    std::vector<QWidget*> titles_;
    std::vector<std::pair<QString, CardItemView*>> cards_;
    std::vector<int> sectionSizes_;
};

} // namespace mavrel::pages
