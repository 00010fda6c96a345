// AreaAverager: exact box-filter reduction of streamed source pixels into a surface.

#include "imaging/AreaAverager.h"

#include <algorithm>

AreaAverager::AreaAverager(int fullWidth, int fullHeight, const PixelTarget& target, SourceScale scale)
    : m_target(target), m_columns(Shares(fullWidth, target.Width, scale)),
      m_rows(Shares(fullHeight, target.Height, scale)), m_runs(std::size_t(target.Width)),
      m_wholeWeight(std::uint32_t(scale.Denom) * std::uint32_t(target.Width)),
      m_unitsPerPixel(std::int64_t(fullWidth) * scale.Num * std::int64_t(fullHeight) * scale.Num),
      m_line(std::size_t(target.Width) * 3), m_sums(std::size_t(target.Height)),
      m_pending(std::size_t(target.Height), 0)
{
    FindRuns(m_wholeWeight);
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

// A source column of the full weight gives its whole weight to one target column; these come
// in one unbroken run per target column, so a whole row sums them without multiplying each.
void AreaAverager::FindRuns(std::uint32_t wholeWeight)
{
    for (std::size_t x = 0; x < m_columns.size(); ++x) {
        const Share& column = m_columns[x];
        if (column.Weight != wholeWeight) {
            m_edges.push_back(int(x));
            continue;
        }
        Run& run = m_runs[std::size_t(column.First)];
        if (run.Begin == run.End)
            run.Begin = int(x);
        run.End = int(x) + 1;
    }
}

void AreaAverager::SumWholeRow(const std::uint8_t* bgr)
{
    for (std::size_t t = 0; t < m_runs.size(); ++t) {
        std::uint32_t b = 0, g = 0, r = 0;
        for (const std::uint8_t* p = bgr + 3 * m_runs[t].Begin; p < bgr + 3 * m_runs[t].End; p += 3)
            b += p[0], g += p[1], r += p[2];
        m_line[3 * t] = b * m_wholeWeight, m_line[3 * t + 1] = g * m_wholeWeight, m_line[3 * t + 2] = r * m_wholeWeight;
    }
    for (int x : m_edges)
        AddColumn(m_columns[std::size_t(x)], bgr + 3 * x);
}

void AreaAverager::AddColumn(const Share& column, const std::uint8_t* bgr)
{
    std::uint32_t* sums = &m_line[std::size_t(column.First) * 3];
    for (int c = 0; c < 3; ++c)
        sums[c] += bgr[c] * column.Weight;
    if (column.Rest > 0) // the pixel straddles two target columns
        for (int c = 0; c < 3; ++c)
            sums[3 + c] += bgr[c] * column.Rest;
}

void AreaAverager::AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr)
{
    if (xStart == 0 && xStep == 1 && count == SourceWidth()) {
        SumWholeRow(bgr);
    } else {
        std::fill(m_line.begin(), m_line.end(), 0);
        for (int k = 0; k < count; ++k)
            AddColumn(m_columns[std::size_t(xStart + k * xStep)], bgr + 3 * k);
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
