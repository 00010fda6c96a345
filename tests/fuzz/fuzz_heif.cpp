// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the HEIC/HEIF and AVIF decoder, libheif reading the input through our reader
// within the decoder limits, then the scaled and whole-size draws.

#include "FuzzDraw.h"

#include "imaging/codec/HeifPicture.h"
#include "imaging/codec/PhotoSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto picture = HeifPicture::FromSource(std::make_unique<PhotoSource>(bytes));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
