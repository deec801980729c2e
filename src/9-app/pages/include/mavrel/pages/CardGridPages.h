#pragma once
// The storage and graphics pages: fixed-size cards of the source's devices in titled sections, rebuilt whenever
// the devices change while the page is shown; a machine without such devices says so.
#include "mavrel/pages/MachineState.h"
#include "mavrel/pages/PageItems.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>

namespace mavrel::ui {
class EmptyStateView;
}

namespace mavrel::pages {

// What the storage and graphics pages share: the scrolling grid, its empty state and its updates.
class CardGridPage : public QScrollArea {
    Q_OBJECT
public:
    using Build = std::function<std::vector<CardGridView::Section>(const MachineState&)>;
    // `none` is what the page says when no section has a card.
    CardGridPage(HardwareSource& source, Build build, std::function<void(const QString& id)> open, const QString& none);
    CardGridView* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QPointer<HardwareSource> source_;
    Build build_;
    CardGridView* grid_;
    ui::EmptyStateView* empty_;
    QMetaObject::Connection connection_;
};

// The drives, internal then external; a card opens the drive's disk page.
class StorageView final : public CardGridPage {
    Q_OBJECT
public:
    StorageView(HardwareSource& source, std::function<void(const QString& diskId)> openDisk);
    static std::vector<CardGridView::Section> sections(const MachineState& state);
};

// The graphics processors in the order of the list; a card opens the processor's page.
class GraphicsView final : public CardGridPage {
    Q_OBJECT
public:
    GraphicsView(HardwareSource& source, std::function<void(uint64_t deviceId)> openGpu);
    static std::vector<CardGridView::Section> sections(const MachineState& state);
};

} // namespace mavrel::pages
