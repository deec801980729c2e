#pragma once
// The generic collection screen, fed from a model of sections or an error and shown in the coordinator's loading,
// normal, empty and failed states; and the plain content screen on a translucent content background.
#include "mavrel/ui/collection/Screens.h"

#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

namespace mavrel::kit {
class VisualEffectView;
}

namespace mavrel::ui {

class CollectionViewController : public QWidget {
    Q_OBJECT
public:
    struct Model {
        std::optional<std::vector<SectionPtr>> sections;
        std::exception_ptr error;
    };
    enum class SelectionStyle { momentary, single, multiple, none };
    struct InteractionState {
        std::optional<QString> searchString;
        bool isRefreshing = false;
        bool operator==(const InteractionState&) const = default;
    };
    struct Settings {
        SelectionStyle selectionStyle = SelectionStyle::momentary;
        bool showsSearch = false;
        bool showsPlaceholderSectionHeaders = true;
        bool supportsRefreshing = true;
        bool operator==(const Settings&) const = default;
    };
    struct Callbacks {
        std::function<void(const std::optional<QString>&)> didChangeSearchString;
        std::function<QWidget*()> emptyView;
        std::function<QWidget*(std::exception_ptr)> errorView;
    };

    explicit CollectionViewController(QWidget* parent = nullptr);
    ~CollectionViewController() override;

    // Shown once the view has loaded, and again on every later set.
    const Model& model() const { return model_; }
    void setModel(Model model);
    // Stored and compared; nothing visible follows from it.
    const InteractionState& interactionState() const { return interactionState_; }
    void setInteractionState(InteractionState state);
    // Read once, when the view loads.
    const Settings& settings() const { return settings_; }
    void setSettings(Settings settings) { settings_ = std::move(settings); }
    // Hands the empty and error view builders to the coordinator (making it when needed).
    const Callbacks& callbacks() const { return callbacks_; }
    void setCallbacks(Callbacks callbacks);

    CollectionView* collectionView() const { return collectionView_; }
    CollectionDataSourceCoordinator& dataSourceCoordinator();
    bool hasCoordinator() const { return coordinator_ != nullptr; }

    bool isViewLoaded() const { return loaded_; }
    // Loads the view now when it has not loaded yet (showing it does this too).
    void loadViewIfNeeded();
    // The coordinator state a model stands for (pure): sections win over an error.
    static CollectionDataSourceCoordinator::State stateFor(const Model& model);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void viewDidLoad();
    void updateViewsForCurrentModel();

    Model model_;
    InteractionState interactionState_;
    Settings settings_;
    Callbacks callbacks_;
    CollectionView* collectionView_;
    std::unique_ptr<CollectionDataSourceCoordinator> coordinator_;
    bool loaded_ = false;
};

// A plain screen covered by the translucent content background, which fills it and follows its size.
class ContentViewController : public QWidget {
    Q_OBJECT
public:
    explicit ContentViewController(QWidget* parent = nullptr);
    kit::VisualEffectView* backgroundView() const { return backgroundView_; }

private:
    kit::VisualEffectView* backgroundView_;
};

} // namespace mavrel::ui
