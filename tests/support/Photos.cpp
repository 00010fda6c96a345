// SPDX-License-Identifier: GPL-2.0-or-later
// The photo maker shared by the tests: JPEG and PNG files from known pixels (TurboJPEG and
// libpng), hand-built EXIF blocks, and small photos of one colour for the site tests.

#include "support/Photos.h"

#include <QTest>

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <map>

namespace Fixtures {

// Red and green above, blue and white below. With four different corners, each turn or mirroring
// gives its own arrangement. An odd size gives the extra column or row to the right or bottom: at
// width 5, columns 0 and 1 are left, 2 to 4 right.
Rgba Quadrants(int x, int y, int width, int height)
{
    const bool right = x >= width / 2;
    if (y < height / 2)
        return right ? Rgba{0, 255, 0} : Rgba{255, 0, 0};
    return right ? Rgba{255, 255, 255} : Rgba{0, 0, 255};
}

PixelFn Plain(Rgba colour)
{
    // The colour is captured by value, so the function may outlive the argument.
    return [colour](int, int) { return colour; };
}

std::vector<unsigned char> Interleaved(int width, int height, const PixelFn& pixel, bool cmyk)
{
    const std::size_t channels = cmyk ? 4 : 3;
    std::vector<unsigned char> out(std::size_t(width) * std::size_t(height) * channels);
    unsigned char* q = out.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, q += channels) {
            const Rgba p = pixel(x, y);
            if (!cmyk) {
                q[0] = (unsigned char)p.R, q[1] = (unsigned char)p.G, q[2] = (unsigned char)p.B;
                continue;
            }
            // Plain inks for primaries, black ink for grays; stored inverted (255 = no ink).
            const int k = 255 - std::max({p.R, p.G, p.B});
            const int rgb[3] = {p.R, p.G, p.B};
            // Pure red has k = 0 and gives 255, 0, 0 with 255 for black: full magenta and yellow
            // ink. Gray 128 has k = 127 and gives 255, 255, 255 with 128: black ink only. At k =
            // 255 the division would be by zero, so black is handled apart.
            for (int c = 0; c < 3; ++c)
                q[c] = (unsigned char)(k == 255 ? 255 : 255 - (255 - rgb[c] - k) * 255 / (255 - k));
            q[3] = (unsigned char)(255 - k);
        }
    return out;
}

QByteArray CompressJpeg(const std::vector<unsigned char>& pixels, int width, int height, int format, int subsampling,
                        int flags, int quality)
{
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The 0 after the width means rows without padding, as Interleaved makes them. With jpeg null,
    // TurboJPEG allocates the output itself.
    const int rc = tjCompress2(tj, pixels.data(), width, 0, height, format, &jpeg, &size, subsampling, quality, flags);
    // Copied before tjFree; a failed compression gives an empty array.
    QByteArray out = rc == 0 ? QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size)) : QByteArray();
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}
QByteArray Jpeg(int width, int height, const PixelFn& pixel, int subsampling, int flags, int quality)
{
    return CompressJpeg(Interleaved(width, height, pixel, false), width, height, TJPF_RGB, subsampling, flags, quality);
}

namespace {
void AppendToByteArray(png_structp png, png_bytep data, png_size_t size)
{
    // The pointer is the QByteArray that Png passed to png_set_write_fn.
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The samples of one pixel in the layout, each 0..255 before bit-depth scaling.
std::vector<int> Samples(const Rgba& p, int colorType)
{
    // The gray layouts take the red sample alone, so they show a pixel truly only when its three
    // colours are equal.
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return {p.R};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {p.R, p.A};
    case PNG_COLOR_TYPE_RGB: return {p.R, p.G, p.B};
    default: return {p.R, p.G, p.B, p.A};
    }
}

// Gives each distinct colour a number in the order it is first seen. Colours and Alphas run in
// parallel, and Index finds a colour's place in both.
struct Palette {
    std::vector<png_color> Colours;
    std::vector<png_byte> Alphas;
    std::map<std::uint32_t, int> Index;

    int Add(const Rgba& p)
    {
        // Alpha is part of the key, so one colour at two opacities gets two entries.
        const std::uint32_t key = std::uint32_t(p.R << 24 | p.G << 16 | p.B << 8 | p.A);
        // The current size is the next free place; emplace leaves an existing entry as it was, and
        // its old number is returned.
        const auto [it, added] = Index.emplace(key, int(Colours.size()));
        if (added) {
            Colours.push_back(png_color{png_byte(p.R), png_byte(p.G), png_byte(p.B)});
            Alphas.push_back(png_byte(p.A));
        }
        return it->second;
    }
};

// Packs samples of bitDepth bits, most significant first, as PNG rows hold them.
void PackRow(const std::vector<int>& samples, int bitDepth, std::vector<png_byte>& row)
{
    // Rounds up to whole bytes: three 4-bit samples are 12 bits and take 2 bytes. The zero fill
    // matters because smaller samples are combined into the bytes with "or".
    row.assign((samples.size() * std::size_t(bitDepth) + 7) / 8, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (bitDepth == 16) {
            // Repeating the byte stretches the sample over the full range: 255 becomes 65535 and
            // 0x80 becomes 0x8080.
            row[2 * i] = png_byte(samples[i]);
            row[2 * i + 1] = png_byte(samples[i]);
        } else if (bitDepth == 8) {
            row[i] = png_byte(samples[i]);
        } else {
            // For the second 2-bit sample, bit is 2 and the shift 8 - 2 - 2 = 4, so it lands just
            // below the first one.
            const std::size_t bit = i * std::size_t(bitDepth);
            row[bit / 8] |= png_byte(samples[i] << (8 - bitDepth - int(bit % 8)));
        }
    }
}

std::vector<std::vector<png_byte>> PngRows(int width, int height, const PixelFn& pixel, const PngLayout& layout,
                                           Palette& palette)
{
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            // Palette numbers go in unscaled, so the picture may have no more colours than the bit
            // depth can count, 16 at 4 bits. Other samples lose their low bits: 200 becomes 12 at
            // 4 bits and 1 at 1 bit.
            if (layout.ColorType == PNG_COLOR_TYPE_PALETTE)
                samples.push_back(palette.Add(p));
            else
                for (int s : Samples(p, layout.ColorType))
                    samples.push_back(layout.BitDepth >= 8 ? s : s >> (8 - layout.BitDepth));
        }
        PackRow(samples, layout.BitDepth, rows[std::size_t(y)]);
    }
    return rows;
}
} // namespace

