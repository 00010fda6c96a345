#pragma once
// A PNG photograph decoded with libpng's row API: gray, palette, 16-bit and interlaced
// pictures, transparency composited over black, reduced row by row as the rows arrive.

#include "imaging/LoadedPicture.h"

#include <cstdio>
#include <memory>

class PngPicture : public LoadedPicture {
public:
    /// Takes the open file and reads its header; null (file closed) when it is no PNG we decode.
    static std::unique_ptr<PngPicture> FromFile(std::FILE* file);
    ~PngPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes from the start of the file into the targets; false on damaged or missing data.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;

private:
    PngPicture(std::FILE* file, int width, int height, bool interlaced);

    std::FILE* m_file;
    int m_width;
    int m_height;
    bool m_interlaced;
};
