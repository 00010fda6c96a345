// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A JPEG photograph decoded with libjpeg: baseline, progressive, arithmetic-coded, grayscale,
// RGB, CMYK and YCCK, at the smallest DCT scale that still covers the target, read from its
// source as the decode needs it.

#include "imaging/LoadedPicture.h"

#include <memory>
#include <vector>

class AreaAverager;
class PhotoSource;

class JpegPicture : public LoadedPicture {
public:
    /// Takes the photo's source and reads its header; null when it is no JPEG we decode.
    static std::unique_ptr<JpegPicture> FromSource(std::unique_ptr<PhotoSource> photo);
    ~JpegPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes at a reduced DCT scale and averages down into each target; false (and why) when
    /// the data is cut short or cannot be decoded.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;
    std::int64_t DecodeBytes(int widest, int tallest) const override;
    bool StreamsRows() const override { return true; }

private:
    JpegPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool cmyk, std::int64_t coefficients);
    void AddRowsTo(std::vector<AreaAverager>& averagers, const unsigned char* pixels, int firstRow, int rows,
                   int width) const;

    std::unique_ptr<PhotoSource> m_photo;
    int m_width;
    int m_height;
    bool m_cmyk;
    std::int64_t m_coefficientBytes; // what a progressive or multi-scan decode keeps whole
};
