// SPDX-License-Identifier: GPL-2.0-or-later
// JpegEncoder: parameter checks, the TurboJPEG encode and the atomic file write.

#include "imaging/codec/JpegEncoder.h"

#include "util/fso.h"

#include <turbojpeg.h>

#include <cstdlib>

namespace {
bool ParametersValid(const JpegCoreProperties& p)
{
    return p.DIBWidth >= 1 && p.DIBHeight != 0 && p.DIBPadBytes >= 0 && p.DIBPadBytes <= 3 &&
           p.JPGWidth == p.DIBWidth && p.JPGHeight == std::abs(p.DIBHeight) && p.jquality >= 1 && p.jquality <= 100 &&
           p.Comment.size() <= JpegEncoder::MaxCommentBytes;
}

// The comment in one COM segment; nothing for an empty one.
QByteArray CommentMarker(const QByteArray& comment)
{
    if (comment.isEmpty())
        return {};
    const qsizetype length = 2 + comment.size();
    return QByteArray("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) + comment;
}
// The profile in APP2 markers, the way JPEG files carry ICC profiles: "ICC_PROFILE\0", the
// 1-based chunk number and the chunk count, then up to 65,519 bytes a marker.
QByteArray IccMarkers(const QByteArray& profile)
{
    constexpr qsizetype ChunkBytes = 65535 - 2 - 14;
    const qsizetype count = (profile.size() + ChunkBytes - 1) / ChunkBytes;
    QByteArray markers;
    for (qsizetype i = 0; i < count && count <= 255; ++i) {
        const QByteArray chunk = profile.mid(i * ChunkBytes, ChunkBytes);
        const qsizetype length = 2 + 14 + chunk.size();
        markers += QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF);
        markers += QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(count) + chunk;
    }
    return markers;
}

// The encoded file with the comment and the profile's markers after the JFIF header, which
// must come first.
QByteArray WithMarkers(QByteArray jpeg, const QByteArray& markers)
{
    if (markers.isEmpty())
        return jpeg;
    qsizetype at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        at = 4 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5]));
    return jpeg.insert(at, markers);
}
} // namespace

JpegEncoder::~JpegEncoder()
{
    if (m_encoder)
        tjDestroy(m_encoder);
}

int JpegEncoder::Init()
{
    if (!m_encoder)
        m_encoder = tjInitCompress();
    return m_encoder ? Ok : InitFailed;
}

int JpegEncoder::Fail(int status, const QString& why)
{
    m_lastError = why;
    return status;
}

int JpegEncoder::EncodeWholeImage(const JpegCoreProperties& p, QByteArray& jpeg)
{
    m_lastError.clear();
    if (!m_encoder)
        return Fail(InitFailed, QStringLiteral("the encoder is not started"));
    if (!p.DIBBytes)
        return Fail(NoPixels, QStringLiteral("no pixels to write"));
    if (!ParametersValid(p))
        return Fail(BadParameters, QStringLiteral("invalid picture parameters"));
    const int pitch = p.DIBWidth * 3 + p.DIBPadBytes;
    const int flags = p.DIBHeight < 0 ? TJFLAG_BOTTOMUP : 0;
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    const bool done = tjCompress2(m_encoder, p.DIBBytes, p.DIBWidth, pitch, p.JPGHeight, TJPF_BGR, &encoded, &size,
                                  TJSAMP_420, p.jquality, flags) == 0;
    if (done)
        jpeg = WithMarkers(QByteArray(reinterpret_cast<const char*>(encoded), qsizetype(size)),
                           CommentMarker(p.Comment) + IccMarkers(p.IccProfile));
    tjFree(encoded);
    return done ? Ok : Fail(EncodeFailed, QString::fromUtf8(tjGetErrorStr2(m_encoder)));
}

int JpegEncoder::WriteWholeImage(const JpegCoreProperties& p)
{
    if (p.JPGFile.isEmpty())
        return Fail(BadParameters, QStringLiteral("invalid picture parameters"));
    QByteArray jpeg;
    if (const int status = EncodeWholeImage(p, jpeg); status != Ok)
        return status;
    // A thumbnail's data is on disk before it takes its name, so a crash never leaves an
    // empty one; the site step flushes the folder entries once at its end.
    const ::Status written = fso::WriteFileAtomically(p.JPGFile, jpeg, nullptr, fso::Flush::DataOnly);
    return written ? Ok : Fail(WriteFailed, written.Text());
}
