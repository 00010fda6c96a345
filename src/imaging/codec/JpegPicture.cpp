// SPDX-License-Identifier: GPL-2.0-or-later
// JpegPicture: DCT-scale choice, CMYK conversion and the scaled decode.

#include "imaging/codec/JpegPicture.h"

#include "imaging/codec/AreaAverager.h"
#include "imaging/codec/JpegReader.h"
#include "imaging/codec/PhotoSource.h"

#include <turbojpeg.h>

#include <algorithm>
#include <vector>

namespace {
// The light one ink and black leave on paper. CMYK JPEGs store inks inverted (255 = no ink) as
// Adobe applications write them; browsers read files without Adobe's marker the same way.
unsigned char InkToLight(unsigned ink, unsigned black)
{
    return (unsigned char)((ink * black + 127) / 255);
}

// The smallest DCT scale that still gives at least one decoded pixel per target pixel over the
// true width and height, so no decoded pixel is wider than a target pixel.
tjscalingfactor ScaleCovering(int fullWidth, int fullHeight, int width, int height)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const bool shrinks = f.num <= f.denom && f.num * best.denom < best.num * f.denom;
        if (shrinks && fullWidth * f.num >= width * f.denom && fullHeight * f.num >= height * f.denom)
            best = f;
    }
    return best;
}

// Rows decoded at once: enough to keep libjpeg's calls few, small beside any picture.
constexpr int RowGroup = 16;
} // namespace

JpegPicture::JpegPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool cmyk,
                         std::int64_t coefficients)
    : m_photo(std::move(photo)), m_width(width), m_height(height), m_cmyk(cmyk), m_coefficientBytes(coefficients)
{
}

JpegPicture::~JpegPicture() = default;

std::unique_ptr<JpegPicture> JpegPicture::FromSource(std::unique_ptr<PhotoSource> photo)
{
    JpegReader reader(*photo);
    if (!reader.ReadHeader())
        return nullptr;
    return std::unique_ptr<JpegPicture>(
        new JpegPicture(std::move(photo), reader.Width(), reader.Height(), reader.IsCmyk(), reader.CoefficientBytes()));
}

std::int64_t JpegPicture::DecodeBytes(int widest, int tallest) const
{
    const tjscalingfactor scale = ScaleCovering(m_width, m_height, widest, tallest);
    const std::int64_t scaledWidth = (std::int64_t(m_width) * scale.num + scale.denom - 1) / scale.denom;
    const std::int64_t scaledHeight = (std::int64_t(m_height) * scale.num + scale.denom - 1) / scale.denom;
    // libjpeg keeps a few rows of each component per row group; ours are one group of rows, and
    // the largest target's averager has two rows open at once (its source rows straddle), and
    // one done; the others' are smaller, within the last mebibyte.
    const std::int64_t rows = scaledWidth * 4 * (RowGroup + 48);
    const std::int64_t sums = AreaAverager::HeldBytes(int(scaledWidth), int(scaledHeight), widest, tallest, 3);
    return m_coefficientBytes + rows + sums + (std::int64_t(1) << 20);
}

bool JpegPicture::DrawScaledAll(const std::vector<PixelTarget>& targets)
{
    m_failureReason.clear();
    m_stopped = false;
    if (!TargetsFit(targets, m_width, m_height))
        return false;
    const auto [widest, tallest] = LargestTarget(targets);
    const tjscalingfactor scale = ScaleCovering(m_width, m_height, widest, tallest);
    JpegReader reader(*m_photo);
    reader.SetStop(m_stop);
    if (!reader.ReadHeader() || reader.Width() != m_width || reader.Height() != m_height ||
        !reader.Start(scale.num, scale.denom))
        return DrawFailed(reader.EndedEarly(), reader.Stopped());
    m_iccProfile = reader.IccProfile();
    std::vector<AreaAverager> averagers;
    averagers.reserve(targets.size());
    for (const PixelTarget& target : targets)
        averagers.emplace_back(m_width, m_height, target, SourceScale{scale.num, scale.denom});
    // The rows stream through one small group, so no whole frame is ever held.
    const int width = reader.OutputWidth();
    const std::size_t rowBytes = std::size_t(width) * (m_cmyk ? 4 : 3);
    std::vector<unsigned char> group(rowBytes * RowGroup);
    for (int first = 0; first < reader.OutputHeight();) {
        const int read = StopSet() ? -1 : reader.ReadRows(group.data(), rowBytes, RowGroup);
        if (read <= 0)
            return DrawFailed(reader.EndedEarly(), reader.Stopped() || StopSet());
        AddRowsTo(averagers, group.data(), first, read, width);
        first += read;
    }
    for (AreaAverager& averager : averagers)
        averager.Finish();
    return true;
}

void JpegPicture::AddRowsTo(std::vector<AreaAverager>& averagers, const unsigned char* pixels, int firstRow, int rows,
                            int width) const
{
    if (!m_cmyk) {
        for (int y = 0; y < rows; ++y)
            for (AreaAverager& averager : averagers)
                averager.AddRow(firstRow + y, pixels + std::size_t(y) * std::size_t(width) * 3);
        return;
    }
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < rows; ++y) {
        const unsigned char* cmyk = pixels + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, cmyk += 4) {
            unsigned char* bgr = &row[std::size_t(x) * 3];
            bgr[0] = InkToLight(cmyk[2], cmyk[3]);
            bgr[1] = InkToLight(cmyk[1], cmyk[3]);
            bgr[2] = InkToLight(cmyk[0], cmyk[3]);
        }
        for (AreaAverager& averager : averagers)
            averager.AddRow(firstRow + y, row.data());
    }
}
