// SPDX-License-Identifier: GPL-2.0-or-later
#include "util/fso.h"

#include "util/modUtil.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fso {

namespace {
constexpr char16_t EscapeBase = 0xDC00; // byte b (0x80..0xFF) is kept as EscapeBase + b

// Bytes below 0x80 are ASCII and decode as they are, so U+DC00..U+DC7F never stand for a byte and
// are not taken for one here.
bool IsEscapedByte(QChar c)
{
    return c.unicode() >= EscapeBase + 0x80 && c.unicode() <= EscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at bytes (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the bytes there are not one.
int Utf8SequenceAt(const unsigned char* bytes, qsizetype left, char32_t* codePoint)
{
    const unsigned char lead = bytes[0];
    // 0x80..0xBF only continue a sequence, 0xC0 and 0xC1 could only start an overlong form of
    // ASCII, and 0xF5 upwards would pass U+10FFFF.
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > left)
        return 0;
    // The mask drops the lead byte's length bits: for C3 A9 it is 0x1F, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xE9.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Indexed by length. Surrogates must be refused too: ED B2 80 would decode to U+DC80, which
    // EncodePath turns into the single byte 0x80, so the name would no longer lead back to its
    // file.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

bool StatPath(const QString& path, struct stat* st)
{
    return !path.isEmpty() && ::stat(EncodePath(path).constData(), st) == 0;
}

// True when the folder entry is a regular file once links are followed.
bool IsRegularEntry(int folderFd, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    // Some file systems report DT_UNKNOWN for everything, so that type needs a stat just as a link
    // does.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return ::fstatat(folderFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}
} // namespace

QByteArray EncodePath(const QString& path)
{
    // A pair's low half can lie in the escape range as well (U+1F480 is D83D DC80); such text
    // merely takes the slower loop, which tells the two apart.
    if (std::none_of(path.begin(), path.end(), IsEscapedByte))
        return path.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // Both halves of a pair have to be converted together, as neither has a UTF-8 form alone.
        const bool pair = path[i].isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate();
        if (!pair && IsEscapedByte(path[i]))
            bytes += char(path[i].unicode() - EscapeBase);
        else
            bytes += path.mid(i, pair ? 2 : 1).toUtf8();
        i += pair ? 1 : 0;
    }
    return bytes;
}

QString DecodeName(const QByteArray& bytes)
{
    // Most names are plain ASCII: no byte can need escaping, each is its unit, written in place.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; })) {
        QString ascii(bytes.size(), Qt::Uninitialized);
        std::copy(bytes.begin(), bytes.end(), ascii.data());
        return ascii;
    }
    QString name;
    name.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const int length = Utf8SequenceAt(data + i, bytes.size() - i, &codePoint);
        if (length == 0) {
            // Only one byte is used up, so decoding resumes at the very next one: C3 41 becomes
            // U+DCC3 and then "A".
            name += QChar(char16_t(EscapeBase + data[i]));
            ++i;
            continue;
        }
        const auto utf16 = QChar::fromUcs4(codePoint);
        name += QStringView(utf16);
        i += length;
    }
    return name;
}

int UndecodableByte(QChar c)
{
    return IsEscapedByte(c) ? c.unicode() - EscapeBase : -1;
}

bool HasUndecodableBytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (IsEscapedByte(name[i]))
            return true;
    }
    return false;
}

QStringList ListFolder(const QString& folder, const QString& filter)
{
    // "*.jpg", "jpg" and ".jpg" all end up as ".jpg"; "*.*" becomes ".*", which lets every name
    // through.
    QString suffix = filter.startsWith(u'*') ? filter.mid(1) : filter;
    if (!suffix.startsWith(u'.'))
        suffix.prepend(u'.');
    DIR* dir = folder.isEmpty() ? nullptr : ::opendir(EncodePath(folder).constData());
    if (!dir)
        return {};
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = DecodeName(QByteArray(entry->d_name));
        // The name is tested first, so a link or an entry of unknown type costs a stat only when
        // its name matches.
        if ((suffix == u".*" || name.endsWith(suffix, Qt::CaseInsensitive)) && IsRegularEntry(::dirfd(dir), *entry))
            names << name;
    }
    ::closedir(dir);
    return names;
}

bool FolderExists(const QString& path)
{
    struct stat st {};
    return StatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool FileExists(const QString& path)
{
    struct stat st {};
    return StatPath(path, &st) && S_ISREG(st.st_mode);
}

bool PathExists(const QString& path)
{
    struct stat st {};
    return StatPath(path, &st);
}

int OpenForReading(const QString& path, Status* status)
{
    // Checked before opening, so a fifo is never opened, and again on the open file, in case
    // the name changed in between; O_NONBLOCK keeps that second case from waiting.
    struct stat st {};
    int error = StatPath(path, &st) ? (S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : ENODEV) : errno;
    const int fd = error ? -1 : ::open(EncodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The first error wins: a failed check before opening is kept, then open's errno, then
    // fstat's. Anything but a regular file found at this point gives ENODEV, even a folder.
    error = error ? error : fd < 0 ? errno : ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENODEV;
    // The caller gets an ordinary blocking descriptor, which it now owns.
    if (error == 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    // Reached with an open descriptor when the second check failed; the error is already saved, so
    // close cannot overwrite it.
    if (fd >= 0)
        ::close(fd);
    // The system's text for ENODEV speaks of a missing device, which would mislead for a fifo or
    // socket.
    if (status)
        *status =
            error == ENODEV ? Status::Failure(QStringLiteral("not a regular file"), ENODEV) : Status::FromErrno(error);
    return -1;
}

QString GetExtension(const QString& path)
{
    return modUtil::SplitPath(path).Extension;
}

QString GetBaseName(const QString& path)
{
    return modUtil::SplitPath(path).BaseName;
}

QString ExpandTypedPath(const QString& text)
{
    // The exact text is tried first, so a name that really begins or ends with a blank, or a
    // relative one called "~", can still be reached.
    if (FolderExists(text) || FileExists(text))
        return text;
    QString trimmed = text.trimmed();
    if (trimmed == u"~")
        return QDir::homePath();
    if (trimmed.startsWith(QStringLiteral("~/")))
        return JoinPath(QDir::homePath(), trimmed.mid(2));
    return trimmed;
}

QString JoinPath(const QString& folder, const QString& name)
{
    // An empty folder gives "/name", a path from the root, not a relative one.
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString StripTrailingSlash(const QString& path)
{
    if (path.endsWith(u'/') && path != u"/")
        return path.chopped(1);
    return path;
}

QString StripTrailingSlashes(const QString& path)
{
    QString text = path;
    // The size test keeps the last character, so "///" ends as "/".
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Status CreateFolder(const QString& path)
{
    // Making the folder first and looking only after EEXIST means one that another process creates
    // meanwhile still counts as success. The umask narrows 0777.
    if (::mkdir(EncodePath(path).constData(), 0777) == 0 || (errno == EEXIST && FolderExists(path)))
        return {};
    // A regular file in the way is reported as ENOTDIR, since "File exists" would not tell that it
    // is no folder.
    return Status::FromErrno(errno == EEXIST ? ENOTDIR : errno);
}

} // namespace fso
