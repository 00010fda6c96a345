// AreaAverager: exact box-filter reduction of streamed source pixels into a surface.

#include "imaging/AreaAverager.h"

#include <algorithm>

AreaAverager::AreaAverager(int fullWidth, int fullHeight, const PixelTarget& target, SourceScale scale)
    : m_target(target), m_columns(Shares(fullWidth, target.Width, scale)),
      m_rows(Shares(fullHeight, target.Height, scale)),
      m_unitsPerPixel(std::int64_t(fullWidth) * scale.Num * std::int64_t(fullHeight) * scale.Num),
      m_line(std::size_t(target.Width) * 3), m_sums(std::size_t(target.Height)),
      m_pending(std::size_t(target.Height), 0)
{
    for (const Share& row : m_rows) {
        m_pending[std::size_t(row.First)] += SourceWidth();
        if (row.Rest > 0)
            m_pending[std::size_t(row.First) + 1] += SourceWidth();
    }
}

// In units of 1 / (Num x dstLength) of a full-picture pixel: source pixel x spans
// [x * Denom * dst, (x + 1) * Denom * dst), cut off at the full length, and target pixel i spans
// [i * full * Num, (i + 1) * full * Num), so no share is ever rounded.
std::vector<AreaAverager::Share> AreaAverager::Shares(int fullLength, int dstLength, SourceScale scale)
{
    const std::int64_t perTarget = std::int64_t(fullLength) * scale.Num;
    const std::int64_t perSource = std::int64_t(scale.Denom) * dstLength;
    std::vector<Share> shares(std::size_t((perTarget + scale.Denom - 1) / scale.Denom));
    for (std::size_t x = 0; x < shares.size(); ++x) {
        const std::int64_t start = std::int64_t(x) * perSource;
        const std::int64_t stop = std::min(start + perSource, perTarget * dstLength);
        const std::int64_t first = start / perTarget;
        const std::int64_t weight = std::min(stop, (first + 1) * perTarget) - start;
        shares[x] = {int(first), std::uint32_t(weight), std::uint32_t(stop - start - weight)};
    }
    return shares;
}

void AreaAverager::AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr)
{
    std::fill(m_line.begin(), m_line.end(), 0);
    for (int k = 0; k < count; ++k, bgr += 3) {
        const Share& column = m_columns[std::size_t(xStart + k * xStep)];
        std::uint32_t* sums = &m_line[std::size_t(column.First) * 3];
        for (int c = 0; c < 3; ++c)
            sums[c] += bgr[c] * column.Weight;
        if (column.Rest > 0) // the pixel straddles two target columns
            for (int c = 0; c < 3; ++c)
                sums[3 + c] += bgr[c] * column.Rest;
    }
    const Share& row = m_rows[std::size_t(y)];
    AddToRow(row.First, row.Weight, count);
    if (row.Rest > 0)
        AddToRow(row.First + 1, row.Rest, count);
}

void AreaAverager::AddToRow(int row, std::int64_t weight, int sourcePixels)
{
    std::vector<std::int64_t>& sums = m_sums[std::size_t(row)];
    if (sums.empty())
        sums.assign(std::size_t(m_target.Width) * 3, 0);
    for (std::size_t i = 0; i < sums.size(); ++i)
        sums[i] += std::int64_t(m_line[i]) * weight;
    m_pending[std::size_t(row)] -= sourcePixels;
    if (m_pending[std::size_t(row)] == 0)
        WriteRow(row);
}

void AreaAverager::Finish()
{
    for (int row = 0; row < m_target.Height; ++row)
        if (m_pending[std::size_t(row)] >= 0)
            WriteRow(row);
}

void AreaAverager::WriteRow(int row)
{
    std::vector<std::int64_t>& sums = m_sums[std::size_t(row)];
    sums.resize(std::size_t(m_target.Width) * 3, 0);
    std::uint8_t* out = m_target.RowFromTop(row);
    for (std::size_t i = 0; i < sums.size(); ++i)
        out[i] = std::uint8_t((sums[i] + m_unitsPerPixel / 2) / m_unitsPerPixel);
    std::vector<std::int64_t>().swap(sums);
    m_pending[std::size_t(row)] = -1;
}
