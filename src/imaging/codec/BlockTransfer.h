// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Block transfers between drawing targets: a rectangle of pixels copied, or combined with
// what is already there, by a raster-operation code, without scaling.

#include "imaging/PixelTarget.h"

#include <cstdint>

namespace BlockTransfer {

/// A 32-bit raster-operation code; bits 16 to 23 are the truth table over pattern, source and destination.
using RasterOp = std::uint32_t;

inline constexpr RasterOp SRCCOPY = 0x00CC0020;    ///< source
inline constexpr RasterOp SRCPAINT = 0x00EE0086;   ///< source OR destination
inline constexpr RasterOp SRCAND = 0x008800C6;     ///< source AND destination
inline constexpr RasterOp SRCINVERT = 0x00660046;  ///< source XOR destination
inline constexpr RasterOp NOTSRCCOPY = 0x00330008; ///< NOT source
inline constexpr RasterOp DSTINVERT = 0x00550009;  ///< NOT destination
inline constexpr RasterOp BLACKNESS = 0x00000042;  ///< all bits 0
inline constexpr RasterOp WHITENESS = 0x00FF0062;  ///< all bits 1

/// Combines width x height pixels of source at (srcLeft, srcTop) into dest at (destLeft, destTop), top-left
/// coordinates, by rop; only the part inside both targets is touched, and a null target draws nothing.
void BitBlt(const PixelTarget* dest, int destLeft, int destTop, int width, int height, const PixelTarget* source,
            int srcLeft, int srcTop, RasterOp rop);

} // namespace BlockTransfer
