// SPDX-License-Identifier: GPL-2.0-or-later
// PngPicture: libpng set-up with limits, error handling without unsafe jumps, the
// transformations to 8-bit BGR or BGRA, and the pass-by-pass, row-by-row reduction.

#include "imaging/codec/PngPicture.h"

#include "imaging/codec/AreaAverager.h"
#include "imaging/codec/DecoderLimits.h"
#include "imaging/codec/PhotoSource.h"

#include <QByteArray>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {
[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp. Each call into it goes through one of these two
// functions, which hold the setjmp and no C++ object, so a jump never skips a destructor.
bool GuardedReadHeader(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (!DecoderLimits::PictureSizeAllowed(png_get_image_width(png, info), png_get_image_height(png, info)))
        return false;
    png_set_expand(png);   // palette to colour, gray below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png); // 16-bit samples to 8, rounded
    png_set_gray_to_rgb(png);
    png_set_bgr(png); // so rows are BGR, or BGRA when the picture has transparency
    png_read_update_info(png, info);
    const png_byte channels = png_get_channels(png, info);
    return (channels == 3 || channels == 4) &&
           png_get_rowbytes(png, info) == std::size_t(png_get_image_width(png, info)) * channels;
}

bool GuardedReadRow(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// Where libpng reads the photo: each read is whole, or the file has ended (or failed). libpng
// asks for each chunk's header, data and checksum apart, so the reads are answered from one
// buffer filled 64 KiB at a time: a file of many small chunks costs no system call a chunk.
struct PngInput {
    const PhotoSource* Photo;
    qint64 At = 0; // where the next read starts
    bool EndedEarly = false;
    qint64 BufferAt = 0; // the file offset of Buffer's first byte
    qint64 Buffered = 0; // bytes in Buffer
    std::vector<char> Buffer = std::vector<char>(std::size_t(64) << 10);
};

// Copies what the buffer holds of [At, At + length) and moves on; how many bytes.
qint64 FromBuffer(PngInput& input, png_bytep data, qint64 length)
{
    const qint64 offset = input.At - input.BufferAt;
    if (offset < 0 || offset >= input.Buffered)
        return 0;
    const qint64 count = std::min(length, input.Buffered - offset);
    std::memcpy(data, input.Buffer.data() + offset, std::size_t(count));
    input.At += count;
    return count;
}

void OnPngRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    for (qint64 left = qint64(length); left > 0;) {
        const qint64 copied = FromBuffer(*input, data, left);
        data += copied;
        left -= copied;
        if (left == 0)
            break;
        const bool direct = left >= qint64(input->Buffer.size()); // a large read skips the buffer
        const qint64 read = direct
                                ? input->Photo->ReadAt(input->At, reinterpret_cast<char*>(data), left)
                                : input->Photo->ReadAt(input->At, input->Buffer.data(), qint64(input->Buffer.size()));
        if (read <= 0 || (direct && read != left)) {
            input->EndedEarly = read >= 0;
            png_error(png, "read");
        }
        if (direct)
            return void(input->At += read);
        input->BufferAt = input->At;
        input->Buffered = read;
    }
}

// One libpng read of a photo from its start, with every limit set before the header is read.
class PngReader {
public:
    explicit PngReader(const PhotoSource& photo) : m_input{&photo}
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
        m_info = m_png ? png_create_info_struct(m_png) : nullptr;
        if (!m_info)
            return;
        png_set_user_limits(m_png, DecoderLimits::MaxPngSide, DecoderLimits::MaxPngSide);
        png_set_chunk_malloc_max(m_png, DecoderLimits::MaxPngChunkBytes);
        png_set_chunk_cache_max(m_png, DecoderLimits::MaxPngCachedChunks);
        // Skip every ancillary chunk but transparency: nothing else changes the pixels we show.
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        // ... and the colour profile, which web copies carry on.
        png_set_keep_unknown_chunks(m_png, PNG_HANDLE_CHUNK_AS_DEFAULT, reinterpret_cast<png_const_bytep>("iCCP"), 1);
        // Each chunk's CRC already guards the data; zlib's second checksum only costs time.
        png_set_option(m_png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        png_set_read_fn(m_png, &m_input, OnPngRead);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool ReadHeader() { return m_info && GuardedReadHeader(m_png, m_info); }
    bool ReadRow(png_bytep row) { return GuardedReadRow(m_png, row); }
    int Width() const { return int(png_get_image_width(m_png, m_info)); }
    int Height() const { return int(png_get_image_height(m_png, m_info)); }
    /// True once a read failed because the file ended before libpng had what it needed.
    bool EndedEarly() const { return m_input.EndedEarly; }
    bool Interlaced() const { return png_get_interlace_type(m_png, m_info) == PNG_INTERLACE_ADAM7; }
    /// 3 (BGR) or 4 (BGRA) bytes per pixel, once the header is read.
    int Channels() const { return png_get_channels(m_png, m_info); }
    /// The embedded ICC profile (iCCP, decompressed), once the header is read; empty for none.
    QByteArray IccProfile() const
    {
        png_charp name = nullptr;
        png_bytep profile = nullptr;
        png_uint_32 length = 0;
        int compression = 0;
        if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &length) != PNG_INFO_iCCP)
            return {};
        return QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
    }

private:
    PngInput m_input;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

// Where the pixels of one pass of the file lie in the picture.
struct PassGeometry {
    int FirstColumn, ColumnStep, Columns;
    int FirstRow, RowStep, Rows;
};

PassGeometry Pass(int width, int height, bool interlaced, int pass)
{
    if (!interlaced)
        return {0, 1, width, 0, 1, height};
    return {PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass), int(PNG_PASS_COLS(png_uint_32(width), pass)),
            PNG_PASS_START_ROW(pass), PNG_PASS_ROW_OFFSET(pass), int(PNG_PASS_ROWS(png_uint_32(height), pass))};
}

