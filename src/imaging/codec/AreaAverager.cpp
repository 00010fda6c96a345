// SPDX-License-Identifier: GPL-2.0-or-later
// AreaAverager: box-filter reduction of streamed source pixels in fixed point, each target row
// written straight into its place (or to the sink) once its last source pixel is in.

#include "imaging/codec/AreaAverager.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr int WeightBits = 14; // a source pixel's part of a target pixel, in 1/16384ths
constexpr std::uint32_t WholeWeight = 1u << WeightBits;
constexpr int LineBits = 7; // a row's column means keep 7 bits below the byte: at most 255 x 128
constexpr int MeanShift = WeightBits + LineBits;

// A target row's sum (the row means times their weights) as its rounded byte: at most 255.
std::uint8_t Byte(std::uint32_t sum)
{
    return std::uint8_t((sum + (1u << (MeanShift - 1))) >> MeanShift);
}
} // namespace

AreaAverager::AreaAverager(int fullWidth, int fullHeight, const PixelTarget& target, SourceScale scale)
    : m_target(target), m_width(target.StoredWidth()), m_height(target.StoredHeight()),
      m_columns(Shares(fullWidth, m_width, scale)), m_rows(Shares(fullHeight, m_height, scale)),
      m_line(std::size_t(m_width) * 3 + 3), m_open(std::size_t(m_height), nullptr), m_pending(std::size_t(m_height), 0)
{
    FindTaps();
    for (const Share& row : m_rows) {
        m_pending[std::size_t(row.First)] += SourceWidth();
        if (row.Rest > 0)
            m_pending[std::size_t(row.First) + 1] += SourceWidth();
    }
    // A sink's row, and a turned row on its way into place (after the sink's row when both).
    m_outRow.resize(std::size_t(m_width) * 3 *
                    ((m_target.Sink ? 1 : 0) + (m_target.Turn != Orientation::Upright ? 1 : 0)));
}

std::int64_t AreaAverager::HeldBytes(int sourceWidth, int sourceHeight, int width, int height, int openRows)
{
    const std::int64_t taps = (std::int64_t(sourceWidth) + width - 1) / width + 2; // padded, with a spare
    const std::int64_t perSource = sizeof(Share);                                  // its column's or row's share
    const std::int64_t perTarget = 4 + 2 * taps + 6 + 6; // its taps, its line entry, a sink's and a turned row
    const std::int64_t perTargetRow = std::int64_t(sizeof(std::uint32_t*)) + 8; // open and pending
    return perSource * (std::int64_t(sourceWidth) + sourceHeight) + perTarget * width + perTargetRow * height +
           std::int64_t(openRows) * width * 3 * std::int64_t(sizeof(std::uint32_t));
}

// Source pixel x spans [x * Denom * dst, (x + 1) * Denom * dst) in units of 1 / (Num x dst) of a
// full-picture pixel, cut off at the full length; target pixel i spans [i * full * Num, (i + 1) *
// full * Num). A source pixel's weight is the difference of its ends' places in its target
// pixel, each rounded to 1/16384th, so every target pixel's weights add up to exactly one.
std::vector<AreaAverager::Share> AreaAverager::Shares(int fullLength, int dstLength, SourceScale scale)
{
    const std::int64_t perTarget = std::int64_t(fullLength) * scale.Num;
    const std::int64_t perSource = std::int64_t(scale.Denom) * dstLength;
    const auto place = [&](std::int64_t units) { return (units * WholeWeight + perTarget / 2) / perTarget; };
    std::vector<Share> shares(std::size_t((perTarget + scale.Denom - 1) / scale.Denom));
    for (std::size_t x = 0; x < shares.size(); ++x) {
        const std::int64_t start = std::int64_t(x) * perSource;
        const std::int64_t stop = std::min(start + perSource, perTarget * dstLength);
        const std::int64_t first = start / perTarget, base = first * perTarget;
        const std::int64_t weight = place(std::min(stop - base, perTarget)) - place(start - base);
        const std::int64_t rest = stop > base + perTarget ? place(stop - base - perTarget) : 0;
        shares[x] = {int(first), std::uint16_t(weight), std::uint16_t(rest)};
    }
    return shares;
}

