// SPDX-License-Identifier: GPL-2.0-or-later
// Fixtures: the imaging tests' own pictures (CMYK and libjpeg-written JPEGs, patched headers)
// and readers for what the code wrote.

#include "Fixtures.h"

#include <QFile>
#include <QTest>

#include <turbojpeg.h>
#include <zlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace Fixtures {

// The true passed to Interleaved asks for four ink bytes a pixel, the layout TJPF_CMYK reads.
QByteArray AdobeCmykJpeg(int width, int height, const PixelFn& pixel)
{
    return CompressJpeg(Interleaved(width, height, pixel, true), width, height, TJPF_CMYK, TJSAMP_444, 0, 95);
}

namespace {
// Call this after the colour space is set, since both scripts depend on the component count, and
// before compression starts. The caller owns scans because info keeps a pointer into it until the
// JPEG is finished. With both flags set, the per-component script replaces the progressive one.
void ChooseScans(jpeg_compress_struct& info, const JpegLayout& layout, std::vector<jpeg_scan_info>& scans)
{
    if (layout.Progressive)
        jpeg_simple_progression(&info);
    if (!layout.ScanPerComponent)
        return;
    // Coefficients 0 to 63 with no successive approximation make each scan a complete sequential
    // one; YCbCr gets three.
    for (int c = 0; c < info.num_components; ++c)
        scans.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, 0, 63, 0, 0});
    // Taken only after the last push_back, which could move the array.
    info.scan_info = scans.data();
    info.num_scans = int(scans.size());
}
} // namespace

QByteArray LibjpegJpeg(int width, int height, const PixelFn& pixel, const JpegLayout& layout)
{
    const auto space = J_COLOR_SPACE(layout.ColorSpace);
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    const int channels = cmyk ? 4 : 3;
    const std::vector<unsigned char> pixels = Interleaved(width, height, pixel, cmyk);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error); // test pictures are well formed: an error exits the test
    jpeg_create_compress(&info);
    // A null buffer makes jpeg_mem_dest allocate its own with malloc, hence the std::free below.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Must follow jpeg_set_defaults, which picks a colour space itself, and precede the marker
    // flag, which this call resets.
    jpeg_set_colorspace(&info, space);
    info.write_Adobe_marker = layout.AdobeMarker ? TRUE : FALSE;
    std::vector<jpeg_scan_info> scans;
    ChooseScans(info, layout, scans);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(&pixels[std::size_t(info.next_scanline) * std::size_t(width * channels)]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The size is final only after jpeg_finish_compress; the bytes are copied before the buffer is
    // freed.
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return jpeg;
}

qsizetype FindJpegFrameHeader(const QByteArray& jpeg)
{
    const auto byte = [&](qsizetype i) { return i < jpeg.size() ? (unsigned char)jpeg[i] : 0u; };
    // Starts past the two-byte SOI. A segment's length counts its own two bytes but not the
    // marker's, so a length of 16 at offset 2 leads to offset 20.
    for (qsizetype i = 2; i + 4 <= jpeg.size() && byte(i) == 0xFF; i += 2 + (byte(i + 2) << 8 | byte(i + 3))) {
        const unsigned marker = byte(i + 1);
        // C4, C8 and CC lie in the SOF range but mark no frame.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i;
        // Entropy-coded data follows a scan header, so there are no more lengths to step by.
        if (marker == 0xDA)
            break;
    }
    return -1;
}

QByteArray WithJpegSize(QByteArray jpeg, int width, int height)
{
    const qsizetype sof = FindJpegFrameHeader(jpeg);
    if (sof < 0)
        return {};
    // Height comes first, high byte first, after marker, length and precision: 300 becomes 01 2C.
    // Higher bits are dropped.
    const char size[] = {char(height >> 8), char(height), char(width >> 8), char(width)};
    return jpeg.replace(sof + 5, 4, size, 4);
}

QByteArray WithPngSize(QByteArray png, std::uint32_t width, std::uint32_t height)
{
    QByteArray size;
    Put32(size, true, width);
    Put32(size, true, height);
    png.replace(16, 8, size); // IHDR data starts after the signature, length and type
    QByteArray crc;
    // The CRC covers the type and 13 data bytes, offsets 12 to 28, so it is computed after the
    // size is patched.
    Put32(crc, true, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17)));
    return png.replace(29, 4, crc);
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    Put32(chunk, true, std::uint32_t(data.size()));
    chunk += type + data;
    // Skips the length, which the CRC leaves out; type must be exactly four bytes.
    const auto* typed = reinterpret_cast<const Bytef*>(chunk.constData() + 4);
    Put32(chunk, true, std::uint32_t(crc32(0, typed, uInt(4 + data.size()))));
    return chunk;
}

QByteArray DataFile(const QString& name)
{
    return ReadBytes(QStringLiteral(QUILLFEN_IMAGING_TEST_DATA "/") + name);
}

void FillSurface(cDIBSection& surface, const PixelFn& pixel)
{
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            const Rgba p = pixel(x, y);
            // Pixels are three bytes, blue first, and SurfacePixel swaps them back.
            std::uint8_t* bgr = surface.DibDC()->RowFromTop(y) + std::ptrdiff_t(3) * x;
            bgr[0] = std::uint8_t(p.B), bgr[1] = std::uint8_t(p.G), bgr[2] = std::uint8_t(p.R);
        }
}

Rgba SurfacePixel(const cDIBSection& surface, int x, int y)
{
    const std::uint8_t* p = surface.DibDC()->RowFromTop(y) + std::ptrdiff_t(3) * x;
    return {p[2], p[1], p[0]};
}

} // namespace Fixtures