// BGRA to BGR over black: each channel times its alpha.
void CompositeOverBlack(const png_byte* bgra, std::uint8_t* bgr, int count)
{
    for (int x = 0; x < count; ++x, bgra += 4, bgr += 3)
        for (int c = 0; c < 3; ++c)
            bgr[c] = std::uint8_t((bgra[c] * bgra[3] + 127) / 255);
}

// libpng copies a whole picture row's bytes whatever the pass, so row is that long.
bool ReadPass(PngReader& reader, const PassGeometry& pass, std::vector<png_byte>& row,
              std::vector<AreaAverager>& averagers, const std::function<bool()>& stopSet)
{
    if (pass.Columns == 0 || pass.Rows == 0) // libpng skips empty passes too
        return true;
    const bool transparent = reader.Channels() == 4;
    std::vector<std::uint8_t> composited(transparent ? std::size_t(pass.Columns) * 3 : 0);
    for (int r = 0; r < pass.Rows; ++r) {
        if ((r % 16 == 0 && stopSet()) || !reader.ReadRow(row.data()))
            return false;
        if (transparent)
            CompositeOverBlack(row.data(), composited.data(), pass.Columns);
        for (AreaAverager& averager : averagers)
            averager.AddPixels(pass.FirstRow + r * pass.RowStep, pass.FirstColumn, pass.ColumnStep, pass.Columns,
                               transparent ? composited.data() : row.data());
    }
    return true;
}
} // namespace

PngPicture::PngPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool interlaced)
    : m_photo(std::move(photo)), m_width(width), m_height(height), m_interlaced(interlaced)
{
}

PngPicture::~PngPicture() = default;

std::unique_ptr<PngPicture> PngPicture::FromSource(std::unique_ptr<PhotoSource> photo)
{
    PngReader reader(*photo);
    if (!reader.ReadHeader())
        return nullptr;
    return std::unique_ptr<PngPicture>(
        new PngPicture(std::move(photo), reader.Width(), reader.Height(), reader.Interlaced()));
}

std::int64_t PngPicture::DecodeBytes(int widest, int tallest) const
{
    // libpng holds two raw rows (16-bit RGBA at most) and zlib's window, our reads a buffer; an
    // interlaced picture keeps every target row open until its last pass.
    const std::int64_t rows = std::int64_t(m_width) * (2 * 8 + 4 + 3) + (std::int64_t(64) << 10);
    const int open = m_interlaced ? tallest : 3;
    return rows + AreaAverager::HeldBytes(m_width, m_height, widest, tallest, open) + (std::int64_t(1) << 20);
}

bool PngPicture::DrawScaledAll(const std::vector<PixelTarget>& targets)
{
    m_failureReason.clear();
    m_stopped = false;
    if (!TargetsFit(targets, m_width, m_height))
        return false;
    PngReader reader(*m_photo);
    if (!reader.ReadHeader() || reader.Width() != m_width || reader.Height() != m_height)
        return DrawFailed(reader.EndedEarly());
    m_iccProfile = reader.IccProfile();
    std::vector<AreaAverager> averagers;
    averagers.reserve(targets.size());
    for (const PixelTarget& target : targets)
        averagers.emplace_back(m_width, m_height, target);
    std::vector<png_byte> row(std::size_t(m_width) * std::size_t(reader.Channels()));
    for (int pass = 0; pass < (m_interlaced ? 7 : 1); ++pass)
        if (!ReadPass(reader, Pass(m_width, m_height, m_interlaced, pass), row, averagers,
                      [this] { return StopSet(); }))
            return DrawFailed(reader.EndedEarly(), StopSet());
    for (AreaAverager& averager : averagers)
        averager.Finish();
    return true;
}
