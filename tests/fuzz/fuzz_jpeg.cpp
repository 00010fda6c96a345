// Fuzz target: the JPEG decoder, from header to scaled and whole-size decode.

#include "FuzzDraw.h"

#include "imaging/JpegPicture.h"
#include "imaging/PhotoSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto picture = JpegPicture::FromSource(std::make_unique<PhotoSource>(bytes));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
