#include "util/modUtil.h"

#include "util/fso.h"

#include <QFile>
#include <algorithm>

namespace modUtil {

void SortStrings(QStringList& items)
{
    // QString's operator< compares UTF-16 code units as unsigned numbers.
    std::stable_sort(items.begin(), items.end());
}

std::optional<QByteArray> ReadTextFile(const QString& path, QString* errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool WriteTextFile(const QString& path, const QByteArray& text, QString* errorText)
{
    return fso::WriteFileAtomically(path, text + "\r\n", errorText);
}

PathParts SplitPath(const QString& path)
{
    PathParts parts;
    parts.FileName = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype firstDot = parts.FileName.indexOf(u'.');
    if (firstDot < 0) {
        parts.BaseName = parts.FileName;
        return parts;
    }
    parts.BaseName = parts.FileName.left(firstDot);
    parts.Extension = parts.FileName.mid(parts.FileName.lastIndexOf(u'.'));
    return parts;
}

QByteArray JsStringLiteral(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            escaped += u'\\';
            escaped += c;
        } else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || u == u'<')
            escaped += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
        else
            escaped += c;
    }
    escaped += u'"';
    // Names are the file system's bytes; encodeName gives them back unchanged.
    return QFile::encodeName(escaped);
}

} // namespace modUtil
