// SPDX-License-Identifier: GPL-2.0-or-later
#include "util/modUtil.h"

#include "util/fso.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace modUtil {

void SortStrings(QStringList& items)
{
    // QString's operator< compares UTF-16 code units as unsigned numbers.
    std::stable_sort(items.begin(), items.end());
}

Status ReadTextFile(const QString& path, QByteArray* bytes)
{
    Status status;
    const int fd = fso::OpenForReading(path, &status);
    if (fd < 0)
        return status;
    bytes->clear();
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        bytes->append(buffer, got > 0 ? got : 0);
    const int error = errno;
    ::close(fd);
    return got < 0 ? Status::FromErrno(error) : Status();
}

Status WriteTextFile(const QString& path, const QByteArray& text, QString* keptNote)
{
    return fso::WriteFileAtomically(path, text + "\r\n", keptNote);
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

namespace {
// True for a unit a literal cannot hold as it is (a surrogate may be half of a pair: checked apart).
bool NeedsJsEscape(char16_t u)
{
    return u == u'"' || u == u'\\' || u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || u == u'<' ||
           QChar::isSurrogate(u);
}
} // namespace

QByteArray JsStringLiteral(const QString& text)
{
    QByteArray literal;
    AppendJsStringLiteral(literal, text);
    return literal;
}

void AppendJsStringLiteral(QByteArray& out, const QString& text)
{
    // Most names need no escape: quoted as they are, ASCII ones written in place unit by unit.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return NeedsJsEscape(c.unicode()); })) {
        if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
            const qsizetype at = out.size();
            out.resize(at + text.size() + 2);
            char* to = out.data() + at;
            *to++ = '"';
            to = std::transform(text.cbegin(), text.cend(), to, [](QChar c) { return char(c.unicode()); });
            *to = '"';
        } else {
            out += '"';
            out += text.toUtf8();
            out += '"';
        }
        return;
    }
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (u == u'"' || u == u'\\') {
            escaped += u'\\';
            escaped += text[i];
        } else if (pair) {
            escaped += text[i];
            escaped += text[++i];
        } else if (NeedsJsEscape(u))
            escaped += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
        else
            escaped += text[i];
    }
    escaped += u'"';
    // Every lone surrogate is escaped above, so the UTF-8 text is exact.
    out += escaped.toUtf8();
}

} // namespace modUtil
