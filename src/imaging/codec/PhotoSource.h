// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The bytes of one photo, read at any offset: through its own duplicate of an open file's
// descriptor (so the owner's file position is never used or moved) or from memory. The
// decoders and the EXIF head read from it, and it serves as a random-access device too.

#include <QByteArray>
#include <QIODevice>

class PhotoSource : public QIODevice {
public:
    /// Reads through a duplicate of fd (the caller keeps and closes fd); not open when fd
    /// cannot be duplicated.
    explicit PhotoSource(int fd);
    /// Reads the bytes held in memory.
    explicit PhotoSource(QByteArray bytes);
    ~PhotoSource() override;

    /// Up to size bytes from offset into buffer, whatever pos() is; the count read (short
    /// only at the end of the data), or -1 on a read error.
    qint64 ReadAt(qint64 offset, char* buffer, qint64 size) const;

    bool isSequential() const override { return false; }
    /// The size when the source was made.
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return ReadAt(pos(), data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int m_fd = -1;
    QByteArray m_bytes;
    qint64 m_size = 0;
};
