// SPDX-License-Identifier: GPL-2.0-or-later
// ImageFormat: JPEG and PNG signatures, WebP's RIFF header, and the brands of a HEIF file's
// "ftyp" box, which tell AVIF (AV1 inside) from HEIC and the other HEIF kinds.

#include "imaging/codec/ImageFormat.h"

#include "util/fso.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {
constexpr unsigned char JpegSignature[] = {0xFF, 0xD8, 0xFF};
constexpr unsigned char PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <std::size_t N> bool StartsWith(const unsigned char* bytes, std::size_t size, const unsigned char (&sig)[N])
{
    return size >= N && std::memcmp(bytes, sig, N) == 0;
}

bool IsWebp(const unsigned char* bytes, std::size_t size)
{
    return size >= 16 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

bool IsBrand(const unsigned char* brand, const char* const* brands)
{
    for (; *brands; ++brands)
        if (std::memcmp(brand, *brands, 4) == 0)
            return true;
    return false;
}

// The HEIF kind the "ftyp" box at the start names among its major and compatible brands:
// AVIF when an AV1 brand is there, else HEIF for the HEVC and the general image brands.
ImageFormat HeifKind(const unsigned char* bytes, std::size_t size)
{
    static const char* const av1[] = {"avif", "avis", nullptr};
    static const char* const heif[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", nullptr};
    if (size < 16 || std::memcmp(bytes + 4, "ftyp", 4) != 0)
        return ImageFormat::Unknown;
    const std::uint32_t boxSize =
        std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    const std::size_t end = boxSize < 16 ? 0 : std::min<std::size_t>(boxSize, size);
    bool anyHeif = IsBrand(bytes + 8, heif);
    if (IsBrand(bytes + 8, av1))
        return ImageFormat::Avif;
    for (std::size_t at = 16; at + 4 <= end; at += 4) {
        if (IsBrand(bytes + at, av1))
            return ImageFormat::Avif;
        anyHeif = anyHeif || IsBrand(bytes + at, heif);
    }
    return anyHeif ? ImageFormat::Heif : ImageFormat::Unknown;
}
} // namespace

ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size)
{
    if (StartsWith(bytes, size, JpegSignature))
        return ImageFormat::Jpeg;
    if (StartsWith(bytes, size, PngSignature))
        return ImageFormat::Png;
    if (IsWebp(bytes, size))
        return ImageFormat::Webp;
    return HeifKind(bytes, size);
}

bool IsReadFormat(ImageFormat format, const ImageFormats& further)
{
    return format == ImageFormat::Jpeg || format == ImageFormat::Png ||
           (format != ImageFormat::Unknown && further.contains(format));
}

ImageFormat DetectDescriptorFormat(int fd)
{
    unsigned char head[FormatHeadBytes];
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
