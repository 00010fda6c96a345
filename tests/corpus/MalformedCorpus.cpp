// SPDX-License-Identifier: GPL-2.0-or-later
// MalformedCorpus: the families of cases, each built from a few well-formed pictures.

#include "MalformedCorpus.h"

#include "Fixtures.h"
#include "support/ModernPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <jpeglib.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <array>

namespace MalformedCorpus {

namespace {
using Fixtures::Put16;
using Fixtures::Put32;

// Builds a list of named picture files, most of them damaged, from a few well-formed ones. Make
// builds the bases once and hands them to the family functions, which look bases up by name, alter
// a copy of the bytes and append the result to one shared vector. Small helpers take PNG and TIFF
// data apart or assemble it, so that a case breaks a chosen field while the rest stays well
// formed. WriteTo then puts the list on disk, where the part of a case's name before the slash
// becomes a folder.
struct Base {
    QString Name;
    QByteArray Bytes;
};

// The modulo keeps each channel in 0 to 255. Pixel (10, 3) gives 403 % 256 = 147, 263 % 256 = 7
// and 397 % 256 = 141.
Fixtures::Rgba Gradient(int x, int y)
{
    return {(x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y * 13 + 7) % 256};
}

// Tag 274 is EXIF's orientation, type 3 a 16-bit number. The value must be written in the block's
// own byte order, and it is not range-checked, because HostileExif passes 0, 9 and 65535.
QByteArray Orientation(bool bigEndian, std::uint16_t value)
{
    QByteArray bytes;
    Put16(bytes, bigEndian, value);
    return Fixtures::TiffWithEntry(bigEndian, 274, 3, 1, bytes);
}

QByteArray PlainJpeg(J_COLOR_SPACE space, bool adobe, bool scanPerComponent = false)
{
    return Fixtures::LibjpegJpeg(64, 48, Gradient, {space, adobe, scanPerComponent, false});
}

QByteArray PlainPng(int colorType, int bitDepth, bool interlaced, const QByteArray& exif = {})
{
    const Fixtures::PixelFn quadrants = [](int x, int y) { return Fixtures::Quadrants(x, y, 64, 48); };
    // A 4-bit palette holds at most 16 colours and 1-bit gray two levels, far fewer than Gradient
    // produces, so these layouts get the quadrant picture instead.
    const bool fewColours = colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8;
    return Fixtures::Png(64, 48, fewColours ? quadrants : Gradient, {colorType, bitDepth, interlaced, exif});
}

// One well-formed picture of each layout the decoders take.
std::vector<Base> Bases()
{
    // Little-endian, and shared by the baseline JPEG and png_rgb_exif. AddPngChunks needs the
    // latter to carry an eXIf chunk.
    const QByteArray exif6 = Orientation(false, 6);
    return {
        {"baseline", Fixtures::WithExif(Fixtures::Jpeg(64, 48, Gradient, TJSAMP_420), exif6)},
        {"progressive", Fixtures::Jpeg(64, 48, Gradient, TJSAMP_420, TJFLAG_PROGRESSIVE)},
        {"gray", Fixtures::Jpeg(64, 48, Gradient, TJSAMP_GRAY)},
        {"scan_per_component", PlainJpeg(JCS_YCbCr, false, true)},
        {"cmyk_adobe", PlainJpeg(JCS_CMYK, true)},
        {"cmyk_plain", PlainJpeg(JCS_CMYK, false)},
        {"ycck_adobe", PlainJpeg(JCS_YCCK, true)},
        {"ycck_plain", PlainJpeg(JCS_YCCK, false)},
        {"arithmetic", Fixtures::DataFile("arithmetic.jpg")},
        {"png_rgb_exif", PlainPng(PNG_COLOR_TYPE_RGB, 8, false, exif6)},
        {"png_palette", PlainPng(PNG_COLOR_TYPE_PALETTE, 4, false)},
        {"png_rgba16_interlaced", PlainPng(PNG_COLOR_TYPE_RGBA, 16, true)},
        {"png_gray1", PlainPng(PNG_COLOR_TYPE_GRAY, 1, false)},
        {"heic_turned", Fixtures::Heic(64, 48, Gradient, 6, {}, 6)},
        {"heic_alpha", Fixtures::DataFile("colors-with-alpha.heic")},
        {"avif", Fixtures::Avif(64, 48, Gradient)},
        {"webp_lossy", Fixtures::Webp(64, 48, Gradient)},
        {"webp_lossless_alpha", Fixtures::Webp(
                                    64, 48,
                                    [](int x, int y) {
                                        // At 64 x 48 the colours peak at 63 * 4 = 252 and 47 * 5 =
                                        // 235, so only alpha needs the modulo. Alpha is 0 along
                                        // the top row and left column.
                                        return Fixtures::Rgba{x * 4, y * 5, 90, (x * y) % 256};
                                    },
                                    true)},
    };
}

// A sparseSize of 0 leaves the file at exactly its bytes; WriteTo lengthens it only when
// sparseSize exceeds their count.
void Add(std::vector<Case>& cases, const QString& name, const QByteArray& bytes, qint64 sparseSize = 0)
{
    cases.push_back({name, bytes, sparseSize});
}

// An unknown name yields empty bytes rather than an error, while callers go on to search and index
// the result. Renaming an entry in Bases therefore means renaming it in each family that uses it.
QByteArray BaseNamed(const std::vector<Base>& bases, const QString& name)
{
    for (const Base& base : bases)
        if (base.Name == name)
            return base.Bytes;
    return {};
}

// Every input cut at sixteen points, from nothing to all but its last sixteenth.
void AddCuts(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    // Multiplying before dividing keeps the cut points evenly spread: for 1000 bytes and i = 5 the
    // cut falls at 5000 / 16 = 312. i = 0 gives an empty file, and the whole file is left to Make.
    for (const Base& base : bases)
        for (int i = 0; i < 16; ++i)
            Add(cases, QStringLiteral("cut/%1_%2of16").arg(base.Name).arg(i),
                base.Bytes.left(base.Bytes.size() * i / 16));
}

// Frame sizes from 0 to JPEG's 65535 over the tiny data of a 64 x 48 picture.
void AddJpegSizes(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    // 65535 is the most JPEG's 16-bit size fields can hold. Pairing each side with each other also
    // gives very long, thin frames and frames with just one side zero.
    const int sides[] = {0, 1, 8, 255, 4096, 17320, 65500, 65535};
    for (const QString kind : {"baseline", "progressive", "scan_per_component"})
        for (int width : sides)
            for (int height : sides)
                Add(cases, QStringLiteral("sof/%1_%2x%3").arg(kind).arg(width).arg(height),
                    Fixtures::WithJpegSize(BaseNamed(bases, kind), width, height));
}

// Progressive sizes whose coefficients (3 bytes a pixel at 4:2:0) just fit the decoder's
// memory budget and just pass it.
void AddBudgetEdges(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    // At 3 bytes a pixel, 8000 x 8700 needs 208,800,000 bytes and 8000 x 8800 needs 211,200,000.
    // The budget has to lie between the two for this pair to test its edge, so a changed budget
    // needs new heights.
    for (int height : {8700, 8800})
        Add(cases, QStringLiteral("budget/progressive_8000x%1").arg(height),
            Fixtures::WithJpegSize(BaseNamed(bases, "progressive"), 8000, height));
}

// Header sizes from 0 to PNG's 2^32 - 1, checksum kept valid.
void AddPngSizes(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    // PNG limits a side to 2^31 - 1, so 0x7FFFFFFF is the last legal value and the two after it
    // are illegal. They also do not fit a signed int, hence the unsigned type.
    const std::uint32_t sides[] = {0, 1, 8, 65535, 1000000, 1000001, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (std::uint32_t width : sides)
        for (std::uint32_t height : sides)
            Add(cases, QStringLiteral("ihdr/%1x%2").arg(width).arg(height),
                Fixtures::WithPngSize(BaseNamed(bases, "png_rgb_exif"), width, height));
}

// HEIF picture sizes (the "ispe" box) from 0 to 2^32 - 1 and a lossy WebP's frame sizes to its
// 16383, over the data of a 64 x 48 picture.
void AddFurtherFormatSizes(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    const std::uint32_t sides[] = {0, 1, 8, 32767, 32768, 65535, 0xFFFFFFFF};
    for (const QString kind : {"heic_turned", "avif"})
        for (std::uint32_t width : sides)
            for (std::uint32_t height : {std::uint32_t(1), std::uint32_t(48), width}) {
                // A fresh copy for each size, since replace below edits the array in place.
                QByteArray heif = BaseNamed(bases, kind);
                QByteArray size;
                Put32(size, true, width);
                Put32(size, true, height);
                // The box type's 4 letters are followed by 4 bytes of version and flags, so width
                // and height start 8 bytes after the start of "ispe". Only the first such box is
                // changed.
                Add(cases, QStringLiteral("ispe/%1_%2x%3").arg(kind).arg(width).arg(height),
                    heif.replace(heif.indexOf("ispe") + 8, 8, size));
            }
    for (const int side : {0, 1, 4096, 16383}) {
        QByteArray webp = BaseNamed(bases, "webp_lossy");
        // A lossy WebP key frame has this 3-byte start code right before its width and height, two
        // little-endian 16-bit fields. The size takes the low 14 bits of each, so 16383 fills them
        // and leaves the two scaling bits zero.
        const qsizetype frame = webp.indexOf("\x9d\x01\x2a") + 3;
        QByteArray size;
        Put16(size, false, std::uint16_t(side));
        Put16(size, false, std::uint16_t(side));
        Add(cases, QStringLiteral("vp8/%1x%1").arg(side), webp.replace(frame, 4, size));
    }
}

// The last scan of a progressive file repeated up to thousands of times, at its own size and
// at a claimed 2000 x 1500.
void AddManyScans(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    const QByteArray jpeg = BaseNamed(bases, "progressive");
    // Within compressed data JPEG follows an FF byte with 00 or a restart marker, so this pair
    // cannot turn up inside the scan's data.
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    // Runs from the scan's marker up to the two-byte end marker. In a 1000-byte file with the last
    // scan at 900, it takes 98 bytes, 900 to 997.
    const QByteArray scan = jpeg.mid(lastScan, jpeg.size() - 2 - lastScan);
    for (int repeats : {10, 100, 499, 500, 501, 1000, 3000, 5000}) {
        // The end marker is cut off and put back after the copies. The original scan stays, so 10
        // repeats make 11 copies of it in the file.
        const QByteArray many = jpeg.left(jpeg.size() - 2) + scan.repeated(repeats) + QByteArray("\xFF\xD9", 2);
        Add(cases, QStringLiteral("scans/%1").arg(repeats), many);
        Add(cases, QStringLiteral("scans/%1_2000x1500").arg(repeats), Fixtures::WithJpegSize(many, 2000, 1500));
    }
}

// Every frame type (12-bit, lossless, hierarchical, arithmetic) and sample precision.
void AddFrameTypes(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    const QByteArray jpeg = BaseNamed(bases, "baseline");
    const qsizetype sof = Fixtures::FindJpegFrameHeader(jpeg);
    // C4, C8 and CC are left out because they are not frame headers: C4 defines Huffman tables, CC
    // arithmetic conditioning, and C8 is reserved.
    for (int marker : {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF})
        for (int precision : {0, 2, 8, 12, 16}) {
            QByteArray frame = jpeg;
            // From the header's FF byte, the marker code is at 1, the two length bytes at 2 and 3,
            // and the precision at 4. The scan data stays baseline, so most cases contradict their
            // own header.
            frame[sof + 1] = char(marker);
            frame[sof + 4] = char(precision);
            Add(cases, QStringLiteral("frame/sof%1_%2bit").arg(marker - 0xC0).arg(precision), frame);
        }
}

QByteArray AdobeSegment(int transform)
{
    // The length field 0x000E counts itself and what follows: 2 + 5 letters + 6 bytes + the
    // transform = 14. The literal is split because the A of Adobe would otherwise be read as part
    // of the hex escape, and the explicit 15 keeps the embedded zeros.
    QByteArray segment("\xFF\xEE\x00\x0E"
                       "Adobe\x00\x64\x00\x00\x00\x00",
                       15);
    return segment + char(transform);
}

// Adobe's colour transform flag, every value, on CMYK, YCCK and three-channel files.
void AddAdobeTransforms(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    for (const QString name : {"cmyk_adobe", "ycck_adobe", "cmyk_plain", "baseline", "gray"})
        for (int transform : {0, 1, 2, 255}) {
            QByteArray jpeg = BaseNamed(bases, name);
            // The transform byte comes after the 5 letters and three 16-bit fields, 5 + 6 = 11
            // bytes on. Files without the segment get one at offset 2, just behind the
            // start-of-image marker.
            const qsizetype adobe = jpeg.indexOf("Adobe");
            if (adobe >= 0)
                jpeg[adobe + 11] = char(transform);
            else
                jpeg.insert(2, AdobeSegment(transform));
            Add(cases, QStringLiteral("adobe/%1_transform%2").arg(name).arg(transform), jpeg);
        }
}

// Length and checksum are not kept, so an edited list is joined again without stale values.
struct Chunk {
    QByteArray Type, Data;
};

std::vector<Chunk> SplitPng(const QByteArray& png)
{
    std::vector<Chunk> chunks;
    // Starts behind the 8-byte signature. Length, type and checksum take 12 bytes besides the
    // data, so a 13-byte IHDR at 8 puts the next chunk at 33. An empty IEND fills exactly the last
    // 12 bytes, which is why the test is <= and not <.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qsizetype(std::uint32_t((uchar)png[at] << 24 | (uchar)png[at + 1] << 16 |
                                                         (uchar)png[at + 2] << 8 | (uchar)png[at + 3]));
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QByteArray JoinPng(const std::vector<Chunk>& chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& chunk : chunks)
        png += Fixtures::PngChunk(chunk.Type, chunk.Data);
    return png;
}

// The chunks of a PNG with one more inserted before the first chunk of type before.
QByteArray WithChunk(std::vector<Chunk> chunks, const QByteArray& before, const Chunk& added)
{
    // If no chunk has the type, the search stops at the end and the new chunk goes last. The list
    // is a copy, so the caller can reuse its own for the next case.
    auto at = chunks.begin();
    while (at != chunks.end() && at->Type != before)
        ++at;
    chunks.insert(at, added);
    return JoinPng(chunks);
}

QByteArray Deflated(const QByteArray& data)
{
    // size goes in as the worst-case room for the output and comes back as the length really
    // written, to which the buffer is then trimmed.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
             uLong(data.size()));
    out.resize(qsizetype(size));
    return out;
}

