// Runs the thumbnail and orientation work on one photo as the site steps do, and prints what
// came of it: "thumbnail N KB" or "failed N KB", N the EXIF orientation and KB the process's
// peak resident memory. The corpus test runs it in a child process per photo.

#include "imaging/Img.h"
#include "imaging/RaisedError.h"
#include "imaging/modExif.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {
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
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PHOTO THUMBNAIL\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]);
    Img::JpegQuality = 75;
    bool made = Img::LoadImageFile(photo) && Img::ResizeToFit(200, 200);
    try {
        if (made)
            Img::SaveImage(QString::fromLocal8Bit(argv[2]));
    } catch (const RaisedError&) {
        made = false;
    }
    const int orientation = modExif::GetExifOrientation(photo);
    Img::ReleaseImage();
    modExif::ShutdownGdiPlus();
    std::printf("%s %d %ld\n", made ? "thumbnail" : "failed", orientation, PeakKb());
    return 0;
}
