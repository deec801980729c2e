#pragma once
// A small about page: name, "Version x (b)", a credit line with the author's link, and two caller-supplied buttons.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace mavrel::screens {

class AboutViewController : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        std::function<void()> action;
        bool operator==(const Action& o) const { return title == o.title; }
    };
    struct Model {
        Action leftAction, rightAction;
        bool operator==(const Model&) const = default;
    };
    struct Product {
        std::optional<QString> name, version, build;
        QString authorName;
        QString authorUrl;
    };

    explicit AboutViewController(const Product& product, QWidget* parent = nullptr);
    void setup(const Model& model);
    const std::optional<Model>& model() const { return model_; }
    void leftButtonPress();
    void rightButtonPress();

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* authorNameLabel() const { return authorName_; }
    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }

private:
    std::optional<Model> model_;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* author_;
    QLabel* authorName_;
    QPushButton* left_;
    QPushButton* right_;
};

// "Version 2.1 (340)", "Version 2.1" without a build, nothing without a version.
std::optional<QString> aboutVersionLine(const std::optional<QString>& version, const std::optional<QString>& build);

} // namespace mavrel::screens
