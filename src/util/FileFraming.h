// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The framing of the small binary caches we keep outside the site (the output index, the photo
// facts): fixed-size values in host order, length-prefixed fields, and a checksum over it all.
// What is read back is untrusted: every read is bounded by the bytes there are.

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>

namespace FileFraming {

/// The longest field a reader takes: a name is at most 255 bytes, a record's text well under this.
constexpr int MaxField = 4096;

/// A 64-bit checksum, eight bytes a step: it tells a torn or damaged file, not a forged one
/// (whoever can write the cache can write the outputs it describes).
inline quint64 Checksum(QByteArrayView bytes)
{
    quint64 sum = 0x9E3779B97F4A7C15ull ^ quint64(bytes.size());
    qsizetype i = 0;
    for (quint64 word = 0; i + 8 <= bytes.size(); i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        sum = (sum ^ word) * 0x100000001B3ull;
        sum ^= sum >> 29;
    }
    for (; i < bytes.size(); ++i)
        sum = (sum ^ quint8(bytes[i])) * 0x100000001B3ull;
    return sum ^ (sum >> 32);
}

/// Appends a fixed-size value's bytes.
template <typename T> void Put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Appends a field with its 16-bit length in front.
inline void PutField(QByteArray& out, const QByteArray& field)
{
    Put(out, quint16(field.size()));
    out += field;
}

/// Reads the file's fields in order; any read past the end makes it fail for good.
struct Reader {
    const QByteArray& Bytes;
    qsizetype At;
    qsizetype End;
    bool Ok = true;
    template <typename T> T Get()
    {
        T value{};
        Ok = Ok && End - At >= qsizetype(sizeof value);
        if (Ok)
            std::memcpy(&value, Bytes.constData() + At, sizeof value), At += sizeof value;
        return value;
    }
    /// A field as a view into the bytes: no copy is made.
    QByteArrayView FieldView()
    {
        const quint16 size = Get<quint16>();
        Ok = Ok && size <= MaxField && End - At >= size;
        const QByteArrayView field = Ok ? QByteArrayView(Bytes.constData() + At, size) : QByteArrayView();
        At += Ok ? size : 0;
        return field;
    }
};

/// Calls entry(in, offset) for each entry of a cache file that starts with header and ends in
/// the checksum of the rest, in at the entry's start, until the entries end; false when the
/// header or the checksum is not there or an entry is not whole (entry returns false).
template <typename Entry> bool ForEachEntry(const QByteArray& bytes, QByteArrayView header, Entry entry)
{
    constexpr qsizetype SumBytes = sizeof(quint64);
    if (!bytes.startsWith(header) || bytes.size() < header.size() + SumBytes)
        return false;
    Reader sum{bytes, bytes.size() - SumBytes, bytes.size()};
    if (sum.Get<quint64>() != Checksum(QByteArrayView(bytes).chopped(SumBytes)))
        return false;
    Reader in{bytes, header.size(), bytes.size() - SumBytes};
    while (in.At < in.End) {
        const qsizetype offset = in.At;
        if (!entry(in, offset) || !in.Ok)
            return false;
    }
    return true;
}

} // namespace FileFraming
