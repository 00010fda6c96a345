// SPDX-License-Identifier: GPL-2.0-or-later
// OutputRecord: one "key=value" line a field, the photo's name percent-encoded as the file
// system's bytes, so any name (newlines and non-UTF-8 bytes too) fits on one line.

#include "site/OutputRecord.h"

#include "site/SiteRules.h"
#include "util/fso.h"

#include <QList>

namespace OutputRecord {

namespace {
const QByteArray Magic = "quillfen-output 1";

QByteArray RoleText(Role role)
{
    switch (role) {
    case Role::Thumb: return "thumb";
    case Role::Sharp: return "2x";
    case Role::Web: return "web";
    }
    return {};
}

std::optional<Role> RoleFromText(const QByteArray& text)
{
    for (const Role role : {Role::Thumb, Role::Sharp, Role::Web})
        if (RoleText(role) == text)
            return role;
    return std::nullopt;
}

// A whole decimal number from min to max, digits only.
std::optional<qint64> Number(const QByteArray& text, qint64 min, qint64 max)
{
    if (text.isEmpty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= min && value <= max ? std::optional<qint64>(value) : std::nullopt;
}

// The value of the line "key=value", or nullopt when the line is another key.
std::optional<QByteArray> Field(const QByteArray& line, const QByteArray& key)
{
    if (!line.startsWith(key + '='))
        return std::nullopt;
    return line.mid(key.size() + 1);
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
    text += "role=" + RoleText(r.Kind) + '\n';
    text += "box=" + QByteArray::number(r.BoxWidth) + 'x' + QByteArray::number(r.BoxHeight) + '\n';
    return text;
}

std::optional<Record> Decode(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 9 || lines[0] != Magic || !lines[8].isEmpty())
        return std::nullopt;
    const auto photo = Field(lines[1], "photo"), size = Field(lines[2], "size"), mtime = Field(lines[3], "mtime-ns"),
               inode = Field(lines[4], "inode"), orientation = Field(lines[5], "orientation"),
               role = Field(lines[6], "role"), box = Field(lines[7], "box");
    if (!photo || !size || !mtime || !inode || !orientation || !role || !box)
        return std::nullopt;
    const QByteArray name = QByteArray::fromPercentEncoding(*photo);
    const QList<QByteArray> sides = box->split('x');
    const auto sizeValue = Number(*size, 0, std::numeric_limits<qint64>::max());
    const auto mtimeValue = Number(*mtime, std::numeric_limits<qint64>::min() + 1, std::numeric_limits<qint64>::max());
    const auto inodeValue = Number(*inode, 0, std::numeric_limits<qint64>::max());
    const auto turn = Number(*orientation, 1, 8);
    const auto kind = RoleFromText(*role);
    const auto width = sides.size() == 2 ? Number(sides[0], 1, qint64(2) * SiteRules::MaxThumbBoxSide) : std::nullopt;
    const auto height = sides.size() == 2 ? Number(sides[1], 1, qint64(2) * SiteRules::MaxThumbBoxSide) : std::nullopt;
    if (!SiteRules::IsPlainFileName(name) || !sizeValue || !mtimeValue || !inodeValue || !turn || !kind || !width ||
        !height)
        return std::nullopt;
    return Record{
        fso::DecodeName(name), {*sizeValue, *mtimeValue, quint64(*inodeValue)}, int(*turn), *kind, int(*width),
        int(*height)};
}

} // namespace OutputRecord
