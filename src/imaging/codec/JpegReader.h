// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One libjpeg read of a JPEG file, held to the memory budget and the scan limit before
// anything is allocated, with libjpeg's error exits caught so a damaged file fails cleanly.

#include <QByteArray>

#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <memory>

#include <jpeglib.h>

class PhotoSource;

class JpegReader {
public:
    /// Reads the photo from its start; the source stays owned by the caller.
    explicit JpegReader(const PhotoSource& photo);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    /// Reads the markers up to the first scan; false when it is no JPEG we decode.
    bool ReadHeader();
    int Width() const { return int(m_info.image_width); }
    int Height() const { return int(m_info.image_height); }
    /// True for four-channel files (CMYK, or YCCK which libjpeg turns into CMYK).
    /// The ICC profile of the APP2 markers read with the header; empty for none or a broken one.
    QByteArray IccProfile();
    bool IsCmyk() const { return m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK; }
    /// The bytes of coefficients a progressive or multi-scan file keeps while it decodes, once
    /// the header is read; 0 for a single-scan file, which decodes row by row.
    std::int64_t CoefficientBytes() const;
    /// A set flag fails the read between rows and scans, with Stopped() true.
    void SetStop(const std::atomic<bool>* stop) { m_progress.Stop = stop; }
    bool Stopped() const { return m_progress.Stopped; }

    /// Starts decoding at num/8 of the full size, to BGR or to CMYK when IsCmyk. A progressive
    /// or multi-scan file is read whole here, into coefficients that must fit the budget.
    bool Start(int scaleNum, int scaleDenom);
    int OutputWidth() const { return int(m_info.output_width); }
    int OutputHeight() const { return int(m_info.output_height); }
    /// Decodes the next output rows, at most maxRows, into pixels, rows rowBytes apart: how many
    /// (0 once all are read), or -1 when the data is cut short or the read was stopped (damaged
    /// data of the whole length decodes, the way browsers show it).
    int ReadRows(unsigned char* pixels, std::size_t rowBytes, int maxRows);
    /// The next output row, counted from 0.
    int NextRow() const { return int(m_info.output_scanline); }
    /// True once a call failed because the file ended before the decoder had what it needed.
    bool EndedEarly() const;

    /// libjpeg's error manager with the jump back into the guarded call.
    struct ErrorExit {
        jpeg_error_mgr Manager;
        std::jmp_buf Jump;
    };

    struct FileSource; // libjpeg's data source over the photo

    /// libjpeg's progress hook with the stop it watches.
    struct Progress {
        jpeg_progress_mgr Manager{};
        const std::atomic<bool>* Stop = nullptr;
        bool Stopped = false;
    };

private:
    std::unique_ptr<FileSource> m_source;
    jpeg_decompress_struct m_info{};
    ErrorExit m_error{};
    Progress m_progress;
};
