// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The pictures the site makes of one photo (its thumbnail, the thumbnail at twice the box, a
// lighter copy for the web), each fitted to its own box from one decode of the photo, and
// turned upright from its EXIF orientation where it is wanted so.

#include "imaging/Img.h"
#include "imaging/LoadedPicture.h"
#include "imaging/Orientation.h"
#include "imaging/cDIBSection.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Renditions {

/// One picture wanted of the photo: the box the stored picture fits, and the orientation that
/// stands it upright as it is drawn; Upright keeps it as stored. With a sink, its rows go there
/// in order from the top instead of into a surface that is kept: straight from the decode when
/// the picture StreamsRows and the turn KeepsRowOrder, otherwise from a surface drawn whole.
struct Wanted {
    Img::Size Box;
    Orientation Turn = Orientation::Upright;
    RowSink* Sink = nullptr;
};

/// Decodes the picture once, at the scale the largest box needs, and averages one surface per
/// wanted picture from that decode (null for one with a sink), each fitting its box without
/// enlarging; empty when the picture cannot be decoded (or the picture's stop flag ended the
/// decode).
std::vector<std::unique_ptr<cDIBSection>> Draw(LoadedPicture& picture, const std::vector<Wanted>& wanted);

/// The bytes a Draw of these holds at most: its surfaces (none for a picture streamed into its
/// sink) and the decoder's own memory; not the sinks' own.
std::int64_t DrawBytes(const LoadedPicture& picture, const std::vector<Wanted>& wanted);

} // namespace Renditions
