// LoadedPicture: choosing the decoder by the file's first bytes (both read the open file as
// they decode, so no file is read whole into memory), and the check of the draw targets.

#include "imaging/LoadedPicture.h"

#include "imaging/ImageFormat.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include "util/fso.h"

#include <cstdio>
#include <unistd.h>

namespace {
// The photo as a stream, opened without blocking on anything that is not a regular file.
std::FILE* OpenPhoto(const QString& path)
{
    const int fd = fso::OpenForReading(path);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (fd >= 0 && !file)
        ::close(fd);
    return file;
}
} // namespace

std::unique_ptr<LoadedPicture> LoadedPicture::OpenFile(const QString& path)
{
    switch (DetectFileFormat(path)) {
    case ImageFormat::Jpeg: return JpegPicture::FromFile(OpenPhoto(path));
    case ImageFormat::Png: return PngPicture::FromFile(OpenPhoto(path));
    case ImageFormat::Unknown: break;
    }
    return nullptr;
}

bool LoadedPicture::TargetsFit(const std::vector<PixelTarget>& targets, int width, int height)
{
    for (const PixelTarget& target : targets)
        if (target.Width > width || target.Height > height || target.Width < 1 || target.Height < 1)
            return false;
    return !targets.empty();
}
