#pragma once
// Section headers, footers, the separator line and the sidebar menu header: built in code, set up from a
// one-field model, titles shown as plain text.
#include <QLabel>
#include <QWidget>

#include <optional>

namespace mavrel::ui {

struct TitleModel {
    std::optional<QString> title;
    bool operator==(const TitleModel&) const = default;
};

class CollectionHeaderView : public QWidget {
    Q_OBJECT
public:
    using Data = TitleModel;
    static constexpr double height = 49;
    explicit CollectionHeaderView(QWidget* parent = nullptr);
    void setup(const Data& model);
    QLabel* titleLabel;
    QWidget* separatorView;
};

class SmallHeaderView : public QWidget {
    Q_OBJECT
public:
    using Data = TitleModel;
    static constexpr double designHeight = 42;
    explicit SmallHeaderView(QWidget* parent = nullptr);
    void setup(const Data& model);
    QLabel* titleLabel;
    QWidget* separatorView;
};

class SmallFooterView : public QWidget {
    Q_OBJECT
public:
    using Data = TitleModel;
    static constexpr double designHeight = 56;
    // The height the whole title needs wrapped at `width` in the application's font; never less than the design's.
    static double fittedHeight(const QString& title, double width);
    explicit SmallFooterView(QWidget* parent = nullptr);
    void setup(const Data& model);
    QLabel* titleLabel;
};

class SidebarMenuHeaderView : public QWidget {
    Q_OBJECT
public:
    struct Data {
        QString title;
        bool operator==(const Data&) const = default;
    };
    static inline double height = 30;
    explicit SidebarMenuHeaderView(QWidget* parent = nullptr);
    void setup(const Data& model);
    QLabel* titleLabel;
};

class SeparatorSupplementaryView : public QWidget {
    Q_OBJECT
public:
    explicit SeparatorSupplementaryView(QWidget* parent = nullptr);
    QWidget* separatorView;
};

QWidget* makeSeparatorView();

} // namespace mavrel::ui