QByteArray Png(int width, int height, const PixelFn& pixel, const PngLayout& layout)
{
    Palette palette;
    // The rows come first because making them fills the palette, which must be complete when the
    // PLTE chunk is set.
    std::vector<std::vector<png_byte>> rows = PngRows(width, height, pixel, layout, palette);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, and the caller gets an empty array.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToByteArray, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), layout.BitDepth, layout.ColorType,
                 layout.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.ColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.Colours.data(), int(palette.Colours.size()));
        png_set_tRNS(png, info, palette.Alphas.data(), int(palette.Alphas.size()), nullptr);
    }
    if (!layout.Exif.isEmpty())
        png_set_eXIf_1(png, info, png_uint_32(layout.Exif.size()),
                       reinterpret_cast<png_bytep>(const_cast<char*>(layout.Exif.constData())));
    // Writes the chunks set so far, so the palette, transparency and EXIF must be set before it.
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    pointers.reserve(rows.size());
    for (auto& row : rows)
        pointers.push_back(row.data());
    // Takes all the rows at once and makes the passes of an interlaced picture itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void Put16(QByteArray& out, bool bigEndian, std::uint16_t v)
{
    // 0x0112 becomes 01 12 in big-endian order and 12 01 in little-endian.
    out += bigEndian ? char(v >> 8) : char(v & 0xFF);
    out += bigEndian ? char(v & 0xFF) : char(v >> 8);
}

void Put32(QByteArray& out, bool bigEndian, std::uint32_t v)
{
    // The halves are ordered here and their bytes in Put16: 8 becomes 00 00 00 08 or 08 00 00 00.
    Put16(out, bigEndian, std::uint16_t(bigEndian ? v >> 16 : v & 0xFFFF));
    Put16(out, bigEndian, std::uint16_t(bigEndian ? v & 0xFFFF : v >> 16));
}
// Builds a TIFF block with a single directory entry. count is the number of values of the type,
// not of bytes, and value must already be in the chosen byte order.
QByteArray TiffWithEntry(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                         const QByteArray& value)
{
    QByteArray tiff = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    Put32(tiff, bigEndian, 8); // first IFD right after the header
    Put16(tiff, bigEndian, 1);
    Put16(tiff, bigEndian, tag);
    Put16(tiff, bigEndian, type);
    Put32(tiff, bigEndian, count);
    // TIFF keeps a value of up to four bytes in the entry itself, filled up with zeros at the end:
    // a SHORT of 6 is 06 00 00 00. A longer one is replaced by its offset, here 26.
    const bool inEntry = value.size() <= 4;
    if (inEntry)
        tiff += value + QByteArray(4 - value.size(), '\0');
    else
        Put32(tiff, bigEndian, 8 + 2 + 12 + 4); // value after the IFD
    Put32(tiff, bigEndian, 0);                  // no next IFD
    if (!inEntry)
        tiff += value;
    return tiff;
}

QByteArray WithExif(const QByteArray& jpeg, const QByteArray& tiff)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes but not the marker. A 26-byte TIFF block makes a
    // payload of 32 and a length of 34, written 00 22. The field has 16 bits, so the payload can
    // be at most 65533 bytes.
    const int length = int(payload.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // The segment goes right after the two bytes that start a JPEG, ahead of its other segments.
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

QByteArray Photo(int width, int height, const char* format, std::optional<std::uint16_t> orientation, Rgba colour)
{
    // Only the exact text "PNG" gives a PNG, and orientation is then ignored; other formats give a
    // JPEG.
    if (QByteArray(format) == "PNG")
        return Png(width, height, Plain(colour), PngLayout{PNG_COLOR_TYPE_RGB, 8, false, {}});
    QByteArray jpeg = Jpeg(width, height, Plain(colour), TJSAMP_420, 0, 90);
    // Without a value there is no EXIF block at all, whereas an orientation of 1 is written out.
    if (!orientation)
        return jpeg;
    QByteArray value;
    Put16(value, false, *orientation);
    return WithExif(jpeg, TiffWithEntry(false, 0x0112, 3, 1, value)); // Orientation, SHORT
}

} // namespace Fixtures

char* toString(const Fixtures::Rgba& c)
{
    // The text is newly allocated and the caller must free it. Alpha is left out, so colours that
    // differ only in alpha print alike.
    return QTest::toString(QStringLiteral("rgb(%1, %2, %3)").arg(c.R).arg(c.G).arg(c.B));
}
