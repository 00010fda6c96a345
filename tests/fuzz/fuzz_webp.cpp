// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the WebP photo decoder, the header probe, libwebp's incremental decode fed in
// pieces, the ICCP chunk read, then the scaled and whole-size draws.

#include "FuzzDraw.h"

#include "imaging/codec/PhotoSource.h"
#include "imaging/codec/WebpPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto picture = WebpPicture::FromSource(std::make_unique<PhotoSource>(bytes));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
