// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Tells the picture formats we decode apart by their first bytes, never by the file's name.

#include <QString>

#include <cstddef>

enum class ImageFormat { Unknown, Jpeg, Png };

/// The format whose signature starts bytes (size bytes long).
ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size);

/// The format of the open file, by its first bytes (read at offset 0, the file position left
/// alone); Unknown when they cannot be read.
ImageFormat DetectDescriptorFormat(int fd);

/// The format of the file at path, by its content; Unknown when it cannot be read.
ImageFormat DetectFileFormat(const QString& path);
