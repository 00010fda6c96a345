// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A JPEG encoder over libjpeg that takes a picture's rows in order from the top as they are
// made, so a picture streamed from the decoder through the averager is never held whole. Its
// files are byte for byte those the surface encoder (JpegEncoder) writes of the same pixels:
// 4:2:0, the fast DCT, a comment right after the JFIF header and then the colour profile.

#include "imaging/OutputFormat.h"

#include <QByteArray>
#include <QString>

#include <csetjmp>
#include <cstdint>
#include <memory>

#include <jpeglib.h>

class JpegRowEncoder : public OutputFormat::StreamEncoder {
public:
    /// Encodes a width x height picture at quality (1..100) with the comment (at most 65,533
    /// bytes; none when empty) and the colour profile *iccProfile holds when the first row comes
    /// (none when empty; the decoder has read it by then).
    JpegRowEncoder(int width, int height, int quality, QByteArray comment, const QByteArray* iccProfile);
    ~JpegRowEncoder() override;
    JpegRowEncoder(const JpegRowEncoder&) = delete;
    JpegRowEncoder& operator=(const JpegRowEncoder&) = delete;

    /// Encodes the next row; after a failure, rows are ignored.
    void TakeRow(const std::uint8_t* bgr) override;
    /// The whole file once every row came; empty, and why in *why, when it failed or rows are missing.
    QByteArray TakeFile(QString* why) override;

    /// The memory an encode of a picture width pixels wide holds beside its file: libjpeg's
    /// rows of each component for one row of blocks and its tables.
    static std::int64_t WorkingBytes(int width);

    struct Destination; // libjpeg's destination over the file's bytes
    /// libjpeg's error manager with the jump back into the guarded call.
    struct ErrorExit {
        jpeg_error_mgr Manager;
        std::jmp_buf Jump;
    };

private:
    bool Start();
    void Fail(const QString& why);

    int m_width, m_height, m_quality;
    QByteArray m_comment;
    const QByteArray* m_iccProfile;
    int m_rows = 0; // rows taken
    bool m_failed = false;
    QString m_why;
    std::unique_ptr<Destination> m_destination;
    jpeg_compress_struct m_info{};
    ErrorExit m_error{};
};
