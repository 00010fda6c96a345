// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the decoder fuzz targets do with a picture that opened: draw it into a small surface
// and, when it is small itself, at full size, so both the DCT-scaled and the whole decode run.

#include "imaging/LoadedPicture.h"
#include "imaging/cDIBSection.h"

#include <algorithm>
#include <cstdint>

namespace FuzzDraw {

/// Pictures above this many pixels are only opened: decoding them spends the run on size alone.
constexpr std::int64_t MaxDecodedPixels = 1'000'000;

inline void Draw(LoadedPicture& picture)
{
    const std::int64_t pixels = std::int64_t(picture.Width()) * picture.Height();
    if (pixels > MaxDecodedPixels)
        return;
    cDIBSection surface;
    if (surface.Create(std::min(picture.Width(), 61), std::min(picture.Height(), 47)))
        picture.DrawScaled(*surface.DibDC());
    if (pixels <= 256 * 256 && surface.Create(picture.Width(), picture.Height()))
        picture.DrawScaled(*surface.DibDC());
}

} // namespace FuzzDraw
