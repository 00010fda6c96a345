// LoadedPicture: choosing the decoder by the file's first bytes; both read the open file as
// they decode, so no file is read whole into memory.

#include "imaging/LoadedPicture.h"

#include "imaging/ImageFormat.h"
#include "imaging/JpegPicture.h"
#include "imaging/PngPicture.h"

#include <QFile>

std::unique_ptr<LoadedPicture> LoadedPicture::OpenFile(const QString& path)
{
    switch (DetectFileFormat(path)) {
    case ImageFormat::Jpeg: return JpegPicture::FromFile(std::fopen(QFile::encodeName(path).constData(), "rb"));
    case ImageFormat::Png: return PngPicture::FromFile(std::fopen(QFile::encodeName(path).constData(), "rb"));
    case ImageFormat::Unknown: break;
    }
    return nullptr;
}
