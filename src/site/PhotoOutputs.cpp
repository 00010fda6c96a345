// PhotoOutputs: the one open and decode of the photo, the upright turn of the web copy, and
// each JPEG with its record written through the site's files.

#include "site/PhotoOutputs.h"

#include "imaging/RaisedError.h"
#include "imaging/Renditions.h"
#include "imaging/mIntelJPEGLibrary.h"
#include "imaging/modExif.h"

#include <algorithm>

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

std::vector<std::unique_ptr<cDIBSection>> DrawAll(LoadedPicture& picture, const Request& request)
{
    std::vector<Img::Size> boxes;
    for (const Wanted& file : request.Files)
        boxes.push_back({file.Box.width(), file.Box.height()});
    return Renditions::Draw(picture, boxes);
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
    std::unique_ptr<cDIBSection> upright;
    if (file.Kind == OutputRecord::Role::Web && !(upright = Renditions::TurnedUpright(drawn, photo.Orientation)))
        return QStringLiteral("out of memory");
    QString why;
    const QByteArray jpeg = Encode(upright ? *upright : drawn, file, photoName, photo, &why);
    if (jpeg.isEmpty())
        return why;
    const Status written = files.WriteOutput(file.Area, file.Name, jpeg);
    return written ? QString() : written.Text();
}
} // namespace

bool Outcome::AllMade() const
{
    return Loaded &&
           std::all_of(WriteFailures.begin(), WriteFailures.end(), [](const QString& w) { return w.isEmpty(); });
}

Outcome Write(const SiteFiles& files, const Request& request)
{
    Outcome outcome;
    ReadPhoto photo;
    outcome.LoadFailure = LoadPhoto(files, request.Photo, &photo);
    // A photo whose data cannot be decoded, or that ends early, fails here: nothing is written.
    std::vector<std::unique_ptr<cDIBSection>> surfaces;
    if (photo.Picture)
        surfaces = DrawAll(*photo.Picture, request);
    if (surfaces.empty()) {
        if (photo.Picture)
            outcome.LoadFailure = photo.Picture->FailureReason();
        return outcome;
    }
    outcome.Loaded = true;
    for (std::size_t i = 0; i < request.Files.size(); ++i)
        outcome.WriteFailures.push_back(WriteOne(files, *surfaces[i], request.Files[i], request.Photo, photo));
    return outcome;
}

} // namespace PhotoOutputs
