#pragma once
// The entry page of a feature: title, description, feature rows, action buttons, an optional warning row, a
// full-page backdrop and a side artwork, all described by a provider that the feature supplies.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mavrel/ui/controls/Controls.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace mavrel::screens {

class IntroViewController;

// One row of the feature column: icon, title and a short description.
struct IntroFeature {
    QString title;
    QString description;
    QIcon icon;
};

class IntroFeatureView : public QWidget {
    Q_OBJECT
public:
    explicit IntroFeatureView(QWidget* parent = nullptr);
    void setup(const IntroFeature& model);
    QString title() const;

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
};

class IntroProvider {
public:
    struct Action {
        QString title;
        ui::MavrelButtonView::Style style = ui::MavrelButtonView::Style::standard;
        std::function<void()> didPerformCallback;
        // Buttons are told apart by their titles only.
        bool operator==(const Action& o) const { return title == o.title; }
    };

    IntroProvider() = default;
    virtual ~IntroProvider();
    IntroProvider(const IntroProvider&) = delete;
    IntroProvider& operator=(const IntroProvider&) = delete;

    QPointer<IntroViewController> introViewController;
    std::optional<QString> title;
    std::optional<QString> description;
    std::vector<IntroFeature> features;
    // Handed to the screen, which parents and shows them; the provider keeps no ownership.
    QPointer<QWidget> backgroundViewController;
    QPointer<QWidget> artworkView;

    virtual std::vector<Action> actions() { return {}; }
    virtual std::optional<Action> accessoryAction() { return std::nullopt; }
    virtual void viewWillAppear() {}
    virtual void viewDidDisappear() {}
};

class IntroViewController : public QWidget {
    Q_OBJECT
public:
    explicit IntroViewController(QWidget* parent = nullptr);
    ~IntroViewController() override;

    IntroProvider* introProvider() const { return provider_.get(); }
    // Configures the screen from the provider; no provider leaves the screen as it is.
    void setIntroProvider(std::unique_ptr<IntroProvider> provider);
    void updateActions();

    QWidget* actionStackView() const { return actions_; }
    QWidget* accessoryActionStackView() const { return accessory_; }
    QWidget* featureStackView() const { return featuresBox_; }
    QWidget* sideContentView() const { return side_; }
    QWidget* backgroundView() const { return background_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup(IntroProvider& provider);
    void buildWarningRow(const IntroProvider::Action& action);

    std::unique_ptr<IntroProvider> provider_;
    QLabel* titleLabel_;
    QLabel* descriptionLabel_;
    QWidget* featuresBox_;
    QVBoxLayout* featuresLayout_;
    QWidget* actions_;
    QHBoxLayout* actionsLayout_;
    QWidget* accessory_;
    QHBoxLayout* accessoryLayout_;
    QWidget* side_;
    QWidget* background_;
    QWidget* content_;
    std::vector<QPointer<QWidget>> children_;
};

// The icon filled with the accent colour (for the catalogue's one-colour line icons).
QPixmap accentPixmap(const QIcon& icon, QSize size, qreal dpr);

// Removes and deletes every widget of a layout (nested layouts included).
void clearLayout(QBoxLayout* layout);

} // namespace mavrel::screens
