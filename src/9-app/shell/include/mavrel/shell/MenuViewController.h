#pragma once
// A sidebar menu described as one value: sections of rows with optional caption headers, bottom sections at the
// foot of the list, one selected row, rows that can be disabled or show that they are loading. The owner assigns
// the whole state and hears of changes through two callbacks.
#include <QHashFunctions>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace mavrel::shell {

class MenuViewController : public QWidget {
public:
    struct MenuItem {
        enum class State { normal = 0, loading = 1 };
        MenuItem(std::optional<QString> identifier, QString title, State state = State::normal, QIcon icon = {}, bool isEnabled = true,
                 std::function<bool(const std::optional<MenuItem>& current, const MenuItem& clicked)> selectionHandler = {});
        QString identifier; // the title when none is given
        QString title;
        State state = State::normal;
        QIcon icon;
        bool isEnabled = true;
        std::function<bool(const std::optional<MenuItem>& current, const MenuItem& clicked)> selectionHandler;
        // Identity, title and state only: the icon, the enabled flag and the handler take no part.
        bool operator==(const MenuItem& o) const { return identifier == o.identifier && title == o.title && state == o.state; }
    };
    struct MenuSection {
        MenuSection(std::optional<QString> identifier, QString title, std::vector<MenuItem> items, bool showsHeader);
        QString identifier; // the title when none is given
        QString title;
        std::vector<MenuItem> menuItems;
        bool showsHeader = false;
        bool operator==(const MenuSection& o) const = default;
    };
    struct State {
        std::vector<MenuSection> menuSections;
        std::vector<MenuSection> bottomSections;
        std::optional<MenuItem> selectedMenuItem;
        bool operator==(const State& o) const = default;
    };
    struct Callbacks {
        std::function<void(const State&)> stateDidChange;
        std::function<void()> dataSourceDidUpdate;
    };

    explicit MenuViewController(QWidget* parent = nullptr);

    const State& state() const { return state_; }
    void setState(State state);
    Callbacks callbacks;

    // The view is built on its first showing (or here); a state assigned before is kept, not shown.
    void loadView();
    bool isViewLoaded() const { return loaded_; }
    // Marks the row at `index` of the first section, without asking its handler or changing the state.
    void selectIndex(int index);
    void reloadMenu(bool animated);
    // The user's click on a row (position among all rows, menu sections first).
    void clickRow(int row);

    // What the list shows (tests, the gallery).
    int rowCount() const { return int(rows_.size()); }
    std::optional<int> selectedRow() const { return selectedRow_; }
    int reloads() const { return reloads_; }
    bool lastReloadAnimated() const { return lastAnimated_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void select(const MenuItem& item);

    State state_;
    bool loaded_ = false;
    QVBoxLayout* list_ = nullptr;
    std::vector<std::pair<QWidget*, MenuItem>> rows_;
    std::optional<int> selectedRow_;
    int reloads_ = 0;
    bool lastAnimated_ = false;
};

// The state of a stored raw value; nothing for a value outside the enumeration.
std::optional<MenuViewController::MenuItem::State> menuItemStateFromRaw(int raw);
// Hashes that agree with the equalities: an item by title, identifier and state; a section by all its fields.
size_t qHash(const MenuViewController::MenuItem& item, size_t seed = 0);
size_t qHash(const MenuViewController::MenuSection& section, size_t seed = 0);

} // namespace mavrel::shell
