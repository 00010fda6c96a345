// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the thumbnail step's own path on any bytes as a photo of a scratch site:
// PhotoOutputs::Write draws the thumbnail, the 2x thumbnail and an upright web copy from one
// decode and writes them through SiteFiles. A photo that loads gets all three, each a whole
// JPEG that fits its box and carries its photo's record; the web copy lies across when the
// photo's orientation turns it a quarter.

#include "imaging/LoadedPicture.h"
#include "imaging/modExif.h"
#include "site/PhotoOutputs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {
using OutputRecord::Role;

const QString Photo = QStringLiteral("photo.jpg");

// The scratch site, made on the first input and kept for the run.
struct Scratch {
    QTemporaryDir Dir;
    SiteFiles Files;
    Scratch()
    {
        modExif::InitGdiPlus();
        if (!Dir.isValid() || !Files.Open(Dir.path()) || !Files.OpenArea(SiteFiles::Area::Thumbs, true) ||
            !Files.OpenArea(SiteFiles::Area::Sharp, true) || !Files.OpenArea(SiteFiles::Area::Web, true))
            __builtin_trap();
    }
};

const PhotoOutputs::Request Wanted = {Photo,
                                      {{Role::Thumb, SiteFiles::Area::Thumbs, "_thumb_photo.jpg", QSize(40, 40)},
                                       {Role::Sharp, SiteFiles::Area::Sharp, "_thumb_photo.jpg", QSize(80, 80)},
                                       {Role::Web, SiteFiles::Area::Web, "photo.jpg.jpg", QSize(96, 96)}}};

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// The written output's size, after checking it is whole, fits its box and records the photo.
QSize CheckOutput(Scratch& site, const PhotoOutputs::Wanted& file, int orientation)
{
    const SiteFiles::Output output = site.Files.ReadOutput(file.Area, file.Name);
    Check(output.State == SiteFiles::Output::Recorded);
    Check(output.Record->Photo == Photo && output.Record->Kind == file.Kind &&
          output.Record->Orientation == orientation && output.Record->BoxWidth == file.Box.width());
    const QString path = site.Dir.filePath(SiteFiles::ShownPath(file.Area, file.Name));
    const auto picture = LoadedPicture::OpenFile(path);
    Check(picture && picture->Width() >= 1 && picture->Height() >= 1);
    Check(picture->Width() <= file.Box.width() && picture->Height() <= file.Box.height());
    return {picture->Width(), picture->Height()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch site;
    for (const PhotoOutputs::Wanted& file : Wanted.Files)
        site.Files.RemoveOutput(file.Area, file.Name); // missing on the first input: nothing to remove
    QFile photo(site.Dir.filePath(Photo));
    Check(photo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(photo.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    photo.close();

    const PhotoOutputs::Outcome outcome = PhotoOutputs::Write(site.Files, Wanted);
    if (!outcome.Loaded)
        return 0;
    Check(outcome.AllMade());
    const int orientation = modExif::GetExifOrientation(site.Dir.filePath(Photo));
    const QSize thumb = CheckOutput(site, Wanted.Files[0], orientation);
    CheckOutput(site, Wanted.Files[1], orientation);
    const QSize web = CheckOutput(site, Wanted.Files[2], orientation);
    // A clearly wide thumbnail (as stored) gives a web copy that is wide, or tall once turned.
    if (thumb.width() >= 2 * thumb.height())
        Check((orientation >= 5) == (web.height() > web.width()));
    return 0;
}
