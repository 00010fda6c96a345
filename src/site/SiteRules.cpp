// SPDX-License-Identifier: GPL-2.0-or-later
// SiteRules: the photo and thumbnail name rules, the box side, the FILES block, the
// orientations.js text and log-safe names.

#include "site/SiteRules.h"

#include "util/fso.h"
#include "util/modUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace SiteRules {

namespace {
constexpr ImageFormat FurtherPhotoFormats[] = {ImageFormat::Heif, ImageFormat::Webp, ImageFormat::Avif};
const QByteArray BeginMarker = "// ===== FILES:BEGIN";
const QByteArray EndMarker = "// ===== FILES:END =====";

bool IsControlOrSeparator(char16_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

QString Escaped(char16_t c)
{
    switch (c) {
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    case u'\t': return QStringLiteral("\\t");
    default:
        if (c < 0x100)
            return QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        return QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
    }
}

// True when the name ends in the ASCII suffix, letters in either case. The scan asks this of
// every name: an ending in ASCII, as nearly every one is, is compared here unit by unit;
// another goes the way of Unicode's case folding.
bool EndsWithNoCase(const QString& name, std::string_view suffix)
{
    const auto size = qsizetype(suffix.size());
    if (name.size() < size)
        return false;
    const QStringView end = QStringView(name).last(size);
    if (std::any_of(end.begin(), end.end(), [](QChar c) { return c.unicode() >= 0x80; }))
        return name.endsWith(QLatin1StringView(suffix.data(), size), Qt::CaseInsensitive);
    return std::equal(end.begin(), end.end(), suffix.begin(), [](QChar c, char s) {
        const char16_t u = c.unicode();
        return char(u >= u'A' && u <= u'Z' ? u + 32 : u) == s;
    });
}

// "_thumb_" + stem + ".jpg", built in one allocation and written in place.
QString ThumbFileName(QStringView stem)
{
    QString name(stem.size() + 11, Qt::Uninitialized);
    QChar* out = name.data();
    out = std::copy_n(u"_thumb_", 7, out);
    out = std::copy(stem.begin(), stem.end(), out);
    std::copy_n(u".jpg", 4, out);
    return name;
}

// A photo's name up to its first dot: its base name (a photo's name holds no "/"), unallocated.
QStringView BaseOf(const QString& photo)
{
    const qsizetype dot = photo.indexOf(u'.');
    return QStringView(photo).left(dot < 0 ? photo.size() : dot);
}

bool FitsFileName(const QString& name)
{
    // A UTF-16 unit takes at most 3 bytes of the file system's name: most names need no encoding.
    return name.size() * 3 <= MaxFileNameBytes || fso::EncodePath(name).size() <= MaxFileNameBytes;
}

// The photo's name cut to at most bytes bytes of the file system's name, on a character boundary.
QString ShortenedName(const QString& photo, qsizetype bytes)
{
    QString cut = photo;
    while (!cut.isEmpty() && fso::EncodePath(cut).size() > bytes)
        cut.chop(cut.size() >= 2 && cut[cut.size() - 1].isLowSurrogate() ? 2 : 1);
    return cut;
}

// The candidates of the plain rule and its first fallbacks, in the order they are tried.
QStringList FirstThumbCandidates(const QString& photo)
{
    const QString extension = fso::GetExtension(photo);
    return {ThumbFileName(fso::GetBaseName(photo)), ThumbFileName(photo.chopped(extension.size())),
            ThumbFileName(photo)};
}

// The photo's first thumbnail name that no earlier photo took.
QString FreeThumbName(const QString& photo, const QSet<QString>& taken)
{
    if (QString plain = ThumbFileName(BaseOf(photo)); !taken.contains(plain) && FitsFileName(plain))
        return plain; // the plain rule's name, as nearly every photo has it
    for (const QString& candidate : FirstThumbCandidates(photo))
        if (!taken.contains(candidate) && FitsFileName(candidate))
            return candidate;
    // "~N": after the whole name where it fits, else after as much of it as fits.
    const QString stem = FitsFileName(ThumbFileName(photo + QStringLiteral("~99999")))
                             ? photo
                             : ShortenedName(photo, MaxFileNameBytes - 32);
    for (int n = 2;; ++n)
        if (QString candidate = ThumbFileName(stem + u'~' + QString::number(n)); !taken.contains(candidate))
            return candidate;
}
} // namespace

bool NeedsRotation(Orientation orientation)
{
    return orientation == Orientation::Rotated180 || orientation == Orientation::Rotated90 ||
           orientation == Orientation::Rotated270;
}

bool IsImageFile(const QString& name, const ImageFormats& further)
{
    if (name.startsWith(u"_thumb_") || name.startsWith(u"_scratch_"))
        return false;
    // A name ending in one of these ends in its extension: none of them holds a second dot.
    if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpeg") || EndsWithNoCase(name, ".png"))
        return true;
    return (further.contains(ImageFormat::Heif) && IsHeifName(name)) ||
           (further.contains(ImageFormat::Webp) && EndsWithNoCase(name, ".webp")) ||
           (further.contains(ImageFormat::Avif) && EndsWithNoCase(name, ".avif"));
}

bool IsHeifName(const QString& name)
{
    return EndsWithNoCase(name, ".heic") || EndsWithNoCase(name, ".heif");
}

QString PhotoFormatWord(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Heif: return QStringLiteral("heic");
    case ImageFormat::Webp: return QStringLiteral("webp");
    case ImageFormat::Avif: return QStringLiteral("avif");
    case ImageFormat::Jpeg:
    case ImageFormat::Png:
    case ImageFormat::Unknown: break;
    }
    return {};
}

