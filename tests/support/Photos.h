// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The photo maker shared by the tests: JPEG and PNG files from known pixels, hand-built EXIF
// blocks, and small photos of one colour (with an EXIF orientation when asked).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Fixtures {

struct Rgba {
    int R, G, B, A = 255;
    bool operator==(const Rgba&) const = default;
};
using PixelFn = std::function<Rgba(int x, int y)>;

/// Red top left, green top right, blue bottom left, white bottom right.
Rgba Quadrants(int x, int y, int width, int height);
/// A width x height picture of one colour.
PixelFn Plain(Rgba colour);

/// The pixels as 8-bit samples, top row first: RGB, or inverted CMYK inks (255 = no ink).
std::vector<unsigned char> Interleaved(int width, int height, const PixelFn& pixel, bool cmyk);
/// Samples in a TurboJPEG pixel format (TJPF_) compressed by TurboJPEG.
QByteArray CompressJpeg(const std::vector<unsigned char>& pixels, int width, int height, int format, int subsampling,
                        int flags, int quality);
/// A JPEG made by TurboJPEG; flags e.g. TJFLAG_PROGRESSIVE, subsampling a TJSAMP_ value.
QByteArray Jpeg(int width, int height, const PixelFn& pixel, int subsampling, int flags = 0, int quality = 95);

struct PngLayout {
    int ColorType; // PNG_COLOR_TYPE_*
    int BitDepth;  // 1..16 as the colour type allows
    bool Interlaced = false;
    QByteArray Exif; // an eXIf chunk's TIFF data, or empty
};
/// A PNG of the layout; gray layouts take the red channel, palettes the colours in use.
QByteArray Png(int width, int height, const PixelFn& pixel, const PngLayout& layout);

/// Appends v in the byte order asked for, as file headers hold it.
void Put16(QByteArray& out, bool bigEndian, std::uint16_t v);
void Put32(QByteArray& out, bool bigEndian, std::uint32_t v);
/// A TIFF block whose first IFD holds one entry (tag, type, count, value bytes as stored).
QByteArray TiffWithEntry(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         const QByteArray& value);
/// The JPEG with an APP1 "Exif" segment holding tiff inserted after its start marker.
QByteArray WithExif(const QByteArray& jpeg, const QByteArray& tiff);

/// A photo of one colour, "JPG" (quality 90, with the EXIF orientation when given) or "PNG".
QByteArray Photo(int width, int height, const char* format = "JPG", std::optional<std::uint16_t> orientation = {},
                 Rgba colour = {200, 80, 40});

} // namespace Fixtures

char* toString(const Fixtures::Rgba& colour); // for QCOMPARE messages
