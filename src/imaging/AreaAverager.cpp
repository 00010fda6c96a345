// AreaAverager: exact box-filter reduction of streamed source pixels into a surface.

#include "imaging/AreaAverager.h"

#include <algorithm>

AreaAverager::AreaAverager(int srcWidth, int srcHeight, const PixelTarget& target)
    : m_srcWidth(srcWidth), m_target(target), m_columns(Shares(srcWidth, target.Width)),
      m_rows(Shares(srcHeight, target.Height)), m_line(std::size_t(target.Width) * 3),
      m_sums(std::size_t(target.Height)), m_pending(std::size_t(target.Height), 0)
{
    for (const Share& row : m_rows) {
        m_pending[row.First] += srcWidth;
        if (row.Weight < target.Height)
            m_pending[row.First + 1] += srcWidth;
    }
}

// In units of 1/dstLength of a source pixel: source pixel x spans [x * dst, (x + 1) * dst)
// and target pixel i spans [i * src, (i + 1) * src), so no share is ever rounded.
std::vector<AreaAverager::Share> AreaAverager::Shares(int srcLength, int dstLength)
{
    std::vector<Share> shares(static_cast<std::size_t>(srcLength));
    for (std::int64_t x = 0; x < srcLength; ++x) {
        const std::int64_t start = x * dstLength;
        const int first = int(start / srcLength);
        const std::int64_t boundary = std::int64_t(first + 1) * srcLength;
        shares[std::size_t(x)] = {first, std::min<std::int64_t>(boundary - start, dstLength)};
    }
    return shares;
}

void AreaAverager::AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr)
{
    const auto dstWidth = std::uint32_t(m_target.Width);
    std::fill(m_line.begin(), m_line.end(), 0);
    for (int k = 0; k < count; ++k, bgr += 3) {
        const Share& column = m_columns[std::size_t(xStart + k * xStep)];
        const auto weight = std::uint32_t(column.Weight);
        std::uint32_t* sums = &m_line[std::size_t(column.First) * 3];
        for (int c = 0; c < 3; ++c)
            sums[c] += bgr[c] * weight;
        if (weight < dstWidth) // the pixel straddles two target columns
            for (int c = 0; c < 3; ++c)
                sums[3 + c] += bgr[c] * (dstWidth - weight);
    }
    const Share& row = m_rows[std::size_t(y)];
    AddToRow(row.First, row.Weight, count);
    if (row.Weight < m_target.Height)
        AddToRow(row.First + 1, m_target.Height - row.Weight, count);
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

// Every target pixel gathers srcWidth x srcHeight weight units in all, so that is the divisor.
void AreaAverager::WriteRow(int row)
{
    std::vector<std::int64_t>& sums = m_sums[std::size_t(row)];
    sums.resize(std::size_t(m_target.Width) * 3, 0);
    const std::int64_t total = std::int64_t(m_srcWidth) * std::int64_t(m_rows.size());
    std::uint8_t* out = m_target.RowFromTop(row);
    for (std::size_t i = 0; i < sums.size(); ++i)
        out[i] = std::uint8_t((sums[i] + total / 2) / total);
    std::vector<std::int64_t>().swap(sums);
    m_pending[std::size_t(row)] = -1;
}
