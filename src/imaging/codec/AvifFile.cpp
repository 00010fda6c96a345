// SPDX-License-Identifier: GPL-2.0-or-later
// AvifFile: the surface's pixels handed to libheif as RGB rows top down, the file libheif
// writes with our comment box after it, and the box walk that reads it back.

#include "imaging/codec/AvifFile.h"

#include "imaging/codec/HeifLibrary.h"

#include <memory>

namespace AvifFile {

namespace {
constexpr int MaxBoxes = 64; // ours hold four: ftyp, meta, mdat, the comment
constexpr qint64 CommentHeaderBytes = 8 + 16;
// The comment box's own type: "uuid" boxes carry a 16-byte type of their maker's choosing.
const QByteArray CommentBoxId("\x48\x7f\x63\x80\xef\x71\x43\xfc\x81\xa1\x02\xa1\xfb\xc7\xff\x2e", 16);

struct ContextFree {
    void operator()(heif_context* context) const { Heif::context_free(context); }
};
struct EncoderRelease {
    void operator()(heif_encoder* encoder) const { Heif::encoder_release(encoder); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { Heif::image_release(image); }
};
struct OptionsFree {
    void operator()(heif_encoding_options* options) const { Heif::encoding_options_free(options); }
};

// True when libheif reports success; otherwise why gets its message.
bool Succeeded(const heif_error& error, QString* why)
{
    if (error.code == heif_error_Ok)
        return true;
    *why = QStringLiteral("the AVIF encoder failed: ") + QString::fromUtf8(error.message);
    return false;
}

// The surface as an interleaved RGB image, top row first, with the profile when there is one.
std::unique_ptr<heif_image, ImageRelease> ImageOf(const cDIBSection& surface, const QByteArray& iccProfile,
                                                  QString* why)
{
    const int width = surface.Width(), height = surface.Height();
    heif_image* made = nullptr;
    if (!Succeeded(Heif::image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &made), why))
        return nullptr;
    std::unique_ptr<heif_image, ImageRelease> image(made);
    if (!Succeeded(Heif::image_add_plane(made, heif_channel_interleaved, width, height, 8), why))
        return nullptr;
    int stride = 0;
    std::uint8_t* rows = Heif::image_get_plane(made, heif_channel_interleaved, &stride);
    const std::int32_t pitch = surface.BytesPerScanLine();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* bgr = surface.DIBSectionBitsPtr() + std::size_t(height - 1 - y) * pitch;
        std::uint8_t* rgb = rows + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    if (!iccProfile.isEmpty() &&
        !Succeeded(Heif::image_set_raw_color_profile(made, "prof", iccProfile.constData(), iccProfile.size()), why))
        return nullptr;
    return image;
}

// The AV1 encoder at quality, one thread (the step already keeps every core busy).
std::unique_ptr<heif_encoder, EncoderRelease> EncoderFor(heif_context* context, int quality, QString* why)
{
    heif_encoder* made = nullptr;
    if (!Succeeded(Heif::context_get_encoder_for_format(context, heif_compression_AV1, &made), why))
        return nullptr;
    std::unique_ptr<heif_encoder, EncoderRelease> encoder(made);
    const QByteArray speed = QByteArray::number(EncoderSpeed);
    if (!Succeeded(Heif::encoder_set_lossy_quality(made, quality), why) ||
        !Succeeded(Heif::encoder_set_parameter(made, "speed", speed.constData()), why) ||
        !Succeeded(Heif::encoder_set_parameter(made, "threads", "1"), why))
        return nullptr;
    return encoder;
}

heif_error AppendTo(heif_context*, const void* data, std::size_t size, void* file)
{
    static_cast<QByteArray*>(file)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

QByteArray CommentBox(const QByteArray& comment)
{
    const auto size = std::uint32_t(CommentHeaderBytes + comment.size());
    const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(length, 4) + "uuid" + CommentBoxId + comment;
}

std::uint64_t Big(const QByteArray& bytes, qsizetype at, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// True when the ftyp box's payload names avif as its major or a compatible brand.
bool IsAvifBrand(const QByteArray& payload)
{
    for (qsizetype at = 0; at + 4 <= payload.size(); at += at == 0 ? 8 : 4)
        if (payload.mid(at, 4) == "avif")
            return true;
    return false;
}

// One top-level box: its type and where its payload starts and it ends; false when its header
// cannot be read or it runs past size.
struct Box {
    QByteArray Type;
    qint64 Payload = 0, End = 0;
};
bool ReadBox(qint64 at, qint64 size, const OutputFormat::ReadAt& read, Box* box)
{
    QByteArray header;
    if (!read(at, 16, &header) || header.size() < 8)
        return false;
    std::uint64_t length = Big(header, 0, 4);
    box->Type = header.mid(4, 4);
    box->Payload = at + 8;
    if (length == 1) { // a 64-bit size follows the type
        if (header.size() < 16)
            return false;
        length = Big(header, 8, 8);
        box->Payload = at + 16;
    } else if (length == 0) { // the box runs to the end of the file
        length = std::uint64_t(size - at);
    }
    box->End = length <= std::uint64_t(size - at) ? at + qint64(length) : -1;
    return box->End >= box->Payload;
}
} // namespace

QByteArray Encode(const cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why)
{
    if (!Heif::Load()) {
        *why = QStringLiteral("libheif could not be loaded");
        return {};
    }
    const std::unique_ptr<heif_context, ContextFree> context(Heif::context_alloc());
    const auto encoder = context ? EncoderFor(context.get(), quality, why) : nullptr;
    const auto image = encoder ? ImageOf(surface, iccProfile, why) : nullptr;
    if (!image)
        return {};
    const std::unique_ptr<heif_encoding_options, OptionsFree> options(Heif::encoding_options_alloc());
    if (!Succeeded(Heif::context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr), why))
        return {};
    QByteArray file;
    heif_writer writer{1, AppendTo};
    if (!Succeeded(Heif::context_write(context.get(), &writer, &file), why))
        return {};
    return comment.isEmpty() ? file : file + CommentBox(comment);
}

OutputFormat::Look Inspect(qint64 size, const OutputFormat::ReadAt& read)
{
    Box box;
    QByteArray payload;
    if (!ReadBox(0, size, read, &box) || box.Type != "ftyp" || box.End - box.Payload > 256 ||
        !read(box.Payload, box.End - box.Payload, &payload) || !IsAvifBrand(payload))
        return {};
    OutputFormat::Look look;
    qint64 at = box.End;
    bool meta = false, data = false;
    for (int boxes = 1; boxes < MaxBoxes && at < size; ++boxes) {
        if (!ReadBox(at, size, read, &box))
            return {};
        meta = meta || box.Type == "meta";
        data = data || box.Type == "mdat";
        const qint64 length = box.End - box.Payload;
        if (box.Type == "uuid" && look.Comment.isEmpty() && length >= 16 &&
            length - 16 <= OutputFormat::MaxCommentBytes) {
            if (!read(box.Payload, length, &payload) || payload.size() != length)
                return {};
            if (payload.startsWith(CommentBoxId))
                look.Comment = payload.mid(16);
        }
        at = box.End;
    }
    look.Whole = at == size && meta && data;
    return look.Whole ? look : OutputFormat::Look{};
}

} // namespace AvifFile
