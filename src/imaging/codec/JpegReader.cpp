// SPDX-License-Identifier: GPL-2.0-or-later
// JpegReader: libjpeg set-up with the memory budget and the scan limit, silenced warnings, and
// error exits by longjmp into functions that hold no C++ object.

#include "imaging/codec/JpegReader.h"

#include "imaging/codec/DecoderLimits.h"
#include "imaging/codec/PhotoSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Reads the photo straight into a large buffer (libjpeg's stdio source copies 4 KiB at a
// time) and steps over skipped segments instead of reading them.
struct JpegReader::FileSource {
    jpeg_source_mgr Manager;
    const PhotoSource* Photo;
    qint64 At;           // where the next read starts
    std::int64_t Unread; // bytes the picture may still need, never below 0
    bool EndedEarly;
    JOCTET Buffer[64 * 1024];
};

namespace {
[[noreturn]] void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegReader::ErrorExit*>(info->err)->Jump, 1);
}

// Damaged data is reported as warnings while the decode goes on; nothing is printed.
void OnJpegMessage(j_common_ptr) {}

// Each scan of a progressive file passes over every coefficient again, so their number bounds
// the time a small file can take. libjpeg calls this between rows and scans: a stop ends it there.
void OnJpegProgress(j_common_ptr info)
{
    auto* progress = reinterpret_cast<JpegReader::Progress*>(info->progress);
    if (progress->Stop && progress->Stop->load(std::memory_order_relaxed)) {
        progress->Stopped = true;
        OnJpegError(info);
    }
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > DecoderLimits::MaxJpegScans)
        OnJpegError(info);
}

void OnSourceStart(j_decompress_ptr) {}
void OnSourceEnd(j_decompress_ptr) {}

// libjpeg asks for more only while it lacks data: a complete file hands it its end marker
// first. So the end of the file here means the photo is cut short (a copy not yet done), and
// the bound reached means data no picture of its size has; both fail the read.
boolean OnFillBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegReader::FileSource*>(info->src);
    const std::int64_t wanted = std::min<std::int64_t>(sizeof source->Buffer, source->Unread);
    const qint64 read =
        wanted > 0 ? source->Photo->ReadAt(source->At, reinterpret_cast<char*>(source->Buffer), wanted) : 0;
    if (read <= 0) {
        source->EndedEarly = wanted > 0 && read == 0;
        OnJpegError(reinterpret_cast<j_common_ptr>(info));
    }
    source->At += read;
    source->Unread -= read;
    source->Manager.next_input_byte = source->Buffer;
    source->Manager.bytes_in_buffer = std::size_t(read);
    return TRUE;
}

void OnSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegReader::FileSource*>(info->src);
    if (count <= 0)
        return;
    if (std::size_t(count) <= source->Manager.bytes_in_buffer) {
        source->Manager.next_input_byte += count;
        source->Manager.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const long ahead = count - long(source->Manager.bytes_in_buffer);
    source->At += ahead; // past the end, the next read finds the file cut short
    source->Unread = std::max<std::int64_t>(0, source->Unread - ahead);
    source->Manager.bytes_in_buffer = 0; // the next read fills from the new position
}

bool GuardedReadHeader(j_decompress_ptr info, JpegReader::ErrorExit& error)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF); // where the ICC profile lies
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

// The profile's bytes, malloc'ed by libjpeg, into *profile; false when there is none.
bool GuardedReadIcc(j_decompress_ptr info, JpegReader::ErrorExit& error, JOCTET** profile, unsigned* length)
{
    if (setjmp(error.Jump))
        return false;
    return jpeg_read_icc_profile(info, profile, length) == TRUE;
}

bool GuardedStart(j_decompress_ptr info, JpegReader::ErrorExit& error)
{
    if (setjmp(error.Jump))
        return false;
    return jpeg_start_decompress(info) == TRUE;
}