// Each target column's source columns are consecutive: each gets the same number of weights
// (the most any has, padded with zeros), so a whole row is summed per target column in registers
// by a loop whose length never changes.
void AreaAverager::FindTaps()
{
    std::vector<int> count(std::size_t(m_width), 0);
    m_tapBegin.assign(std::size_t(m_width), SourceWidth());
    for (int x = 0; x < SourceWidth(); ++x) {
        const Share& column = m_columns[std::size_t(x)];
        for (int t = column.First; t <= column.First + (column.Rest > 0 ? 1 : 0); ++t) {
            ++count[std::size_t(t)];
            m_tapBegin[std::size_t(t)] = std::min(m_tapBegin[std::size_t(t)], x);
        }
    }
    m_taps = *std::max_element(count.begin(), count.end());
    if (m_taps > 3 && m_taps % 2 == 1 && m_taps < SourceWidth()) // pairs of taps for the vector code
        ++m_taps;
    for (int& begin : m_tapBegin) // kept inside the row
        begin = std::min(begin, SourceWidth() - m_taps);
    m_tapWeights.assign(std::size_t(m_width) * std::size_t(m_taps) + 1, 0); // one spare: read, never used
    const auto weight = [&](int t, int x) -> std::uint16_t& {
        return m_tapWeights[std::size_t(t) * std::size_t(m_taps) + std::size_t(x - m_tapBegin[std::size_t(t)])];
    };
    for (int x = 0; x < SourceWidth(); ++x) {
        const Share& column = m_columns[std::size_t(x)];
        weight(column.First, x) = column.Weight;
        if (column.Rest > 0)
            weight(column.First + 1, x) = column.Rest;
    }
}

namespace {
// Each target column's sum over its taps source columns, kept to 7 bits below the byte. With
// Taps a constant (a picture near its target's size) the loop unrolls.
template <int Taps>
void SumTaps(const std::uint8_t* bgr, const int* begins, const std::uint16_t* weights, int width, int taps,
             std::uint16_t* line)
{
    const int n = Taps > 0 ? Taps : taps;
    constexpr std::uint32_t half = 1u << (WeightBits - LineBits - 1);
    for (int t = 0; t < width; ++t, line += 3, weights += n) {
        const std::uint8_t* p = bgr + std::ptrdiff_t(3) * begins[t];
        std::uint32_t b = 0, g = 0, r = 0;
#pragma GCC unroll 4
        for (int k = 0; k < n; ++k, p += 3)
            b += p[0] * std::uint32_t(weights[k]), g += p[1] * std::uint32_t(weights[k]),
                r += p[2] * std::uint32_t(weights[k]);
        line[0] = std::uint16_t((b + half) >> (WeightBits - LineBits));
        line[1] = std::uint16_t((g + half) >> (WeightBits - LineBits));
        line[2] = std::uint16_t((r + half) >> (WeightBits - LineBits));
    }
}

// Three taps (a picture near its target's size, the web copies) with SSSE3: per target column,
// its three source pixels' bytes are shuffled into pairs of 16-bit lanes and weighted with two
// multiply-adds. The same sums as SumTaps<3>; the last columns, whose 16-byte load would pass
// the row's end, are left to it.
__attribute__((target("ssse3"))) int SumThreeTaps(const std::uint8_t* bgr, int sourceWidth, const int* begins,
                                                  const std::uint16_t* weights, int width, std::uint16_t* line)
{
    const __m128i firstTwo = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i third = _mm_setr_epi8(6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, -1, -1, -1, -1);
    const __m128i weightsTwo = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, -1, -1, -1, -1);
    const __m128i weightThird = _mm_setr_epi8(4, 5, -1, -1, 4, 5, -1, -1, 4, 5, -1, -1, -1, -1, -1, -1);
    const __m128i half = _mm_set1_epi32(1 << (WeightBits - LineBits - 1));
    int t = 0;
    for (; t < width && 3 * begins[t] + 16 <= 3 * sourceWidth; ++t) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + std::ptrdiff_t(3) * begins[t]));
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + std::ptrdiff_t(3) * t));
        const __m128i sums =
            _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(pixels, firstTwo), _mm_shuffle_epi8(w, weightsTwo)),
                          _mm_madd_epi16(_mm_shuffle_epi8(pixels, third), _mm_shuffle_epi8(w, weightThird)));
        const __m128i means = _mm_srli_epi32(_mm_add_epi32(sums, half), WeightBits - LineBits);
        // Four lanes stored: the fourth is the next column's first, written over next (or the spare).
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + std::ptrdiff_t(3) * t), _mm_packs_epi32(means, means));
    }
    return t;
}

