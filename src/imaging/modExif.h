// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Starts and stops the imaging layer for the whole program and offers its two services:
// a photograph's EXIF orientation and the photograph opened for scaled drawing.

#include "imaging/LoadedPicture.h"
#include "imaging/PhotoFacts.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace modExif {

/// Starts the imaging layer unless it runs; a failed start is tried again on the next need.
void InitGdiPlus();
/// Stops the imaging layer if it runs.
void ShutdownGdiPlus();
/// True while the imaging layer runs.
bool GdiPlusStarted();

/// The file's EXIF orientation, 1..8; 1 for no tag, an unusable value or any failure. Never throws.
std::int16_t GetExifOrientation(const QString& path);
/// The same for an open file (the caller keeps and closes fd, whose position never moves).
std::int16_t GetExifOrientationFromDescriptor(int fd);
/// The caption, taken time, GPS presence and upright size of an open JPEG or PNG (the caller
/// keeps and closes fd); no facts for any other file or any failure. Never throws.
PhotoFacts GetPhotoFacts(int fd);
/// The JPEG or PNG at path (or a picture of the further formats), opened for drawing; null on
/// any failure.
std::unique_ptr<LoadedPicture> LoadHBitmapFromFile(const QString& path, const ImageFormats& further = {});
/// The same for an open regular file; the picture reads through its own duplicate of fd.
std::unique_ptr<LoadedPicture> LoadHBitmapFromDescriptor(int fd, const ImageFormats& further = {});

} // namespace modExif
