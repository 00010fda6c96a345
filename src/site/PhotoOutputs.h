#pragma once
// The files the thumbnail step writes for one photo: its thumbnail, the thumbnail at twice the
// box for dense screens, and the light copy for the slideshow, all from one decode of the photo.
// Safe on any thread: each call holds its own picture and surfaces.

#include <QSize>
#include <QString>

namespace PhotoOutputs {

/// The JPEG quality of thumbnails (both sizes) and of web copies.
constexpr int ThumbQuality = 75;
constexpr int WebQuality = 85;

/// What to write for one photo; an empty path is a file not wanted this time.
struct Request {
    QString Photo; ///< the photo's path
    QString Thumb; ///< its thumbnail, fitting Box
    QString Sharp; ///< its thumbnail at twice the box
    QString Web;   ///< its web copy, fitting WebSide x WebSide, turned upright, with its colour profile
    QSize Box;
    int WebSide = 0;
};

/// How one photo went; Reason says why a write failed.
struct Outcome {
    enum Kind { Made, LoadFailed, WriteFailed } Result = Made;
    QString Reason;
};

/// Decodes the photo once and writes every wanted file. A replaced file is marked as made now.
Outcome Write(const Request& request);

} // namespace PhotoOutputs
