// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the EXIF orientation and facts readers over JPEG and PNG files, and the facts of
// HEIC/HEIF, AVIF and WebP containers, held in memory.

#include "imaging/codec/ExifReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = ExifReader::Start();
    (void)started;
    const std::int16_t orientation = ExifReader::OrientationFromBytes(data, size);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    // The quick read of a plain JPEG must give exactly what exiv2 gives.
    if (orientation != ExifReader::OrientationFromBytesByExiv2(data, size))
        __builtin_trap();
    // The facts are clean and bounded whatever the metadata says.
    const PhotoFacts facts =
        ExifReader::FactsFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (PhotoFacts::CleanCaption(facts.Caption) != facts.Caption || facts.Width < 0 || facts.Height < 0 ||
        (facts.Taken && (facts.Taken->Nanos < 0 || facts.Taken->Nanos > 999999999)))
        __builtin_trap();
    return 0;
}