std::optional<ImageFormats> PhotoFormats(const QString& text)
{
    ImageFormats formats;
    for (const QString& part : text.split(u',')) {
        const QString word = part.trimmed().toLower();
        const auto format = std::find_if(std::begin(FurtherPhotoFormats), std::end(FurtherPhotoFormats),
                                         [&](ImageFormat f) { return PhotoFormatWord(f) == word; });
        if (format == std::end(FurtherPhotoFormats))
            return std::nullopt;
        formats << *format;
    }
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    return formats;
}

namespace {
// What the plain thumbnail name holds: the file's name (after any folder) up to its first dot.
QStringView PlainStem(const QString& imageName)
{
    const QStringView file = QStringView(imageName).sliced(imageName.lastIndexOf(u'/') + 1);
    const qsizetype dot = file.indexOf(u'.');
    return dot < 0 ? file : file.left(dot);
}
} // namespace

QString PlainThumbName(const QString& imageName)
{
    return ThumbFileName(PlainStem(imageName));
}

bool IsPlainThumbName(const QString& photo, const QString& name)
{
    const QStringView stem = PlainStem(photo);
    return name.size() == stem.size() + 11 && name.startsWith(u"_thumb_") && name.endsWith(u".jpg") &&
           QStringView(name).sliced(7, stem.size()) == stem;
}

QStringView BaseName(const QString& photo)
{
    return BaseOf(photo);
}

std::optional<QStringView> PlainThumbBase(const QString& thumb)
{
    if (!thumb.startsWith(u"_thumb_") || !thumb.endsWith(u".jpg") || thumb.size() < 11)
        return std::nullopt;
    const QStringView base = QStringView(thumb).sliced(7, thumb.size() - 11);
    return base.contains(u'.') ? std::nullopt : std::optional(base);
}

bool IsPlainFileName(QByteArrayView name)
{
    return !name.isEmpty() && name.size() <= MaxFileNameBytes && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; });
}

bool IsOwnThumbName(const QString& photo, const QString& name)
{
    if (!IsPlainFileName(fso::EncodePath(name)))
        return false;
    if (FirstThumbCandidates(photo).contains(name))
        return true;
    // _thumb_<the photo's name, or the start of it>~N.jpg
    const qsizetype tilde = name.lastIndexOf(u'~');
    if (!name.startsWith(u"_thumb_") || !name.endsWith(u".jpg") || tilde <= 7)
        return false;
    const QString number = name.mid(tilde + 1).chopped(4);
    bool ok = false;
    const QString prefix = name.mid(7, tilde - 7);
    return !number.isEmpty() && number.toInt(&ok) >= 2 && ok && number[0] != u'0' && photo.startsWith(prefix);
}