// An even number of taps (a picture shrunk more, the thumbnails) with SSSE3: two source pixels
// at a time, each pair's bytes shuffled into 16-bit lanes beside each other and weighted with
// one multiply-add. The same sums as SumTaps; the last columns, whose 8-byte loads would pass the
// row's end, are left to it.
__attribute__((target("ssse3"))) int SumTapPairs(const std::uint8_t* bgr, int sourceWidth, const int* begins,
                                                 const std::uint16_t* weights, int width, int taps, std::uint16_t* line)
{
    const __m128i pair = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i weightPair = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, -1, -1, -1, -1);
    const __m128i half = _mm_set1_epi32(1 << (WeightBits - LineBits - 1));
    int t = 0;
    for (; t < width && 3 * (begins[t] + taps) + 2 <= 3 * sourceWidth; ++t, weights += taps) {
        const std::uint8_t* p = bgr + std::ptrdiff_t(3) * begins[t];
        __m128i sums = _mm_setzero_si128();
        for (int k = 0; k < taps; k += 2, p += 6) {
            const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            std::int32_t w = 0;
            std::memcpy(&w, weights + k, sizeof w);
            sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_shuffle_epi8(pixels, pair),
                                                      _mm_shuffle_epi8(_mm_cvtsi32_si128(w), weightPair)));
        }
        const __m128i means = _mm_srli_epi32(_mm_add_epi32(sums, half), WeightBits - LineBits);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + std::ptrdiff_t(3) * t), _mm_packs_epi32(means, means));
    }
    return t;
}

} // namespace

void AreaAverager::SumWholeRow(const std::uint8_t* bgr)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    int done = 0;
    if (m_taps == 3 && ssse3)
        done = SumThreeTaps(bgr, SourceWidth(), m_tapBegin.data(), m_tapWeights.data(), m_width, m_line.data());
    else if (m_taps % 2 == 0 && ssse3)
        done = SumTapPairs(bgr, SourceWidth(), m_tapBegin.data(), m_tapWeights.data(), m_width, m_taps, m_line.data());
    const auto sum = m_taps == 2 ? SumTaps<2> : m_taps == 3 ? SumTaps<3> : m_taps == 1 ? SumTaps<1> : SumTaps<0>;
    const std::size_t skipped = std::size_t(done) * std::size_t(m_taps);
    sum(bgr, m_tapBegin.data() + done, m_tapWeights.data() + skipped, m_width - done, m_taps,
        m_line.data() + std::ptrdiff_t(3) * done);
}

// Some columns of a row (a pass of an interlaced picture): each adds to the one or two target
// columns it covers; those it misses count as black.
void AreaAverager::SumPixels(int xStart, int xStep, int count, const std::uint8_t* bgr)
{
    std::vector<std::uint32_t> sums(m_line.size(), 0);
    for (int k = 0; k < count; ++k, bgr += 3) {
        const Share& column = m_columns[std::size_t(xStart) + std::size_t(k) * std::size_t(xStep)];
        std::uint32_t* sum = &sums[std::size_t(column.First) * 3];
        for (int c = 0; c < 3; ++c)
            sum[c] += bgr[c] * std::uint32_t(column.Weight), sum[3 + c] += bgr[c] * std::uint32_t(column.Rest);
    }
    constexpr std::uint32_t half = 1u << (WeightBits - LineBits - 1);
    for (std::size_t i = 0; i < sums.size(); ++i)
        m_line[i] = std::uint16_t((sums[i] + half) >> (WeightBits - LineBits));
}

