// SPDX-License-Identifier: GPL-2.0-or-later
// LoadedPicture: choosing the decoder by the file's first bytes (both read the open file as
// they decode, so no file is read whole into memory), and the check of the draw targets.

#include "imaging/LoadedPicture.h"

#include "imaging/codec/ImageFormat.h"
#include "imaging/codec/JpegPicture.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/PngPicture.h"

#include "util/fso.h"

#include <unistd.h>

#include <algorithm>

std::unique_ptr<LoadedPicture> LoadedPicture::OpenFile(const QString& path)
{
    // Opened by fso: raw names, and never a fifo that would block the read.
    const int fd = fso::OpenForReading(path);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<LoadedPicture> picture = OpenDescriptor(fd);
    ::close(fd);
    return picture;
}

std::unique_ptr<LoadedPicture> LoadedPicture::OpenDescriptor(int fd)
{
    const ImageFormat format = DetectDescriptorFormat(fd);
    if (format == ImageFormat::Unknown)
        return nullptr;
    auto source = std::make_unique<PhotoSource>(fd);
    if (!source->isOpen())
        return nullptr;
    if (format == ImageFormat::Jpeg)
        return JpegPicture::FromSource(std::move(source));
    return PngPicture::FromSource(std::move(source));
}

bool LoadedPicture::TargetsFit(const std::vector<PixelTarget>& targets, int width, int height)
{
    for (const PixelTarget& target : targets)
        if (target.StoredWidth() > width || target.StoredHeight() > height || target.Width < 1 || target.Height < 1)
            return false;
    return !targets.empty();
}

std::pair<int, int> LoadedPicture::LargestTarget(const std::vector<PixelTarget>& targets)
{
    int widest = 0, tallest = 0;
    for (const PixelTarget& target : targets) {
        widest = std::max(widest, target.StoredWidth());
        tallest = std::max(tallest, target.StoredHeight());
    }
    return {widest, tallest};
}
