// SPDX-License-Identifier: GPL-2.0-or-later
// WebpPicture: the header read with libwebp's feature probe, the file fed to the incremental
// decoder in pieces into a frame of our own, the ICCP chunk found by the RIFF chunk walk.

#include "imaging/codec/WebpPicture.h"

#include "imaging/codec/DecoderLimits.h"
#include "imaging/codec/FrameRows.h"
#include "imaging/codec/PhotoSource.h"

#include <webp/decode.h>

#include <algorithm>

namespace {
// What the header probe reads: the RIFF header and the first chunk's, with room for either.
constexpr qint64 HeadBytes = 64;
// The decoder is fed this much at a time; a stop is taken between two pieces.
constexpr qint64 PieceBytes = qint64(256) << 10;
// The largest colour profile carried on, as for PNG's chunks.
constexpr qint64 MaxProfileBytes = DecoderLimits::MaxPngChunkBytes;
// The extended header's flag for an ICCP chunk.
constexpr unsigned char IccFlag = 0x20;
// The most chunk headers looked at for metadata: a still picture has a handful.
constexpr int MaxChunks = 64;

struct DecoderDelete {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

std::uint32_t Little32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

QByteArray ReadBytes(const PhotoSource& photo, qint64 at, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const qint64 read = photo.ReadAt(at, bytes.data(), length);
    bytes.truncate(read < 0 ? 0 : qsizetype(read));
    return bytes;
}
} // namespace

WebpPicture::WebpPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool alpha)
    : m_photo(std::move(photo)), m_width(width), m_height(height), m_alpha(alpha)
{
}

WebpPicture::~WebpPicture() = default;

std::unique_ptr<WebpPicture> WebpPicture::FromSource(std::unique_ptr<PhotoSource> photo)
{
    const QByteArray head = ReadBytes(*photo, 0, HeadBytes);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size()), &features) !=
            VP8_STATUS_OK ||
        features.has_animation || !DecoderLimits::WholeFrameSizeAllowed(features.width, features.height))
        return nullptr;
    return std::unique_ptr<WebpPicture>(
        new WebpPicture(std::move(photo), features.width, features.height, features.has_alpha != 0));
}

qint64 WebpPicture::DataBytes() const
{
    const QByteArray riff = ReadBytes(*m_photo, 0, 8);
    const qint64 declared = riff.size() == 8 ? qint64(Little32(riff.constData() + 4)) + 8 : 0;
    const qint64 allowed =
        DecoderLimits::MaxJpegMarkerBytes + std::int64_t(m_width) * m_height * DecoderLimits::MaxJpegBytesPerPixel;
    return std::min(declared, allowed);
}

std::int64_t WebpPicture::DecodeBytes(int, int) const
{
    // The frame, the file's bytes the decoder copies in, and its working rows and tables
    // (a lossless picture keeps a 32-bit row cache of its own).
    const std::int64_t pixels = std::int64_t(m_width) * m_height;
    return pixels * (m_alpha ? 4 : 3) + std::min(DataBytes(), m_photo->size()) + pixels / 4 + (std::int64_t(2) << 20);
}

QByteArray WebpPicture::ReadIccProfile() const
{
    // An extended file lists its ICCP chunk right after the VP8X header, as the format requires.
    const QByteArray head = ReadBytes(*m_photo, 12, 8 + 10 + 8);
    if (head.size() != 26 || !head.startsWith("VP8X") || !(head[8] & IccFlag) || head.mid(18, 4) != "ICCP")
        return {};
    const qint64 length = Little32(head.constData() + 22);
    if (length > MaxProfileBytes)
        return {};
    const QByteArray profile = ReadBytes(*m_photo, 12 + 26, length);
    return profile.size() == length ? profile : QByteArray();
}

QByteArray WebpPicture::Chunk(const char* fourCc, qint64 maxBytes) const
{
    // Chunks follow the 12-byte RIFF header, each a name, a little-endian size and the payload
    // padded to an even length; the walk ends where the RIFF size or the file does.
    const qint64 end = std::min(DataBytes(), m_photo->size());
    qint64 at = 12;
    for (int chunk = 0; chunk < MaxChunks && at + 8 <= end; ++chunk) {
        const QByteArray header = ReadBytes(*m_photo, at, 8);
        if (header.size() != 8)
            break;
        const qint64 length = Little32(header.constData() + 4);
        if (header.startsWith(QByteArray(fourCc, 4))) {
            if (length > maxBytes || at + 8 + length > end)
                return {};
            const QByteArray payload = ReadBytes(*m_photo, at + 8, length);
            return payload.size() == length ? payload : QByteArray();
        }
        at += 8 + length + (length & 1);
    }
    return {};
}

bool WebpPicture::DrawScaledAll(const std::vector<PixelTarget>& targets)
{
    m_failureReason.clear();
    m_stopped = false;
    if (!TargetsFit(targets, m_width, m_height))
        return false;
    const FrameRows::Layout layout = m_alpha ? FrameRows::Layout::PremultipliedBgra : FrameRows::Layout::Bgr;
    const int stride = m_width * FrameRows::BytesPerPixel(layout);
    const std::size_t frameBytes = std::size_t(stride) * std::size_t(m_height);
    const std::unique_ptr<std::uint8_t[]> frame(new std::uint8_t[frameBytes]); // every byte is decoded into
    std::unique_ptr<WebPIDecoder, DecoderDelete> decoder(
        WebPINewRGB(m_alpha ? MODE_bgrA : MODE_BGR, frame.get(), frameBytes, stride));
    if (!decoder)
        return false;
    const qint64 size = DataBytes();
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (qint64 at = 0; status == VP8_STATUS_SUSPENDED && at < size; at += PieceBytes) {
        if (StopSet())
            return DrawFailed(false, true);
        const QByteArray piece = ReadBytes(*m_photo, at, std::min(PieceBytes, size - at));
        if (piece.isEmpty())
            break;
        status = WebPIAppend(decoder.get(), reinterpret_cast<const std::uint8_t*>(piece.constData()),
                             std::size_t(piece.size()));
    }
    if (status != VP8_STATUS_OK)
        return DrawFailed(status == VP8_STATUS_SUSPENDED);
    m_iccProfile = ReadIccProfile();
    return FrameRows::Draw({frame.get(), stride, m_width, m_height, layout}, targets, [this] { return StopSet(); }) ||
           DrawFailed(false, true);
}
