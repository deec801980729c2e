#pragma once
// The rows of the uninstaller's results outline in its three levels: an application, one of its groups of files
// and one file. Each shows what its model says (a value compared field by field) and reports the user's clicks
// through its callbacks, keeping no state of its own; the two upper rows report the pointer entering and leaving,
// and their owner answers with setHoverHighlighted.
#include <mavrel/resultsui/ResultCellViews.h>
#include <mavrel/ui/items/ApplicationRows.h>
#include <mavrel/uninstall/GroupedResults.h>

#include <functional>

namespace mavrel::uninstallui {

// Icons compare by their pictures: two absent ones are equal, an absent and a present one are not.
bool sameCellIcon(const ui::ImageRef& a, const ui::ImageRef& b);

// One file or folder.
class ApplicationFileCellView : public ui::ApplicationFileViewItem {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ui::ImageRef icon;
        QString size;
        uninstall::CheckState selectionState = uninstall::CheckState::off;

        Model(QString title = {}, QString size = {}, ui::ImageRef icon = {}, uninstall::CheckState selectionState = uninstall::CheckState::off)
            : title(std::move(title)), icon(std::move(icon)), size(std::move(size)), selectionState(selectionState)
        {
        }
        bool operator==(const Model& o) const;
        friend size_t qHash(const Model& m, size_t seed);
    };
    struct Callbacks {
        std::function<void(bool)> selectionChanged;
    };
    static constexpr double height = 26;

    explicit ApplicationFileCellView(QWidget* parent = nullptr);
    void setup(const Model& model);
    Callbacks callbacks;
};

// A group of an application's files: no icon.
class ApplicationResourceGroupCellView : public ui::ApplicationResourceGroupViewItem, public resultsui::HoverHighlightCellView {
    Q_OBJECT
public:
    struct Model {
        QString title;
        QString size;
        bool expandable = false;
        bool isExpanded = false;
        uninstall::CheckState selectionState = uninstall::CheckState::off;

        Model(QString title = {}, QString size = {}, bool expandable = false, uninstall::CheckState selectionState = uninstall::CheckState::off,
              bool isExpanded = false)
            : title(std::move(title)), size(std::move(size)), expandable(expandable), isExpanded(isExpanded), selectionState(selectionState)
        {
        }
        bool operator==(const Model& o) const = default;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Callbacks = resultsui::GroupedResultsCellCallbacks;
    static constexpr double height = 30;

    explicit ApplicationResourceGroupCellView(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setHoverHighlighted(bool on) override;
    Callbacks callbacks;

protected:
    void showEvent(QShowEvent* event) override;

private:
    uninstall::CheckState shown_ = uninstall::CheckState::off;
};

// An application: its icon, name and total size.
class ApplicationItemCellView : public ui::ApplicationResourceGroupViewItem, public resultsui::HoverHighlightCellView {
    Q_OBJECT
public:
    struct Model {
        QString title;
        ui::ImageRef icon;
        QString size;
        bool expandable = false;
        uninstall::CheckState selectionState = uninstall::CheckState::off;
        bool isExpanded = false;

        Model(QString title = {}, QString size = {}, ui::ImageRef icon = {}, bool expandable = false,
              uninstall::CheckState selectionState = uninstall::CheckState::off, bool isExpanded = false)
            : title(std::move(title)), icon(std::move(icon)), size(std::move(size)), expandable(expandable), selectionState(selectionState),
              isExpanded(isExpanded)
        {
        }
        bool operator==(const Model& o) const;
        friend size_t qHash(const Model& m, size_t seed);
    };
    using Callbacks = resultsui::GroupedResultsCellCallbacks;
    static constexpr double height = 46;
    static constexpr int iconSide = 32;

    explicit ApplicationItemCellView(QWidget* parent = nullptr);
    void setup(const Model& model);
    void setHoverHighlighted(bool on) override;
    const ui::ImageRef& icon() const { return icon_; }
    Callbacks callbacks;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF iconRect() const;
    ui::ImageRef icon_;
    uninstall::CheckState shown_ = uninstall::CheckState::off;
};

} // namespace mavrel::uninstallui