int GuardedReadRows(j_decompress_ptr info, JpegReader::ErrorExit& error, JSAMPROW* rows, int count)
{
    if (setjmp(error.Jump))
        return -1;
    int done = 0;
    while (done < count) {
        const JDIMENSION read = jpeg_read_scanlines(info, rows + done, JDIMENSION(count - done));
        if (read == 0)
            return -1;
        done += int(read);
    }
    return done;
}

bool GuardedCreate(j_decompress_ptr info, JpegReader::ErrorExit& error)
{
    if (setjmp(error.Jump))
        return false;
    jpeg_create_decompress(info);
    return true;
}
} // namespace

JpegReader::JpegReader(const PhotoSource& photo)
{
    m_info.err = jpeg_std_error(&m_error.Manager);
    m_error.Manager.error_exit = OnJpegError;
    m_error.Manager.output_message = OnJpegMessage;
    if (!GuardedCreate(&m_info, m_error))
        return;
    // libjpeg has no backing store here, so a coefficient buffer beyond this fails the start.
    m_info.mem->max_memory_to_use = DecoderLimits::MemoryBudgetBytes;
    m_progress.Manager.progress_monitor = OnJpegProgress;
    m_info.progress = &m_progress.Manager;
    m_source = std::make_unique<FileSource>();
    m_source->Photo = &photo;
    m_source->At = 0;
    m_source->Unread = DecoderLimits::MaxJpegMarkerBytes;
    m_source->EndedEarly = false;
    m_source->Manager = {nullptr, 0, OnSourceStart, OnFillBuffer, OnSkip, jpeg_resync_to_restart, OnSourceEnd};
    m_info.src = &m_source->Manager;
}

JpegReader::~JpegReader()
{
    jpeg_destroy_decompress(&m_info);
}

bool JpegReader::ReadHeader()
{
    if (!m_info.mem || !GuardedReadHeader(&m_info, m_error) ||
        !DecoderLimits::PictureSizeAllowed(m_info.image_width, m_info.image_height))
        return false;
    const std::int64_t pixels = std::int64_t(m_info.image_width) * m_info.image_height;
    m_source->Unread += pixels * DecoderLimits::MaxJpegBytesPerPixel;
    return true;
}

QByteArray JpegReader::IccProfile()
{
    JOCTET* profile = nullptr;
    unsigned length = 0;
    QByteArray bytes;
    if (GuardedReadIcc(&m_info, m_error, &profile, &length) && profile)
        bytes = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
    std::free(profile);
    return bytes;
}

bool JpegReader::Start(int scaleNum, int scaleDenom)
{
    m_info.scale_num = unsigned(scaleNum);
    m_info.scale_denom = unsigned(scaleDenom);
    m_info.out_color_space = IsCmyk() ? JCS_CMYK : JCS_EXT_BGR;
    return GuardedStart(&m_info, m_error);
}

bool JpegReader::EndedEarly() const
{
    return m_source && m_source->EndedEarly;
}

int JpegReader::ReadRows(unsigned char* pixels, std::size_t rowBytes, int maxRows)
{
    const int count = std::min<int>(maxRows, int(m_info.output_height - m_info.output_scanline));
    std::vector<JSAMPROW> rows(std::size_t(std::max(count, 0)));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels + y * rowBytes;
    return count <= 0 ? 0 : GuardedReadRows(&m_info, m_error, rows.data(), count);
}

std::int64_t JpegReader::CoefficientBytes() const
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&m_info)))
        return 0;
    std::int64_t bytes = 0;
    for (int c = 0; c < m_info.num_components; ++c) {
        const jpeg_component_info& component = m_info.comp_info[c];
        // Padded to whole MCUs, as libjpeg allocates them.
        const std::int64_t wide = (component.width_in_blocks + component.h_samp_factor) / component.h_samp_factor;
        const std::int64_t tall = (component.height_in_blocks + component.v_samp_factor) / component.v_samp_factor;
        bytes += wide * component.h_samp_factor * tall * component.v_samp_factor * std::int64_t(sizeof(JBLOCK));
    }
    return bytes;
}
