// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Photos whose metadata exiv2 itself writes, as its own tool does: captions in XMP, EXIF and
// IPTC, the taken date, a GPS position. modExif::InitGdiPlus must have run (XMP needs it).

#include <QByteArray>

#include <exiv2/exiv2.hpp>

#include <functional>

namespace Fixtures {

/// The photo (JPEG or PNG bytes) with its metadata changed by edit and written by exiv2.
QByteArray WithMetadata(const QByteArray& photo, const std::function<void(Exiv2::Image&)>& edit);

/// Sets the caption's XMP dc:description (x-default), EXIF ImageDescription or IPTC Caption-Abstract.
void SetXmpCaption(Exiv2::Image& image, const char* text);
void SetExifCaption(Exiv2::Image& image, const char* text);
void SetIptcCaption(Exiv2::Image& image, const char* text);
/// Sets GPSLatitude and GPSLongitude from "d/1 m/1 s/100" rational texts.
void SetGps(Exiv2::Image& image, const char* latitude, const char* longitude);
/// Sets DateTimeOriginal ("YYYY:MM:DD HH:MM:SS") and, when not empty, OffsetTimeOriginal.
void SetTaken(Exiv2::Image& image, const char* dateTime, const char* offset = "");

} // namespace Fixtures
