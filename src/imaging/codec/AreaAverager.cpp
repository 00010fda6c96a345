// SPDX-License-Identifier: GPL-2.0-or-later
// AreaAverager: exact box-filter reduction of streamed source pixels into a surface.

#include "imaging/codec/AreaAverager.h"

#include <algorithm>

AreaAverager::AreaAverager(int fullWidth, int fullHeight, const PixelTarget& target, SourceScale scale)
    : m_target(target), m_width(target.StoredWidth()), m_height(target.StoredHeight()),
      m_columns(Shares(fullWidth, m_width, scale)), m_rows(Shares(fullHeight, m_height, scale)),
      m_runs(std::size_t(m_width)), m_wholeWeight(std::uint32_t(scale.Denom) * std::uint32_t(m_width)),
      m_unitsPerPixel(double(fullWidth) * scale.Num * double(fullHeight) * scale.Num),
      m_line(std::size_t(m_width) * 3 + 3), m_means(std::size_t(m_height)), m_pending(std::size_t(m_height), 0)
{
    FindRuns(m_wholeWeight);
    m_mostlySplit = m_edges.size() * 2 > m_columns.size();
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
        for (const std::uint8_t* p = bgr + std::ptrdiff_t(3) * m_runs[t].Begin;
             p < bgr + std::ptrdiff_t(3) * m_runs[t].End; p += 3)
            b += p[0], g += p[1], r += p[2];
        m_line[3 * t] = b * m_wholeWeight, m_line[3 * t + 1] = g * m_wholeWeight, m_line[3 * t + 2] = r * m_wholeWeight;
    }
    for (int x : m_edges)
        AddColumn(m_columns[std::size_t(x)], bgr + std::ptrdiff_t(3) * x);
}

// Near 1:1 most columns straddle: each adds to its target column and the next (the spare
// entry past the last), without a branch.
void AreaAverager::SumSplitRow(const std::uint8_t* bgr)
{
    std::fill(m_line.begin(), m_line.end(), 0u);
    std::uint32_t* const line = m_line.data();
    for (const Share& column : m_columns) {
        std::uint32_t* sums = line + std::ptrdiff_t(3) * column.First;
        for (int c = 0; c < 3; ++c)
            sums[c] += bgr[c] * column.Weight, sums[3 + c] += bgr[c] * column.Rest;
        bgr += 3;
    }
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
        m_mostlySplit ? SumSplitRow(bgr) : SumWholeRow(bgr);
    } else {
        std::fill(m_line.begin(), m_line.end(), 0);
        for (int k = 0; k < count; ++k)
            AddColumn(m_columns[std::size_t(xStart) + std::size_t(k) * std::size_t(xStep)],
                      bgr + std::ptrdiff_t(3) * k);
    }
    const Share& row = m_rows[std::size_t(y)];
    AddToRow(row.First, row.Weight, count);
    if (row.Rest > 0)
        AddToRow(row.First + 1, row.Rest, count);
}

void AreaAverager::AddToRow(int row, std::uint32_t weight, int sourcePixels)
{
    std::vector<float>& means = m_means[std::size_t(row)];
    if (means.empty())
        means.assign(std::size_t(m_width) * 3, 0.0f);
    const float part = float(double(weight) / m_unitsPerPixel);
    float* mean = means.data();
    const std::uint32_t* line = m_line.data();
    for (std::size_t i = 0, n = means.size(); i < n; ++i) // vectorised by the compiler
        mean[i] += float(std::int32_t(line[i])) * part;   // a row's sum stays below 2^31
    m_pending[std::size_t(row)] -= sourcePixels;
    if (m_pending[std::size_t(row)] == 0)
        WriteRow(row);
}

void AreaAverager::Finish()
{
    for (int row = 0; row < m_height; ++row)
        if (m_pending[std::size_t(row)] >= 0)
            WriteRow(row);
}

void AreaAverager::WriteRow(int row)
{
    std::vector<float>& means = m_means[std::size_t(row)];
    means.resize(std::size_t(m_width) * 3, 0.0f);
    // Rounded to the nearest byte; a sum of parts may pass 255 by a hair.
    const auto byte = [](float mean) { return std::uint8_t(std::int32_t(std::min(mean + 0.5f, 255.0f))); };
    if (m_target.Turn == Orientation::Upright) {
        std::uint8_t* out = m_target.RowFromTop(row);
        const float* mean = means.data();
        for (std::size_t i = 0, n = means.size(); i < n; ++i)
            out[i] = byte(mean[i]);
    } else {
        for (float& mean : means)
            mean = byte(mean);
        PlaceTurned(row, means.data());
    }
    std::vector<float>().swap(means);
    m_pending[std::size_t(row)] = -1;
}

namespace {
struct Point {
    int X, Y;
};

// Where pixel (x, y) of a width x height picture lies once turned upright by the orientation.
Point UprightPixel(Orientation orientation, int x, int y, int width, int height)
{
    switch (orientation) {
    case Orientation::Mirrored: return {width - 1 - x, y};
    case Orientation::Rotated180: return {width - 1 - x, height - 1 - y};
    case Orientation::Flipped: return {x, height - 1 - y};
    case Orientation::Transposed: return {y, x};
    case Orientation::Rotated90: return {height - 1 - y, x};
    case Orientation::Transversed: return {height - 1 - y, width - 1 - x};
    case Orientation::Rotated270: return {y, width - 1 - x};
    case Orientation::Upright: break;
    }
    return {x, y};
}
} // namespace

// The row's pixels lie on one line of the upright target, a fixed step apart.
void AreaAverager::PlaceTurned(int row, const float* means)
{
    const auto address = [&](int x) {
        const Point p = UprightPixel(m_target.Turn, x, row, m_width, m_height);
        return m_target.RowFromTop(p.Y) + std::ptrdiff_t(3) * p.X;
    };
    std::uint8_t* out = address(0);
    const std::ptrdiff_t step = m_width > 1 ? address(1) - out : 0;
    for (int x = 0; x < m_width; ++x, out += step)
        for (int c = 0; c < 3; ++c)
            out[c] = std::uint8_t(means[3 * x + c]);
}
