/*
 * Keeps the gallery's views in one list made on first use, so that files can add to it during
 * static initialisation in any order.
 */
#include "Gallery.h"

namespace mavrel::gallery {

namespace {
std::vector<View>& registry()
{
    static std::vector<View> list;
    return list;
}
} // namespace

bool add(View view)
{
    registry().push_back(std::move(view));
    return true;
}

const std::vector<View>& views()
{
    return registry();
}

} // namespace mavrel::gallery
