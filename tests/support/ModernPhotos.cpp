// SPDX-License-Identifier: GPL-2.0-or-later
// ModernPhotos: the pixels handed to libheif as an interleaved RGB image and encoded in
// memory; to libwebp through its simple encoding calls; metadata encoded by exiv2's parsers.

#include "support/ModernPhotos.h"

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // exiv2 0.27's AutoPtr

namespace Fixtures {

namespace {
// These deleters let unique_ptr give libheif's objects back on every return path, early ones
// included.
struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct OptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};

// Makes an 8-bit image with three bytes to a pixel, asking pixel for each position row by row. The
// caller owns the result.
std::unique_ptr<heif_image, ImageRelease> RgbImage(int width, int height, const PixelFn& pixel)
{
    heif_image* made = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &made);
    std::unique_ptr<heif_image, ImageRelease> image(made);
    heif_image_add_plane(made, heif_channel_interleaved, width, height, 8);
    // libheif chooses the row length and may pad it: at width 10 a row holds 30 bytes of samples,
    // but the next one starts stride bytes on.
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(made, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = pixel(x, y);
            std::uint8_t* p = rows + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
            p[0] = std::uint8_t(c.R), p[1] = std::uint8_t(c.G), p[2] = std::uint8_t(c.B);
        }
    return image;
}

// libheif hands the finished file to this callback; userdata is the QByteArray given to
// heif_context_write, and the bytes are added to its end.
heif_error WriteTo(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Encodes the image into a new context, attaches the metadata and writes the file to memory. The
// result is empty when libheif has no encoder for the format or the encoding fails, so a test can
// tell that from a real file.
QByteArray Encoded(heif_compression_format format, heif_image* image, int orientation, int quality,
                   const MetadataBlocks& blocks = {})
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    heif_encoder* made = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), format, &made).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_encoder, EncoderRelease> encoder(made);
    heif_encoder_set_lossy_quality(made, quality);
    std::unique_ptr<heif_encoding_options, OptionsFree> options(heif_encoding_options_alloc());
    // libheif numbers its orientations 1 to 8 as EXIF does, so the number is cast as it stands; 1
    // means unturned.
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(context.get(), image, made, options.get(), &handle).code != heif_error_Ok)
        return {};
    // Metadata belongs to an encoded picture, so it can be added only once there is a handle, and
    // must be added before the context is written.
    if (!blocks.Exif.isEmpty())
        heif_context_add_exif_metadata(context.get(), handle, blocks.Exif.constData(), int(blocks.Exif.size()));
    if (!blocks.Xmp.isEmpty())
        heif_context_add_XMP_metadata(context.get(), handle, blocks.Xmp.constData(), int(blocks.Xmp.size()));
    // Releases only this reference; the context keeps the picture for the write below.
    heif_image_handle_release(handle);
    QByteArray file;
    // The 1 is the version of the heif_writer structure, which tells libheif what fields it has.
    heif_writer writer{1, WriteTo};
    heif_context_write(context.get(), &writer, &file);
    return file;
}
} // namespace

QByteArray Heic(int width, int height, const PixelFn& pixel, int orientation, const QByteArray& iccProfile,
                int exifOrientation)
{
    const auto image = RgbImage(width, height, pixel);
    // The profile is set on the image before Encoded runs, because the encoder takes it from
    // there.
    if (!iccProfile.isEmpty())
        heif_image_set_raw_color_profile(image.get(), "prof", iccProfile.constData(), std::size_t(iccProfile.size()));
    MetadataBlocks blocks;
    if (exifOrientation != 0) {
        // The value is a little-endian SHORT to match the TIFF header: orientation 6 becomes the
        // bytes 06 00.
        QByteArray value;
        Put16(value, false, std::uint16_t(exifOrientation));
        blocks.Exif = TiffWithEntry(false, 0x0112, 3, 1, value);
    }
    return Encoded(heif_compression_HEVC, image.get(), orientation, 95, blocks);
}

