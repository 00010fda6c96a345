// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The pictures the program's outputs decode to, read back with each format's own library
// (TurboJPEG, libwebp, libheif), for checks of size, colour and colour profile.

#include "support/Photos.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace Fixtures {

struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb; // top row first
    QByteArray IccProfile;         // the colour profile a WebP or AVIF file carries
    Rgba At(int x, int y) const;
};
/// A JPEG decoded by TurboJPEG at full size; Width 0 when it is none.
Picture DecodeJpeg(const QByteArray& jpeg);
/// A WebP file decoded by libwebp, its ICCP chunk read by libwebpmux; Width 0 when it is none.
Picture DecodeWebp(const QByteArray& webp);
/// An AVIF file decoded by libheif, with its raw colour profile; Width 0 when it is none.
Picture DecodeAvif(const QByteArray& avif);
/// The file decoded as what its first bytes say it is: JPEG, WebP or AVIF.
Picture Decode(const QByteArray& file);
/// True when every channel differs by at most tolerance.
bool Near(const Rgba& a, const Rgba& b, int tolerance);

} // namespace Fixtures
