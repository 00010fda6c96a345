// SPDX-License-Identifier: GPL-2.0-or-later
// WebpFile: the surface's pixels handed to libwebp as ARGB rows top down, the encoded picture
// put in an extended WebP with libwebpmux, and the chunk walk that reads it back.

#include "imaging/codec/WebpFile.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace WebpFile {

namespace {
// The walk in Inspect gives up after this many chunks; a file with more leaves it short of the end
// and is reported as not whole.
constexpr int MaxChunks = 64; // ours hold four: VP8X, ICCP, VP8, the comment

// Frees the pixel buffers the picture owns, not the struct itself, which lives on the stack of
// EncodePicture; WriterClear does the same for the writer's memory.
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct WriterClear {
    void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};
struct MuxDelete {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

QString EncodeError(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return QStringLiteral("out of memory");
    case VP8_ENC_ERROR_BAD_DIMENSION: return QStringLiteral("larger than WebP's %1 pixels a side").arg(MaxSide);
    default: return QStringLiteral("the WebP encoder failed (error %1)").arg(int(error));
    }
}

// Copies the bottom-up BGR surface into the picture's ARGB rows, top row first.
void FillArgb(const cDIBSection& surface, WebPPicture& picture)
{
    const int width = surface.Width(), height = surface.Height();
    const std::int32_t pitch = surface.BytesPerScanLine();
    for (int y = 0; y < height; ++y) {
        // The surface's last row in memory is the top of the picture: with height 3, y = 0 reads
        // row 2 and y = 2 reads row 0. Widening to size_t keeps the offset from overflowing an
        // int.
        const std::uint8_t* bgr = surface.DIBSectionBitsPtr() + std::size_t(height - 1 - y) * pitch;
        // argb_stride counts pixels, not bytes, and may be larger than the width.
        std::uint32_t* argb = picture.argb + std::size_t(y) * picture.argb_stride;
        // Each value is 0xAARRGGBB with alpha forced opaque: the bytes 10 20 30 (blue, green, red,
        // in hex) become 0xFF302010.
        for (int x = 0; x < width; ++x, bgr += 3)
            argb[x] = 0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
    }
}

// The lossy VP8 bitstream of the surface, as a simple WebP file; empty and why on failure.
QByteArray EncodePicture(const cDIBSection& surface, int quality, QString* why)
{
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        *why = QStringLiteral("the WebP encoder does not match its headers");
        return {};
    }
    config.quality = float(quality);
    config.method = EncoderMethod;
    // Must be set before WebPPictureAlloc, which uses it to choose between the argb buffer and YUV
    // planes; FillArgb writes into argb.
    picture.use_argb = 1;
    picture.width = surface.Width();
    picture.height = surface.Height();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // Clears the encoder's output on every return below, a failed encode's partial bytes included.
    const std::unique_ptr<WebPMemoryWriter, WriterClear> written(&writer);
    // The sides are tested before anything is allocated, so a side of 16384 gets the size message
    // and not the memory one.
    if (picture.width > MaxSide || picture.height > MaxSide || !WebPPictureAlloc(&picture)) {
        *why = EncodeError(picture.width > MaxSide || picture.height > MaxSide ? VP8_ENC_ERROR_BAD_DIMENSION
                                                                               : VP8_ENC_ERROR_OUT_OF_MEMORY);
        return {};
    }
    const std::unique_ptr<WebPPicture, PictureFree> held(&picture);
    FillArgb(surface, picture);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture)) {
        *why = EncodeError(picture.error_code);
        return {};
    }
    // The bytes are copied into the array before the guards release the writer's buffer.
    return QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
}

// A view that owns nothing: bytes must stay alive and unchanged for as long as the result is used.
WebPData DataOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

// The simple file with the profile and the comment added, as an extended WebP file.
QByteArray WithChunks(const QByteArray& simple, const QByteArray& iccProfile, const QByteArray& comment, QString* why)
{
    const std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxNew());
    const WebPData image = DataOf(simple), profile = DataOf(iccProfile), note = DataOf(comment);
    // The 0 tells libwebpmux not to copy, so the mux points into the caller's arrays until it is
    // assembled. After a first failure the later steps are skipped.
    bool set = mux && WebPMuxSetImage(mux.get(), &image, 0) == WEBP_MUX_OK;
    set = set && (iccProfile.isEmpty() || WebPMuxSetChunk(mux.get(), "ICCP", &profile, 0) == WEBP_MUX_OK);
    set = set && (comment.isEmpty() || WebPMuxSetChunk(mux.get(), CommentChunk, &note, 0) == WEBP_MUX_OK);
    WebPData assembled;
    WebPDataInit(&assembled);
    if (!set || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        *why = QStringLiteral("the WebP container could not be put together");
        return {};
    }
    // The assembled buffer belongs to libwebp, so it is copied before it is cleared.
    QByteArray file(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    return file;
}

std::uint32_t Little32(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    // The bytes are widened before the shift, as a top byte of 0x80 or more would overflow a
    // signed int. 1A 02 00 00 gives 0x21A, 538. Nothing is checked here: callers first make sure
    // that four bytes follow at.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}
} // namespace

QByteArray Encode(const cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why)
{
    QByteArray simple = EncodePicture(surface, quality, why);
    // On failure why is already set; with nothing to attach, the simple file is the result.
    if (simple.isEmpty() || (iccProfile.isEmpty() && comment.isEmpty()))
        return simple;
    return WithChunks(simple, iccProfile, comment, why);
}

OutputFormat::Look Inspect(qint64 size, const OutputFormat::ReadAt& read)
{
    QByteArray header;
    // 20 bytes are the 12-byte RIFF header and one chunk header. The RIFF size leaves out its own
    // first 8 bytes, so a file of 1000 bytes must declare 992.
    if (size < 20 || !read(0, 12, &header) || header.size() != 12 || !header.startsWith("RIFF") ||
        header.mid(8, 4) != "WEBP" || qint64(Little32(header, 4)) + 8 != size)
        return {};
    OutputFormat::Look look;
    qint64 at = 12;
    for (int chunk = 0; chunk < MaxChunks && at + 8 <= size; ++chunk) {
        if (!read(at, 8, &header) || header.size() != 8)
            return {};
        const qint64 length = Little32(header, 4);
        // An odd payload is followed by one padding byte that its length does not count: length 5
        // takes 8 + 5 + 1 = 14 bytes. In 64 bits even the largest length cannot overflow.
        const qint64 end = at + 8 + length + (length & 1);
        if (end > size)
            return {};
        // An oversized comment is passed over and the walk goes on, while a failed or short read
        // rejects the whole file.
        if (header.startsWith(CommentChunk) && look.Comment.isEmpty() && length <= OutputFormat::MaxCommentBytes &&
            (!read(at + 8, length, &look.Comment) || look.Comment.size() != length))
            return {};
        at = end;
    }
    // One to seven stray bytes at the end stop the loop with at below size, and a comment already
    // found is then dropped too.
    look.Whole = at == size;
    return look.Whole ? look : OutputFormat::Look{};
}

} // namespace WebpFile
