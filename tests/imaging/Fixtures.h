// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Pictures only the imaging tests need, beside the shared photo maker: CMYK and libjpeg-written
// JPEGs, headers with a changed size, the kept data files, surfaces painted and read.

#include "imaging/cDIBSection.h"
#include "support/Decoded.h"
#include "support/Files.h"
#include "support/Photos.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace Fixtures {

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

/// Where the JPEG's frame header (any SOFn marker) starts; -1 when there is none before a scan.
qsizetype FindJpegFrameHeader(const QByteArray& jpeg);
/// The JPEG with the size in its frame header changed (the data is left as it is).
QByteArray WithJpegSize(QByteArray jpeg, int width, int height);
/// The PNG with the size in its header changed, checksum kept valid.
QByteArray WithPngSize(QByteArray png, std::uint32_t width, std::uint32_t height);

/// One PNG chunk: length, type, data and a correct CRC.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data);

/// A file in the tests' data folder.
QByteArray DataFile(const QString& name);

/// Paints every pixel of a ready surface, (x, y) counted from the top left.
void FillSurface(cDIBSection& surface, const PixelFn& pixel);
/// The pixel at (x, y), counted from the top left, of a ready surface.
Rgba SurfacePixel(const cDIBSection& surface, int x, int y);

} // namespace Fixtures
