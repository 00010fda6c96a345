// SPDX-License-Identifier: GPL-2.0-or-later
// modExif: the started flag and the two services over our decoder and EXIF reader.

#include "imaging/modExif.h"

#include "imaging/codec/ExifReader.h"

namespace modExif {

namespace {
// Holds what ExifReader::Start last returned, until ShutdownGdiPlus clears it.
bool started = false;

// Lets each service start the layer on first use, even after a shutdown; when the start fails it
// returns false and the service gives its fallback value.
bool EnsureStarted()
{
    if (!started)
        InitGdiPlus();
    return started;
}
} // namespace

void InitGdiPlus()
{
    if (!started)
        started = ExifReader::Start();
}

void ShutdownGdiPlus()
{
    // Keeps Stop paired with a successful Start, so a second shutdown does nothing.
    if (!started)
        return;
    ExifReader::Stop();
    started = false;
}

bool GdiPlusStarted()
{
    return started;
}

std::int16_t GetExifOrientation(const QString& path)
{
    // Orientation 1 means upright, so a caller that turns pictures by this value leaves the photo
    // as it is.
    return EnsureStarted() ? ExifReader::OrientationFromFile(path) : std::int16_t(1);
}

std::int16_t GetExifOrientationFromDescriptor(int fd)
{
    return EnsureStarted() ? ExifReader::OrientationFromDescriptor(fd) : std::int16_t(1);
}

PhotoFacts GetPhotoFacts(int fd)
{
    return EnsureStarted() ? ExifReader::FactsFromDescriptor(fd) : PhotoFacts();
}

std::unique_ptr<LoadedPicture> LoadHBitmapFromFile(const QString& path, const ImageFormats& further)
{
    return EnsureStarted() ? LoadedPicture::OpenFile(path, further) : nullptr;
}

std::unique_ptr<LoadedPicture> LoadHBitmapFromDescriptor(int fd, const ImageFormats& further)
{
    return EnsureStarted() ? LoadedPicture::OpenDescriptor(fd, further) : nullptr;
}

} // namespace modExif
