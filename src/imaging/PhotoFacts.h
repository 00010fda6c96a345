// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the pages and the steps need to know of a photo beyond its pixels: its caption, when it
// was taken, whether it carries a GPS position, and its size as it is shown (upright). Read
// from the photo's metadata by the EXIF reader (modExif::GetPhotoFacts); the rules that turn
// the metadata's texts into these facts are here, as plain functions.

#include <QString>

#include <optional>

/// When a photo was taken: its EXIF DateTimeOriginal as seconds since 1970, at UTC when its
/// offset is known (else the camera's clock read as UTC), with the sub-seconds in nanoseconds.
struct TakenTime {
    qint64 Seconds = 0;
    int Nanos = 0;
    bool operator==(const TakenTime&) const = default;
    bool operator<(const TakenTime& other) const
    {
        return Seconds != other.Seconds ? Seconds < other.Seconds : Nanos < other.Nanos;
    }
};

struct PhotoFacts {
    QString Caption;                ///< cleaned (CleanCaption); "" for none
    std::optional<TakenTime> Taken; ///< nullopt: no date, or none that is a real date
    bool HasGps = false;            ///< a sane GPSLatitude and GPSLongitude are there
    int Width = 0, Height = 0;      ///< as shown upright (sides swapped for EXIF 5 to 8); 0 when unknown
    bool operator==(const PhotoFacts&) const = default;

    /// The longest caption kept, in UTF-16 code units.
    static constexpr int MaxCaption = 1000;

    /// A caption as the pages show it: control characters and runs of white space become one
    /// blank, the ends are trimmed, and a longer text is cut to MaxCaption at a character's end.
    static QString CleanCaption(const QString& text);

    /// The time of an EXIF DateTimeOriginal ("YYYY:MM:DD HH:MM:SS"), its OffsetTimeOriginal
    /// ("+HH:MM", "-HH:MM", "Z" or "" for none) and SubSecTimeOriginal (digits, "" for none);
    /// nullopt unless the date and time are real ones (an unknown offset or sub-seconds are left out).
    static std::optional<TakenTime> ParseTaken(const QString& dateTime, const QString& offset,
                                               const QString& subSeconds);

    /// True when a GPS latitude and longitude, each as degrees, minutes and seconds (rationals
    /// given as numerator and denominator pairs), name a place: every denominator non-zero,
    /// minutes and seconds under 60, within 90 and 180 degrees, and not exactly 0, 0 (what
    /// cameras write without a fix).
    static bool IsSanePosition(const qint64 latitude[6], const qint64 longitude[6]);
};
