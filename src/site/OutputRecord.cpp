// SPDX-License-Identifier: GPL-2.0-or-later
// OutputRecord: one "key=value" line a field, the photo's name percent-encoded as the file
// system's bytes, so any name (newlines and non-UTF-8 bytes too) fits on one line.

#include "site/OutputRecord.h"

#include "site/SiteRules.h"
#include "util/fso.h"

#include <QList>

#include <algorithm>
#include <charconv>

namespace OutputRecord {

namespace {
const QByteArray Magic = "quillfen-output 1";

QByteArrayView RoleText(Role role)
{
    switch (role) {
    case Role::Thumb: return "thumb";
    case Role::Sharp: return "2x";
    case Role::Web: return "web";
    }
    return {};
}

std::optional<Role> RoleFromText(QByteArrayView text)
{
    for (const Role role : {Role::Thumb, Role::Sharp, Role::Web})
        if (RoleText(role) == text)
            return role;
    return std::nullopt;
}

// A whole decimal number from min to max, digits only.
std::optional<qint64> Number(QByteArrayView text, qint64 min, qint64 max)
{
    // from_chars takes digits and a leading minus only, and the whole text must be taken.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    return error == std::errc() && end == text.end() && value >= min && value <= max ? std::optional<qint64>(value)
                                                                                     : std::nullopt;
}

// The next line of text from at on (at moves past its newline), and the value of it when it is
// "key=value"; nullopt when the line is another key or has no newline.
std::optional<QByteArrayView> Field(QByteArrayView text, qsizetype* at, QByteArrayView key)
{
    const qsizetype end = text.indexOf('\n', *at);
    if (end < 0)
        return std::nullopt;
    const QByteArrayView line = text.sliced(*at, end - *at);
    *at = end + 1;
    if (!line.startsWith(key) || line.size() == key.size() || line[key.size()] != '=')
        return std::nullopt;
    return line.sliced(key.size() + 1);
}
} // namespace

QByteArray Encode(const Record& r)
{
    QByteArray text = Magic + '\n';
    text += "photo=" + fso::EncodePath(r.Photo).toPercentEncoding() + '\n';
    text += "size=" + QByteArray::number(r.Identity.Size) + '\n';
    text += "mtime-ns=" + QByteArray::number(r.Identity.MtimeNs) + '\n';
    text += "inode=" + QByteArray::number(r.Identity.Inode) + '\n';
    text += "orientation=" + QByteArray::number(r.Orientation) + '\n';
    text += "role=";
    text += RoleText(r.Kind);
    text += '\n';
    text += "box=" + QByteArray::number(r.BoxWidth) + 'x' + QByteArray::number(r.BoxHeight) + '\n';
    return text;
}

std::optional<Record> Decode(const QByteArray& text)
{
    // Read in place: eight lines of their fixed keys in order, each ended by a newline, nothing after.
    if (!text.startsWith(Magic) || text.size() == Magic.size() || text[Magic.size()] != '\n')
        return std::nullopt;
    qsizetype at = Magic.size() + 1;
    const auto photo = Field(text, &at, "photo"), size = Field(text, &at, "size"), mtime = Field(text, &at, "mtime-ns"),
               inode = Field(text, &at, "inode"), orientation = Field(text, &at, "orientation"),
               role = Field(text, &at, "role"), box = Field(text, &at, "box");
    if (!photo || !size || !mtime || !inode || !orientation || !role || !box || at != text.size())
        return std::nullopt;
    const QByteArray name =
        photo->contains('%') ? QByteArray::fromPercentEncoding(photo->toByteArray()) : photo->toByteArray();
    const qsizetype by = box->indexOf('x');
    const bool twoSides = by >= 0 && box->indexOf('x', by + 1) < 0;
    const auto sizeValue = Number(*size, 0, std::numeric_limits<qint64>::max());
    const auto mtimeValue = Number(*mtime, std::numeric_limits<qint64>::min() + 1, std::numeric_limits<qint64>::max());
    const auto inodeValue = Number(*inode, 0, std::numeric_limits<qint64>::max());
    const auto turn = Number(*orientation, 1, 8);
    const auto kind = RoleFromText(*role);
    const qint64 maxSide = qint64(2) * SiteRules::MaxThumbBoxSide;
    const auto width = twoSides ? Number(box->first(by), 1, maxSide) : std::nullopt;
    const auto height = twoSides ? Number(box->sliced(by + 1), 1, maxSide) : std::nullopt;
    if (!SiteRules::IsPlainFileName(name) || !sizeValue || !mtimeValue || !inodeValue || !turn || !kind || !width ||
        !height)
        return std::nullopt;
    return Record{
        fso::DecodeName(name), {*sizeValue, *mtimeValue, quint64(*inodeValue)}, int(*turn), *kind, int(*width),
        int(*height)};
}

} // namespace OutputRecord
