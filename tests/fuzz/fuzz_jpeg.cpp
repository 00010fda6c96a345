// Fuzz target: the JPEG decoder, from header to scaled and whole-size decode.

#include "FuzzDraw.h"

#include "imaging/JpegPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto picture = JpegPicture::FromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
