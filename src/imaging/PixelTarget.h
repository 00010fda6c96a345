// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The drawing target of a surface: where scalers write a 24-bit picture, blue, green, red
// bytes per pixel, rows BytesPerScanLine bytes apart, the bottom row first in memory.

#include "imaging/Orientation.h"

#include <cstddef>
#include <cstdint>

struct PixelTarget {
    std::uint8_t* Bits = nullptr; ///< first byte of the pixel memory (the bottom row)
    int Width = 0;
    int Height = 0;
    int BytesPerScanLine = 0;
    /// The orientation that stands the picture upright as it is written here: the picture
    /// drawn is StoredWidth x StoredHeight, turned into Width x Height; Upright as it is.
    Orientation Turn = Orientation::Upright;

    /// True when the turn swaps width and height (orientations 5 to 8).
    bool SwapsSides() const { return ::SwapsSides(Turn); }
    int StoredWidth() const { return SwapsSides() ? Height : Width; }
    int StoredHeight() const { return SwapsSides() ? Width : Height; }

    /// The first byte of row r counted from the top (0-based).
    std::uint8_t* RowFromTop(int r) const { return Bits + std::ptrdiff_t(Height - 1 - r) * BytesPerScanLine; }
};