QStringList ThumbNames(const QStringList& photos, const QHash<QString, QString>& kept)
{
    return ThumbNames(photos, kept, SharesPlainName(photos));
}

QStringList ThumbNames(const QStringList& photos, const QHash<QString, QString>& kept, const QList<bool>& shares)
{
    QStringList names(photos.size());
    QSet<QString> taken; // the kept names and those the rule gave photos that share a base name
    for (qsizetype i = 0; i < photos.size() && !kept.isEmpty(); ++i) {
        const QString name = kept.value(photos[i]);
        if (!name.isEmpty() && IsOwnThumbName(photos[i], name) && !taken.contains(name)) {
            names[i] = name;
            taken.insert(name);
        }
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (!names[i].isEmpty())
            continue;
        // A base name no other photo has, without "~": every other candidate of any photo holds
        // a "." or a "~" after _thumb_, so only a kept name can have taken its plain name, and
        // no later photo can want it.
        const QStringView base = BaseOf(photos[i]);
        if (!shares[i] && !base.contains(u'~')) {
            QString plain = ThumbFileName(base);
            if (!taken.contains(plain) && FitsFileName(plain)) {
                names[i] = std::move(plain);
                continue;
            }
        }
        names[i] = FreeThumbName(photos[i], taken);
        taken.insert(names[i]);
    }
    return names;
}

QHash<QStringView, int> BaseNameCounts(const QStringList& photos)
{
    QHash<QStringView, int> count;
    count.reserve(photos.size());
    for (const QString& photo : photos)
        ++count[BaseOf(photo)];
    return count;
}

QList<bool> SharesPlainName(const QStringList& photos)
{
    return SharesPlainName(photos, BaseNameCounts(photos));
}

QList<bool> SharesPlainName(const QStringList& photos, const QHash<QStringView, int>& baseCounts)
{
    // Photos share a plain name exactly when they share a base name.
    QList<bool> shares;
    shares.reserve(photos.size());
    for (const QString& photo : photos)
        shares << (baseCounts.value(BaseOf(photo)) > 1);
    return shares;
}

QString WebCopyName(const QString& photo, int side, int largestSide)
{
    if (side == largestSide)
        return photo + QStringLiteral(".jpg");
    return photo + u'.' + QString::number(side) + QStringLiteral("w.jpg");
}

bool IsWebCopyName(const QString& name, const ImageFormats& further)
{
    const QString extension = OutputFormat::Extension(OutputFormat::OfName(name));
    if (!name.endsWith(extension))
        return false;
    QString photo = name.chopped(extension.size());
    static const QRegularExpression sideSuffix(QStringLiteral("\\.[1-9][0-9]{0,4}w$"));
    photo.remove(sideSuffix);
    return IsImageFile(photo, further);
}

std::optional<QList<int>> WebSides(const QString& text)
{
    QList<int> sides;
    for (const QString& part : text.split(u','))
        if (const std::optional<int> side = ThumbBoxSide(part))
            sides << *side;
        else
            return std::nullopt;
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    return sides;
}

QString InFormat(const QString& jpegName, OutputFormat::Kind format)
{
    return jpegName.chopped(4) + OutputFormat::Extension(format);
}

std::optional<QList<OutputFormat::Kind>> WebFormats(const QString& text)
{
    QList<OutputFormat::Kind> formats;
    for (const QString& part : text.split(u',')) {
        const QString word = part.trimmed().toLower();
        if (word != OutputFormat::Word(OutputFormat::Kind::Webp) &&
            word != OutputFormat::Word(OutputFormat::Kind::Avif))
            return std::nullopt;
        formats << OutputFormat::OfName(u'.' + word);
    }
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    return formats;
}

bool IsThumbName(const QString& name)
{
    const QString extension = OutputFormat::Extension(OutputFormat::OfName(name));
    return name.startsWith(u"_thumb_") && name.endsWith(extension) && name.size() >= 7 + extension.size();
}

const QByteArray GeneratedScriptLine = "// Auto-generated by Quillfen -- do not hand-edit.";

bool IsGeneratedScript(const QByteArray& script)
{
    return script.startsWith(GeneratedScriptLine + "\r\n") || script.startsWith(GeneratedScriptLine + '\n');
}

