// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A whole decoded frame averaged into the draw targets row by row: what the decoders share
// whose libraries give the picture only at full size (libheif, libwebp). Transparency is
// composited over black, as for PNG.

#include "imaging/PixelTarget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace FrameRows {

/// The byte order of a frame's pixels.
enum class Layout {
    Rgb,
    Rgba, ///< alpha not premultiplied
    Bgr,
    PremultipliedBgra ///< already over black: the alpha byte is dropped
};

/// A frame in memory, top row first.
struct Frame {
    const std::uint8_t* Rows = nullptr;
    std::ptrdiff_t Stride = 0; ///< bytes from one row to the next
    int Width = 0;
    int Height = 0;
    Layout Order = Layout::Bgr;
};

/// Bytes a pixel takes in the layout.
int BytesPerPixel(Layout layout);

/// Averages the frame into every target (each no larger than the frame) and finishes them;
/// false when stopSet() turned true between rows.
bool Draw(const Frame& frame, const std::vector<PixelTarget>& targets, const std::function<bool()>& stopSet);

} // namespace FrameRows
