#pragma once
// A JPEG photograph decoded with libjpeg: baseline, progressive, arithmetic-coded, grayscale,
// RGB, CMYK and YCCK, at the smallest DCT scale that still covers the target, read from its
// file as the decode needs it.

#include "imaging/LoadedPicture.h"

#include <QByteArray>

#include <cstdio>
#include <memory>
#include <vector>

class AreaAverager;

class JpegPicture : public LoadedPicture {
public:
    /// Takes the open file and reads its header; null (file closed) when it is no JPEG we decode.
    static std::unique_ptr<JpegPicture> FromFile(std::FILE* file);
    /// The same for a JPEG held in memory.
    static std::unique_ptr<JpegPicture> FromBytes(QByteArray bytes);
    ~JpegPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes at a reduced DCT scale and averages down into each target; data cut short decodes what is there.
    bool DrawScaledAll(const std::vector<PixelTarget>& targets) override;

private:
    static std::unique_ptr<JpegPicture> FromFileHolding(std::FILE* file, QByteArray bytes);
    JpegPicture(std::FILE* file, QByteArray bytes, int width, int height, bool cmyk);
    void AddRowsTo(std::vector<AreaAverager>& averagers, const unsigned char* pixels, int width, int height) const;

    std::FILE* m_file;
    QByteArray m_bytes; // what m_file reads when the JPEG came from memory
    int m_width;
    int m_height;
    bool m_cmyk;
};
