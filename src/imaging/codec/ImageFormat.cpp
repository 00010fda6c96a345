// SPDX-License-Identifier: GPL-2.0-or-later
// ImageFormat: JPEG and PNG signatures.

#include "imaging/codec/ImageFormat.h"

#include "util/fso.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr unsigned char JpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N> bool StartsWith(const unsigned char* bytes, std::size_t size, const unsigned char (&sig)[N])
{
    return size >= N && std::memcmp(bytes, sig, N) == 0;
}
} // namespace

ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size)
{
    if (StartsWith(bytes, size, JpegSignature))
        return ImageFormat::Jpeg;
    if (StartsWith(bytes, size, PngSignature))
        return ImageFormat::Png;
    return ImageFormat::Unknown;
}

ImageFormat DetectDescriptorFormat(int fd)
{
    unsigned char head[sizeof PngSignature];
    ssize_t size = -1;
    do
        size = ::pread(fd, head, sizeof head, 0);
    while (size < 0 && errno == EINTR);
    return DetectImageFormat(head, size < 0 ? 0 : std::size_t(size));
}

ImageFormat DetectFileFormat(const QString& path)
{
    const int fd = fso::OpenForReading(path);
    if (fd < 0)
        return ImageFormat::Unknown;
    const ImageFormat format = DetectDescriptorFormat(fd);
    ::close(fd);
    return format;
}
