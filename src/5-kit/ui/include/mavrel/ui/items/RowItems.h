#pragma once
// Rows of the disk pages: a drive's child (indented by depth, tinted with its colour) and one S.M.A.R.T. value
// (rounded as part of a block, alternating backgrounds).
#include "mavrel/ui/views/ViewSupport.h"

#include <QWidget>

#include <optional>

namespace mavrel::ui {

class ColoredImageView;

class DiskChildViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ImageRef image;
        std::optional<QString> subtitle;
        int level = 0;
        ColorRef color;
        std::optional<QString> size;
        std::optional<QString> sizeDetail;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 58, indentPerLevel = 32;
    // Grown where the application's font needs more than 20 for the title and 16 for the subtitle.
    static double fittedHeight();
    explicit DiskChildViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // The leading inset of the row's content (negative depths count as 0).
    static double leadingInset(int level) { return std::max(0, level) * indentPerLevel; }
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QLabel* sizeLabel;
    QLabel* sizeDetailLabel;
    QColor backgroundColor() const;
    QColor borderColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
};

class SmartValueViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        enum class Style { top, middle, bottom };
        QString title;
        QString subtitle;
        QString value;
        ImageRef leftImage;
        ImageRef rightImage;
        ColorRef rightImageColor;
        bool alternativeBackground = false;
        Style style = Style::middle;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    static constexpr double height = 52;
    // Grown where the application's font needs more than 20 for the title and 16 for the subtitle.
    static double fittedHeight();
    explicit SmartValueViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }
    // Corners rounded for a place in the block (y grows downwards: top rounds the two upper corners).
    static unsigned roundedCorners(Model::Style style);
    // The row colour: the second alternating colour, lightened toward white (by half in light, 3 % in dark).
    static QColor rowColor(bool alternative, bool dark);
    QLabel* titleLabel;
    QLabel* subtitleLabel;
    QLabel* valueLabel;
    // The status picture: the shape of the model's right image in its colour.
    ColoredImageView* statusImageView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Model> model_;
};

} // namespace mavrel::ui
