#pragma once
// Tells the picture formats we decode apart by their first bytes, never by the file's name.

#include <QString>

#include <cstddef>

enum class ImageFormat { Unknown, Jpeg, Png };

/// The format whose signature starts bytes (size bytes long).
ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size);

/// The format of the file at path, by its content; Unknown when it cannot be read.
ImageFormat DetectFileFormat(const QString& path);
