// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The bounds every decode is held to, checked before anything of the picture's size is
// allocated, so a hostile or broken file cannot make the program read or allocate without end.

#include <cstdint>

namespace DecoderLimits {

/// Pixels in one picture: 300 million, well above today's largest camera sensors (100 MP
/// medium format, 200 MP phone modes).
constexpr std::int64_t MaxPixels = 300'000'000;

/// Memory the JPEG decoder may hold for one picture, whatever size the file claims: 200 MiB,
/// so that with its decoded rows (at most 19 MB) and the program itself a thumbnail run stays
/// within 256 MB. A progressive or multi-scan JPEG keeps all its coefficients while it decodes
/// (2 to 6 bytes a pixel), so such files fit up to about 35 MP (4:4:4) or 70 MP (4:2:0).
constexpr long MemoryBudgetBytes = 200L << 20;

/// Bytes of a JPEG file read before and beside its picture data (markers, thumbnails,
/// profiles), and bytes per pixel of picture data: no real file comes near 16 (they take 0.5
/// to 6). The decoder reads no further, so a large file that merely starts as a small JPEG is
/// not read to its end.
constexpr std::int64_t MaxJpegMarkerBytes = std::int64_t(64) << 20;
constexpr std::int64_t MaxJpegBytesPerPixel = 16;

/// Scans in one progressive JPEG: each passes over the whole picture again. Encoders write
/// about ten; 500 is the bound libjpeg-turbo's own tools use.
constexpr int MaxJpegScans = 500;

/// Width or height of a PNG, so one decoded row stays small (8 MB at 16-bit RGBA).
constexpr std::uint32_t MaxPngSide = 1'000'000;

/// Memory libpng may give one chunk, decompressed text and profiles included: 8 MiB.
constexpr std::uint32_t MaxPngChunkBytes = 8u << 20;

/// Ancillary chunks libpng may keep in memory; we ignore all but transparency anyway.
constexpr std::uint32_t MaxPngCachedChunks = 128;

/// Width or height of a HEIF or AVIF picture, set on every read as libheif's own side limit:
/// 16384, wider than a phone's panorama. libheif checks a tiled picture's declared size only
/// against it (not against the size the file's header gives), so it bounds what a hostile
/// file of a few bytes makes it allocate to about 1.6 GB.
/// HEIF, AVIF and WebP files are read within the JPEG's byte bounds: MaxJpegMarkerBytes until
/// the picture's size is known, then MaxJpegBytesPerPixel more a pixel.
constexpr int MaxHeifSide = 16384;

/// Pixels in one picture of a format its library decodes whole (HEIF, AVIF, WebP: no scaling
/// while decoding, and libheif holds about 12 bytes a pixel): 120 million, above the phones'
/// HEIC photos, so a file that claims a vast size with a few bytes (a HEIF grid of missing tiles)
/// cannot make the decoder take more than about 1.5 GB.
constexpr std::int64_t MaxWholeFramePixels = 120'000'000;

/// True when width x height is a picture size we decode.
constexpr bool PictureSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 1 && height >= 1 && width * height <= MaxPixels;
}

/// The same for a picture its library decodes whole.
constexpr bool WholeFrameSizeAllowed(std::int64_t width, std::int64_t height)
{
    return PictureSizeAllowed(width, height) && width * height <= MaxWholeFramePixels;
}

} // namespace DecoderLimits