// Takes the first match. An absent chunk and one without data both give empty bytes.
QByteArray ChunkData(const std::vector<Chunk>& chunks, const QByteArray& type)
{
    for (const Chunk& chunk : chunks)
        if (chunk.Type == type)
            return chunk.Data;
    return {};
}

// The PNG with one bit of the first chunk of type's checksum flipped.
QByteArray WithBadCrc(QByteArray png, const std::vector<Chunk>& chunks, const QByteArray& type)
{
    // The checksum follows the type and data. For IHDR the type is at 12, so its first byte is at
    // 12 + 4 + 13 = 29. chunks must have been split from this same png, or the offset is wrong.
    const qsizetype crc = png.indexOf(type) + 4 + ChunkData(chunks, type).size();
    png[crc] = char(png[crc] ^ 0x01);
    return png;
}

// Bad checksums, empty, doubled, misplaced and huge chunks.
void AddPngChunks(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    const QByteArray png = BaseNamed(bases, "png_rgb_exif");
    const std::vector<Chunk> chunks = SplitPng(png);
    for (const QByteArray type : {"IHDR", "eXIf", "IDAT", "IEND"}) {
        const QString name = QString::fromLatin1(type);
        Add(cases, "chunks/bad_crc_" + name, WithBadCrc(png, chunks, type));
        // The original chunk stays in the file, so this adds an empty extra one. For IEND, that
        // puts an end marker ahead of the pixel data.
        Add(cases, "chunks/empty_" + name, WithChunk(chunks, "IDAT", {type, {}}));
        Add(cases, "chunks/doubled_" + name, WithChunk(chunks, "IEND", {type, ChunkData(chunks, type)}));
        Add(cases, "chunks/after_iend_" + name, png + Fixtures::PngChunk(type, ChunkData(chunks, type)));
    }
    for (const QByteArray type : {"PLTE", "tRNS"})
        Add(cases, "chunks/empty_" + QString::fromLatin1(type), WithChunk(chunks, "IDAT", {type, {}}));
    // The new block lands ahead of the base's own, so a reader that takes the first sees 3 and one
    // that takes the last sees 6.
    Add(cases, "chunks/two_exif_3_then_6", WithChunk(chunks, "eXIf", {"eXIf", Orientation(true, 3)}));
    const QByteArray zeros(qsizetype(64) << 20, '\0'); // 64 MiB, deflated to 64 KiB
    // The 23 bytes are the 21-character keyword, its terminating zero and the compression method
    // 0. The explicit length keeps both zeros.
    const QByteArray text = QByteArray("Raw profile type exif\0\0", 23) + Deflated(zeros);
    Add(cases, "chunks/huge_zTXt", WithChunk(chunks, "IDAT", {"zTXt", text}));
    Add(cases, "chunks/huge_iCCP", WithChunk(chunks, "IDAT", {"iCCP", QByteArray("icc\0\0", 5) + Deflated(zeros)}));
    // After the 17-character keyword and its zero come the compression flag 1, the method 0, and
    // two zeros ending an empty language tag and an empty translated keyword: 22 bytes.
    const QByteArray itxt = QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflated(zeros);
    Add(cases, "chunks/huge_iTXt", WithChunk(chunks, "IDAT", {"iTXt", itxt}));
    const QByteArray comment = QByteArray("Comment\0", 8) + zeros.left(9 << 20);
    Add(cases, "chunks/large_tEXt", WithChunk(chunks, "IDAT", {"tEXt", comment}));
    // The first 33 bytes are the signature and IHDR. The added chunk declares 2,147,483,647 bytes,
    // but the file ends after the five of "short".
    Add(cases, "chunks/claims_2GiB_zTXt", png.left(33) + QByteArray("\x7F\xFF\xFF\xFFzTXtshort", 13));
}

