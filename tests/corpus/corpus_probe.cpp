// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the thumbnail step's own path on one photo and prints what came of it: the photo is put
// in a scratch site and PhotoOutputs::Write, through that site's SiteFiles, asked for the
// thumbnail, the thumbnail at twice the box and an upright web copy from its one decode.
// Prints "thumbnail N KB" when all three were written as whole JPEGs with their record,
// "failed N KB" when the photo did not load, "unwritten N KB" (and why, on standard error)
// when it loaded but an output was not written; N is the EXIF orientation as the step reads
// it (0 when the facts the scan reads are not sound) and KB the process's peak resident
// memory. The corpus test runs it in a child per photo.

#include "imaging/modExif.h"
#include "site/PhotoOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>

namespace {
const QString PhotoName = QStringLiteral("photo.jpg");
constexpr int ThumbSide = 200;
constexpr int WebSide = 1024;

// This process's peak resident memory in KiB (VmHWM: unlike getrusage after a spawn, it counts
// nothing of the parent).
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// A new site folder whose one photo is a link to the given file (the step follows a photo's link).
bool MakeSite(const QString& photo, const QString& site)
{
    return QDir().mkdir(site) && QFile::link(QFileInfo(photo).absoluteFilePath(), site + '/' + PhotoName);
}

// The three outputs the thumbnail step writes with --hidpi and --web.
PhotoOutputs::Request AllOutputs()
{
    using OutputRecord::Role;
    const QString thumb = QStringLiteral("_thumb_photo.jpg");
    return {PhotoName,
            {{Role::Thumb, SiteFiles::Area::Thumbs, thumb, QSize(ThumbSide, ThumbSide)},
             {Role::Sharp, SiteFiles::Area::Sharp, thumb, QSize(2 * ThumbSide, 2 * ThumbSide)},
             {Role::Web, SiteFiles::Area::Web, PhotoName + ".jpg", QSize(WebSide, WebSide)}}};
}

// Why one output, reported written, is not a whole JPEG carrying its record; "" when it is.
QString CheckWritten(const SiteFiles& files, const PhotoOutputs::Wanted& file)
{
    const SiteFiles::Output output = files.ReadOutput(file.Area, file.Name);
    if (output.State != SiteFiles::Output::Recorded || output.Record->Kind != file.Kind)
        return SiteFiles::ShownPath(file.Area, file.Name) + QStringLiteral(": not a whole JPEG with its record");
    return {};
}

// The outputs' failures, one a line; "" when every output was written whole.
QString WriteFailures(const SiteFiles& files, const PhotoOutputs::Request& request,
                      const PhotoOutputs::Outcome& outcome)
{
    QString failures;
    for (std::size_t i = 0; i < request.Files.size(); ++i) {
        const QString why =
            outcome.WriteFailures[i].isEmpty() ? CheckWritten(files, request.Files[i]) : outcome.WriteFailures[i];
        if (!why.isEmpty())
            failures += why + '\n';
    }
    return failures;
}

// The photo's EXIF orientation as the step reads it, from the photo opened by the site, after
// its facts are read as the scan reads them; 0 (no orientation) when those are not sound.
int Orientation(const SiteFiles& files)
{
    int fd = -1;
    OutputRecord::PhotoIdentity identity;
    if (!files.OpenPhoto(PhotoName, &fd, &identity))
        return 0;
    const PhotoFacts facts = modExif::GetPhotoFacts(fd);
    const int orientation = modExif::GetExifOrientationFromDescriptor(fd);
    files.CloseFile(fd);
    return facts.Width >= 0 && facts.Height >= 0 ? orientation : 0;
}

// The probe's line for the photo in the site; why an output failed goes to standard error.
QByteArray Probe(SiteFiles& files)
{
    for (const SiteFiles::Area area : {SiteFiles::Area::Thumbs, SiteFiles::Area::Sharp, SiteFiles::Area::Web})
        if (const Status opened = files.OpenArea(area, true); !opened)
            return "area not opened: " + opened.Text().toUtf8();
    modExif::InitGdiPlus();
    const PhotoOutputs::Request request = AllOutputs();
    const PhotoOutputs::Shared readsEveryFormat{
        nullptr, nullptr, {ImageFormat::Heif, ImageFormat::Webp, ImageFormat::Avif}};
    const PhotoOutputs::Outcome outcome = PhotoOutputs::Write(files, request, readsEveryFormat);
    const QString failures = outcome.Loaded ? WriteFailures(files, request, outcome) : QString();
    std::fputs(qUtf8Printable(failures), stderr);
    const char* result = !outcome.Loaded ? "failed" : failures.isEmpty() ? "thumbnail" : "unwritten";
    return QByteArray(result) + ' ' + QByteArray::number(Orientation(files));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PHOTO NEW_SITE_FOLDER\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]), site = QString::fromLocal8Bit(argv[2]);
    SiteFiles files;
    if (!MakeSite(photo, site) || !files.Open(site)) {
        std::fprintf(stderr, "%s: cannot make the site %s\n", argv[0], argv[2]);
        return 2;
    }
    const QByteArray line = Probe(files);
    files.Close();
    modExif::ShutdownGdiPlus();
    std::printf("%s %ld\n", line.constData(), PeakKb());
    return 0;
}
