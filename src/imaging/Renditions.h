#pragma once
// The pictures the site makes of one photo (its thumbnail, the thumbnail at twice the box, a
// lighter copy for the web), each fitted to its own box from one decode of the photo, and the
// turn that stands a picture upright from its EXIF orientation.

#include "imaging/Img.h"
#include "imaging/LoadedPicture.h"
#include "imaging/cDIBSection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Renditions {

/// Decodes the picture once, at the scale the largest box needs, and averages one surface per
/// box from that decode, each fitting its box without enlarging; empty when the picture
/// cannot be decoded.
std::vector<std::unique_ptr<cDIBSection>> Draw(LoadedPicture& picture, const std::vector<Img::Size>& boxes);

/// True for EXIF orientations 5 to 8, whose upright picture swaps width and height.
bool SwapsSides(std::int16_t orientation);

/// The surface's pixels turned and mirrored as EXIF orientation 1..8 says, so the picture
/// stands upright without the tag; orientation 1 (or any other value) copies it unchanged.
std::unique_ptr<cDIBSection> TurnedUpright(const cDIBSection& stored, std::int16_t orientation);

} // namespace Renditions
