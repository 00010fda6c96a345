// SPDX-License-Identifier: GPL-2.0-or-later
// JpegRowEncoder: libjpeg set up as TurboJPEG sets itself up for a BGR picture at 4:2:0, its
// output grown in one byte array, and error exits by longjmp into functions that hold no C++ object.

#include "imaging/codec/JpegRowEncoder.h"

#include <algorithm>
#include <new>

// The file's bytes, doubled whenever libjpeg fills them.
struct JpegRowEncoder::Destination {
    jpeg_destination_mgr Manager;
    QByteArray Bytes;
};

namespace {
// A marker's 16-bit length field counts its own two bytes, which leaves 65,533 for the text.
constexpr qsizetype MaxCommentBytes = 65535 - 2;

JpegRowEncoder::Destination* DestinationOf(j_compress_ptr info)
{
    // Manager must stay the first member: libjpeg hands back only its address, which is then also
    // the Destination's.
    return reinterpret_cast<JpegRowEncoder::Destination*>(info->dest);
}

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    // Lands in the guarded function that last called setjmp, so libjpeg may only be called from
    // one of those. Manager has to stay first in ErrorExit for this cast.
    std::longjmp(reinterpret_cast<JpegRowEncoder::ErrorExit*>(info->err)->Jump, 1);
}

void OnDestinationStart(j_compress_ptr) {}

// Called when the buffer has no free byte left, so all of Bytes is output by then. Doubling 16,384
// bytes gives 32,768, and writing goes on at offset 16,384 with 16,384 free. The size must never
// be 0, which doubling would not change.
boolean OnBufferFull(j_compress_ptr info)
{
    JpegRowEncoder::Destination* destination = DestinationOf(info);
    const qsizetype size = destination->Bytes.size();
    bool grown = false;
    try { // nothing may be thrown through libjpeg: a failed allocation fails the encode
        destination->Bytes.resize(size * 2);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    // The jump waits until the handler has ended, since leaving a catch block by longjmp would
    // skip the exception's cleanup.
    if (!grown)
        OnJpegError(reinterpret_cast<j_common_ptr>(info));
    // The resize may have moved the array, so the pointer is taken afresh from data().
    destination->Manager.next_output_byte = reinterpret_cast<JOCTET*>(destination->Bytes.data()) + size;
    destination->Manager.free_in_buffer = std::size_t(size);
    return TRUE;
}

void OnDestinationEnd(j_compress_ptr info)
{
    JpegRowEncoder::Destination* destination = DestinationOf(info);
    // Cuts off the unused tail: 32,768 bytes with 10,000 still free become a file of 22,768.
    destination->Bytes.resize(destination->Bytes.size() - qsizetype(destination->Manager.free_in_buffer));
}

void OnJpegMessage(j_common_ptr) {}

bool GuardedCreate(j_compress_ptr info, JpegRowEncoder::ErrorExit& error)
{
    if (setjmp(error.Jump))
        return false;
    // This clears the struct except for its error manager, so the destination and the picture's
    // size can only be set afterwards.
    jpeg_create_compress(info);
    return true;
}

// TurboJPEG's settings for a BGR picture at 4:2:0 below quality 96: the fast DCT.
bool GuardedStart(j_compress_ptr info, JpegRowEncoder::ErrorExit& error, int quality)
{
    if (setjmp(error.Jump))
        return false;
    // jpeg_set_defaults reads the input colour space, so it has to be set first.
    info->in_color_space = JCS_EXT_BGR;
    info->input_components = 3;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    info->dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_IFAST;
    jpeg_set_colorspace(info, JCS_YCbCr);
    // Set after jpeg_set_colorspace, which resets the sampling factors. With luma at 2x2 and
    // chroma at 1x1, a 100x60 picture gets chroma planes of 50x30.
    info->comp_info[0].h_samp_factor = 2;
    info->comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c)
        info->comp_info[c].h_samp_factor = info->comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(info, TRUE);
    return true;
}

bool GuardedMarkers(j_compress_ptr info, JpegRowEncoder::ErrorExit& error, const QByteArray& comment,
                    const QByteArray& profile)
{
    // Runs between jpeg_start_compress and the first row, the only time libjpeg accepts extra
    // markers.
    if (setjmp(error.Jump))
        return false;
    if (!comment.isEmpty())
        jpeg_write_marker(info, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.constData()),
                          unsigned(comment.size()));
    if (!profile.isEmpty())
        jpeg_write_icc_profile(info, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
    return true;
}

