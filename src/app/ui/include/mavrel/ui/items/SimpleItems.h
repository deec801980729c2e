/*
 * Declares item widgets that are each filled from a nested Model value through setup, with Data as
 * a common alias for that Model. The models carry equality and a hash, so two contents can be
 * compared without building widgets. Where a static estimatedHeight exists, it likewise answers
 * from the width and the model alone. The hosting items forward that question to their view model
 * and keep only a guarded pointer to the widget they show.
 */
#pragma once
// The simple collection items: entity (title and subtitle), article, spacer, action row, and the two hosts of a
// view described by a DataSetupableViewModel (made by the item, or handed over ready-made).
#include "mavrel/ui/collection/Models.h"
#include "mavrel/ui/controls/Controls.h"
#include "mavrel/ui/views/ViewSupport.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace mavrel::ui {

class CollectionEntityViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        bool operator==(const Model&) const = default;
        // The title's hash seeds the subtitle's, so both fields count and their order matters. Any
        // field added to the model takes part in the defaulted equality at once, but must be added
        // here by hand.
        friend size_t qHash(const Model& m, size_t seed) { return hashOptional(m.subtitle, hashOptional(m.title, seed)); }
    };
    using Data = Model;
    explicit CollectionEntityViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    QLabel* titleLabel;
    QLabel* subtitleLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class ArticleViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<QString> title;
        std::optional<QString> text;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed) { return hashOptional(m.text, hashOptional(m.title, seed)); }
    };
    using Data = Model;
    explicit ArticleViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // A flat 200 for any width and text; the real height of a long article is not reflected here.
    static std::optional<double> estimatedHeight(double, const Model&) { return 200.0; }
    QLabel* titleLabel;
    QLabel* contentLabel;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class SpacerViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        double height = 0;
        bool showSeparator = false;
        bool operator==(const Model&) const = default;
        // Covers the same two fields as the equality, so spacers of equal height that differ in
        // the separator are different models.
        friend size_t qHash(const Model& m, size_t seed) { return qHashMulti(seed, m.height, m.showSeparator); }
    };
    using Data = Model;
    static constexpr bool isSpacer = true;
    explicit SpacerViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // The model's height is returned as it is, whatever the width; a default model gives 0.
    static std::optional<double> estimatedHeight(double, const Model& m) { return m.height; }
    bool separatorShown() const { return showSeparator_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showSeparator_ = false;
};

class ActionViewItem : public QWidget {
    Q_OBJECT
public:
    struct Action {
        QString title;
        MavrelButtonView::Style style = MavrelButtonView::Style::standard;
        // Not part of the equality below: two actions with the same title but different callbacks
        // or styles compare equal.
        std::function<void()> didPerformCallback;
        // Equal by title; the hash takes the title alone so that equal actions hash alike.
        bool operator==(const Action& o) const { return title == o.title; }
    };
    struct Model {
        std::vector<Action> actions;
        // Compares the lists element by element through Action's equality, so the same titles in
        // another order make a different model.
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed)
        {
            // Each title's hash becomes the seed for the next, which makes the result depend on
            // order. The count is mixed in last, so an empty list still yields a defined hash.
            for (const Action& a : m.actions)
                seed = qHash(a.title, seed);
            return qHash(m.actions.size(), seed);
        }
    };
    using Data = Model;
    static constexpr double height = 32;
    // The 340 limit used by buttonFrame follows from these: 300 plus a margin of 20 on both sides.
    static constexpr double maxButtonWidth = 300, buttonMargin = 20;
    explicit ActionViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // A button in a container of width w: at most 300, 20-point margins when the container is narrower than 340.
    static QRectF buttonFrame(QSizeF container, double buttonHeight);
    // Hands out the live list rather than a copy, so the reference must not outlive the item.
    const std::vector<MavrelButtonView*>& buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<MavrelButtonView*> buttons_;
};

// Hosts the view a DataSetupableViewModel describes; the view stays while the identifier stays.
class GenericViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        DataSetupableViewModel viewModel;
        bool operator==(const Model&) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit GenericViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    // Passes the width on to the view model, whose answer may be empty when it has no estimate.
    static std::optional<double> estimatedHeight(double width, const Model& m) { return m.viewModel.estimatedHeight(width); }
    QWidget* hostedView() const { return hosted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Becomes null by itself when the hosted widget is destroyed elsewhere, so hostedView can
    // return nullptr even after a setup.
    QPointer<QWidget> hosted_;
};

// Hosts a view the model hands over (not owned by the model; the item re-parents it).
class ViewEmbeddingViewItem : public QWidget {
    Q_OBJECT
public:
    struct Model {
        // Guarded because the widget can be destroyed while the model still exists; the pointer
        // then reads as null.
        QPointer<QWidget> view;
        DataSetupableViewModel viewModel;
        // Views are compared by identity, not by content. Two models whose views are both gone
        // match on this part, and the view model decides.
        bool operator==(const Model& o) const { return view.data() == o.view.data() && viewModel == o.viewModel; }
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Data = Model;
    explicit ViewEmbeddingViewItem(QWidget* parent = nullptr);
    void setup(const Model& model);
    static std::optional<double> estimatedHeight(double width, const Model& m) { return m.viewModel.estimatedHeight(width); }
    QWidget* hostedView() const { return hosted_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> hosted_;
};

} // namespace mavrel::ui