namespace {
// A generated script of one constant that maps photo names to texts: our first line, the
// comment and the constant's opening (header), then "name": "text" per entry, escaped, CR LF.
template <typename Entry>
QByteArray BuildNameMapScript(const char* header, const QList<Entry>& entries, QString Entry::*name,
                              QString Entry::*text)
{
    QByteArray script = GeneratedScriptLine + "\r\n" + header + " = {\r\n";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        script += i == 0 ? "  " : ",\r\n  ";
        modUtil::AppendJsStringLiteral(script, entries[i].*name);
        script += ": ";
        modUtil::AppendJsStringLiteral(script, entries[i].*text);
    }
    return script + "\r\n};\r\n";
}
} // namespace

QByteArray BuildThumbsScript(const QList<DistinctThumb>& thumbs)
{
    return BuildNameMapScript("// Maps filename -> its thumbnail in thumbs/ for photos that share the name up to\r\n"
                              "// their first dot with another photo. Anything absent = _thumb_ + that name + .jpg.\r\n"
                              "const THUMBS",
                              thumbs, &DistinctThumb::Photo, &DistinctThumb::Thumb);
}

KeptThumbs ReadThumbsScript(const QByteArray& script)
{
    // The object literal we wrote is JSON: quoted names with \" \\ and \uXXXX escapes only.
    const qsizetype open = script.indexOf("const THUMBS = {"), close = script.lastIndexOf('}');
    if (!IsGeneratedScript(script) || open < 0 || close < open)
        return {};
    const qsizetype start = script.indexOf('{', open);
    const QJsonObject object = QJsonDocument::fromJson(script.mid(start, close - start + 1)).object();
    KeptThumbs kept;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString thumb = it.value().toString();
        if (!IsPlainFileName(fso::EncodePath(it.key())))
            kept.Dropped << it.key() + QStringLiteral(": not a file name of this folder");
        else if (!it.value().isString() || !IsOwnThumbName(it.key(), thumb))
            kept.Dropped << it.key() + QStringLiteral(": not one of its thumbnail names");
        else
            kept.Names.insert(it.key(), thumb);
    }
    return kept;
}

std::optional<int> ThumbBoxSide(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 1 || value > MaxThumbBoxSide)
        return std::nullopt;
    return value;
}

namespace {
// "EXTRAS.sizes = { ... };" with its comment, or "" for no sizes.
// The number in decimal, appended without a text of its own.
void AppendNumber(QByteArray& out, int value)
{
    char digits[16];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, written.ptr - digits);
}

QByteArray SizesStatement(const QList<PhotoSize>& sizes)
{
    if (sizes.isEmpty())
        return {};
    QByteArray statement = "// sizes: each photo's width and height as it is shown upright.\r\n"
                           "EXTRAS.sizes = {\r\n";
    statement.reserve(statement.size() + sizes.size() * 40);
    for (qsizetype i = 0; i < sizes.size(); ++i) { // appended piece by piece, each written in place
        statement += i == 0 ? "  " : ",\r\n  ";
        modUtil::AppendJsStringLiteral(statement, sizes[i].Photo);
        statement += ": [";
        AppendNumber(statement, sizes[i].Width);
        statement += ", ";
        AppendNumber(statement, sizes[i].Height);
        statement += ']';
    }
    return statement + "\r\n};\r\n";
}
} // namespace

QByteArray BuildCaptionsScript(const QList<CaptionedPhoto>& captions)
{
    return BuildNameMapScript("// Maps filename -> its caption, from its NAME.txt file or its own metadata, for\r\n"
                              "// the pages' tiles, slideshow and alt text. Anything absent = no caption.\r\n"
                              "const CAPTIONS",
                              captions, &CaptionedPhoto::Photo, &CaptionedPhoto::Caption);
}

