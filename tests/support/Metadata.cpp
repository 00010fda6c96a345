// SPDX-License-Identifier: GPL-2.0-or-later
// Metadata: exiv2 on a photo held in memory, written back whole.

#include "support/Metadata.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // exiv2 0.27's AutoPtr

namespace Fixtures {

QByteArray WithMetadata(const QByteArray& photo, const std::function<void(Exiv2::Image&)>& edit)
{
    Exiv2::Image::AutoPtr image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(photo.constData()), long(photo.size()));
    // Has to come before the edit: writeMetadata writes what the image object holds, so metadata
    // not read first would be lost.
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // Reading starts at the current position, so it is moved back to the start to get the whole
    // file.
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf buffer = io.read(long(io.size()));
    // Copies the bytes, since buffer frees its own on return.
    return QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
}

void SetXmpCaption(Exiv2::Image& image, const char* text)
{
    // The prefix is exiv2's notation for the language of an alternative text.
    image.xmpData()["Xmp.dc.description"] = std::string("lang=x-default ") + text;
}

void SetExifCaption(Exiv2::Image& image, const char* text)
{
    image.exifData()["Exif.Image.ImageDescription"] = text;
}

void SetIptcCaption(Exiv2::Image& image, const char* text)
{
    image.iptcData()["Iptc.Application2.Caption"] = text;
}

void SetGps(Exiv2::Image& image, const char* latitude, const char* longitude)
{
    Exiv2::ExifData& exif = image.exifData();
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // The empty rational value fixes the type before the text is parsed: "48/1 51/1 2400/100"
    // becomes three fractions, 48 degrees, 51 minutes and 24 seconds.
    exif["Exif.GPSInfo.GPSLatitude"] = Exiv2::URationalValue();
    exif["Exif.GPSInfo.GPSLatitude"].setValue(latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = Exiv2::URationalValue();
    exif["Exif.GPSInfo.GPSLongitude"].setValue(longitude);
}

void SetTaken(Exiv2::Image& image, const char* dateTime, const char* offset)
{
    image.exifData()["Exif.Photo.DateTimeOriginal"] = dateTime;
    // The key is built from the tag number, so it does not depend on exiv2 knowing the tag by
    // name.
    if (*offset)
        image.exifData()[Exiv2::ExifKey(0x9011, "Photo").key()] = offset;
}

} // namespace Fixtures
