#pragma once
// The drawing target of a surface: where scalers write a 24-bit picture, blue, green, red
// bytes per pixel, rows BytesPerScanLine bytes apart, the bottom row first in memory.

#include <cstddef>
#include <cstdint>

struct PixelTarget {
    std::uint8_t* Bits = nullptr; ///< first byte of the pixel memory (the bottom row)
    int Width = 0;
    int Height = 0;
    int BytesPerScanLine = 0;

    /// The first byte of row r counted from the top (0-based).
    std::uint8_t* RowFromTop(int r) const { return Bits + std::ptrdiff_t(Height - 1 - r) * BytesPerScanLine; }
};
