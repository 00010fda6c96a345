// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: any bytes looked at as a JPEG, WebP and AVIF output of ours (OutputFormat::
// Inspect, what the site reads back of its files): a few reads, none longer than a comment,
// and a comment only of a whole file, taken from the file itself.

#include "imaging/OutputFormat.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const OutputFormat::Kind kind : OutputFormat::AllKinds) {
        int reads = 0;
        const auto read = [&](qint64 offset, qint64 length, QByteArray* bytes) {
            // The disk makes room for the whole length asked: it stays within a comment box.
            if (offset < 0 || length < 0 || length > OutputFormat::MaxCommentBytes + 16)
                __builtin_trap();
            ++reads;
            *bytes = offset < file.size() ? file.mid(offset, length) : QByteArray();
            return true;
        };
        const OutputFormat::Look look = OutputFormat::Inspect(kind, qint64(size), read);
        if (reads > 2 * 64 + 4)
            __builtin_trap();
        if (!look.Comment.isEmpty() && (!look.Whole || !file.contains(look.Comment)))
            __builtin_trap();
    }
    return 0;
}
