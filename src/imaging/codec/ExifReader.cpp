// SPDX-License-Identifier: GPL-2.0-or-later
// ExifReader: exiv2 given only the EXIF-bearing head of content detected as JPEG or PNG;
// every exiv2 error collapses into orientation 1.

#include "imaging/codec/ExifReader.h"

#include "imaging/codec/ImageFormat.h"
#include "imaging/codec/MetadataHead.h"
#include "imaging/codec/PhotoSource.h"

#include "util/fso.h"

#include <QBuffer>

#include <exiv2/exiv2.hpp>

#include <cerrno>
#include <optional>
#include <unistd.h>
#include <vector>

// exiv2 0.27 takes and hands out std::auto_ptr (its AutoPtr types); nothing else here is deprecated.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace ExifReader {

namespace {
constexpr std::int16_t Upright = 1;

// Whatever the tag's type and the file's byte order: its first two value bytes in host order.
std::int16_t OrientationFromDatum(const Exiv2::Exifdatum& datum)
{
    const long size = datum.size();
    if (size < 2)
        return Upright;
    std::vector<Exiv2::byte> value(static_cast<std::size_t>(size));
    datum.copy(value.data(), Exiv2::littleEndian);
    const auto v = std::int16_t(std::uint16_t(value[0] | (value[1] << 8)));
    return v >= 1 && v <= 8 ? v : Upright;
}

unsigned ReadTiff(const unsigned char* at, int bytes, bool bigEndian)
{
    unsigned value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= unsigned(at[i]) << (8 * (bigEndian ? bytes - 1 - i : i));
    return value;
}

// A camera JPEG's common case read directly, as exiv2 would read it: a whole first IFD in a
// TIFF block of either byte order, holding one Orientation entry of one SHORT. Anything else
// (no such entry layout, a second Orientation entry) is left to exiv2.
std::optional<std::int16_t> PlainJpegOrientation(const QByteArray& head)
{
    constexpr int TiffStart = 12; // FF D8, FF E1, length, "Exif\0\0"
    const auto* tiff = reinterpret_cast<const unsigned char*>(head.constData()) + TiffStart;
    const qsizetype size = head.size() - TiffStart - 2; // the head ends in FF D9
    if (size < 8 || !(tiff[0] == tiff[1] && (tiff[0] == 'I' || tiff[0] == 'M')))
        return std::nullopt;
    const bool big = tiff[0] == 'M';
    const qsizetype ifd = ReadTiff(tiff + 4, 4, big);
    if (ReadTiff(tiff + 2, 2, big) != 42 || ifd < 8 || ifd + 2 > size)
        return std::nullopt;
    const qsizetype entries = ReadTiff(tiff + ifd, 2, big);
    if (entries == 0 || ifd + 2 + 12 * entries + 4 > size)
        return std::nullopt;
    std::optional<std::int16_t> found;
    for (qsizetype i = 0; i < entries; ++i) {
        const unsigned char* entry = tiff + ifd + 2 + 12 * i;
        if (ReadTiff(entry, 2, big) != 0x0112)
            continue;
        if (found || ReadTiff(entry + 2, 2, big) != 3 || ReadTiff(entry + 4, 4, big) != 1)
            return std::nullopt;
        const auto value = std::int16_t(ReadTiff(entry + 8, 2, big));
        found = value >= 1 && value <= 8 ? value : Upright;
    }
    return found;
}

Exiv2::Image::AutoPtr OpenImage(const QByteArray& head, ImageFormat format)
{
    Exiv2::BasicIo::AutoPtr io(
        new Exiv2::MemIo(reinterpret_cast<const Exiv2::byte*>(head.constData()), long(head.size())));
    if (format == ImageFormat::Jpeg)
        return Exiv2::Image::AutoPtr(new Exiv2::JpegImage(io, false));
    return Exiv2::Image::AutoPtr(new Exiv2::PngImage(io, false));
}

// The EXIF-bearing head of the file read from its current position, and its format.
QByteArray HeadOf(QIODevice& file, ImageFormat* format)
{
    const QByteArray signature = file.peek(8);
    *format =
        DetectImageFormat(reinterpret_cast<const unsigned char*>(signature.constData()), std::size_t(signature.size()));
    return MetadataHead::Read(file, *format);
}

// The orientation a head holds; quick reads the common case without exiv2.
std::int16_t OrientationFromHead(const QByteArray& head, ImageFormat format, bool quick)
{
    if (head.isEmpty())
        return Upright;
    if (quick && format == ImageFormat::Jpeg)
        if (const auto plain = PlainJpegOrientation(head))
            return *plain;
    try {
        Exiv2::Image::AutoPtr image = OpenImage(head, format);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        return found == exif.end() ? Upright : OrientationFromDatum(*found);
    } catch (const std::exception&) { // Exiv2::AnyError, and running out of memory
        return Upright;
    }
}

std::int16_t OrientationFromDevice(QIODevice& file, bool quick = true)
{
    ImageFormat format = ImageFormat::Unknown;
    const QByteArray head = HeadOf(file, &format);
    return OrientationFromHead(head, format, quick);
}

// A camera photo's EXIF lies in its first segments: an APP1 segment is at most 64 KiB, after
// a JFIF header.
constexpr qint64 FirstReadBytes = 65 * 1024 + 512;

// The file's first bytes in one pread (which leaves fd's position as it is); empty on failure.
QByteArray ReadFirstBytes(int fd)
{
    QByteArray bytes(FirstReadBytes, Qt::Uninitialized);
    ssize_t read = -1;
    do
        read = ::pread(fd, bytes.data(), std::size_t(bytes.size()), 0);
    while (read < 0 && errno == EINTR);
    bytes.truncate(read < 0 ? 0 : qsizetype(read));
    return bytes;
}
} // namespace

bool Start()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return Exiv2::XmpParser::initialize();
}

void Stop()
{
    Exiv2::XmpParser::terminate();
}

std::int16_t OrientationFromFile(const QString& path)
{
    // Opened by fso: raw names, and never a fifo that would block the read.
    const int fd = fso::OpenForReading(path);
    if (fd < 0)
        return Upright;
    const std::int16_t orientation = OrientationFromDescriptor(fd);
    ::close(fd);
    return orientation;
}

std::int16_t OrientationFromDescriptor(int fd)
{
    // One read of the first bytes; the walk over the file itself only when the head is not
    // whole in them (a short read was the whole file, so it told all there is).
    QByteArray first = ReadFirstBytes(fd);
    QBuffer buffer(&first);
    buffer.open(QIODevice::ReadOnly);
    ImageFormat format = ImageFormat::Unknown;
    QByteArray head = HeadOf(buffer, &format);
    if (head.isEmpty() && first.size() == FirstReadBytes) {
        PhotoSource photo(fd);
        if (photo.isOpen())
            head = HeadOf(photo, &format);
    }
    return OrientationFromHead(head, format, true);
}

namespace {
std::int16_t OrientationFromMemory(const unsigned char* bytes, std::size_t size, bool quick)
{
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return OrientationFromDevice(buffer, quick);
}
} // namespace

std::int16_t OrientationFromBytes(const unsigned char* bytes, std::size_t size)
{
    return OrientationFromMemory(bytes, size, true);
}

std::int16_t OrientationFromBytesByExiv2(const unsigned char* bytes, std::size_t size)
{
    return OrientationFromMemory(bytes, size, false);
}

} // namespace ExifReader
