// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The drawing target of a surface: where scalers write a 24-bit picture, blue, green, red
// bytes per pixel, rows BytesPerScanLine bytes apart, the bottom row first in memory.

#include "imaging/Orientation.h"

#include <cstddef>
#include <cstdint>

/// Takes a target's rows in order from the top, in place of a surface that holds them all: a
/// picture streamed into an encoder holds a few rows rather than the whole frame.
class RowSink {
public:
    virtual ~RowSink() = default;
    /// Takes the next row from the top: the target's Width pixels, blue, green, red bytes.
    virtual void TakeRow(const std::uint8_t* bgr) = 0;
};

struct PixelTarget {
    std::uint8_t* Bits = nullptr; ///< first byte of the pixel memory (the bottom row)
    int Width = 0;
    int Height = 0;
    int BytesPerScanLine = 0;
    /// The orientation that stands the picture upright as it is written here: the picture
    /// drawn is StoredWidth x StoredHeight, turned into Width x Height; Upright as it is.
    Orientation Turn = Orientation::Upright;
    /// When set, the rows go to the sink in order from the top and Bits is not used; only for
    /// turns that keep the rows in order (KeepsRowOrder).
    RowSink* Sink = nullptr;

    /// True when the turn swaps width and height (orientations 5 to 8).
    bool SwapsSides() const { return ::SwapsSides(Turn); }
    int StoredWidth() const { return SwapsSides() ? Height : Width; }
    int StoredHeight() const { return SwapsSides() ? Width : Height; }

    /// The first byte of row r counted from the top (0-based).
    std::uint8_t* RowFromTop(int r) const { return Bits + std::ptrdiff_t(Height - 1 - r) * BytesPerScanLine; }
};