// A TIFF block from its raw IFD entries (tag, type, count, 4 value bytes) and its links.
QByteArray Tiff(bool be, const std::vector<std::array<std::uint32_t, 4>>& entries, std::uint32_t next,
                std::uint32_t firstIfd = 8)
{
    QByteArray tiff = be ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    // The directory itself is always written at offset 8, right behind this header; another
    // firstIfd only makes the header point elsewhere.
    Put32(tiff, be, firstIfd);
    Put16(tiff, be, std::uint16_t(entries.size()));
    for (const auto& [tag, type, count, value] : entries) {
        Put16(tiff, be, std::uint16_t(tag));
        Put16(tiff, be, std::uint16_t(type));
        Put32(tiff, be, count);
        // A single 16-bit value sits in the first two of the field's four bytes. In big-endian
        // order 6 must be 00 06 00 00, while a 32-bit write would give 00 00 00 06 and read back
        // as 0.
        if (type == 3 && count == 1) {
            Put16(tiff, be, std::uint16_t(value));
            Put16(tiff, be, 0);
        } else {
            Put32(tiff, be, value);
        }
    }
    Put32(tiff, be, next);
    return tiff;
}

std::vector<std::pair<QString, QByteArray>> HostileExif(bool be)
{
    std::vector<std::array<std::uint32_t, 4>> many;
    // Tags ascend, as TIFF asks, and orientation sits deep in the list as its 274th entry with the
    // value 6.
    for (std::uint32_t tag = 1; tag <= 300; ++tag)
        many.push_back({tag, 3, 1, tag == 274 ? 6u : 1u});
    // The directory starts at 8, so a next link of 8, or an EXIF pointer (tag 0x8769) of 8, leads
    // back to itself. Three 16-bit values need 6 bytes and do not fit the field, so
    // value_past_the_end has its value read as an offset. header_only points exactly at its own
    // end.
    return {
        {"orientation_0", Orientation(be, 0)},
        {"orientation_9", Orientation(be, 9)},
        {"orientation_65535", Orientation(be, 65535)},
        {"ifd_loop", Tiff(be, {{274, 3, 1, 6}}, 8)},
        {"sub_ifd_loop", Tiff(be, {{274, 3, 1, 6}, {0x8769, 4, 1, 8}}, 0)},
        {"ifd_past_the_end", Tiff(be, {{274, 3, 1, 6}}, 0, 0xFFFFFF00)},
        {"value_past_the_end", Tiff(be, {{274, 3, 3, 0xFFFFFFF0}}, 0)},
        {"next_ifd_past_the_end", Tiff(be, {{274, 3, 1, 6}}, 0x7FFFFFFF)},
        {"300_entries", Tiff(be, many, 0)},
        {"huge_count", Tiff(be, {{274, 3, 0xFFFFFFFF, 8}, {271, 2, 0x7FFFFFFF, 8}}, 0)},
        {"header_only", Tiff(be, {}, 0).left(8)},
    };
}

