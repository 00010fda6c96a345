// JpegPicture: header checks, DCT-scale choice, CMYK conversion and the scaled decode.

#include "imaging/JpegPicture.h"

#include "imaging/AreaAverager.h"
#include "imaging/DecoderLimits.h"

#include <turbojpeg.h>

#include <cstring>
#include <vector>

namespace {
// Finds an Adobe APP14 segment among the markers before the first scan. Adobe applications
// store CMYK inverted (0 = full ink) and mark the file so; other writers store it plainly.
bool HasAdobeMarker(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 2;
    while (i + 4 <= size && data[i] == 0xFF) {
        const unsigned char marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // start of scan, end of image
            return false;
        const qsizetype length = (data[i + 2] << 8) | data[i + 3];
        if (marker == 0xEE && length >= 7 && i + 9 <= size && std::memcmp(data + i + 4, "Adobe", 5) == 0)
            return true;
        i += 2 + length;
    }
    return false;
}

// The light one ink and black leave on paper, from the bytes as the file stores them.
unsigned char InkToLight(unsigned ink, unsigned black, bool inverted)
{
    const unsigned lightIn = inverted ? ink : 255 - ink;
    const unsigned lightInBlack = inverted ? black : 255 - black;
    return (unsigned char)((lightIn * lightInBlack + 127) / 255);
}

// The smallest DCT scale that still gives at least one decoded pixel per target pixel over the
// true width and height, so no decoded pixel is wider than a target pixel.
tjscalingfactor ScaleCovering(int fullWidth, int fullHeight, int width, int height)
{
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const bool shrinks = f.num <= f.denom && f.num * best.denom < best.num * f.denom;
        if (shrinks && fullWidth * f.num >= width * f.denom && fullHeight * f.num >= height * f.denom)
            best = f;
    }
    return best;
}

// TurboJPEG 2.1 reads the whole header but then refuses sampling factors it has no name for
// (subsampling -1), which it decodes all the same; only that complaint is overlooked.
bool ReadHeader(tjhandle decoder, const QByteArray& bytes, int& width, int& height, int& colorspace)
{
    int subsampling = TJSAMP_444;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const int rc =
        tjDecompressHeader3(decoder, data, (unsigned long)bytes.size(), &width, &height, &subsampling, &colorspace);
    return rc == 0 || (subsampling == -1 && colorspace >= 0 && width >= 1 && height >= 1);
}

bool IsCmyk(int colorspace)
{
    return colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
}
} // namespace

JpegPicture::JpegPicture(void* decoder, QByteArray bytes, int width, int height, int colorspace)
    : m_decoder(decoder), m_bytes(std::move(bytes)), m_width(width), m_height(height), m_colorspace(colorspace),
      m_adobeInverted(IsCmyk(colorspace) && HasAdobeMarker(m_bytes))
{
}

JpegPicture::~JpegPicture()
{
    tjDestroy(m_decoder);
}

std::unique_ptr<JpegPicture> JpegPicture::FromBytes(QByteArray bytes)
{
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, colorspace = 0;
    if (!decoder || !ReadHeader(decoder, bytes, width, height, colorspace) ||
        !DecoderLimits::PictureSizeAllowed(width, height)) { // TurboJPEG 2.1 sets no pixel limit of its own
        if (decoder)
            tjDestroy(decoder);
        return nullptr;
    }
    return std::unique_ptr<JpegPicture>(new JpegPicture(decoder, std::move(bytes), width, height, colorspace));
}

int JpegPicture::PixelFormat() const
{
    return IsCmyk(m_colorspace) ? TJPF_CMYK : TJPF_BGR;
}

bool JpegPicture::DrawScaled(const PixelTarget& target)
{
    if (target.Width > m_width || target.Height > m_height || target.Width < 1 || target.Height < 1)
        return false;
    const tjscalingfactor scale = ScaleCovering(m_width, m_height, target.Width, target.Height);
    const int width = TJSCALED(m_width, scale);
    const int height = TJSCALED(m_height, scale);
    const int pixelFormat = PixelFormat();
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * std::size_t(tjPixelSize[pixelFormat]));
    // A warning (data cut short or damaged) still leaves what could be decoded, as browsers show it.
    const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    if (tjDecompress2(m_decoder, data, (unsigned long)m_bytes.size(), pixels.data(), width, 0, height, pixelFormat,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(m_decoder) == TJERR_FATAL)
        return false;
    AreaAverager averager(m_width, m_height, target, {scale.num, scale.denom});
    AddRowsTo(averager, pixels.data(), width, height);
    averager.Finish();
    return true;
}

void JpegPicture::AddRowsTo(AreaAverager& averager, const unsigned char* pixels, int width, int height) const
{
    if (!IsCmyk(m_colorspace)) {
        for (int y = 0; y < height; ++y)
            averager.AddRow(y, pixels + std::size_t(y) * std::size_t(width) * 3);
        return;
    }
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const unsigned char* cmyk = pixels + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, cmyk += 4) {
            unsigned char* bgr = &row[std::size_t(x) * 3];
            bgr[0] = InkToLight(cmyk[2], cmyk[3], m_adobeInverted);
            bgr[1] = InkToLight(cmyk[1], cmyk[3], m_adobeInverted);
            bgr[2] = InkToLight(cmyk[0], cmyk[3], m_adobeInverted);
        }
        averager.AddRow(y, row.data());
    }
}
