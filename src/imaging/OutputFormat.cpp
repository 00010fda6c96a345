// SPDX-License-Identifier: GPL-2.0-or-later
// OutputFormat: the three kinds' names, one entry to their encoders, and the look at a file
// through its first bytes read once.

#include "imaging/OutputFormat.h"

#include "imaging/RaisedError.h"
#include "imaging/codec/AvifFile.h"
#include "imaging/codec/JpegRowEncoder.h"
#include "imaging/codec/WebpFile.h"
#include "imaging/mIntelJPEGLibrary.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace OutputFormat {

namespace {
constexpr qint64 HeadBytes = 4096; // a JPEG's record follows its JFIF header: well inside this

// The same reads, the file's first bytes read once and the reads inside them answered from there.
ReadAt HeadCached(qint64 size, const ReadAt& read)
{
    auto head = std::make_shared<std::optional<QByteArray>>();
    return [head, size, read](qint64 offset, qint64 length, QByteArray* bytes) {
        if (!*head) {
            QByteArray first;
            if (!read(0, std::min(HeadBytes, size), &first))
                return false;
            *head = first;
        }
        if (offset >= 0 && offset + length <= (*head)->size()) {
            *bytes = (*head)->mid(offset, length);
            return true;
        }
        return read(offset, length, bytes);
    };
}

// A JPEG is whole from its start marker to its end marker; its record is its first comment.
Look JpegLook(qint64 size, const ReadAt& read)
{
    QByteArray head, tail;
    if (size < 4 || !read(0, std::min(HeadBytes, size), &head) || !read(size - 2, 2, &tail))
        return {};
    if (!head.startsWith("\xFF\xD8") || tail != QByteArray("\xFF\xD9", 2))
        return {};
    return {true, mIntelJPEGLibrary::ReadComment(head)};
}

QByteArray EncodeJpeg(cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                      QString* why)
{
    try {
        return mIntelJPEGLibrary::EncodeJPG(surface, quality, iccProfile, comment);
    } catch (const RaisedError& error) {
        *why = error.Reason().isEmpty() ? error.Description() : error.Reason();
        return {};
    }
}
} // namespace

QString Extension(Kind kind)
{
    // Literals, as names are tested against these one by one: no text is built per name.
    switch (kind) {
    case Kind::Jpeg: break;
    case Kind::Webp: return QStringLiteral(".webp");
    case Kind::Avif: return QStringLiteral(".avif");
    }
    return QStringLiteral(".jpg");
}

QString DisplayName(Kind kind)
{
    switch (kind) {
    case Kind::Jpeg: return QStringLiteral("JPEG");
    case Kind::Webp: return QStringLiteral("WebP");
    case Kind::Avif: return QStringLiteral("AVIF");
    }
    return {};
}

QString DisplayNames(const QList<Kind>& kinds)
{
    QStringList names;
    for (const Kind kind : kinds)
        names << DisplayName(kind);
    return names.join(QStringLiteral(", "));
}

QString Word(Kind kind)
{
    return DisplayName(kind).toLower();
}

Kind OfName(const QString& name)
{
    for (const Kind kind : {Kind::Webp, Kind::Avif})
        if (name.endsWith(Extension(kind)))
            return kind;
    return Kind::Jpeg;
}

QByteArray Encode(Kind kind, cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why)
{
    if (kind == Kind::Jpeg)
        return EncodeJpeg(surface, quality, iccProfile, comment, why);
    // The further formats' encoders take only what they can write whole.
    if (!surface.DIBSectionBitsPtr() || quality < 1 || quality > 100 || comment.size() > MaxCommentBytes) {
        *why = QStringLiteral("no picture, a quality outside 1 to 100 or a comment too long");
        return {};
    }
    switch (kind) {
    case Kind::Jpeg: break;
    case Kind::Webp: return WebpFile::Encode(surface, quality, iccProfile, comment, why);
    case Kind::Avif: return AvifFile::Encode(surface, quality, iccProfile, comment, why);
    }
    return {};
}

std::unique_ptr<StreamEncoder> NewStreamEncoder(Kind kind, int width, int height, int quality,
                                                const QByteArray* iccProfile, const QByteArray& comment)
{
    if (kind != Kind::Jpeg)
        return nullptr;
    return std::make_unique<JpegRowEncoder>(width, height, quality, comment, iccProfile);
}

std::int64_t StreamWorkingBytes(int width)
{
    return JpegRowEncoder::WorkingBytes(width);
}

std::int64_t WorkingBytes(Kind kind, int width, int height)
{
    // Peaks measured over the JPEG-only step on camera photos copied at 3 and 12 MP, with a
    // margin: libwebp's ARGB and YUV pictures and its token buffers, about 6 to 7 bytes a pixel;
    // libheif's RGB copy and the AV1 encoder's frames and analysis, about 20 to 22.
    const std::int64_t pixels = std::int64_t(width) * height;
    switch (kind) {
    case Kind::Jpeg: return 0;
    case Kind::Webp: return pixels * 9;
    case Kind::Avif: return pixels * 24 + (8 << 20);
    }
    return 0;
}

Look Inspect(Kind kind, qint64 size, const ReadAt& read)
{
    const ReadAt cached = HeadCached(size, read);
    switch (kind) {
    case Kind::Jpeg: return JpegLook(size, cached);
    case Kind::Webp: return WebpFile::Inspect(size, cached);
    case Kind::Avif: return AvifFile::Inspect(size, cached);
    }
    return {};
}

} // namespace OutputFormat