// Hostile EXIF blocks in both byte orders, in a JPEG's APP1 and a PNG's eXIf.
void AddExif(std::vector<Case>& cases)
{
    const QByteArray jpeg = Fixtures::Jpeg(16, 16, Gradient, TJSAMP_444);
    for (bool be : {false, true})
        for (const auto& [name, tiff] : HostileExif(be)) {
            // The byte order is part of the name, since both passes use the same labels and would
            // otherwise write to the same files.
            const QString order = be ? "mm" : "ii";
            Add(cases, QStringLiteral("exif/jpeg_%1_%2").arg(order, name), Fixtures::WithExif(jpeg, tiff));
            Add(cases, QStringLiteral("exif/png_%1_%2").arg(order, name),
                Fixtures::Png(16, 16, Gradient, {PNG_COLOR_TYPE_RGB, 8, false, tiff}));
        }
}

// Zero-filled tails: 1 MiB after each whole file, and a half-copied file made 400 MB (sparse).
void AddZeroTails(std::vector<Case>& cases, const std::vector<Base>& bases)
{
    for (const Base& base : bases)
        Add(cases, QStringLiteral("tail/%1_1MiB").arg(base.Name), base.Bytes + QByteArray(1 << 20, '\0'));
    for (const QString name : {"baseline", "progressive", "png_rgb_exif"}) {
        const QByteArray bytes = BaseNamed(bases, name);
        // Only the first two thirds of the picture are held in memory. The full 419,430,400 bytes
        // are just a number here, applied when WriteTo resizes the file.
        Add(cases, QStringLiteral("tail/%1_cut_400MB").arg(name), bytes.left(bytes.size() * 2 / 3), qint64(400) << 20);
    }
}
} // namespace

