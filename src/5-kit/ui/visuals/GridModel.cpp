/*
 * Works out where the icons of three endlessly sliding columns stand at a given time, without
 * drawing anything. GridConveyor::advance() finds the slides that have ended and gives those
 * columns a new stack from one shared GridDealer; gridColumnSlots() then turns a column's stacks
 * into rectangles. A column holds at most two stacks, one leaving and one arriving, which move at
 * the same speed and so look like one strip. The caller supplies the time, which should not run
 * backwards between advances.
 */
#include "mavrel/visuals/GridModel.h"

#include <algorithm>

namespace mavrel::visuals {

std::array<GridColumnSpec, 3> gridColumnSpecs()
{
    return {GridColumnSpec{70, gridDefaultDuration, true, true, false}, GridColumnSpec{120, gridSlowDuration, false, false, false},
            GridColumnSpec{70, gridDefaultDuration, true, true, true}};
}

// At width 400 the outer columns are 140 wide at x 10 and 250, and the middle one is 120 wide at
// 140, so neighbours overlap by 10.
std::array<GridColumnFrame, 3> gridColumnFrames(double width)
{
    const double outer = width * 0.35, middle = width * 0.3;
    return {GridColumnFrame{10, outer}, GridColumnFrame{width / 2 - middle / 2, middle}, GridColumnFrame{width - 10 - outer, outer}};
}

double GridSlide::at(double elapsed) const
{
    // Also keeps a zero duration out of the division below.
    if (duration <= 0 || elapsed >= duration)
        return to;
    if (elapsed <= 0)
        return from;
    return from + (to - from) * (elapsed / duration);
}

// A first stack covers half the way in half the time, so its speed equals that of later stacks.
// With h = 400, a column without hackOffset slides from 0 to 200 at first and from -200 to 200
// afterwards.
GridSlide gridSlideIn(const GridColumnSpec& spec, bool isFirst, int stackSize)
{
    const double h = spec.stackHeight(stackSize);
    if (isFirst)
        return spec.hackOffset ? GridSlide{h / 2, h, spec.duration / 2} : GridSlide{0, h / 2, spec.duration / 2};
    return spec.hackOffset ? GridSlide{0, h, spec.duration} : GridSlide{-h / 2, h / 2, spec.duration};
}

// Starts where the slide in ended, so a stack does not jump when it turns from arriving to
// leaving.
GridSlide gridSlideOut(const GridColumnSpec& spec, int stackSize)
{
    const double h = spec.stackHeight(stackSize);
    return spec.hackOffset ? GridSlide{h, 2 * h, spec.duration} : GridSlide{h / 2, 1.5 * h, spec.duration};
}

// Slides with hackOffset run half a stack further on; taking off a whole stack brings their
// positions back before the view's edge.
double gridStackTranslation(const GridColumnSpec& spec, int stackSize)
{
    return (spec.hackOffset ? -spec.stackHeight(stackSize) : 0) + (spec.offset ? spec.itemHeight / 2 : 0);
}

// The layer's own position: its frame (y 0 for the first stack, −H/2 after) plus half its height.
double gridStackRestingCentre(const GridColumnSpec& spec, bool isFirst, int stackSize)
{
    const double h = spec.stackHeight(stackSize);
    return (isFirst ? 0 : -h / 2) + h / 2;
}

// The queue starts in order, so the first stack dealt is 0, 1, 2 and so on; the shuffles come
// later and depend on the seed.
GridDealer::GridDealer(int iconCount, int stackSize, std::uint32_t seed) : stackSize_(stackSize), random_(seed)
{
    for (int i = 0; i < iconCount; ++i)
        queue_.push_back(i);
}

std::vector<int> GridDealer::next()
{
    std::lock_guard lock(mutex_);
    // There must be more icons than one stack takes. Otherwise the stack is empty and its slots
    // carry no icon.
    if (stackSize_ >= int(queue_.size()))
        return {};
    std::vector<int> taken(queue_.begin(), queue_.begin() + stackSize_);
    queue_.erase(queue_.begin(), queue_.begin() + stackSize_);
    // The rest is shuffled before the dealt icons go behind it, so these wait longest. With 5
    // icons and stacks of 2, dealing 0 and 1 leaves the next stack to come from 2, 3 and 4.
    std::shuffle(queue_.begin(), queue_.end(), random_);
    std::vector<int> back = taken;
    std::shuffle(back.begin(), back.end(), random_);
    queue_.insert(queue_.end(), back.begin(), back.end());
    return taken;
}

std::vector<int> GridDealer::queue() const
{
    std::lock_guard lock(mutex_);
    return queue_;
}

void GridColumn::animateStack(std::vector<int> icons, double now)
{
    animating_ = true;
    Stack stack;
    stack.icons = std::move(icons);
    stack.isFirst = stacks_.empty();
    stack.slide = gridSlideIn(spec_, stack.isFirst, stackSize_);
    stack.begin = now;
    stacks_.push_back(std::move(stack));
    // The stack dropped is the older one, which was already on its way out.
    if (stacks_.size() > 2)
        stacks_.erase(stacks_.begin());
    if (stacks_.size() == 2) {
        Stack& previous = stacks_.front();
        previous.slide = gridSlideOut(spec_, stackSize_);
        previous.begin = now;
        previous.animated = true;
    }
}

void GridColumn::stopAnimating()
{
    for (Stack& s : stacks_)
        s.animated = false;
    animating_ = false;
}

std::optional<double> GridColumn::slideEnd() const
{
    if (!animating_ || stacks_.empty())
        return std::nullopt;
    return stacks_.back().begin + stacks_.back().slide.duration;
}

double GridColumn::centre(const Stack& stack, double now) const
{
    const double position = stack.animated ? stack.slide.at(now - stack.begin) : gridStackRestingCentre(spec_, stack.isFirst, stackSize_);
    return position + gridStackTranslation(spec_, stackSize_);
}

std::vector<GridSlot> gridColumnSlots(const GridColumn& column, const GridColumnFrame& frame, double viewHeight, double now)
{
    const GridColumnSpec& spec = column.spec();
    const double h = spec.stackHeight();
    std::vector<GridSlot> slots;
    for (const auto& stack : column.stacks()) {
        const double start = column.centre(stack, now) - h / 2;   // the stack's first edge along the column
        for (int i = 0; i < gridStackSize; ++i) {
            const double a = start + i * spec.itemHeight;   // the slot's first edge along the column
            // Flipped columns count down from the top edge, the middle one up from the bottom edge.
            const double top = spec.flipped ? a : viewHeight - (a + spec.itemHeight);
            // Keeps slots that are partly in view and skips those wholly outside.
            if (top > viewHeight || top + spec.itemHeight < 0)
                continue;
            GridSlot slot;
            slot.rect = QRectF(frame.x, top + 10, frame.width, spec.itemHeight - 20);
            // A short or empty stack gives -1, which the caller must check before using it as an
            // index.
            slot.icon = i < int(stack.icons.size()) ? stack.icons[std::size_t(i)] : -1;
            slots.push_back(slot);
        }
    }
    return slots;
}

GridConveyor::GridConveyor(int iconCount, std::uint32_t seed)
{
    dealer_ = std::make_unique<GridDealer>(iconCount, gridStackSize, seed);
    const auto specs = gridColumnSpecs();
    for (std::size_t i = 0; i < 3; ++i)
        columns_[i].emplace(specs[i]);
    for (auto& c : columns_)
        c->animateStack(dealer_->next(), 0);
}

void GridConveyor::advance(double now)
{
    // Slides end one after another; each end deals the next stack at the moment the slide ended, so the stacks
    // follow without a gap however late the call comes.
    for (;;) {
        std::optional<std::size_t> earliest;
        for (std::size_t i = 0; i < 3; ++i) {
            if (!columns_[i])
                continue;
            const auto end = columns_[i]->slideEnd();
            // The columns draw on one queue, so ends are handled in order of time; which icons a
            // column gets then does not depend on how late the call comes. Ties go to the lower
            // column.
            if (end && *end <= now && (!earliest || *end < *columns_[*earliest]->slideEnd()))
                earliest = i;
        }
        if (!earliest)
            return;
        GridColumn& c = *columns_[*earliest];
        // Deals at the old end, not at now: with slides of 10 ending at 5, a call at 27 deals at
        // 5, 15 and 25. The loop ends because durations are above zero.
        c.animateStack(dealer_->next(), *c.slideEnd());
    }
}

void GridConveyor::stop()
{
    for (auto& c : columns_)
        if (c)
            c->stopAnimating();
}

bool GridConveyor::isAnimating() const
{
    return std::any_of(columns_.begin(), columns_.end(), [](const auto& c) { return c && c->isAnimating(); });
}

} // namespace mavrel::visuals
