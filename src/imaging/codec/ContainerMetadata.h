// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The metadata a HEIC/HEIF, AVIF or WebP photo carries beside its picture: the EXIF block and
// the XMP packet its container holds, and the size the picture is shown at. Their pixels are
// upright as decoded, so this size is final: no EXIF orientation turns it again.

#include "imaging/codec/ImageFormat.h"

#include <QByteArray>

#include <memory>

class PhotoSource;

namespace ContainerMetadata {

/// What was found; empty texts and a zero size when nothing was.
struct Blocks {
    QByteArray Exif; ///< a TIFF block, from its byte-order mark on
    QByteArray Xmp;  ///< the XMP packet's text
    int Width = 0, Height = 0;
};

/// The largest EXIF block or XMP packet read.
constexpr qint64 MaxBlockBytes = qint64(4) << 20;

/// True for the formats whose metadata is read here.
bool Holds(ImageFormat format);

/// The photo's blocks and shown size, read through the photo's source within the decoders'
/// limits; empty when the format is not one Holds names or the container does not open.
Blocks Read(std::unique_ptr<PhotoSource> photo, ImageFormat format);

} // namespace ContainerMetadata