// The untouched bases go in first, as cases of their own. AddExif takes no bases because it builds
// its own 16 x 16 pictures.
std::vector<Case> Make()
{
    const std::vector<Base> bases = Bases();
    std::vector<Case> cases;
    for (const Base& base : bases)
        Add(cases, "whole/" + base.Name, base.Bytes);
    AddCuts(cases, bases);
    AddJpegSizes(cases, bases);
    AddBudgetEdges(cases, bases);
    AddPngSizes(cases, bases);
    AddFurtherFormatSizes(cases, bases);
    AddManyScans(cases, bases);
    AddFrameTypes(cases, bases);
    AddAdobeTransforms(cases, bases);
    AddPngChunks(cases, bases);
    AddExif(cases);
    AddZeroTails(cases, bases);
    return cases;
}

// Stops at the first failure and returns false, leaving the files already written in place.
// Existing files of the same name are overwritten.
bool WriteTo(const QString& folder, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const QString path = QDir(folder).filePath(c.Name);
        QFile file(path);
        // The order matters: the case's folder must exist before the file can be opened, and the
        // resize comes after the write so that it adds zeros behind the real bytes.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(c.Bytes) != c.Bytes.size() || (c.SparseSize > c.Bytes.size() && !file.resize(c.SparseSize)))
            return false;
    }
    return true;
}

} // namespace MalformedCorpus
