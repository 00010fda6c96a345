// SPDX-License-Identifier: GPL-2.0-or-later
// LoadedPicture: choosing the decoder by the file's first bytes, among the formats the caller
// reads (each decoder reads the open file as it decodes), and the check of the draw targets.

#include "imaging/LoadedPicture.h"

#include "imaging/codec/HeifPicture.h"
#include "imaging/codec/JpegPicture.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/PngPicture.h"
#include "imaging/codec/WebpPicture.h"

#include "util/fso.h"

#include <unistd.h>

#include <algorithm>

std::unique_ptr<LoadedPicture> LoadedPicture::OpenFile(const QString& path, const ImageFormats& further)
{
    // Opened by fso: raw names, and never a fifo that would block the read.
    const int fd = fso::OpenForReading(path);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<LoadedPicture> picture = OpenDescriptor(fd, further);
    ::close(fd);
    return picture;
}

std::unique_ptr<LoadedPicture> LoadedPicture::OpenDescriptor(int fd, const ImageFormats& further)
{
    const ImageFormat format = DetectDescriptorFormat(fd);
    if (!IsReadFormat(format, further))
        return nullptr;
    auto source = std::make_unique<PhotoSource>(fd);
    if (!source->isOpen())
        return nullptr;
    switch (format) {
    case ImageFormat::Jpeg: return JpegPicture::FromSource(std::move(source));
    case ImageFormat::Png: return PngPicture::FromSource(std::move(source));
    case ImageFormat::Heif:
    case ImageFormat::Avif: return HeifPicture::FromSource(std::move(source));
    case ImageFormat::Webp: return WebpPicture::FromSource(std::move(source));
    case ImageFormat::Unknown: break;
    }
    return nullptr;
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
