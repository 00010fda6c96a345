#pragma once
// Small real photos for the step tests: JPEGs (with an EXIF orientation when asked) and PNGs.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <optional>

namespace PhotoFixtures {

/// An EXIF APP1 segment (little-endian TIFF) holding only the Orientation tag.
inline QByteArray ExifSegment(quint16 orientation)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    auto put16 = [&tiff](quint16 v) { tiff.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)), put16(quint16(v >> 16)); };
    put16(1);                          // one entry
    put16(0x0112), put16(3), put32(1); // Orientation, SHORT, count 1
    put16(orientation), put16(0);      // value, padding
    put32(0);                          // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    const quint16 length = quint16(body.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    return segment + body;
}

/// A JPEG or PNG ("JPG"/"PNG") of one colour; a JPEG gets the orientation tag when given.
inline QByteArray Photo(int width, int height, const char* format = "JPG", std::optional<quint16> orientation = {},
                        QColor colour = QColor(200, 80, 40))
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    if (orientation)
        bytes.insert(2, ExifSegment(*orientation));
    return bytes;
}

/// Writes bytes to path; false when it cannot.
inline bool Save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace PhotoFixtures
