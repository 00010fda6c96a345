#pragma once
// A JPEG photograph decoded with TurboJPEG: baseline, progressive, arithmetic-coded, grayscale,
// RGB, CMYK and YCCK, at the smallest DCT scale that still covers the target.

#include "imaging/LoadedPicture.h"

#include <QByteArray>

#include <memory>

class AreaAverager;

class JpegPicture : public LoadedPicture {
public:
    /// Reads the header of the JPEG held in bytes; null when it is no JPEG we decode.
    static std::unique_ptr<JpegPicture> FromBytes(QByteArray bytes);
    ~JpegPicture() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    /// Decodes at a reduced DCT scale and averages down; data cut short decodes what is there.
    bool DrawScaled(const PixelTarget& target) override;

private:
    JpegPicture(void* decoder, QByteArray bytes, int width, int height, int colorspace);
    int PixelFormat() const;
    void AddRowsTo(AreaAverager& averager, const unsigned char* pixels, int width, int height) const;

    void* m_decoder; // tjhandle
    QByteArray m_bytes;
    int m_width;
    int m_height;
    int m_colorspace;     // TJCS_*
    bool m_adobeInverted; // CMYK stored inverted, as Adobe applications write it
};
