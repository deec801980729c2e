#pragma once
// The sliding icon grid as pure values: three columns of stacks of icons moving like conveyors, the two outer
// columns one way and the middle one the other way, more slowly. Positions are evaluated at a time, so the view only
// draws what this says.
#include <QRectF>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace mavrel::visuals {

inline constexpr int gridStackSize = 10;
inline constexpr double gridDefaultDuration = 40;   // seconds for an outer column's stack to slide its height
inline constexpr double gridSlowDuration = 85;      // the middle column's

struct GridColumnSpec {
    double itemHeight = 70;
    double duration = gridDefaultDuration;
    bool flipped = true;      // y grows downwards in the column
    bool hackOffset = true;   // the alternative stack positions (one stack height back)
    bool offset = false;      // stacks shifted by half an item
    double stackHeight(int stackSize = gridStackSize) const { return itemHeight * stackSize; }
};
// Columns 0, 1 and 2, left to right.
std::array<GridColumnSpec, 3> gridColumnSpecs();

// Where the columns stand across a view of the given width: 0.35, 0.3 and 0.35 of it, the outer ones 10 points in
// from the edges, the middle one centred (at 240 points: 84, 72, 84 wide at x 10, 84, 146).
struct GridColumnFrame {
    double x = 0, width = 0;
};
std::array<GridColumnFrame, 3> gridColumnFrames(double width);

// One slide of a stack's centre (in the column's own y direction) over a duration.
struct GridSlide {
    double from = 0, to = 0, duration = 0;
    double at(double elapsed) const;
};
GridSlide gridSlideIn(const GridColumnSpec& spec, bool isFirst, int stackSize = gridStackSize);
GridSlide gridSlideOut(const GridColumnSpec& spec, int stackSize = gridStackSize);
// The stack's fixed translation along the column, and where its centre rests without an animation.
double gridStackTranslation(const GridColumnSpec& spec, int stackSize = gridStackSize);
double gridStackRestingCentre(const GridColumnSpec& spec, bool isFirst, int stackSize = gridStackSize);

// The icon queue: deals the next stack (indices into the model's icons) and puts the dealt icons back at the end,
// the rest reshuffled before them. Nothing is dealt while there are no more icons than a stack holds. Safe to call
// from several columns at once.
class GridDealer {
public:
    explicit GridDealer(int iconCount = 0, int stackSize = gridStackSize, std::uint32_t seed = std::random_device{}());
    std::vector<int> next();
    std::vector<int> queue() const;

private:
    mutable std::mutex mutex_;
    std::vector<int> queue_;
    int stackSize_;
    std::mt19937 random_;
};

// One column's conveyor: at most two stacks (the one sliding out and the one sliding in).
class GridColumn {
public:
    struct Stack {
        std::vector<int> icons;
        GridSlide slide;
        double begin = 0;
        bool isFirst = false;
        bool animated = true;
    };

    explicit GridColumn(GridColumnSpec spec, int stackSize = gridStackSize) : spec_(spec), stackSize_(stackSize) {}
    const GridColumnSpec& spec() const { return spec_; }
    // Adds a stack and starts its slide at `now`; the previous stack slides out from `now`.
    void animateStack(std::vector<int> icons, double now);
    // Removes the slides: every stack stands at its resting place; no further stack is dealt.
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // When the newest slide ends (the next stack is dealt then), or nothing when stopped or empty.
    std::optional<double> slideEnd() const;
    const std::vector<Stack>& stacks() const { return stacks_; }
    // A stack's centre along the column at a time, with its translation.
    double centre(const Stack& stack, double now) const;

private:
    GridColumnSpec spec_;
    int stackSize_;
    std::vector<Stack> stacks_;
    bool animating_ = false;
};

// Where each icon slot of a column stands in view coordinates (y down) at a time. Outer (flipped) columns hang from
// the top edge and the middle one stands on the bottom edge, so that both always cover the view once the first
// stacks have slid in.
struct GridSlot {
    QRectF rect;   // the icon's box: the slot less 10 points above and below
    int icon = -1;
};
std::vector<GridSlot> gridColumnSlots(const GridColumn& column, const GridColumnFrame& frame, double viewHeight, double now);

// The three conveyors fed from one dealer, advanced to a time: every slide that ended by then deals the next stack.
class GridConveyor {
public:
    GridConveyor() = default;
    GridConveyor(int iconCount, std::uint32_t seed);
    void advance(double now);
    void stop();
    const std::array<std::optional<GridColumn>, 3>& columns() const { return columns_; }
    bool isAnimating() const;

private:
    std::unique_ptr<GridDealer> dealer_;
    std::array<std::optional<GridColumn>, 3> columns_;
};

} // namespace mavrel::visuals
