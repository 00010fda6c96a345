// SPDX-License-Identifier: GPL-2.0-or-later
// ContainerMetadata: libheif's primary picture gives its "Exif" item (after a 4-byte offset to
// the TIFF header) and its "mime" item of XMP; a WebP its EXIF and "XMP " chunks. Either way the
// container is opened as the decoders open it, so the same limits hold and no pixel is decoded.

#include "imaging/codec/ContainerMetadata.h"

#include "imaging/codec/HeifPicture.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/WebpPicture.h"

namespace ContainerMetadata {

namespace {
// The most libheif may read of a HEIF file for its metadata. It reads a whole "mdat" box as it
// meets it, so a phone's photo is read whole; of a larger file, its boxes before that box and
// the metadata items that lie within these bytes.
constexpr qint64 MaxBoxBytes = 4 * MaxBlockBytes;

// An EXIF block from its TIFF header on: HEIF's item starts with the big-endian offset of the
// header past its own 4 bytes (0, or 6 past an "Exif\0\0"); empty when it points outside.
QByteArray TiffOfHeifExif(const QByteArray& item)
{
    if (item.size() < 4)
        return {};
    const auto* b = reinterpret_cast<const unsigned char*>(item.constData());
    const quint32 offset = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    return offset < quint32(item.size() - 4) ? item.mid(4 + qsizetype(offset)) : QByteArray();
}

// A WebP EXIF chunk is a TIFF block; some writers put JPEG's "Exif\0\0" before it.
QByteArray TiffOfWebpExif(const QByteArray& chunk)
{
    return chunk.startsWith(QByteArray("Exif\0\0", 6)) ? chunk.mid(6) : chunk;
}

Blocks FromHeif(std::unique_ptr<PhotoSource> photo)
{
    const std::unique_ptr<HeifPicture> picture = HeifPicture::ForMetadata(std::move(photo), MaxBoxBytes);
    if (!picture)
        return {};
    return {TiffOfHeifExif(picture->MetadataBlock("Exif", "", MaxBlockBytes + 4)),
            picture->MetadataBlock("mime", "application/rdf+xml", MaxBlockBytes), picture->Width(), picture->Height()};
}

Blocks FromWebp(std::unique_ptr<PhotoSource> photo)
{
    const std::unique_ptr<WebpPicture> picture = WebpPicture::FromSource(std::move(photo));
    if (!picture)
        return {};
    return {TiffOfWebpExif(picture->Chunk("EXIF", MaxBlockBytes)), picture->Chunk("XMP ", MaxBlockBytes),
            picture->Width(), picture->Height()};
}
} // namespace

bool Holds(ImageFormat format)
{
    return format == ImageFormat::Heif || format == ImageFormat::Avif || format == ImageFormat::Webp;
}

Blocks Read(std::unique_ptr<PhotoSource> photo, ImageFormat format)
{
    if (!photo || !photo->isOpen())
        return {};
    if (format == ImageFormat::Heif || format == ImageFormat::Avif)
        return FromHeif(std::move(photo));
    return format == ImageFormat::Webp ? FromWebp(std::move(photo)) : Blocks();
}

} // namespace ContainerMetadata
