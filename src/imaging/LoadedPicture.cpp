// LoadedPicture: choosing the decoder by the file's first bytes.

#include "imaging/LoadedPicture.h"

#include "imaging/DecoderLimits.h"
#include "imaging/ImageFormat.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <QFile>

namespace {
// A JPEG is decoded from memory; files beyond the limit are not read at all.
std::unique_ptr<LoadedPicture> OpenJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > DecoderLimits::MaxJpegFileBytes)
        return nullptr;
    QByteArray bytes = file.read(file.size()); // a bound of its own: the size just checked
    return JpegPicture::FromBytes(std::move(bytes));
}
} // namespace

std::unique_ptr<LoadedPicture> LoadedPicture::OpenFile(const QString& path)
{
    switch (DetectFileFormat(path)) {
    case ImageFormat::Jpeg: return OpenJpeg(path);
    case ImageFormat::Png: return PngPicture::FromFile(std::fopen(QFile::encodeName(path).constData(), "rb"));
    case ImageFormat::Unknown: break;
    }
    return nullptr;
}
