// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Photos in the further formats, made from known pixels with the formats' own encoders:
// HEIC (libheif's HEVC encoder) with the rotation and mirror in the container as a phone
// writes it, AVIF (libheif's AV1 encoder) and WebP (libwebp), with metadata blocks as the
// containers carry them.

#include "support/Photos.h"

#include <QByteArray>

#include <exiv2/exiv2.hpp>

namespace Fixtures {

/// An EXIF TIFF block and an XMP packet, as a HEIF or WebP container carries them.
struct MetadataBlocks {
    QByteArray Exif, Xmp;
};
/// The blocks exiv2 encodes from what edit sets (support/Metadata's setters); a block is left
/// empty when edit sets nothing of its kind. modExif::InitGdiPlus must have run.
MetadataBlocks BlocksOf(const std::function<void(Exiv2::Image&)>& edit);

/// A HEIC of width x height stored pixels; orientation 2..8 adds the irot and imir boxes that
/// show it turned as that EXIF orientation would (libheif's own encoding option). iccProfile,
/// when not empty, is carried in a "colr" box; exifOrientation, when not 0, in an EXIF block
/// as a phone writes it beside the boxes.
QByteArray Heic(int width, int height, const PixelFn& pixel, int orientation = 1, const QByteArray& iccProfile = {},
                int exifOrientation = 0);
/// A HEIC (or with avif, an AVIF) as Heic makes it, carrying the blocks in an "Exif" item and
/// an XMP "mime" item of its primary picture.
QByteArray HeicWith(int width, int height, const PixelFn& pixel, int orientation, const MetadataBlocks& blocks,
                    bool avif = false);
/// A 10-bit HEIC of the pixels (each 8-bit sample widened), as phones write HDR photos.
QByteArray Heic10Bit(int width, int height, const PixelFn& pixel);
/// An AVIF of the pixels, lossless enough to compare colours.
QByteArray Avif(int width, int height, const PixelFn& pixel);
/// A lossy WebP of the pixels at quality 90; with alpha, the pixels' alpha is kept (lossless).
QByteArray Webp(int width, int height, const PixelFn& pixel, bool alpha = false);
/// That WebP with the blocks in "EXIF" and "XMP " chunks (libwebp's mux); exifPrefix puts
/// JPEG's "Exif\0\0" before the TIFF block, as some writers do.
QByteArray WebpWith(int width, int height, const PixelFn& pixel, const MetadataBlocks& blocks, bool exifPrefix = false);

} // namespace Fixtures
