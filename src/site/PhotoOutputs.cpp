// PhotoOutputs: the one open and decode of the photo within the shared memory budget, the web
// copy drawn upright, and each JPEG with its record written through the site's files.

#include "site/PhotoOutputs.h"

#include "imaging/RaisedError.h"
#include "imaging/Renditions.h"
#include "imaging/mIntelJPEGLibrary.h"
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
QString LoadPhoto(const SiteFiles& files, const QString& name, ReadPhoto* photo)
{
    int fd = -1;
    const Status opened = files.OpenPhoto(name, &fd, &photo->Identity);
    if (!opened)
        return opened.Text();
    photo->Orientation = modExif::GetExifOrientationFromDescriptor(fd);
    photo->Picture = modExif::LoadHBitmapFromDescriptor(fd);
    files.CloseFile(fd);
    return QString(); // a file that is no picture we read fails as the designed line says, without a reason
}

// Each wanted file as a picture to draw: the web copy stands upright without its tag.
std::vector<Renditions::Wanted> Pictures(const Request& request, std::int16_t orientation)
{
    std::vector<Renditions::Wanted> pictures;
    for (const Wanted& file : request.Files)
        pictures.push_back({{file.Box.width(), file.Box.height()},
                            file.Kind == OutputRecord::Role::Web ? orientation : std::int16_t(1)});
    return pictures;
}

// What the job holds at most: the draw, and for each JPEG its encoded bytes about twice over.
std::int64_t JobBytes(const LoadedPicture& picture, const std::vector<Renditions::Wanted>& pictures)
{
    std::int64_t encoded = 0;
    for (const Renditions::Wanted& one : pictures) {
        const Img::Size size = Img::FitInBox(picture.Width(), picture.Height(), one.Box.Width, one.Box.Height);
        encoded += std::int64_t(size.Width) * size.Height * 3 / 4;
    }
    return Renditions::DrawBytes(picture, pictures) + encoded;
}

// The JPEG of one wanted file, with its record; "" and why when it cannot be encoded.
QByteArray Encode(cDIBSection& surface, const Wanted& file, const QString& photoName, const ReadPhoto& photo,
                  QString* why)
{
    const bool web = file.Kind == OutputRecord::Role::Web;
    const OutputRecord::Record record{photoName, photo.Identity,   photo.Orientation,
                                      file.Kind, file.Box.width(), file.Box.height()};
    try {
        return mIntelJPEGLibrary::EncodeJPG(surface, web ? WebQuality : ThumbQuality,
                                            web ? photo.Picture->IccProfile() : QByteArray(),
                                            OutputRecord::Encode(record));
    } catch (const RaisedError& error) {
        *why = error.Reason().isEmpty() ? error.Description() : error.Reason();
        return {};
    }
}

QString WriteOne(const SiteFiles& files, cDIBSection& drawn, const Wanted& file, const QString& photoName,
                 const ReadPhoto& photo)
{
    QString why;
    const QByteArray jpeg = Encode(drawn, file, photoName, photo, &why);
    if (jpeg.isEmpty())
        return why;
    const Status written = files.WriteOutput(file.Area, file.Name, jpeg);
    return written ? QString() : written.Text();
}

// The photo's outcome when nothing is thrown.
Outcome WriteAll(const SiteFiles& files, const Request& request, const Shared& shared)
{
    Outcome outcome;
    ReadPhoto photo;
    outcome.LoadFailure = LoadPhoto(files, request.Photo, &photo);
    outcome.Identity = photo.Identity;
    outcome.Orientation = photo.Orientation;
    if (!photo.Picture)
        return outcome;
    const std::vector<Renditions::Wanted> pictures = Pictures(request, photo.Orientation);
    const std::int64_t bytes = JobBytes(*photo.Picture, pictures);
    if (shared.Budget && !shared.Budget->Reserve(bytes, shared.Stop)) {
        outcome.Stopped = true;
        return outcome;
    }
    const MemoryBudget::Hold held(shared.Budget, bytes);
    photo.Picture->SetStop(shared.Stop);
    // A photo whose data cannot be decoded, or that ends early, fails here: nothing is written.
    const std::vector<std::unique_ptr<cDIBSection>> surfaces = Renditions::Draw(*photo.Picture, pictures);
    outcome.Stopped = photo.Picture->Stopped();
    if (surfaces.empty()) {
        outcome.LoadFailure = photo.Picture->FailureReason();
        return outcome;
    }
    outcome.Loaded = true;
    for (std::size_t i = 0; i < request.Files.size(); ++i)
        outcome.WriteFailures.push_back(WriteOne(files, *surfaces[i], request.Files[i], request.Photo, photo));
    return outcome;
}
} // namespace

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
