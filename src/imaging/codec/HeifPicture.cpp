// SPDX-License-Identifier: GPL-2.0-or-later
// HeifPicture: libheif reading through our reader callbacks within the byte and size limits,
// the primary picture decoded to 8-bit RGB(A) with its transformations applied, its colour
// profile, and the frame averaged into the targets.

#include "imaging/codec/HeifPicture.h"

#include "imaging/codec/DecoderLimits.h"
#include "imaging/codec/FrameRows.h"
#include "imaging/codec/HeifLibrary.h"
#include "imaging/codec/PhotoSource.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
using Input = HeifPicture::Input;

int64_t Position(void* userdata)
{
    return static_cast<Input*>(userdata)->At;
}

int Read(void* data, size_t size, void* userdata)
{
    auto* input = static_cast<Input*>(userdata);
    if (qint64(size) > input->Allowance)
        return 1;
    const qint64 read = input->Photo->ReadAt(input->At, static_cast<char*>(data), qint64(size));
    if (read != qint64(size)) {
        input->EndedEarly = read >= 0;
        return 1;
    }
    input->At += read;
    input->Allowance -= read;
    return 0;
}

int Seek(int64_t position, void* userdata)
{
    auto* input = static_cast<Input*>(userdata);
    if (position < 0 || position > input->Photo->size())
        return 1;
    input->At = position;
    return 0;
}

heif_reader_grow_status WaitForFileSize(int64_t target, void* userdata)
{
    // The file does not grow while we read it: what is not there now never comes. (libheif
    // also asks past the end to learn that no box follows the last, so this is no failure.)
    // Data that may not be read within the allowance is past the end too: libheif asserts
    // that a read it asked this for succeeds, and ends the program when it does not.
    const auto* input = static_cast<const Input*>(userdata);
    return target > input->Photo->size() || target > input->Allowance ? heif_reader_grow_status_size_beyond_eof
                                                                      : heif_reader_grow_status_size_reached;
}

const heif_reader Reader{1, Position, Read, Seek, WaitForFileSize};

struct ImageRelease {
    void operator()(heif_image* image) const { Heif::image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { Heif::decoding_options_free(options); }
};

bool Ok(const heif_error& error)
{
    return error.code == heif_error_Ok;
}
} // namespace

HeifPicture::HeifPicture(std::unique_ptr<PhotoSource> photo, qint64 readBytes, bool drawable)
    : m_photo(std::move(photo)), m_drawable(drawable)
{
    m_input.Photo = m_photo.get();
    m_input.Allowance = readBytes;
}

HeifPicture::~HeifPicture()
{
    if (m_handle)
        Heif::image_handle_release(m_handle);
    if (m_context)
        Heif::context_free(m_context);
}

std::unique_ptr<HeifPicture> HeifPicture::FromSource(std::unique_ptr<PhotoSource> photo)
{
    std::unique_ptr<HeifPicture> picture(new HeifPicture(std::move(photo), DecoderLimits::MaxJpegMarkerBytes, true));
    return picture->Open() ? std::move(picture) : nullptr;
}

std::unique_ptr<HeifPicture> HeifPicture::ForMetadata(std::unique_ptr<PhotoSource> photo, qint64 readBytes)
{
    // libheif reads a whole "mdat" box as it meets it: past readBytes that box is as if cut off,
    // and libheif goes on as for a file cut short, whose boxes it knows.
    std::unique_ptr<HeifPicture> picture(new HeifPicture(std::move(photo), readBytes, false));
    return picture->Open() ? std::move(picture) : nullptr;
}

bool HeifPicture::Open()
{
    if (!Heif::Load())
        return false;
    m_context = Heif::context_alloc();
    if (!m_context)
        return false;
    Heif::context_set_maximum_image_size_limit(m_context, DecoderLimits::MaxHeifSide);
    Heif::context_set_max_decoding_threads(m_context, 0); // the step's workers keep the cores busy
    // A file cut short keeps its boxes but not the data they place: libheif tells so as it reads
    // them, and still knows the picture; its draw then fails as one that ends early.
    const heif_error read = Heif::context_read_from_reader(m_context, &Reader, &m_input, nullptr);
    m_endsEarly = read.subcode == heif_suberror_End_of_data;
    if ((!Ok(read) && !m_endsEarly) || !Ok(Heif::context_get_primary_image_handle(m_context, &m_handle)))
        return false;
    m_width = Heif::image_handle_get_width(m_handle);
    m_height = Heif::image_handle_get_height(m_handle);
    m_alpha = Heif::image_handle_has_alpha_channel(m_handle) != 0;
    if (!DecoderLimits::WholeFrameSizeAllowed(m_width, m_height))
        return false;
    if (m_drawable)
        m_input.Allowance += std::int64_t(m_width) * m_height * DecoderLimits::MaxJpegBytesPerPixel;
    return true;
}

