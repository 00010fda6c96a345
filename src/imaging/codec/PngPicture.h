// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A PNG photograph decoded with libpng's row API: gray, palette, 16-bit and interlaced
// pictures, transparency composited over black, reduced row by row as the rows arrive.

#include "imaging/LoadedPicture.h"

#include <memory>

class PhotoSource;

class PngPicture : public LoadedPicture {
public:
    /// Takes the photo's source and reads its header; null when it is no PNG we decode.
    static std::unique_ptr<PngPicture> FromSource(std::unique_ptr<PhotoSource> photo);
    ~PngPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes from the start of the file into the targets; false (and why) on damaged or
    /// missing data.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;
    std::int64_t DecodeBytes(int widest, int tallest) const override;
    bool StreamsRows() const override { return true; }

private:
    PngPicture(std::unique_ptr<PhotoSource> photo, int width, int height, bool interlaced);

    std::unique_ptr<PhotoSource> m_photo;
    int m_width;
    int m_height;
    bool m_interlaced;
};
