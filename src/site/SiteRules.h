// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The site's rules as plain functions of text: which names are photos, where a photo's
// thumbnail lives, how a box text becomes a side, the FILES block and its place in a page,
// the orientations.js text, and how a name is shown in a log line. No view, no disk.

#include "imaging/Orientation.h"
#include "imaging/OutputFormat.h"
#include "imaging/codec/ImageFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace SiteRules {

/// How a stored picture lies, as imaging reads it from EXIF.
using ::Orientation;
using ::OrientationFromExif;

/// True for the orientations the pages turn with CSS: Rotated180, Rotated90, Rotated270.
bool NeedsRotation(Orientation orientation);

/// One photo of orientations.js: its name and how it lies.
struct OrientedPhoto {
    QString Name;
    Orientation Value;
};

/// True for names ending in .jpg, .jpeg or .png (any case), or in an ending of the further
/// formats the site reads (.heic and .heif, .webp, .avif), that are not our own thumbnails
/// ("_thumb_") or scratch files ("_scratch_").
bool IsImageFile(const QString& name, const ImageFormats& further = {});

/// True for a HEIC/HEIF photo's name (.heic, .heif, any case): browsers cannot show the photo,
/// so it always gets a web copy, and the pages show that.
bool IsHeifName(const QString& name);

/// The side of the web copy a HEIC/HEIF photo gets when the site asks for none (--web).
constexpr int HeifWebSide = 2048;

/// The further photo formats of a --formats text: "heic", "webp" and "avif" (any case), any of
/// them, separated by commas, in the order HEIC, WebP, AVIF without repeats; nullopt otherwise.
std::optional<ImageFormats> PhotoFormats(const QString& text);

/// The word --formats and the settings use for a further photo format ("heic", "webp", "avif").
QString PhotoFormatWord(ImageFormat format);

/// The plain rule's thumbnail file name: _thumb_<name up to its first dot>.jpg.
QString PlainThumbName(const QString& imageName);
/// True when name is PlainThumbName(photo), told without building it.
bool IsPlainThumbName(const QString& photo, const QString& name);

/// A photo's name up to its first dot, as a view of it: what its plain thumbnail name holds.
QStringView BaseName(const QString& photo);

/// The base name a plain thumbnail name holds (_thumb_<base>.jpg, the base without a dot), as a
/// view of it; nullopt for a name of another form.
std::optional<QStringView> PlainThumbBase(const QString& thumb);

/// The longest file name the file system takes, in bytes.
constexpr int MaxFileNameBytes = 255;

/// True for a name that stays inside the folder it is joined to: not empty, at most
/// MaxFileNameBytes bytes, no "/", no NUL, not "." or "..".
bool IsPlainFileName(QByteArrayView name);

/// One thumbnail file name per photo, in list order, all different. A photo keeps the name
/// kept gives it (the last thumbs.js) when that is one of its own names and still free. Every
/// other photo takes the first free of: the plain name, _thumb_<name without its
/// extension>.jpg, _thumb_<whole name>.jpg, _thumb_<whole name>~2.jpg, ~3 ...; a candidate
/// longer than a file name may be is skipped (a very long name ends in ~N after a shortened name).
QStringList ThumbNames(const QStringList& photos, const QHash<QString, QString>& kept = {});
/// The same, given SharesPlainName(photos).
QStringList ThumbNames(const QStringList& photos, const QHash<QString, QString>& kept, const QList<bool>& shares);

/// True when name is one of the thumbnail names ThumbNames can give photo.
bool IsOwnThumbName(const QString& photo, const QString& name);

/// True when the plain name of photos[i] is also another photo's plain name.
QList<bool> SharesPlainName(const QStringList& photos);
/// How many photos have each base name (BaseName), viewed in photos.
QHash<QStringView, int> BaseNameCounts(const QStringList& photos);
/// SharesPlainName, given BaseNameCounts(photos).
QList<bool> SharesPlainName(const QStringList& photos, const QHash<QStringView, int>& baseCounts);

/// A photo's web copy file name in web/: the photo's whole name + .jpg for the largest side
/// (or the only one), the photo's name + .<side>w.jpg for each smaller one.
QString WebCopyName(const QString& photo, int side = 0, int largestSide = 0);

/// True for a file name we give web copies: a photo's name (of the formats read) + .jpg or
/// + .<side>w.jpg, or the same ending in .webp or .avif.
bool IsWebCopyName(const QString& name, const ImageFormats& further = {});

