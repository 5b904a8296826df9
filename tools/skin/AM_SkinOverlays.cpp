#include "tools/skin/AM_SkinWriter.h"

namespace AM_SkinLayout::detail {

// The skin has no overlay panes yet.
void writeOverlays(Writer&) {}

} // namespace AM_SkinLayout::detail
