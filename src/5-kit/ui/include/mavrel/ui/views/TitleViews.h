#pragma once
// Title views: the header above a group's entries, a page's 94-point title bar, and the container that puts a
// title bar over any content view. Titles and descriptions come from outside (group names) and show as plain text.
#include "mavrel/ui/views/ViewSupport.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace mavrel::ui {

// Text cut to at most `maxLines` lines wrapped at `width`, the last one ending in an ellipsis when more follows.
QString limitedLines(const QString& text, const QFont& font, double width, int maxLines);

// A plain-text label that wraps and shows at most `maxLines` lines (0: no limit).
class LineLimitedLabel : public PlainLabel {
    Q_OBJECT
public:
    LineLimitedLabel(QWidget* parent, ColorRef color, int maxLines);
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // How many times the text was laid out to fit a width so far.
    int layouts() const { return layouts_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fitted {
        int width;
        int maxLines;
        QString text;
        QFont font;
        QString shown; // limitedLines() of the text at the width
        int height;
    };
    const Fitted& fitted(int width) const;

    int maxLines_;
    mutable std::vector<Fitted> fitted_; // the last widths asked for
    mutable int layouts_ = 0;
};

// A line-limited label in the given point size and weight (the line-limited twin of makePlainLabel).
LineLimitedLabel* makeLineLimitedLabel(QWidget* parent, double pointSize, int weight, ColorRef color, int maxLines);

class GroupResultHeaderView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> description;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    // Room for the whole description: beside the narrowest list (the default window) the longer ones need a fifth
    // line. A limit all the same, so that lines break between words.
    static constexpr int descriptionLines = 8;
    explicit GroupResultHeaderView(QWidget* parent = nullptr);
    // An absent text leaves its label empty (the texts shown before the first model are replaced, not kept).
    void setup(const Model& model);
    QLabel* titleLabel;
    LineLimitedLabel* descriptionLabel;
    BackgroundView* separatorView;

    // Tall enough for the title and every line of the description above the separator.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLabels();
};

class NavigationTitleView : public QWidget {
    Q_OBJECT
public:
    // Settable for the whole process; containers read it when they are made.
    static inline double designHeight = 94;
    explicit NavigationTitleView(QWidget* parent = nullptr);
    QLabel* titleLabel;
    BackgroundView* separatorView;
    void layoutBar();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class NavigationHeaderWrappingView : public QWidget {
    Q_OBJECT
public:
    struct Model {
        QPointer<QWidget> view;
        QString title;
        // Views compared as objects.
        bool operator==(const Model& o) const { return view.data() == o.view.data() && title == o.title; }
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit NavigationHeaderWrappingView(QWidget* parent = nullptr);
    // The model's view replaces whatever the content area held (the views it held are released) and fills it.
    void setup(const Model& model);
    NavigationTitleView* navigationTitleView;
    QWidget* contentView;
    // The title bar's height, fixed when the container was made.
    double titleHeight() const { return titleHeight_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContent();
    double titleHeight_;
};

} // namespace mavrel::ui
