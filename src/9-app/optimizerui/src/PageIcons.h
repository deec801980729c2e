#pragma once
// Pictures of cards and rows by name: the asset catalog first, then the icon theme, then a path; one image per
// name and size for the life of the process, so models that show the same picture stay equal.
#include <mavrel/ui/views/ViewSupport.h>

#include <QString>

namespace mavrel::optimizerui {
ui::ImageRef optimizerNamedIcon(const QString& name, const QString& fallback, QSize size);
} // namespace mavrel::optimizerui
