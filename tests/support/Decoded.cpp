// SPDX-License-Identifier: GPL-2.0-or-later
// Decoded: each library's simplest full decode into top-down RGB rows.

#include "support/Decoded.h"

#include <libheif/heif.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/mux.h>

#include <cstdlib>

namespace Fixtures {

Rgba Picture::At(int x, int y) const
{
    // Rows are packed without padding, so the pixel index is y * Width + x, at three bytes each:
    // with Width 4, At(1, 2) starts at byte (2 * 4 + 1) * 3 = 27. Nothing checks the range, so x
    // and y must lie inside a picture that decoded.
    const std::uint8_t* p = &Rgb[(std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 3];
    return {p[0], p[1], p[2]};
}

Picture DecodeJpeg(const QByteArray& jpeg)
{
    Picture picture;
    tjhandle tj = tjInitDecompress();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, data, (unsigned long)jpeg.size(), &picture.Width, &picture.Height, &subsampling,
                            &colorspace) == 0) {
        // The header gives the size before any pixel is decoded, so the buffer can be made to fit.
        picture.Rgb.resize(std::size_t(picture.Width) * std::size_t(picture.Height) * 3);
        // Pitch 0 means rows of exactly Width * 3 bytes, as At expects. A failed decode resets the
        // size too, so callers see Width 0.
        if (tjDecompress2(tj, data, (unsigned long)jpeg.size(), picture.Rgb.data(), picture.Width, 0, picture.Height,
                          TJPF_RGB, 0) != 0)
            picture = Picture{};
    }
    tjDestroy(tj);
    return picture;
}

Picture DecodeWebp(const QByteArray& webp)
{
    Picture picture;
    const auto* data = reinterpret_cast<const std::uint8_t*>(webp.constData());
    std::uint8_t* rgb = WebPDecodeRGB(data, std::size_t(webp.size()), &picture.Width, &picture.Height);
    if (!rgb)
        return {};
    // The pixels belong to libwebp, so they are copied before WebPFree.
    picture.Rgb.assign(rgb, rgb + std::size_t(picture.Width) * std::size_t(picture.Height) * 3);
    WebPFree(rgb);
    const WebPData file{data, std::size_t(webp.size())};
    // The 0 makes the mux refer to the caller's bytes instead of copying them, so webp must
    // outlive it.
    WebPMux* mux = WebPMuxCreate(&file, 0);
    WebPData profile{};
    // A file without a profile still returns its pixels, with IccProfile empty. The chunk is
    // copied because it isn't ours to keep once the mux is deleted.
    if (mux && WebPMuxGetChunk(mux, "ICCP", &profile) == WEBP_MUX_OK)
        picture.IccProfile = QByteArray(reinterpret_cast<const char*>(profile.bytes), qsizetype(profile.size));
    WebPMuxDelete(mux);
    return picture;
}

namespace {
// The primary picture of a HEIF context as top-down RGB rows, with its raw profile.
Picture PrimaryPicture(heif_context* context)
{
    Picture picture;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok) {
        picture.Width = heif_image_get_width(image, heif_channel_interleaved);
        picture.Height = heif_image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const std::uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        // libheif may pad its rows, so each is copied alone: at width 5 and a stride of 16, 15
        // bytes are kept and one is skipped.
        for (int y = 0; y < picture.Height; ++y)
            picture.Rgb.insert(picture.Rgb.end(), rows + std::size_t(y) * stride,
                               rows + std::size_t(y) * stride + std::size_t(picture.Width) * 3);
        picture.IccProfile.resize(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)));
        if (!picture.IccProfile.isEmpty())
            heif_image_handle_get_raw_color_profile(handle, picture.IccProfile.data());
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    return picture;
}
} // namespace

Picture DecodeAvif(const QByteArray& avif)
{
    heif_context* context = heif_context_alloc();
    Picture picture;
    // The context reads straight from avif, which must stay alive until the context is freed.
    if (heif_context_read_from_memory_without_copy(context, avif.constData(), std::size_t(avif.size()), nullptr).code ==
        heif_error_Ok)
        picture = PrimaryPicture(context);
    heif_context_free(context);
    return picture;
}

Picture Decode(const QByteArray& file)
{
    if (file.startsWith("RIFF") && file.mid(8, 4) == "WEBP")
        return DecodeWebp(file);
    // The brand after "ftyp" isn't checked. Input too short for either test falls through to the
    // JPEG decoder.
    if (file.mid(4, 4) == "ftyp")
        return DecodeAvif(file);
    return DecodeJpeg(file);
}

bool Near(const Rgba& a, const Rgba& b, int tolerance)
{
    // The limit is inclusive: with tolerance 3, 100 and 103 match but 100 and 104 don't.
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance;
}

} // namespace Fixtures
