#pragma once
// How much room a line of text takes in the font it is drawn with. The sizes the views were laid out for are
// the least they take; a taller face (Noto Sans, Cantarell) gets the height its ascent and descent need.
#include <QFont>

namespace mavrel {

// The application's font (or `base`) at a size in points and a weight: what a label of that size draws with.
QFont fontAt(double points, int weight = QFont::Normal, const QFont& base = QFont());
// The height the font's tallest capital and deepest descender take in a line centred as labels centre it.
double centredInkHeight(const QFont& font);
// The height one line needs in the font, in whole pixels: its ascent and descent, and room for its tallest capital
// and deepest descender when the line is centred in it; never less than `atLeast`.
int lineHeight(const QFont& font, double atLeast = 0);

} // namespace mavrel
