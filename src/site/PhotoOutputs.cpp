// PhotoOutputs: the boxes of the wanted files, the one decode, the upright turn of the web
// copy, and each JPEG write with its failure reason.

#include "site/PhotoOutputs.h"

#include "imaging/RaisedError.h"
#include "imaging/Renditions.h"
#include "imaging/mIntelJPEGLibrary.h"
#include "imaging/modExif.h"
#include "util/fso.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace PhotoOutputs {

namespace {
// A replaced file keeps its old file's times, so it is marked as made now, or refresh would
// find its photo newer again on every run.
void MarkMadeNow(const QString& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    (void)::utimensat(AT_FDCWD, fso::EncodePath(path).constData(), times, 0);
}

// One wanted file: where it goes, its box and quality, and whether it is turned upright.
struct Output {
    QString Path;
    Img::Size Box;
    int Quality;
    bool Upright;
};

std::vector<Output> WantedOutputs(const Request& r)
{
    std::vector<Output> outputs;
    if (!r.Thumb.isEmpty())
        outputs.push_back({r.Thumb, {r.Box.width(), r.Box.height()}, ThumbQuality, false});
    if (!r.Sharp.isEmpty())
        outputs.push_back({r.Sharp, {2 * r.Box.width(), 2 * r.Box.height()}, ThumbQuality, false});
    if (!r.Web.isEmpty())
        outputs.push_back({r.Web, {r.WebSide, r.WebSide}, WebQuality, true});
    return outputs;
}

// Writes one surface; "" when done, else why not.
QString WriteJpeg(cDIBSection& surface, const Output& output, const QByteArray& profile)
{
    const bool replacing = fso::FileExists(output.Path);
    try {
        mIntelJPEGLibrary::SaveJPG(surface, output.Path, output.Quality, profile);
    } catch (const RaisedError& error) {
        return error.Reason().isEmpty() ? error.Description() : error.Reason();
    }
    if (!fso::FileExists(output.Path))
        return QStringLiteral("the file is missing after writing");
    if (replacing)
        MarkMadeNow(output.Path);
    return QString();
}
} // namespace

Outcome Write(const Request& request)
{
    const std::vector<Output> outputs = WantedOutputs(request);
    std::vector<Img::Size> boxes;
    for (const Output& output : outputs)
        boxes.push_back(output.Box);
    // A photo whose data cannot be decoded fails here, at load or while it is scaled.
    const auto picture = modExif::LoadHBitmapFromFile(request.Photo);
    std::vector<std::unique_ptr<cDIBSection>> surfaces;
    if (picture)
        surfaces = Renditions::Draw(*picture, boxes);
    if (surfaces.empty())
        return {Outcome::LoadFailed, QString()};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::unique_ptr<cDIBSection> upright;
        if (outputs[i].Upright)
            upright = Renditions::TurnedUpright(*surfaces[i], modExif::GetExifOrientation(request.Photo));
        if (outputs[i].Upright && !upright)
            return {Outcome::LoadFailed, QString()};
        cDIBSection& surface = upright ? *upright : *surfaces[i];
        const QString why = WriteJpeg(surface, outputs[i], outputs[i].Upright ? picture->IccProfile() : QByteArray());
        if (!why.isEmpty())
            return {Outcome::WriteFailed, why};
    }
    return {Outcome::Made, QString()};
}

} // namespace PhotoOutputs
