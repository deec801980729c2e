#pragma once
// Outside text (names of files, drives, programs) shown where Qt would read markup.
#include <QString>

namespace mavrel {

// A tooltip that shows the text literally: escaped, white space kept. Qt takes a tooltip that looks like markup
// for rich text, so an outside name could otherwise style itself or load pictures.
QString plainToolTip(const QString& text);

} // namespace mavrel
