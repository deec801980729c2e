#pragma once
// Pictures of cards and rows by name: the asset catalog, the icon theme or a file, else a catalog fallback; one image per
// name and size for the life of the process, so models that show the same picture stay equal.
#include <mavrel/ui/views/ViewSupport.h>

#include <QString>

namespace mavrel::optimizerui {
ui::ImageRef optimizerNamedIcon(const QString& name, const QString& fallback, QSize size);
} // namespace mavrel::optimizerui
