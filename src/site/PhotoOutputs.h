// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The files the thumbnail step writes for one photo: its thumbnail, the thumbnail at twice the
// box for dense screens, and the light copies for the slideshow, each as a JPEG and, when asked,
// as WebP and AVIF too, all from one decode of the photo opened once, each carrying the record
// of the photo it was made from.
// Safe on any thread: each call holds its own picture and surfaces.

#include "imaging/OutputFormat.h"
#include "imaging/codec/ImageFormat.h"
#include "site/MemoryBudget.h"
#include "site/OutputRecord.h"
#include "site/SiteFiles.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <vector>

namespace PhotoOutputs {

/// The JPEG quality of thumbnails (both sizes) and of web copies.
constexpr int ThumbQuality = 75;
constexpr int WebQuality = 85;

/// The quality a file of the format and role is encoded at: JPEG 75 and 85 as above; WebP 75
/// and 80, AVIF 55 and 60, which look alike at their smaller sizes.
int QualityOf(OutputFormat::Kind format, OutputRecord::Role kind);

/// One file wanted of the photo: where it goes and what it is.
struct Wanted {
    OutputRecord::Role Kind;
    SiteFiles::Area Area;
    QString Name; ///< its file name in the area
    QSize Box;    ///< the box it fits (side x side for a web copy)
    OutputFormat::Kind Format = OutputFormat::Kind::Jpeg;
};

/// What to write for one photo.
struct Request {
    QString Photo; ///< the photo's name in the site folder
    std::vector<Wanted> Files;
};

/// How one photo went: why it could not be read ("" when it was), and why each wanted file
/// was not written, in the order of Request::Files ("" when it was).
struct Outcome {
    bool Stopped = false; ///< the stop came first: nothing is to be told (files written before it are whole)
    bool Loaded = false;
    QString LoadFailure;
    OutputRecord::PhotoIdentity Identity; ///< the photo as it was read
    std::int16_t Orientation = 1;         ///< its EXIF orientation, as the records say
    std::vector<QString> WriteFailures;
    /// True when the photo was read and every wanted file written.
    bool AllMade() const;
};

/// What a photo loop shares with each of its jobs; either may be null.
struct Shared {
    MemoryBudget* Budget = nullptr;          ///< reserved from before the decode, given back after
    const std::atomic<bool>* Stop = nullptr; ///< ends the job between rows of the decode or between files
    ImageFormats PhotoFormats;               ///< the formats read beside JPEG and PNG
};

/// Opens and decodes the photo once and writes every wanted file through files. Any failure,
/// an exception included, is the outcome's.
Outcome Write(const SiteFiles& files, const Request& request, const Shared& shared = {});

} // namespace PhotoOutputs
