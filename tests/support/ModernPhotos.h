// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Photos in the further formats, made from known pixels with the formats' own encoders:
// HEIC (libheif's HEVC encoder) with the rotation and mirror in the container as a phone
// writes it, AVIF (libheif's AV1 encoder) and WebP (libwebp).

#include "support/Photos.h"

#include <QByteArray>

namespace Fixtures {

/// A HEIC of width x height stored pixels; orientation 2..8 adds the irot and imir boxes that
/// show it turned as that EXIF orientation would (libheif's own encoding option). iccProfile,
/// when not empty, is carried in a "colr" box; exifOrientation, when not 0, in an EXIF block
/// as a phone writes it beside the boxes.
QByteArray Heic(int width, int height, const PixelFn& pixel, int orientation = 1, const QByteArray& iccProfile = {},
                int exifOrientation = 0);
/// A 10-bit HEIC of the pixels (each 8-bit sample widened), as phones write HDR photos.
QByteArray Heic10Bit(int width, int height, const PixelFn& pixel);
/// An AVIF of the pixels, lossless enough to compare colours.
QByteArray Avif(int width, int height, const PixelFn& pixel);
/// A lossy WebP of the pixels at quality 90; with alpha, the pixels' alpha is kept (lossless).
QByteArray Webp(int width, int height, const PixelFn& pixel, bool alpha = false);

} // namespace Fixtures
