#pragma once
// Icon files (.ico): the bytes of an icon of one or more square pictures,
// each kept as a 32-bit DIB with its alpha and a mask, as resource
// compilers and Windows' own loaders read them.
#include <string>
#include <vector>

#include "ui/Graphics.h"

namespace qv {

// Pictures of 1 to 256 pixels a side; anything else throws std::invalid_argument.
std::string IconFileBytes(const std::vector<Bitmap>& pictures);

}  // namespace qv
