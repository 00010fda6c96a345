// JpegEncoder: parameter checks, the TurboJPEG encode and the atomic file write.

#include "imaging/JpegEncoder.h"

#include "util/fso.h"

#include <turbojpeg.h>

#include <cstdlib>

namespace {
bool ParametersValid(const JpegCoreProperties& p)
{
    // Both sizes must agree, though DIBHeight may carry a sign: -480 passes only with a JPGHeight
    // of 480.
    return p.DIBWidth >= 1 && p.DIBHeight != 0 && p.DIBPadBytes >= 0 && p.DIBPadBytes <= 3 &&
           p.JPGWidth == p.DIBWidth && p.JPGHeight == std::abs(p.DIBHeight) && p.jquality >= 1 && p.jquality <= 100 &&
           !p.JPGFile.isEmpty();
}
} // namespace

JpegEncoder::~JpegEncoder()
{
    if (m_encoder)
        tjDestroy(m_encoder);
}

int JpegEncoder::Init()
{
    // A repeated call keeps the existing handle, so nothing leaks.
    if (!m_encoder)
        m_encoder = tjInitCompress();
    return m_encoder ? Ok : InitFailed;
}

int JpegEncoder::WriteWholeImage(const JpegCoreProperties& p)
{
    if (!m_encoder)
        return InitFailed;
    if (!p.DIBBytes)
        return NoPixels;
    if (!ParametersValid(p))
        return BadParameters;
    // Bytes from one row to the next: 5 pixels with 1 pad byte give 16.
    const int pitch = p.DIBWidth * 3 + p.DIBPadBytes;
    // A negative height means the bottom row comes first in memory.
    const int flags = p.DIBHeight < 0 ? TJFLAG_BOTTOMUP : 0;
    // Starting from null lets TurboJPEG allocate the buffer, which tjFree must release on either
    // path.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    if (tjCompress2(m_encoder, p.DIBBytes, p.DIBWidth, pitch, p.JPGHeight, TJPF_BGR, &jpeg, &jpegSize, TJSAMP_420,
                    p.jquality, flags) != 0) {
        tjFree(jpeg);
        return EncodeFailed;
    }
    // fromRawData wraps the buffer without copying, so it is freed only after the write.
    const bool written = fso::WriteFileAtomically(
        p.JPGFile, QByteArray::fromRawData(reinterpret_cast<const char*>(jpeg), qsizetype(jpegSize)));
    tjFree(jpeg);
    return written ? Ok : WriteFailed;
}
