// SiteRules: the photo and thumbnail name rules, the box side, the FILES block, the
// orientations.js text and log-safe names.

#include "site/SiteRules.h"

#include "util/fso.h"
#include "util/modUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace SiteRules {

namespace {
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

QString ThumbFileName(const QString& stem)
{
    return QStringLiteral("_thumb_") + stem + QStringLiteral(".jpg");
}

// True for the names FreeThumbName can give the photo.
bool IsOwnThumbName(const QString& photo, const QString& name)
{
    const QString stem = photo.chopped(fso::GetExtension(photo).size());
    return name == ThumbFileName(fso::GetBaseName(photo)) || name == ThumbFileName(stem) ||
           (name.startsWith(QStringLiteral("_thumb_") + photo) && name.endsWith(u".jpg"));
}

// The photo's first thumbnail name that no earlier photo took.
QString FreeThumbName(const QString& photo, const QSet<QString>& taken)
{
    // A name is free when neither it nor its 2x name belongs to another photo's thumbnails.
    auto isFree = [&](const QString& name) { return !taken.contains(name) && !taken.contains(SharpThumbName(name)); };
    const QString plain = ThumbFileName(fso::GetBaseName(photo));
    if (isFree(plain))
        return plain;
    const QString extension = fso::GetExtension(photo);
    const QStringList candidates = {ThumbFileName(photo.chopped(extension.size())), ThumbFileName(photo)};
    for (const QString& candidate : candidates)
        if (isFree(candidate))
            return candidate;
    for (int n = 2;; ++n)
        if (const QString candidate = ThumbFileName(photo + u'~' + QString::number(n)); isFree(candidate))
            return candidate;
}
} // namespace

Orientation OrientationFromExif(int value)
{
    return value >= 1 && value <= 8 ? Orientation(value) : Orientation::Upright;
}

bool NeedsRotation(Orientation orientation)
{
    return orientation == Orientation::Rotated180 || orientation == Orientation::Rotated90 ||
           orientation == Orientation::Rotated270;
}

bool IsImageFile(const QString& name)
{
    if (name.startsWith(u"_thumb_") || name.startsWith(u"_scratch_"))
        return false;
    // A name ending in one of these ends in its extension: none of them holds a second dot.
    return name.endsWith(u".jpg", Qt::CaseInsensitive) || name.endsWith(u".jpeg", Qt::CaseInsensitive) ||
           name.endsWith(u".png", Qt::CaseInsensitive);
}

QString ThumbPath(const QString& folder, const QString& imageName)
{
    return fso::JoinPath(fso::JoinPath(folder, QStringLiteral("thumbs")), PlainThumbName(imageName));
}

QString PlainThumbName(const QString& imageName)
{
    return ThumbFileName(fso::GetBaseName(imageName));
}

QStringList ThumbNames(const QStringList& photos, const QHash<QString, QString>& kept)
{
    QStringList names(photos.size());
    QSet<QString> taken;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const QString name = kept.value(photos[i]);
        if (!name.isEmpty() && IsOwnThumbName(photos[i], name) && !taken.contains(name) &&
            !taken.contains(SharpThumbName(name))) {
            names[i] = name;
            taken.insert(name);
            taken.insert(SharpThumbName(name));
        }
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (names[i].isEmpty()) {
            names[i] = FreeThumbName(photos[i], taken);
            taken.insert(names[i]);
            taken.insert(SharpThumbName(names[i]));
        }
    }
    return names;
}

QList<bool> SharesPlainName(const QStringList& photos)
{
    QHash<QString, int> count;
    for (const QString& photo : photos)
        ++count[PlainThumbName(photo)];
    QList<bool> shares;
    for (const QString& photo : photos)
        shares << (count.value(PlainThumbName(photo)) > 1);
    return shares;
}

QString SharpThumbName(const QString& thumbName)
{
    return thumbName.chopped(4) + QStringLiteral("@2x.jpg");
}

QString WebCopyName(const QString& photo)
{
    return photo + QStringLiteral(".jpg");
}

bool IsWebCopyName(const QString& name)
{
    return name.endsWith(u".jpg") && IsImageFile(name.chopped(4));
}

