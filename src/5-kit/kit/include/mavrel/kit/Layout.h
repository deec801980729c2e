#pragma once
// Laying a widget out against its container: centre, fill, or keep its current size; embedding a child that
// fills its container, and taking it out again.
#include <QWidget>

namespace mavrel::kit::layout {

enum class ConstraintsSet { centerInSuperview, fillSuperview, pinToSize };

// Puts the widget under layout management of its parent in the given way (the parent gets a grid layout when it
// has none). Centre and fill need a parent: without one the program stops with a fatal message.
void activateConstraints(QWidget* view, ConstraintsSet set);

// Adds `child` to `container` (the host itself when null) filling it, stacked above or below `sibling` (or all
// children). A child already held does nothing.
enum class Ordering { above, below };
void embed(QWidget* host, QWidget* child, QWidget* container = nullptr, Ordering ordering = Ordering::above,
           QWidget* sibling = nullptr);
// Takes the widget out of its parent; a widget without one stays as it is.
void dislodgeFromParent(QWidget* child);

} // namespace mavrel::kit::layout
