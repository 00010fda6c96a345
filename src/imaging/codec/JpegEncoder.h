// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The JPEG encoder the writer drives, over TurboJPEG: it takes a 24-bit BGR surface's
// memory as it lies (row filler, bottom-up rows) and writes a 3-channel colour JPEG file,
// with a colour profile when it is given one.

#include <QByteArray>
#include <QString>

#include <cstdint>

/// What one encode is given.
struct JpegCoreProperties {
    const std::uint8_t* DIBBytes = nullptr; ///< first byte of the pixel memory
    int DIBWidth = 0;
    int DIBHeight = 0;     ///< negative: the rows lie bottom-up in memory
    int DIBPadBytes = 0;   ///< filler bytes after the last pixel of each row, 0 to 3
    QString JPGFile;       ///< the file to write
    int JPGWidth = 0;      ///< must equal DIBWidth: the encoder does not scale
    int JPGHeight = 0;     ///< must equal the magnitude of DIBHeight
    int jquality = 0;      ///< 1 to 100
    QByteArray IccProfile; ///< a colour profile to carry in APP2 markers; empty for none
    QByteArray Comment;    ///< a COM segment's payload, at most MaxCommentBytes; empty for none
};

class JpegEncoder {
public:
    /// 0 is success; failures are negative.
    enum Status : int {
        Ok = 0,
        InitFailed = -1,
        NoPixels = -2,
        BadParameters = -3,
        EncodeFailed = -4,
        WriteFailed = -5,
    };

    JpegEncoder() = default;
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    /// The largest comment one COM segment holds (its length field counts itself).
    static constexpr qsizetype MaxCommentBytes = 65535 - 2;

    /// Starts the encoder: Ok or InitFailed.
    int Init();
    /// Encodes the whole picture into jpeg (JPGFile is not used); Ok or a failure status.
    int EncodeWholeImage(const JpegCoreProperties& properties, QByteArray& jpeg);
    /// Encodes the whole picture and replaces JPGFile with it in one step; Ok or a failure
    /// status, in which case any old file at JPGFile is left as it was.
    int WriteWholeImage(const JpegCoreProperties& properties);
    /// Why the last call failed, in words ("No space left on device"); "" after success.
    const QString& LastError() const { return m_lastError; }

private:
    int Fail(int status, const QString& why);

    void* m_encoder = nullptr; // tjhandle
    QString m_lastError;
};
