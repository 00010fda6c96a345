#pragma once
// Pictures for the imaging tests, made from known pixels: JPEG and PNG files in every
// colour layout we decode, hand-built EXIF blocks, and readers for what the code wrote.

#include "imaging/cDIBSection.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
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

/// A JPEG made by TurboJPEG; flags e.g. TJFLAG_PROGRESSIVE, subsampling a TJSAMP_ value.
QByteArray Jpeg(int width, int height, const PixelFn& pixel, int subsampling, int flags = 0, int quality = 95);
/// A YCCK JPEG with an Adobe marker, from inverted CMYK (255 = no ink), as Adobe writes them.
QByteArray AdobeCmykJpeg(int width, int height, const PixelFn& pixel);

struct JpegLayout {
    int ColorSpace = 3;            // J_COLOR_SPACE stored: JCS_GRAYSCALE, JCS_YCbCr, JCS_CMYK or JCS_YCCK
    bool AdobeMarker = true;       // an APP14 Adobe segment (libjpeg writes one for CMYK and YCCK)
    bool ScanPerComponent = false; // sequential, one scan per component instead of one in all
    bool Progressive = false;
};
/// A JPEG written with libjpeg's own API; CMYK and YCCK from inverted inks (255 = no ink).
QByteArray LibjpegJpeg(int width, int height, const PixelFn& pixel, const JpegLayout& layout);

struct PngLayout {
    int ColorType; // PNG_COLOR_TYPE_*
    int BitDepth;  // 1..16 as the colour type allows
    bool Interlaced = false;
    QByteArray Exif; // an eXIf chunk's TIFF data, or empty
};
/// A PNG of the layout; gray layouts take the red channel, palettes the colours in use.
QByteArray Png(int width, int height, const PixelFn& pixel, const PngLayout& layout);

/// A TIFF block whose first IFD holds one entry (tag, type, count, value bytes as stored).
QByteArray TiffWithEntry(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         const QByteArray& value);
/// The JPEG with an APP1 "Exif" segment holding tiff inserted after its start marker.
QByteArray WithExif(const QByteArray& jpeg, const QByteArray& tiff);

/// Where the JPEG's frame header (any SOFn marker) starts; -1 when there is none before a scan.
qsizetype FindJpegFrameHeader(const QByteArray& jpeg);
/// The JPEG with the size in its frame header changed (the data is left as it is).
QByteArray WithJpegSize(QByteArray jpeg, int width, int height);
/// The PNG with the size in its header changed, checksum kept valid.
QByteArray WithPngSize(QByteArray png, std::uint32_t width, std::uint32_t height);

/// A file in the tests' data folder.
QByteArray DataFile(const QString& name);
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb; // top row first
    Rgba At(int x, int y) const;
};
/// A JPEG decoded by TurboJPEG at full size; Width 0 when it is none.
Picture DecodeJpeg(const QByteArray& jpeg);
/// The pixel at (x, y), counted from the top left, of a ready surface.
Rgba SurfacePixel(const cDIBSection& surface, int x, int y);
/// True when every channel differs by at most tolerance.
bool Near(const Rgba& a, const Rgba& b, int tolerance);

} // namespace Fixtures

char* toString(const Fixtures::Rgba& colour); // for QCOMPARE messages
