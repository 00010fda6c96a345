// SPDX-License-Identifier: GPL-2.0-or-later
// mIntelJPEGLibrary: the surface handed to the encoder in place, the writer's errors, an old
// file's times carried over to its replacement, and the walk to a file's comment.

#include "imaging/mIntelJPEGLibrary.h"

#include "imaging/RaisedError.h"
#include "imaging/codec/JpegEncoder.h"
#include "util/fso.h"

#include <QFileInfo>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace mIntelJPEGLibrary {

namespace {
constexpr int WriterErrorNumber = 26001;

using FileTimes = std::array<timespec, 2>; // last access, last modification

// Through a symlink, as the write goes: the times of the file it names.
std::optional<FileTimes> ReadFileTimes(const QString& path)
{
    struct stat old {};
    if (::stat(fso::EncodePath(path).constData(), &old) != 0)
        return std::nullopt;
    return FileTimes{old.st_atim, old.st_mtim};
}

// Best effort, as the new file is already in place: on failure it keeps fresh times.
void RestoreFileTimes(const QString& path, const FileTimes& times)
{
    (void)::utimensat(AT_FDCWD, fso::EncodePath(path).constData(), times.data(), 0);
}

[[noreturn]] void RaiseWriterError(const QString& what, int status, const QString& reason)
{
    const QString program = QFileInfo(QString::fromLocal8Bit(program_invocation_short_name)).completeBaseName();
    throw RaisedError(WriterErrorNumber, program + QStringLiteral(".mIntelJPEGLibrary"), what + QString::number(status),
                      reason);
}

// The surface's memory as it lies: row filler declared, rows bottom-up (negative height).
JpegCoreProperties PropertiesFor(const cDIBSection& surface, const QString& path, int quality)
{
    JpegCoreProperties p;
    p.DIBBytes = surface.DIBSectionBitsPtr();
    p.DIBWidth = surface.Width();
    p.DIBHeight = -surface.Height();
    p.DIBPadBytes = surface.DIBSectionBitsPtr() ? surface.BytesPerScanLine() - 3 * surface.Width() : 0;
    p.JPGFile = path;
    p.JPGWidth = surface.Width();
    p.JPGHeight = surface.Height();
    p.jquality = quality;
    return p;
}

void Start(JpegEncoder& encoder)
{
    if (const int status = encoder.Init(); status != JpegEncoder::Ok)
        RaiseWriterError(QStringLiteral("Failed to initialise the IJL library: "), status, encoder.LastError());
}

constexpr unsigned char Sos = 0xDA, Eoi = 0xD9, Com = 0xFE;

// Markers that stand alone, without a length: TEM and the restart markers.
bool IsStandaloneMarker(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}
} // namespace

bool SaveJPG(cDIBSection& surface, const QString& path, int quality, const QByteArray& iccProfile)
{
    JpegEncoder encoder;
    Start(encoder);
    const std::optional<FileTimes> oldTimes = ReadFileTimes(path);
    JpegCoreProperties properties = PropertiesFor(surface, path, quality);
    properties.IccProfile = iccProfile;
    if (const int status = encoder.WriteWholeImage(properties); status != JpegEncoder::Ok)
        RaiseWriterError(QStringLiteral("Failed to save to JPG "), status, encoder.LastError());
    if (oldTimes)
        RestoreFileTimes(path, *oldTimes);
    return true;
}

QByteArray EncodeJPG(cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment)
{
    JpegEncoder encoder;
    Start(encoder);
    JpegCoreProperties properties = PropertiesFor(surface, QString(), quality);
    properties.IccProfile = iccProfile;
    properties.Comment = comment;
    QByteArray jpeg;
    if (const int status = encoder.EncodeWholeImage(properties, jpeg); status != JpegEncoder::Ok)
        RaiseWriterError(QStringLiteral("Failed to save to JPG "), status, encoder.LastError());
    return jpeg;
}

QByteArray ReadComment(const QByteArray& head)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    const qsizetype size = head.size();
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return {};
    for (qsizetype at = 2; at < size && bytes[at] == 0xFF;) {
        while (at < size && bytes[at] == 0xFF) // the marker's own 0xFF and any fill bytes
            ++at;
        if (at >= size || bytes[at] == Sos || bytes[at] == Eoi)
            break;
        const unsigned char marker = bytes[at++];
        if (IsStandaloneMarker(marker))
            continue;
        if (at + 2 > size)
            break;
        const qsizetype length = bytes[at] << 8 | bytes[at + 1];
        if (length < 2 || at + length > size)
            break;
        if (marker == Com)
            return head.mid(at + 2, length - 2);
        at += length;
    }
    return {};
}

} // namespace mIntelJPEGLibrary