std::int64_t HeifPicture::DecodeBytes(int, int) const
{
    if (m_endsEarly)
        return 0;
    // libheif 1.15's peak beside the coded data, measured on 4000 x 3000 HEVC photos: its YCbCr
    // planes, a second copy while a turn is applied, and the RGB(A) frame, 8.5 bytes a pixel
    // as stored and 9.5 turned; reserved with a margin, with the coded data it copies in.
    const std::int64_t pixels = std::int64_t(m_width) * m_height;
    const std::int64_t coded = std::min<std::int64_t>(m_photo->size(), m_input.Allowance);
    return pixels * (m_alpha ? 14 : 12) + coded + (std::int64_t(4) << 20);
}

QByteArray HeifPicture::ReadIccProfile() const
{
    const heif_color_profile_type type = Heif::image_handle_get_color_profile_type(m_handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return {};
    QByteArray profile(qsizetype(Heif::image_handle_get_raw_color_profile_size(m_handle)), Qt::Uninitialized);
    if (profile.isEmpty() || !Ok(Heif::image_handle_get_raw_color_profile(m_handle, profile.data())))
        return {};
    return profile;
}

QByteArray HeifPicture::MetadataBlock(const char* itemType, const char* contentType, qint64 maxBytes) const
{
    const int count = Heif::image_handle_get_number_of_metadata_blocks(m_handle, itemType);
    std::vector<heif_item_id> ids(std::size_t(std::max(count, 0)));
    Heif::image_handle_get_list_of_metadata_block_IDs(m_handle, itemType, ids.data(), count);
    for (const heif_item_id id : ids) {
        const char* type = Heif::image_handle_get_metadata_content_type(m_handle, id);
        if (*contentType && (!type || std::strcmp(type, contentType) != 0))
            continue;
        const std::size_t size = Heif::image_handle_get_metadata_size(m_handle, id);
        if (size == 0 || qint64(size) > maxBytes)
            return {};
        QByteArray block(qsizetype(size), Qt::Uninitialized);
        return Ok(Heif::image_handle_get_metadata(m_handle, id, block.data())) ? block : QByteArray();
    }
    return {};
}

bool HeifPicture::DrawScaledAll(const std::vector<PixelTarget>& targets)
{
    m_failureReason.clear();
    m_stopped = false;
    if (m_endsEarly || !m_drawable)
        return DrawFailed(m_endsEarly);
    if (!TargetsFit(targets, m_width, m_height))
        return false;
    if (StopSet())
        return DrawFailed(false, true);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(Heif::decoding_options_alloc());
    options->convert_hdr_to_8bit = 1; // 10-bit photos (HDR phones) to the 8 bits we draw
    heif_image* decoded = nullptr;
    const heif_error error =
        Heif::decode_image(m_handle, &decoded, heif_colorspace_RGB,
                           m_alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageRelease> image(decoded);
    if (!Ok(error))
        return DrawFailed(m_input.EndedEarly, StopSet());
    int stride = 0;
    const std::uint8_t* rows = Heif::image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!rows || Heif::image_get_width(decoded, heif_channel_interleaved) != m_width ||
        Heif::image_get_height(decoded, heif_channel_interleaved) != m_height)
        return DrawFailed(false);
    m_iccProfile = ReadIccProfile();
    const FrameRows::Frame frame{rows, stride, m_width, m_height,
                                 m_alpha ? FrameRows::Layout::Rgba : FrameRows::Layout::Rgb};
    if (!FrameRows::Draw(frame, targets, [this] { return StopSet(); }))
        return DrawFailed(false, true);
    return true;
}
