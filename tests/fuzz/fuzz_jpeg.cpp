// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the JPEG decoder, from header to scaled and whole-size decode, and the reader
// of a JPEG's comment over the same bytes.

#include "FuzzDraw.h"

#include "imaging/codec/JpegPicture.h"
#include "imaging/codec/PhotoSource.h"
#include "imaging/mIntelJPEGLibrary.h"

#include <algorithm>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so reading one byte past the input trips the sanitizer.
    const auto exact = std::make_unique<char[]>(size);
    std::copy(data, data + size, exact.get());
    const QByteArray head = QByteArray::fromRawData(exact.get(), qsizetype(size));
    if (mIntelJPEGLibrary::ReadComment(head).size() > head.size())
        __builtin_trap();
    auto picture = JpegPicture::FromSource(std::make_unique<PhotoSource>(QByteArray(head.constData(), head.size())));
    if (picture)
        FuzzDraw::Draw(*picture);
    return 0;
}
