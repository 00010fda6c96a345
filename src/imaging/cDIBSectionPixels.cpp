// SPDX-License-Identifier: GPL-2.0-or-later
// cDIBSection: the operations that write pixel memory directly, clock-seeded noise and bilinear
// resampling, one pass over the target and no call into a drawing layer per pixel.

#include "imaging/cDIBSection.h"

#include <QRandomGenerator>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int BytesPerPixel = 3;

// Nearest whole number, ties to even (the default rounding mode).
int RoundHalfEven(float value)
{
    return int(std::nearbyint(value));
}

std::uint8_t NoiseByte(QRandomGenerator& generator)
{
    const float r = float(generator.generateDouble()); // uniform in [0, 1)
    return std::uint8_t(RoundHalfEven(r * 255.0f));
}

// Where one destination row or column samples the source: the lower neighbour and the weight of the upper one.
struct Sample {
    int Index = 0;
    float Fraction = 0;
};

// The scale divides by the destination size, in single precision, so samples run from the first source pixel
// up to but not onto the last. Float rounding can still land a huge destination's last sample on the last
// pixel; stepping the index back keeps its upper neighbour inside and gives the same value.
std::vector<Sample> Samples(int sourceSize, int destSize)
{
    const float scale = float(double(sourceSize - 1) / destSize);
    std::vector<Sample> samples(static_cast<std::size_t>(destSize));
    for (int i = 0; i < destSize; ++i) {
        const float at = float(double(scale) * i);
        const int index = std::min(int(std::floor(at)), sourceSize - 2);
        samples[std::size_t(i)] = {index, float(double(at) - index)};
    }
    return samples;
}

// Vertical first in each of the two columns, each step rounded half to even, then horizontal.
std::uint8_t Bilinear(const std::uint8_t* lower, const std::uint8_t* upper, const Sample& column, const Sample& row)
{
    const float fy = row.Fraction;
    const float fx = column.Fraction;
    const int left = RoundHalfEven((1.0f - fy) * float(lower[0]) + fy * float(upper[0]));
    const int right = RoundHalfEven((1.0f - fy) * float(lower[BytesPerPixel]) + fy * float(upper[BytesPerPixel]));
    return std::uint8_t(std::clamp(RoundHalfEven((1.0f - fx) * float(left) + fx * float(right)), 0, 255));
}

// One destination row from the source rows at lower and lower + stride.
void InterpolateRow(const std::uint8_t* lower, std::ptrdiff_t stride, const Sample& row,
                    const std::vector<Sample>& columns, std::uint8_t* out)
{
    for (const Sample& column : columns) {
        const std::uint8_t* pixel = lower + std::ptrdiff_t(column.Index) * BytesPerPixel;
        for (int channel = 0; channel < BytesPerPixel; ++channel)
            *out++ = Bilinear(pixel + channel, pixel + stride + channel, column, row);
    }
}
} // namespace

void cDIBSection::RandomiseBits(bool bGray)
{
    if (!m_bits)
        return; // an empty surface has no pixels to fill
    QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    const std::int32_t stride = BytesPerScanLine();
    for (std::int32_t row = 0; row < Height(); ++row) {
        std::uint8_t* pixel = m_bits.get() + std::ptrdiff_t(row) * stride;
        for (std::int32_t x = 0; x < Width(); ++x, pixel += BytesPerPixel) {
            const std::uint8_t first = NoiseByte(generator);
            pixel[0] = bGray ? first : 0;
            pixel[1] = first;
            pixel[2] = bGray ? first : NoiseByte(generator);
        }
    }
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t lNewHeight, std::int32_t lNewWidth) const
{
    auto resampled = std::make_unique<cDIBSection>();
    if (!resampled->Create(lNewWidth, lNewHeight))
        return nullptr;
    if (lNewWidth == Width() && lNewHeight == Height())
        resampled->LoadPictureBlt(hdc(), 0, 0, -1, -1, BlockTransfer::SRCCOPY);
    else if (!ResampleInto(*resampled))
        return nullptr;
    return resampled;
}

bool cDIBSection::ResampleInto(cDIBSection& destination) const
{
    if (!m_bits || Width() < 2 || Height() < 2)
        return false; // a 1-pixel-wide or -high source has no neighbour to interpolate with
    const std::vector<Sample> columns = Samples(Width(), destination.Width());
    const std::vector<Sample> rows = Samples(Height(), destination.Height());
    const std::ptrdiff_t stride = BytesPerScanLine();
    const std::ptrdiff_t destStride = destination.BytesPerScanLine();
    for (std::int32_t y = 0; y < destination.Height(); ++y) { // memory order: the bottom row first
        const Sample& row = rows[std::size_t(y)];
        InterpolateRow(m_bits.get() + row.Index * stride, stride, row, columns,
                       destination.m_bits.get() + y * destStride);
    }
    return true;
}