QByteArray BuildExtrasScript(bool sharpThumbs, bool webCopies, const QList<int>& webSides,
                             const QList<OutputFormat::Kind>& formats, bool webOnly, const QList<PhotoSize>& sizes)
{
    auto flag = [](bool on) { return QByteArray(on ? "true" : "false"); };
    QByteArray sides; // only where there is a choice of sides
    for (const int side : webSides)
        sides += (sides.isEmpty() ? ", webSides: [" : ", ") + QByteArray::number(side);
    if (webSides.size() < 2)
        sides.clear();
    else
        sides += ']';
    QByteArray offered; // AVIF before WebP: the browser takes the first it can show
    for (const OutputFormat::Kind kind : {OutputFormat::Kind::Avif, OutputFormat::Kind::Webp})
        if (formats.contains(kind))
            offered += (offered.isEmpty() ? ", formats: [\"" : "\", \"") + OutputFormat::Word(kind).toLatin1();
    if (!offered.isEmpty())
        offered += "\"]";
    return GeneratedScriptLine +
           "\r\n"
           "// What this site holds beside its thumbnails: thumbnails at twice the box\r\n"
           "// (thumbs/2x/<thumbnail>) and light copies for the slideshow (web/<photo>.jpg).\r\n"
           "// A photo without one falls back to its thumbnail or the photo itself. webSides, when\r\n"
           "// there are several: the largest is web/<photo>.jpg, each other web/<photo>.<side>w.jpg.\r\n"
           "// formats, when there are any: each picture is also there with .jpg replaced by .avif\r\n"
           "// or .webp, to offer before the JPEG.\r\n"
           "const EXTRAS = { sharpThumbs: " +
           flag(sharpThumbs) + ", webCopies: " + flag(webCopies) + (webOnly ? ", webOnly: true" : "") + sides +
           offered + " };\r\n" + SizesStatement(sizes);
}

QByteArray BuildFilesBlock(const QStringList& names)
{
    QByteArray block = "// ===== FILES:BEGIN (generated by Quillfen -- do not hand-edit) =====\r\n"
                       "const FILES = [\r\n";
    block.reserve(block.size() + names.size() * 32);
    for (qsizetype i = 0; i < names.size(); ++i) {
        block += "  ";
        modUtil::AppendJsStringLiteral(block, names[i]);
        block += i + 1 < names.size() ? ",\r\n" : "\r\n";
    }
    block += "];\r\n" + EndMarker;
    return block;
}

std::optional<BlockSpan> FilesBlockSpan(QByteArrayView page)
{
    const qsizetype begin = page.indexOf(BeginMarker);
    const qsizetype end = page.indexOf(EndMarker);
    if (begin < 0 || end < 0 || end < begin)
        return std::nullopt;
    return BlockSpan{begin, end + EndMarker.size()};
}

std::optional<QByteArray> SpliceFilesBlock(const QByteArray& page, const QByteArray& block)
{
    const std::optional<BlockSpan> span = FilesBlockSpan(page);
    if (!span)
        return std::nullopt;
    return page.left(span->Begin) + block + page.mid(span->End);
}

QByteArray BuildOrientationsScript(const QList<OrientedPhoto>& photos)
{
    QByteArray script = GeneratedScriptLine +
                        "\r\n"
                        "// Maps filename -> EXIF orientation (3, 6, or 8) for files that need\r\n"
                        "// a CSS rotation applied to their thumbnail. Anything absent = no rotation.\r\n"
                        "const ORIENTATIONS = {\r\n";
    bool first = true;
    for (const OrientedPhoto& photo : photos) {
        if (!NeedsRotation(photo.Value))
            continue;
        script += first ? "  " : ",\r\n  ";
        modUtil::AppendJsStringLiteral(script, photo.Name);
        script += ": ";
        AppendNumber(script, int(photo.Value));
        first = false;
    }
    return script + "\r\n};\r\n";
}

QString LogSafe(const QString& text)
{
    // Most names need nothing escaped (surrogates may carry undecodable bytes: the slow path).
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return IsControlOrSeparator(c.unicode()) || c.isSurrogate(); }))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            shown += text.mid(i++, 2);
        else if (fso::UndecodableByte(text[i]) >= 0) // a byte that was not UTF-8, as \xNN
            shown += QStringLiteral("\\x%1").arg(fso::UndecodableByte(text[i]), 2, 16, QLatin1Char('0'));
        else
            shown += IsControlOrSeparator(c) ? Escaped(c) : QString(text[i]);
    }
    return shown;
}

} // namespace SiteRules
