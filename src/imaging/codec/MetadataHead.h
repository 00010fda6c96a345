// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The part of a JPEG or PNG file that can hold its EXIF, copied into a small file image: the
// segments or chunks before the picture data, so reading EXIF takes the same time whatever
// the file's size or whatever follows (a half-copied file's zero-filled tail).

#include "imaging/codec/ImageFormat.h"

#include <QByteArray>
#include <QIODevice>

namespace MetadataHead {

/// Bytes of a file examined before the picture data: beyond them no EXIF is looked for.
constexpr qint64 MaxScannedBytes = qint64(4) << 20;

/// A JPEG or PNG holding only the file's first EXIF-bearing segment or chunk, read from the
/// device's current position; empty when there is none (or the format is Unknown).
QByteArray Read(QIODevice& file, ImageFormat format);

/// A JPEG or PNG holding every segment or chunk of the file that tells its facts, read from the
/// device's current position: for a JPEG each APP1 (EXIF, XMP), APP13 (IPTC) and its frame
/// header (the size); for a PNG its header, eXIf and text chunks. At most MaxScannedBytes
/// are kept; empty when the format is Unknown or the start is not the format's.
QByteArray ReadFacts(QIODevice& file, ImageFormat format);

} // namespace MetadataHead