bool GuardedWriteRow(j_compress_ptr info, JpegRowEncoder::ErrorExit& error, const std::uint8_t* bgr, bool last)
{
    if (setjmp(error.Jump))
        return false;
    JSAMPROW row = const_cast<JSAMPROW>(bgr); // libjpeg only reads it
    if (jpeg_write_scanlines(info, &row, 1) != 1)
        return false;
    // Finishing writes out what is still held and trims the buffer through OnDestinationEnd. It
    // can fail like any row, so it shares this guard.
    if (last)
        jpeg_finish_compress(info);
    return true;
}
} // namespace

JpegRowEncoder::JpegRowEncoder(int width, int height, int quality, QByteArray comment, const QByteArray* iccProfile)
    : m_width(width), m_height(height), m_quality(quality), m_comment(std::move(comment)), m_iccProfile(iccProfile)
{
    // jpeg_std_error fills in every handler, so the two replacements must follow it.
    m_info.err = jpeg_std_error(&m_error.Manager);
    m_error.Manager.error_exit = OnJpegError;
    m_error.Manager.output_message = OnJpegMessage;
    if (width < 1 || height < 1 || quality < 1 || quality > 100 || m_comment.size() > MaxCommentBytes)
        Fail(QStringLiteral("invalid picture parameters"));
    else if (!GuardedCreate(&m_info, m_error))
        Fail(QStringLiteral("the encoder could not start"));
}

JpegRowEncoder::~JpegRowEncoder()
{
    // mem is still null when the parameters were refused, because jpeg_create_compress never ran.
    if (m_info.mem)
        jpeg_destroy_compress(&m_info);
}

// For a width of 4000 this gives 384,000 + 262,144 = 646,144 bytes.
std::int64_t JpegRowEncoder::WorkingBytes(int width)
{
    // Two rows of blocks of each component, their downsampled copies, and libjpeg's tables.
    return std::int64_t(width) * 3 * 16 * 2 + (std::int64_t(256) << 10);
}

void JpegRowEncoder::Fail(const QString& why)
{
    m_failed = true;
    m_why = why;
}

bool JpegRowEncoder::Start()
{
    m_destination = std::make_unique<Destination>();
    // A first guess of the file's size; it doubles as needed.
    m_destination->Bytes.resize(std::max<qsizetype>(qsizetype(m_width) * m_height / 4, 16384));
    // The manager points into Bytes, so from here on only the callbacks may resize it.
    m_destination->Manager = {reinterpret_cast<JOCTET*>(m_destination->Bytes.data()),
                              std::size_t(m_destination->Bytes.size()), OnDestinationStart, OnBufferFull,
                              OnDestinationEnd};
    m_info.dest = &m_destination->Manager;
    m_info.image_width = JDIMENSION(m_width);
    m_info.image_height = JDIMENSION(m_height);
    // The profile is first looked at here, so its owner has until the first row to fill it.
    return GuardedStart(&m_info, m_error, m_quality) &&
           GuardedMarkers(&m_info, m_error, m_comment, m_iccProfile ? *m_iccProfile : QByteArray());
}

void JpegRowEncoder::TakeRow(const std::uint8_t* bgr)
{
    if (m_failed || m_rows >= m_height)
        return;
    if (m_rows == 0 && !Start())
        return Fail(QStringLiteral("the encoder could not start"));
    // Counted before the write so that the last row is recognised: with a height of 3, the third
    // call passes last as true.
    ++m_rows;
    if (!GuardedWriteRow(&m_info, m_error, bgr, m_rows == m_height))
        Fail(QStringLiteral("the encode failed"));
}

QByteArray JpegRowEncoder::TakeFile(QString* why)
{
    if (!m_failed && m_rows < m_height)
        Fail(QStringLiteral("the picture ended early"));
    if (m_failed) {
        *why = m_why;
        return {};
    }
    // Reached only after every row was written, so Start has made the destination. The bytes are
    // moved out, so the file can be taken once.
    return std::move(m_destination->Bytes);
}