MetadataBlocks BlocksOf(const std::function<void(Exiv2::Image&)>& edit)
{
    // An empty JPEG image serves only to hold what edit sets. It is never written; the blocks are
    // encoded straight from its metadata.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::create(Exiv2::ImageType::jpeg);
    edit(*image);
    MetadataBlocks blocks;
    if (!image->exifData().empty()) {
        Exiv2::Blob tiff;
        // Gives a bare TIFF block, without JPEG's "Exif" prefix, which WebpWith can add.
        Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, image->exifData());
        blocks.Exif = QByteArray(reinterpret_cast<const char*>(tiff.data()), qsizetype(tiff.size()));
    }
    std::string packet;
    // encode returns 0 on success; after a failure the XMP block stays empty.
    if (!image->xmpData().empty() && Exiv2::XmpParser::encode(packet, image->xmpData()) == 0)
        blocks.Xmp = QByteArray::fromStdString(packet);
    return blocks;
}

QByteArray HeicWith(int width, int height, const PixelFn& pixel, int orientation, const MetadataBlocks& blocks,
                    bool avif)
{
    // The temporary image lives until the whole expression ends, so its raw pointer stays good
    // throughout Encoded.
    return Encoded(avif ? heif_compression_AV1 : heif_compression_HEVC, RgbImage(width, height, pixel).get(),
                   orientation, 95, blocks);
}

QByteArray Heic10Bit(int width, int height, const PixelFn& pixel)
{
    heif_image* made = nullptr;
    // Each sample takes two bytes, low byte first, so a pixel takes six although only 10 bits of
    // each sample are used.
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &made);
    const std::unique_ptr<heif_image, ImageRelease> image(made);
    heif_image_add_plane(made, heif_channel_interleaved, width, height, 10);
    int stride = 0;
    std::uint8_t* rows = heif_image_get_plane(made, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = pixel(x, y);
            std::uint8_t* p = rows + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 6;
            for (const int sample : {c.R, c.G, c.B}) {
                // Scales 0..255 to 0..1023: 255 gives 1023, and 128 gives 513, stored as the bytes
                // 01 02.
                const int wide = sample * 1023 / 255; // little-endian 16-bit words
                *p++ = std::uint8_t(wide & 0xFF);
                *p++ = std::uint8_t(wide >> 8);
            }
        }
    return Encoded(heif_compression_HEVC, made, 1, 95);
}

QByteArray Avif(int width, int height, const PixelFn& pixel)
{
    return Encoded(heif_compression_AV1, RgbImage(width, height, pixel).get(), 1, 95);
}

QByteArray Webp(int width, int height, const PixelFn& pixel, bool alpha)
{
    // Rows follow each other without padding, which is why the encoders are given width * 4 as the
    // stride.
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = pixel(x, y);
            std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(c.R), p[1] = std::uint8_t(c.G), p[2] = std::uint8_t(c.B), p[3] = std::uint8_t(c.A);
        }
    std::uint8_t* out = nullptr;
    // libwebp returns a size of 0 on failure, which makes the file empty.
    const std::size_t size = alpha ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                                   : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 90.0f, &out);
    QByteArray file(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return file;
}

QByteArray WebpWith(int width, int height, const PixelFn& pixel, const MetadataBlocks& blocks, bool exifPrefix)
{
    const QByteArray plain = Webp(width, height, pixel);
    const WebPData image{reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size())};
    // The 1 asks the mux to copy the data, as it does for the chunks below, whose bytes belong to
    // the loop.
    WebPMux* mux = WebPMuxCreate(&image, 1);
    // The length is given because the prefix ends in two zero bytes, which a plain string
    // conversion would drop.
    const QByteArray exif = exifPrefix ? QByteArray("Exif\0\0", 6) + blocks.Exif : blocks.Exif;
    // Chunk names have exactly four characters, hence the space after XMP. Empty blocks get no
    // chunk.
    for (const auto& [name, bytes] : {std::pair{"EXIF", exif}, std::pair{"XMP ", blocks.Xmp}}) {
        const WebPData chunk{reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
        if (!bytes.isEmpty())
            WebPMuxSetChunk(mux, name, &chunk, 1);
    }
    WebPData out{};
    WebPMuxAssemble(mux, &out);
    // Copied before WebPDataClear frees the assembled file.
    QByteArray file(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return file;
}

} // namespace Fixtures
