// SPDX-License-Identifier: GPL-2.0-or-later
// MetadataHead: a walk over JPEG segments up to the first scan and PNG chunks up to the first
// IDAT that copies the first segment or chunk holding EXIF and seeks over everything else.

#include "imaging/codec/MetadataHead.h"

#include <algorithm>
#include <cstring>

namespace MetadataHead {

namespace {
constexpr unsigned char Sos = 0xDA, Eoi = 0xD9, App1 = 0xE1, App13 = 0xED;
constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr char PngEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82"; // an empty IEND chunk, CRC included

unsigned BigEndian(const QByteArray& bytes, int at, int count)
{
    unsigned value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | (unsigned char)bytes[at + i];
    return value;
}

// False when the skip would pass the end: nothing is left to look at.
bool Skip(QIODevice& file, qint64 count)
{
    const qint64 to = file.pos() + count;
    return to < file.size() && file.seek(to);
}

// True while a walk that began at start may go on reading.
bool WithinScan(const QIODevice& file, qint64 start)
{
    return file.pos() - start < MaxScannedBytes && !file.atEnd();
}

// The next marker, past any padding and fill bytes as exiv2 skips them; 0 when none is left
// within the scan.
unsigned char NextMarker(QIODevice& file, qint64 start)
{
    char c = 0;
    while (WithinScan(file, start) && file.getChar(&c) && (unsigned char)c != 0xFF) {
    }
    if ((unsigned char)c != 0xFF)
        return 0;
    while (file.getChar(&c) && (unsigned char)c == 0xFF) {
    }
    return (unsigned char)c == 0xFF ? 0 : (unsigned char)c;
}

bool IsStandaloneMarker(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// What a walk's visitor did with a segment: left it to be skipped, read its data, or ended the walk.
enum class Segment { Skip, Read, Stop };

// Walks a JPEG's segments from its SOI up to its picture data, handing each one's marker, length
// bytes and data size to visit, which skips it, reads its data or ends the walk.
template <typename Visit> void WalkJpegSegments(QIODevice& file, Visit visit)
{
    const qint64 start = file.pos();
    if (file.read(2) != QByteArray("\xFF\xD8", 2))
        return;
    while (WithinScan(file, start)) {
        const unsigned char marker = NextMarker(file, start);
        if (marker == 0 || marker == Sos || marker == Eoi)
            break;
        if (IsStandaloneMarker(marker))
            continue;
        const QByteArray length = file.read(2);
        if (length.size() != 2 || BigEndian(length, 0, 2) < 2)
            break;
        const qint64 dataSize = BigEndian(length, 0, 2) - 2;
        const Segment done = visit(marker, length, dataSize);
        if (done == Segment::Stop || (done == Segment::Skip && !Skip(file, dataSize)))
            break;
    }
}

// exiv2 takes the first APP1 segment that starts "Exif\0\0"; that one segment is all we keep.
QByteArray JpegHead(QIODevice& file)
{
    QByteArray found;
    WalkJpegSegments(file, [&](unsigned char marker, const QByteArray& length, qint64 dataSize) {
        if (marker != App1 || dataSize < 6)
            return Segment::Skip;
        // Read in place: the segment is most of what the EXIF step copies.
        QByteArray head(6 + dataSize + 2, '\0');
        std::memcpy(head.data(), "\xFF\xD8\xFF\xE1", 4);
        std::memcpy(head.data() + 4, length.constData(), 2);
        std::memcpy(head.data() + 6 + dataSize, "\xFF\xD9", 2);
        if (file.read(head.data() + 6, dataSize) != dataSize || std::memcmp(head.constData() + 6, "Exif\0\0", 6) != 0)
            return Segment::Read;
        found = std::move(head);
        return Segment::Stop;
    });
    return found;
}

bool IsChunkType(const QByteArray& type)
{
    for (char c : type)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// exiv2 finds EXIF in eXIf and in the raw-profile text chunks ImageMagick writes, whose
// keyword it matches by these first 21 bytes.
bool HoldsExif(QIODevice& file, const QByteArray& type, qint64 length)
{
    if (type == "eXIf")
        return true;
    if (type != "tEXt" && type != "zTXt" && type != "iTXt")
        return false;
    const QByteArray keyword = file.peek(std::min<qint64>(length, 21));
    return keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
}

// Walks a PNG's chunks from its signature up to its picture data, handing each one's header,
// type and data length to visit, which skips it (data and CRC), reads it or ends the walk.
template <typename Visit> void WalkPngChunks(QIODevice& file, Visit visit)
{
    const qint64 start = file.pos();
    if (file.read(8) != QByteArray(PngSignature, 8))
        return;
    while (WithinScan(file, start)) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            break;
        const qint64 length = BigEndian(header, 0, 4);
        const QByteArray type = header.mid(4);
        if (length > 0x7FFFFFFF || !IsChunkType(type) || type == "IDAT" || type == "IEND")
            break;
        const Segment done = visit(header, type, length);
        if (done == Segment::Stop || (done == Segment::Skip && !Skip(file, length + 4)))
            break;
    }
}

// PNG allows one eXIf chunk: the first chunk that holds EXIF is the one read, so the walk
// ends there and each chunk before it is stepped over once, however many there are.
QByteArray PngHead(QIODevice& file)
{
    QByteArray found;
    WalkPngChunks(file, [&](const QByteArray& header, const QByteArray& type, qint64 length) {
        if (!HoldsExif(file, type, length) || 8 + 12 + length + 12 > MaxScannedBytes)
            return Segment::Skip;
        const QByteArray rest = file.read(length + 4); // data and CRC
        if (rest.size() == length + 4)
            found = QByteArray(PngSignature, 8) + header + rest + QByteArray(PngEnd, 12);
        return Segment::Stop;
    });
    return found;
}
// The frame headers that give a JPEG's size: SOF0 to SOF15 but DHT, JPG and DAC.
bool IsFrameHeader(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool KeepsFacts(unsigned char marker)
{
    return marker == App1 || marker == App13 || IsFrameHeader(marker);
}

QByteArray JpegFactsHead(QIODevice& file)
{
    QByteArray head("\xFF\xD8", 2);
    WalkJpegSegments(file, [&](unsigned char marker, const QByteArray& length, qint64 dataSize) {
        if (!KeepsFacts(marker) || head.size() + 4 + dataSize + 2 > MaxScannedBytes)
            return Segment::Skip;
        const QByteArray data = file.read(dataSize);
        if (data.size() != dataSize)
            return Segment::Stop;
        head += QByteArray("\xFF", 1) + char(marker) + length + data;
        return Segment::Read;
    });
    return head.size() > 2 ? head + QByteArray("\xFF\xD9", 2) : QByteArray();
}

bool IsFactsChunk(const QByteArray& type)
{
    return type == "IHDR" || type == "eXIf" || type == "tEXt" || type == "zTXt" || type == "iTXt";
}

QByteArray PngFactsHead(QIODevice& file)
{
    QByteArray head(PngSignature, 8);
    WalkPngChunks(file, [&](const QByteArray& header, const QByteArray& type, qint64 length) {
        if (!IsFactsChunk(type) || head.size() + 8 + length + 4 + 12 > MaxScannedBytes)
            return Segment::Skip;
        const QByteArray rest = file.read(length + 4); // data and CRC
        if (rest.size() != length + 4)
            return Segment::Stop;
        head += header + rest;
        return Segment::Read;
    });
    return head.size() > 8 ? head + QByteArray(PngEnd, 12) : QByteArray();
}
} // namespace

QByteArray ReadFacts(QIODevice& file, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg: return JpegFactsHead(file);
    case ImageFormat::Png: return PngFactsHead(file);
    case ImageFormat::Heif: // their facts are in their containers' blocks (ContainerMetadata)
    case ImageFormat::Webp:
    case ImageFormat::Avif:
    case ImageFormat::Unknown: break;
    }
    return {};
}

QByteArray Read(QIODevice& file, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg: return JpegHead(file);
    case ImageFormat::Png: return PngHead(file);
    case ImageFormat::Heif: // their orientation is in the pixels, their EXIF never read
    case ImageFormat::Webp:
    case ImageFormat::Avif:
    case ImageFormat::Unknown: break;
    }
    return {};
}

} // namespace MetadataHead
