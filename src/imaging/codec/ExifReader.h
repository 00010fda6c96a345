// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reads the EXIF orientation tag (274) of JPEG and PNG files with exiv2, the way the
// program uses it: the value's first two bytes, little-endian, as a signed 16-bit number.

#include "imaging/PhotoFacts.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace ExifReader {

/// Prepares exiv2 (its XMP toolkit, silenced warnings); false when it cannot start.
bool Start();
/// Releases what Start prepared.
void Stop();

/// The orientation of the JPEG or PNG file at path, 1..8; 1 for any other file, value or failure.
std::int16_t OrientationFromFile(const QString& path);
/// The same for an open file, read through a duplicate of fd (fd's position never moves).
std::int16_t OrientationFromDescriptor(int fd);
/// The same for a file's bytes held in memory.
std::int16_t OrientationFromBytes(const unsigned char* bytes, std::size_t size);
/// The same through exiv2 alone, without the quick read of a plain JPEG's first IFD (for
/// checking that the two agree).
std::int16_t OrientationFromBytesByExiv2(const unsigned char* bytes, std::size_t size);

/// The facts of an open JPEG, PNG, HEIC/HEIF, AVIF or WebP (caption from XMP dc:description,
/// else EXIF ImageDescription, else IPTC Caption-Abstract; the taken time; GPS; the upright
/// size), read through a duplicate of fd; no facts for any other file or any failure.
PhotoFacts FactsFromDescriptor(int fd);
/// The same for a file's bytes held in memory.
PhotoFacts FactsFromBytes(const QByteArray& bytes);

} // namespace ExifReader