bool IsThumbName(const QString& name)
{
    return name.startsWith(u"_thumb_") && name.endsWith(u".jpg") && name.size() >= 11;
}

QByteArray BuildThumbsScript(const QList<DistinctThumb>& thumbs)
{
    QByteArray script = "// Auto-generated by Quillfen -- do not hand-edit.\r\n"
                        "// Maps filename -> its thumbnail in thumbs/ for photos that share the name up to\r\n"
                        "// their first dot with another photo. Anything absent = _thumb_ + that name + .jpg.\r\n"
                        "const THUMBS = {\r\n";
    for (qsizetype i = 0; i < thumbs.size(); ++i) {
        script += i == 0 ? "  " : ",\r\n  ";
        script += modUtil::JsStringLiteral(thumbs[i].Photo) + ": " + modUtil::JsStringLiteral(thumbs[i].Thumb);
    }
    return script + "\r\n};\r\n";
}

QHash<QString, QString> ReadThumbsScript(const QByteArray& script)
{
    // The object literal we wrote is JSON: quoted names with \" \\ and \uXXXX escapes only.
    const qsizetype open = script.indexOf("const THUMBS = {"), close = script.lastIndexOf('}');
    if (open < 0 || close < open)
        return {};
    const qsizetype start = script.indexOf('{', open);
    const QJsonDocument json = QJsonDocument::fromJson(script.mid(start, close - start + 1));
    QHash<QString, QString> thumbs;
    const QJsonObject object = json.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            thumbs.insert(it.key(), it.value().toString());
    return thumbs;
}

std::optional<int> ThumbBoxSide(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < 1 || value > MaxThumbBoxSide)
        return std::nullopt;
    return value;
}

QByteArray BuildExtrasScript(bool sharpThumbs, bool webCopies)
{
    auto flag = [](bool on) { return QByteArray(on ? "true" : "false"); };
    return "// Auto-generated by Quillfen -- do not hand-edit.\r\n"
           "// What this site holds beside its thumbnails: thumbnails at twice the box\r\n"
           "// (thumbs/<thumbnail>@2x.jpg) and light copies for the slideshow (web/<photo>.jpg).\r\n"
           "// A photo without one falls back to its thumbnail or the photo itself.\r\n"
           "const EXTRAS = { sharpThumbs: " +
           flag(sharpThumbs) + ", webCopies: " + flag(webCopies) + " };\r\n";
}

QByteArray BuildFilesBlock(const QStringList& names)
{
    QByteArray block = "// ===== FILES:BEGIN (generated by Quillfen -- do not hand-edit) =====\r\n"
                       "const FILES = [\r\n";
    for (qsizetype i = 0; i < names.size(); ++i) {
        block += "  " + modUtil::JsStringLiteral(names[i]);
        block += i + 1 < names.size() ? ",\r\n" : "\r\n";
    }
    block += "];\r\n" + EndMarker;
    return block;
}

std::optional<QByteArray> SpliceFilesBlock(const QByteArray& page, const QByteArray& block)
{
    const qsizetype begin = page.indexOf(BeginMarker);
    const qsizetype end = page.indexOf(EndMarker);
    if (begin < 0 || end < 0 || end < begin)
        return std::nullopt;
    return page.left(begin) + block + page.mid(end + EndMarker.size());
}

QByteArray BuildOrientationsScript(const QList<OrientedPhoto>& photos)
{
    QByteArray script = "// Auto-generated by Quillfen -- do not hand-edit.\r\n"
                        "// Maps filename -> EXIF orientation (3, 6, or 8) for files that need\r\n"
                        "// a CSS rotation applied to their thumbnail. Anything absent = no rotation.\r\n"
                        "const ORIENTATIONS = {\r\n";
    bool first = true;
    for (const OrientedPhoto& photo : photos) {
        if (!NeedsRotation(photo.Value))
            continue;
        script += first ? "  " : ",\r\n  ";
        script += modUtil::JsStringLiteral(photo.Name) + ": " + QByteArray::number(int(photo.Value));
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
