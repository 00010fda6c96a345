// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the PNG decoder, reading the input through libpng's row API.

#include "FuzzDraw.h"

#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/PngPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto picture = PngPicture::FromSource(std::make_unique<PhotoSource>(bytes));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