void AreaAverager::AddRow(int y, const std::uint8_t* bgr)
{
    SumWholeRow(bgr);
    const Share& row = m_rows[std::size_t(y)];
    AddToRow(row.First, row.Weight, SourceWidth());
    if (row.Rest > 0)
        AddToRow(row.First + 1, row.Rest, SourceWidth());
}

void AreaAverager::AddPixels(int y, int xStart, int xStep, int count, const std::uint8_t* bgr)
{
    if (xStart == 0 && xStep == 1 && count == SourceWidth())
        return AddRow(y, bgr);
    SumPixels(xStart, xStep, count, bgr);
    const Share& row = m_rows[std::size_t(y)];
    AddToRow(row.First, row.Weight, count);
    if (row.Rest > 0)
        AddToRow(row.First + 1, row.Rest, count);
}

// The row's first source row sets its sums (its memory is not cleared first); the others add.
void AreaAverager::AddToRow(int row, std::uint16_t weight, int sourcePixels)
{
    std::uint32_t*& sums = m_open[std::size_t(row)];
    const std::uint16_t* line = m_line.data();
    const std::size_t n = std::size_t(m_width) * 3;
    if (!sums) {
        if (m_free.empty()) {
            m_store.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(n));
            m_free.push_back(m_store.back().get());
        }
        sums = m_free.back();
        m_free.pop_back();
        for (std::size_t i = 0; i < n; ++i) // vectorised by the compiler
            sums[i] = std::uint32_t(line[i]) * weight;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            sums[i] += std::uint32_t(line[i]) * weight;
    }
    m_pending[std::size_t(row)] -= sourcePixels;
    if (m_pending[std::size_t(row)] == 0)
        RowComplete(row);
}

// A surface takes each row as it is done; a sink takes them in order, so a row done before the
// ones above it waits for them.
void AreaAverager::RowComplete(int row)
{
    if (!m_target.Sink)
        return WriteRow(row);
    while (m_nextToSink < m_height && m_pending[std::size_t(m_nextToSink)] == 0)
        WriteRow(m_nextToSink++);
}

void AreaAverager::Finish()
{
    for (int row = 0; row < m_height; ++row)
        if (m_pending[std::size_t(row)] >= 0)
            WriteRow(row);
    m_nextToSink = m_height;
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

// Where the row's first pixel goes, in the surface at its upright place or in the sink's row,
// and the step to the next: the row's pixels lie on one line of the upright target.
std::uint8_t* AreaAverager::OutputLine(int row, std::ptrdiff_t* step)
{
    const auto address = [&](int x) {
        const Point p = UprightPixel(m_target.Turn, x, row, m_width, m_height);
        return m_target.Sink ? m_outRow.data() + std::ptrdiff_t(3) * p.X
                             : m_target.RowFromTop(p.Y) + std::ptrdiff_t(3) * p.X;
    };
    std::uint8_t* const first = address(0);
    *step = m_width > 1 ? address(1) - first : 3;
    return first;
}

// A row no source pixel reached is black. A turned row's bytes are made in a row of their own
// first (vector code), then placed a pixel at a time; its sums go back to the store.
void AreaAverager::WriteRow(int row)
{
    std::uint32_t* const sums = m_open[std::size_t(row)];
    std::ptrdiff_t step = 0;
    std::uint8_t* out = OutputLine(row, &step);
    const std::size_t n = std::size_t(m_width) * 3;
    std::uint8_t* const bytes = step == 3 ? out : m_outRow.data() + (m_target.Sink ? n : 0);
    if (sums) {
        for (std::size_t i = 0; i < n; ++i) // vectorised by the compiler
            bytes[i] = Byte(sums[i]);
        m_free.push_back(sums);
    } else {
        std::fill_n(bytes, n, 0);
    }
    for (std::size_t x = 0; step != 3 && x < n; x += 3, out += step)
        out[0] = bytes[x], out[1] = bytes[x + 1], out[2] = bytes[x + 2];
    m_open[std::size_t(row)] = nullptr;
    m_pending[std::size_t(row)] = -1;
    if (m_target.Sink)
        m_target.Sink->TakeRow(m_outRow.data());
}