/// The name of the same output in another format: the JPEG's name with .jpg replaced by the
/// format's ending (_thumb_a.webp, web/IMG_1.jpg.1024w.avif).
QString InFormat(const QString& jpegName, OutputFormat::Kind format);

/// The formats of a --web-formats text beside JPEG: "webp" and "avif" (any case), one or both,
/// separated by commas, in the order WebP, AVIF without repeats; nullopt for anything else.
std::optional<QList<OutputFormat::Kind>> WebFormats(const QString& text);

/// The sides of a --web text: whole numbers from 1 to MaxThumbBoxSide, separated by commas,
/// ascending without repeats; nullopt for anything else.
std::optional<QList<int>> WebSides(const QString& text);

/// True for a file name we give thumbnails: _thumb_*.jpg, or _thumb_*.webp or .avif.
bool IsThumbName(const QString& name);

/// One photo whose thumbnail name differs from the plain rule.
struct DistinctThumb {
    QString Photo;
    QString Thumb;
};

/// The first line of every script we generate beside the pages; a file of one of their names
/// without it is the user's and is never replaced.
extern const QByteArray GeneratedScriptLine;

/// True when the script's bytes open with GeneratedScriptLine.
bool IsGeneratedScript(const QByteArray& script);

/// The whole thumbs.js text: each listed photo's name mapped to its thumbnail's file name.
QByteArray BuildThumbsScript(const QList<DistinctThumb>& thumbs);

/// What a thumbs.js text gives: the photo -> thumbnail entries that may be used, and a line
/// for each entry that was dropped ("NAME: why").
struct KeptThumbs {
    QHash<QString, QString> Names;
    QStringList Dropped;
};

/// The entries of a thumbs.js text we wrote; an entry is kept only when its photo is a plain
/// file name and its thumbnail one of that photo's own names (IsOwnThumbName, IsPlainFileName).
/// Nothing for a text we did not generate or cannot read as one.
KeptThumbs ReadThumbsScript(const QByteArray& script);

/// The largest side a thumbnail box may have.
constexpr int MaxThumbBoxSide = 10000;

/// A thumbnail box text as pixels: a whole number from 1 to MaxThumbBoxSide, blanks
/// around it allowed; nullopt for anything else.
std::optional<int> ThumbBoxSide(const QString& text);

/// One photo's size as it is shown upright, for the pages' width and height.
struct PhotoSize {
    QString Photo;
    int Width, Height;
};

/// The whole extras.js text: whether the site has 2x thumbnails and web copies, the sides of its
/// web copies (empty when only the one web/<photo>.jpg is known), and the formats its pictures
/// are also in, which the pages offer before the JPEG (AVIF first, the smaller); webOnly (written
/// only when true): the pages link web copies only; sizes (a statement of its own after EXTRAS,
/// only when there are any): each photo's width and height as shown.
QByteArray BuildExtrasScript(bool sharpThumbs, bool webCopies, const QList<int>& webSides = {},
                             const QList<OutputFormat::Kind>& formats = {}, bool webOnly = false,
                             const QList<PhotoSize>& sizes = {});

/// One photo's caption, as captions.js publishes it.
struct CaptionedPhoto {
    QString Photo;
    QString Caption;
};

/// The whole captions.js text: each listed photo's name mapped to its caption.
QByteArray BuildCaptionsScript(const QList<CaptionedPhoto>& captions);

/// The generated FILES block for names, begin marker to end marker, CR LF inside.
QByteArray BuildFilesBlock(const QStringList& names);

/// Where a page's block lies: from its first begin marker to the end of the first end marker.
struct BlockSpan {
    qsizetype Begin, End;
};

/// The span of the page's FILES block; nullopt when a marker is missing or the first end marker
/// comes before the first begin marker.
std::optional<BlockSpan> FilesBlockSpan(QByteArrayView page);

/// The page with its first marker span replaced by block; nullopt when a marker is missing
/// or the first end marker comes before the first begin marker. Every other byte stays.
std::optional<QByteArray> SpliceFilesBlock(const QByteArray& page, const QByteArray& block);

/// The whole orientations.js text for the photos in list order (only rotated ones are listed).
QByteArray BuildOrientationsScript(const QList<OrientedPhoto>& photos);

/// A name or path as one log line shows it: control characters and line separators escaped
/// (\n, \t, \x1b, \u2028), bytes that are not UTF-8 as \xNN (see fso::DecodeName), everything
/// else as it is, so one name is always one line.
QString LogSafe(const QString& text);

} // namespace SiteRules
