// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The picture formats the site's outputs are written in: JPEG always, WebP and AVIF when the
// site asks for them. For each: its file name ending, its encoder, and the look at a file of it
// that tells, from a few small reads, whether the file is whole and which comment (the output's
// record) it carries.

#include "imaging/cDIBSection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace OutputFormat {

enum class Kind { Jpeg, Webp, Avif };

/// Every kind, JPEG first.
inline constexpr Kind AllKinds[] = {Kind::Jpeg, Kind::Webp, Kind::Avif};

/// The file name ending of a kind: ".jpg", ".webp", ".avif".
QString Extension(Kind kind);
/// How log lines and menus name a kind: "JPEG", "WebP", "AVIF".
QString DisplayName(Kind kind);
/// The kinds as a log line lists them: "JPEG, WebP, AVIF".
QString DisplayNames(const QList<Kind>& kinds);
/// The word the command line, the settings and the pages use for a kind: "jpeg", "webp", "avif".
QString Word(Kind kind);
/// The kind whose Extension ends name; JPEG for any other name.
Kind OfName(const QString& name);

/// The largest comment every kind carries.
constexpr qsizetype MaxCommentBytes = 65533;

/// The ready surface as a file of the kind at quality (1..100), carrying iccProfile and comment
/// (at most MaxCommentBytes) when they are not empty; empty, and why in *why, when it cannot be made.
QByteArray Encode(Kind kind, cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why);

/// An encoder that takes a picture's rows in order from the top as they are made, so the
/// picture is never held whole.
class StreamEncoder : public RowSink {
public:
    /// The whole file once every row came; empty, and why in *why, when it failed or rows are missing.
    virtual QByteArray TakeFile(QString* why) = 0;
};

/// An encoder of the kind for a width x height picture that takes its rows as they are made,
/// writing the same file Encode makes of them, the colour profile read from *iccProfile when the
/// first row comes; null for a kind whose encoder needs the whole picture (WebP, AVIF).
std::unique_ptr<StreamEncoder> NewStreamEncoder(Kind kind, int width, int height, int quality,
                                                const QByteArray* iccProfile, const QByteArray& comment);

/// The memory a stream encode of a picture width pixels wide holds beside its file.
std::int64_t StreamWorkingBytes(int width);

/// The memory an encode of a width x height picture of the kind holds beside the surface and
/// its output, at most: nothing of note for JPEG, the encoder's pictures and state for the others.
std::int64_t WorkingBytes(Kind kind, int width, int height);

/// Reads at most length bytes of a file from offset into *bytes; false when the read fails.
using ReadAt = std::function<bool(qint64 offset, qint64 length, QByteArray* bytes)>;

/// What a look at a file finds.
struct Look {
    bool Whole = false; ///< a complete file of its kind, as far as its structure tells
    QByteArray Comment; ///< the comment it carries; "" when none
};

/// Looks at a file of size bytes, read through read, as a file of the kind: its structure and
/// its comment only, never the picture's data, in a few reads.
Look Inspect(Kind kind, qint64 size, const ReadAt& read);

} // namespace OutputFormat
