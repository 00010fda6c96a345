// Fuzz target: the PNG decoder, reading the input as a file through libpng's stdio source.

#include "FuzzDraw.h"

#include "imaging/PngPicture.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) // fmemopen refuses an empty buffer
        return 0;
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    auto picture = PngPicture::FromFile(file); // owns and closes the file
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
