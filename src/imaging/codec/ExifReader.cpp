// SPDX-License-Identifier: GPL-2.0-or-later
// ExifReader: exiv2 given only the EXIF-bearing head of content detected as JPEG or PNG, or the
// EXIF and XMP blocks of a HEIF, AVIF or WebP container; every exiv2 error collapses into
// orientation 1 or no facts.

#include "imaging/codec/ExifReader.h"

#include "imaging/Orientation.h"

#include "imaging/codec/ContainerMetadata.h"
#include "imaging/codec/ImageFormat.h"
#include "imaging/codec/MetadataHead.h"
#include "imaging/codec/PhotoSource.h"

#include "util/fso.h"

#include <QBuffer>
#include <QStringDecoder>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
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

namespace {
// The XMP toolkit is not safe on several threads at once unless exiv2 is given a lock: the
// workers read the photos' facts, XMP included, in parallel.
std::recursive_mutex xmpMutex;

void LockXmp(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}
} // namespace

bool Start()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return Exiv2::XmpParser::initialize(LockXmp, &xmpMutex);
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

namespace {
// A metadata text as UTF-8 when it is valid UTF-8, else as Latin-1 (older cameras and tools).
QString DecodeText(const std::string& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(text.data(), qsizetype(text.size())));
    return utf8.hasError() ? QString::fromLatin1(text.data(), qsizetype(text.size())) : decoded;
}

template <typename Data, typename Key> QString TextOf(const Data& data, const Key& key)
{
    const auto found = data.findKey(key);
    return found == data.end() ? QString() : DecodeText(found->toString());
}

// XMP's dc:description in its default language, as the first of its alternatives otherwise.
QString XmpDescription(const Exiv2::XmpData& xmp)
{
    const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.dc.description"));
    if (found == xmp.end())
        return {};
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&found->value())) {
        const auto fallback = alternatives->value_.find("x-default");
        const auto chosen = fallback != alternatives->value_.end() ? fallback : alternatives->value_.begin();
        return chosen == alternatives->value_.end() ? QString() : DecodeText(chosen->second);
    }
    return DecodeText(found->toString());
}

QString CaptionOf(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, const Exiv2::IptcData& iptc)
{
    for (const QString& text : {XmpDescription(xmp), TextOf(exif, Exiv2::ExifKey("Exif.Image.ImageDescription")),
                                TextOf(iptc, Exiv2::IptcKey("Iptc.Application2.Caption"))})
        if (QString clean = PhotoFacts::CleanCaption(text); !clean.isEmpty())
            return clean;
    return {};
}

std::optional<TakenTime> TakenOf(const Exiv2::ExifData& exif)
{
    return PhotoFacts::ParseTaken(TextOf(exif, Exiv2::ExifKey(0x9003, "Photo")),
                                  TextOf(exif, Exiv2::ExifKey(0x9011, "Photo")),
                                  TextOf(exif, Exiv2::ExifKey(0x9291, "Photo")));
}

// Three rationals of a GPS coordinate as six numbers; false when the tag is not that.
bool Coordinate(const Exiv2::ExifData& exif, std::uint16_t tag, qint64 out[6])
{
    const auto found = exif.findKey(Exiv2::ExifKey(tag, "GPSInfo"));
    if (found == exif.end() || found->count() != 3 ||
        (found->typeId() != Exiv2::unsignedRational && found->typeId() != Exiv2::signedRational))
        return false;
    for (long i = 0; i < 3; ++i) {
        const Exiv2::Rational value = found->toRational(i);
        out[2 * i] = value.first, out[2 * i + 1] = value.second;
    }
    return true;
}

bool HasGpsOf(const Exiv2::ExifData& exif)
{
    qint64 latitude[6] = {}, longitude[6] = {};
    return Coordinate(exif, 0x0002, latitude) && Coordinate(exif, 0x0004, longitude) &&
           PhotoFacts::IsSanePosition(latitude, longitude);
}

// The facts every format's metadata tells alike: the caption, the taken time, the GPS position.
PhotoFacts TextFactsOf(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp, const Exiv2::IptcData& iptc)
{
    PhotoFacts facts;
    facts.Caption = CaptionOf(exif, xmp, iptc);
    facts.Taken = TakenOf(exif);
    facts.HasGps = HasGpsOf(exif);
    return facts;
}

PhotoFacts FactsOfHead(const QByteArray& head, ImageFormat format)
{
    if (head.isEmpty())
        return {};
    PhotoFacts facts;
    try {
        Exiv2::Image::AutoPtr image = OpenImage(head, format);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        facts = TextFactsOf(exif, image->xmpData(), image->iptcData());
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        const bool swap =
            orientation != exif.end() && SwapsSides(OrientationFromExif(OrientationFromDatum(*orientation)));
        facts.Width = std::max(0, swap ? image->pixelHeight() : image->pixelWidth());
        facts.Height = std::max(0, swap ? image->pixelWidth() : image->pixelHeight());
    } catch (const std::exception&) { // Exiv2::AnyError, and running out of memory
        return PhotoFacts();
    }
    return facts;
}

// The facts of a container's blocks, parsed as exiv2 parses a JPEG's: the size is the one shown,
// never turned by the EXIF orientation (the pixels are upright already).
PhotoFacts FactsOfBlocks(const ContainerMetadata::Blocks& blocks)
{
    PhotoFacts facts;
    try {
        Exiv2::ExifData exif;
        Exiv2::XmpData xmp;
        if (!blocks.Exif.isEmpty())
            Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(blocks.Exif.constData()),
                                      std::uint32_t(blocks.Exif.size()));
        if (!blocks.Xmp.isEmpty() && Exiv2::XmpParser::decode(xmp, blocks.Xmp.toStdString()) != 0)
            xmp.clear();
        facts = TextFactsOf(exif, xmp, Exiv2::IptcData());
    } catch (const std::exception&) { // Exiv2::AnyError, and running out of memory
        facts = PhotoFacts();
    }
    facts.Width = blocks.Width, facts.Height = blocks.Height;
    return facts;
}

ImageFormat FormatOf(QIODevice& file)
{
    const QByteArray signature = file.peek(qint64(FormatHeadBytes));
    return DetectImageFormat(reinterpret_cast<const unsigned char*>(signature.constData()),
                             std::size_t(signature.size()));
}

PhotoFacts FactsOfSource(std::unique_ptr<PhotoSource> photo)
{
    if (!photo->isOpen())
        return {};
    // Buffered: between segments the walk reads a byte at a time.
    photo->close();
    photo->open(QIODevice::ReadOnly);
    const ImageFormat format = FormatOf(*photo);
    if (ContainerMetadata::Holds(format))
        return FactsOfBlocks(ContainerMetadata::Read(std::move(photo), format));
    return FactsOfHead(MetadataHead::ReadFacts(*photo, format), format);
}
} // namespace

PhotoFacts FactsFromDescriptor(int fd)
{
    return FactsOfSource(std::make_unique<PhotoSource>(fd));
}

PhotoFacts FactsFromBytes(const QByteArray& bytes)
{
    return FactsOfSource(std::make_unique<PhotoSource>(bytes));
}

std::int16_t OrientationFromBytes(const unsigned char* bytes, std::size_t size)
{
    return OrientationFromMemory(bytes, size, true);
}

std::int16_t OrientationFromBytesByExiv2(const unsigned char* bytes, std::size_t size)
{
    return OrientationFromMemory(bytes, size, false);
}

} // namespace ExifReader
