// SPDX-License-Identifier: GPL-2.0-or-later
// GridPicture: the thumbnail read through descriptors that follow no link, the photo through
// the imaging layer's bounded decoder.

#include "app/GridPicture.h"

#include "imaging/Img.h"
#include "imaging/gui/DibImage.h"
#include "imaging/modExif.h"
#include "util/fso.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GridPicture {
namespace {
// Our thumbnails are a few kilobytes; anything far larger is not one of them.
constexpr qint64 MostThumbnailBytes = qint64(16) << 20;

// Opens name inside the folder descriptor at, following no link; -1 when it cannot.
int OpenBeneath(int at, const QString& name, int flags)
{
    if (name.isEmpty() || name.contains(u'/'))
        return -1;
    return ::openat(at, QFile::encodeName(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
}

// The bytes of thumbs/thumbName when it is a regular file of a thumbnail's size; empty otherwise.
QByteArray ThumbnailBytes(const QString& folder, const QString& thumbName)
{
    const int site = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (site < 0)
        return {};
    const int thumbs = OpenBeneath(site, QStringLiteral("thumbs"), O_RDONLY | O_DIRECTORY);
    ::close(site);
    if (thumbs < 0)
        return {};
    const int fd = OpenBeneath(thumbs, thumbName, O_RDONLY | O_NONBLOCK);
    ::close(thumbs);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MostThumbnailBytes) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return file.read(MostThumbnailBytes);
}
} // namespace

QImage ReadThumbnail(const QString& folder, const QString& thumbName, QSize box)
{
    QByteArray bytes = ThumbnailBytes(folder, thumbName);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false); // a thumbnail carries no turn of its own: the page gives it
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    const Img::Size fit = Img::FitInBox(size.width(), size.height(), box.width(), box.height());
    reader.setScaledSize(QSize(fit.Width, fit.Height));
    return reader.read();
}

QImage DecodePhoto(const QString& folder, const QString& photo, QSize box, const ImageFormats& further)
{
    Img::Workbench bench;
    if (!bench.LoadImageFile(fso::JoinPath(folder, photo), further) || !bench.ResizeToFit(box.width(), box.height()))
        return {};
    return DibImage::ToQImage(*bench.ScaledDib);
}

QImage TurnedAsThePages(const QImage& picture, int orientation)
{
    const int degrees = orientation == 3 ? 180 : orientation == 6 ? 90 : orientation == 8 ? 270 : 0;
    if (degrees == 0 || picture.isNull())
        return picture;
    return picture.transformed(QTransform().rotate(degrees));
}

QImage Load(const QString& folder, const QString& photo, const QString& thumbName, QSize box,
            const ImageFormats& further)
{
    QImage picture = ReadThumbnail(folder, thumbName, box);
    if (picture.isNull())
        picture = DecodePhoto(folder, photo, box, further);
    return TurnedAsThePages(picture, modExif::GetExifOrientation(fso::JoinPath(folder, photo)));
}

} // namespace GridPicture
