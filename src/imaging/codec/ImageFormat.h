// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tells the picture formats we decode apart by their first bytes, never by the file's name,
// and which of them a site reads: JPEG and PNG always, HEIC/HEIF, WebP and AVIF when asked.

#include <QList>
#include <QString>

#include <cstddef>

enum class ImageFormat { Unknown, Jpeg, Png, Heif, Webp, Avif };

/// The photo formats read beside JPEG and PNG (Heif, Webp, Avif), as a site asks for them.
using ImageFormats = QList<ImageFormat>;

/// The bytes DetectImageFormat looks at, at most: a HEIF file's brands lie in its first box.
constexpr std::size_t FormatHeadBytes = 256;

/// The format whose signature starts bytes (size bytes long).
ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size);

/// True for JPEG and PNG, and for a format of further.
bool IsReadFormat(ImageFormat format, const ImageFormats& further);

/// The format of the open file, by its first bytes (read at offset 0, the file position left
/// alone); Unknown when they cannot be read.
ImageFormat DetectDescriptorFormat(int fd);

/// The format of the file at path, by its content; Unknown when it cannot be read.
ImageFormat DetectFileFormat(const QString& path);
