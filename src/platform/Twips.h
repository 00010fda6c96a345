// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The windows' layouts are stated in twips, as they were designed; on this screen 15 twips
// make one pixel.

namespace Twips {

constexpr int PerPixel = 15;

/// A length in pixels as twips.
constexpr int FromPixels(int pixels)
{
    return pixels * PerPixel;
}

/// A length in twips as the nearest whole number of pixels (halves away from zero).
constexpr int ToPixels(int twips)
{
    const int half = PerPixel / 2;
    return twips >= 0 ? (twips + half) / PerPixel : -((half - twips) / PerPixel);
}

} // namespace Twips
