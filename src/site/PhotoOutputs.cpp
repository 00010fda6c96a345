// SPDX-License-Identifier: GPL-2.0-or-later
// PhotoOutputs: the one open and decode of the photo within the shared memory budget, one
// surface per box and turn (the web copies drawn upright), and each file encoded from its
// surface in its format, with its record, and written through the site's files.

#include "site/PhotoOutputs.h"

#include "imaging/Renditions.h"
#include "imaging/modExif.h"

#include <algorithm>
#include <exception>
#include <new>

namespace PhotoOutputs {

namespace {
// The photo as it was read: the open picture and what its record says of it.
struct ReadPhoto {
    std::unique_ptr<LoadedPicture> Picture;
    OutputRecord::PhotoIdentity Identity;
    std::int16_t Orientation = 1;
};

// Why the photo could not be opened ("" when it was, or when it is just no picture we read).
QString LoadPhoto(const SiteFiles& files, const QString& name, const ImageFormats& further, ReadPhoto* photo)
{
    int fd = -1;
    const Status opened = files.OpenPhoto(name, &fd, &photo->Identity);
    if (!opened)
        return opened.Text();
    photo->Orientation = modExif::GetExifOrientationFromDescriptor(fd);
    photo->Picture = modExif::LoadHBitmapFromDescriptor(fd, further);
    files.CloseFile(fd);
    return QString(); // a file that is no picture we read fails as the designed line says, without a reason
}

// The pictures to draw, one per box and turn (the web copies stand upright without their tag),
// and for each wanted file the one it is encoded from, so its formats share one surface. A
// picture that is one JPEG file goes into that file's encoder row by row: straight from the
// decode when it keeps its rows' order, so it is never held whole.
struct Drawing {
    std::vector<Renditions::Wanted> Pictures;
    std::vector<std::size_t> PictureOf;
    std::vector<std::unique_ptr<OutputFormat::StreamEncoder>> Streams; // per wanted file; null: from a surface
};

Drawing Pictures(const Request& request, std::int16_t orientation)
{
    Drawing drawing;
    for (const Wanted& file : request.Files) {
        const Renditions::Wanted picture{{file.Box.width(), file.Box.height()},
                                         file.Kind == OutputRecord::Role::Web ? OrientationFromExif(orientation)
                                                                              : Orientation::Upright};
        const auto same = std::find_if(drawing.Pictures.begin(), drawing.Pictures.end(), [&](const auto& drawn) {
            return drawn.Box.Width == picture.Box.Width && drawn.Box.Height == picture.Box.Height &&
                   drawn.Turn == picture.Turn;
        });
        drawing.PictureOf.push_back(std::size_t(same - drawing.Pictures.begin()));
        if (same == drawing.Pictures.end())
            drawing.Pictures.push_back(picture);
    }
    drawing.Streams.resize(request.Files.size());
    return drawing;
}

OutputRecord::Record RecordOf(const Wanted& file, const QString& photoName, const ReadPhoto& photo)
{
    return {photoName, photo.Identity, photo.Orientation, file.Kind, file.Box.width(), file.Box.height()};
}

// The colour profile goes into the web copies only: thumbnails stay small.
const QByteArray* ProfileFor(const Wanted& file, const ReadPhoto& photo)
{
    return file.Kind == OutputRecord::Role::Web ? &photo.Picture->IccProfile() : nullptr;
}

// A picture only one file is made of gets that file's stream encoder, when its format has one
// (JPEG), as its sink; pictures several files share stay surfaces.
void StreamWhereItCan(Drawing& drawing, const Request& request, const ReadPhoto& photo)
{
    for (std::size_t p = 0; p < drawing.Pictures.size(); ++p) {
        if (std::count(drawing.PictureOf.begin(), drawing.PictureOf.end(), p) != 1)
            continue;
        const std::size_t i =
            std::size_t(std::find(drawing.PictureOf.begin(), drawing.PictureOf.end(), p) - drawing.PictureOf.begin());
        const Wanted& file = request.Files[i];
        const Img::Size size =
            Img::FitInBox(photo.Picture->Width(), photo.Picture->Height(), file.Box.width(), file.Box.height());
        const bool swaps = SwapsSides(drawing.Pictures[p].Turn); // the upright picture's sides
        drawing.Streams[i] = OutputFormat::NewStreamEncoder(file.Format, swaps ? size.Height : size.Width,
                                                            swaps ? size.Width : size.Height,
                                                            QualityOf(file.Format, file.Kind), ProfileFor(file, photo),
                                                            OutputRecord::Encode(RecordOf(file, request.Photo, photo)));
        drawing.Pictures[p].Sink = drawing.Streams[i].get();
    }
}

// What the job holds at most: the draw, each file's encoded bytes (at most about three quarters
// of a byte a pixel), the streams' encoders (all at once, during the decode) and the working
// memory of the largest encode from a surface (one runs at a time).
std::int64_t JobBytes(const LoadedPicture& picture, const Request& request, const Drawing& drawing)
{
    std::int64_t encoded = 0, streams = 0, working = 0;
    for (std::size_t i = 0; i < request.Files.size(); ++i) {
        const Wanted& file = request.Files[i];
        const Img::Size size = Img::FitInBox(picture.Width(), picture.Height(), file.Box.width(), file.Box.height());
        encoded += std::int64_t(size.Width) * size.Height * 3 / 4;
        if (drawing.Streams[i])
            streams += OutputFormat::StreamWorkingBytes(std::max(size.Width, size.Height));
        else
            working = std::max(working, OutputFormat::WorkingBytes(file.Format, size.Width, size.Height));
    }
    return Renditions::DrawBytes(picture, drawing.Pictures) + encoded + streams + working;
}

// The file of one wanted output in its format, with its record, from its stream or its surface;
// "" and why when it cannot be encoded.
QByteArray Encode(const Drawing& drawing, const std::vector<std::unique_ptr<cDIBSection>>& surfaces, std::size_t i,
                  const Request& request, const ReadPhoto& photo, QString* why)
{
    if (drawing.Streams[i])
        return drawing.Streams[i]->TakeFile(why);
    const Wanted& file = request.Files[i];
    const QByteArray* profile = ProfileFor(file, photo);
    return OutputFormat::Encode(file.Format, *surfaces[drawing.PictureOf[i]], QualityOf(file.Format, file.Kind),
                                profile ? *profile : QByteArray(),
                                OutputRecord::Encode(RecordOf(file, request.Photo, photo)), why);
}

QString WriteOne(const SiteFiles& files, const Drawing& drawing,
                 const std::vector<std::unique_ptr<cDIBSection>>& surfaces, std::size_t i, const Request& request,
                 const ReadPhoto& photo)
{
    QString why;
    const QByteArray encoded = Encode(drawing, surfaces, i, request, photo, &why);
    if (encoded.isEmpty())
        return why;
    const Status written = files.WriteOutput(request.Files[i].Area, request.Files[i].Name, encoded);
    return written ? QString() : written.Text();
}

// The photo's outcome when nothing is thrown.
Outcome WriteAll(const SiteFiles& files, const Request& request, const Shared& shared)
{
    Outcome outcome;
    ReadPhoto photo;
    outcome.LoadFailure = LoadPhoto(files, request.Photo, shared.PhotoFormats, &photo);
    outcome.Identity = photo.Identity;
    outcome.Orientation = photo.Orientation;
    if (!photo.Picture)
        return outcome;
    Drawing drawing = Pictures(request, photo.Orientation);
    StreamWhereItCan(drawing, request, photo);
    const std::int64_t bytes = JobBytes(*photo.Picture, request, drawing);
    if (shared.Budget && !shared.Budget->Reserve(bytes, shared.Stop)) {
        outcome.Stopped = true;
        return outcome;
    }
    const MemoryBudget::Hold held(shared.Budget, bytes);
    photo.Picture->SetStop(shared.Stop);
    // A photo whose data cannot be decoded, or that ends early, fails here: nothing is written.
    const std::vector<std::unique_ptr<cDIBSection>> surfaces = Renditions::Draw(*photo.Picture, drawing.Pictures);
    outcome.Stopped = photo.Picture->Stopped();
    if (surfaces.empty()) {
        outcome.LoadFailure = photo.Picture->FailureReason();
        return outcome;
    }
    outcome.Loaded = true;
    for (std::size_t i = 0; i < request.Files.size(); ++i) {
        // An AVIF encode takes up to a second and cannot be cut short: a stop is taken between
        // two files. Those written are whole; the photo counts as not tried, the rest come next run.
        if (i > 0 && shared.Stop && shared.Stop->load()) {
            outcome.Stopped = true;
            return outcome;
        }
        outcome.WriteFailures.push_back(WriteOne(files, drawing, surfaces, i, request, photo));
    }
    return outcome;
}
} // namespace

int QualityOf(OutputFormat::Kind format, OutputRecord::Role kind)
{
    const bool web = kind == OutputRecord::Role::Web;
    switch (format) {
    case OutputFormat::Kind::Jpeg: return web ? WebQuality : ThumbQuality;
    case OutputFormat::Kind::Webp: return web ? 80 : 75;
    case OutputFormat::Kind::Avif: return web ? 60 : 55;
    }
    return ThumbQuality;
}

bool Outcome::AllMade() const
{
    return Loaded &&
           std::all_of(WriteFailures.begin(), WriteFailures.end(), [](const QString& w) { return w.isEmpty(); });
}

Outcome Write(const SiteFiles& files, const Request& request, const Shared& shared)
{
    // On a worker thread nothing may escape: whatever is thrown fails this photo alone.
    Outcome failed;
    try {
        return WriteAll(files, request, shared);
    } catch (const std::bad_alloc&) {
        failed.LoadFailure = QStringLiteral("out of memory");
    } catch (const std::exception& error) {
        failed.LoadFailure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failed.LoadFailure = QStringLiteral("an unexpected error");
    }
    return failed;
}

} // namespace PhotoOutputs
