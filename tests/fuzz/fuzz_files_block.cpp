// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the FILES block of a page. The input is photo names (one a line) and, after a
// NUL byte, a page; the block built from the names must splice into the page between the
// first markers and nowhere else, leave every other byte as it was, and a second splice with
// the same block must change nothing.

#include "site/SiteRules.h"
#include "util/fso.h"

#include <cstdint>

namespace {
const QByteArray BeginMarker = "// ===== FILES:BEGIN";
const QByteArray EndMarker = "// ===== FILES:END =====";

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// Names as a folder listing gives them: raw bytes, never a "/" or a NUL.
QStringList NamesFrom(const QByteArray& text)
{
    QStringList names;
    for (QByteArray line : text.split('\n'))
        if (!line.isEmpty())
            names << fso::DecodeName(line.replace('/', '_'));
    return names;
}

void CheckBlock(const QByteArray& block)
{
    Check(block.startsWith(BeginMarker) && block.endsWith(EndMarker));
    Check(block.indexOf(BeginMarker, 1) < 0 && block.indexOf(EndMarker) == block.size() - EndMarker.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray page = split < 0 ? input : input.mid(split + 1);
    const QByteArray block = SiteRules::BuildFilesBlock(NamesFrom(split < 0 ? QByteArray() : input.left(split)));
    CheckBlock(block);
    const qsizetype begin = page.indexOf(BeginMarker), end = page.indexOf(EndMarker);
    const auto spliced = SiteRules::SpliceFilesBlock(page, block);
    Check(spliced.has_value() == (begin >= 0 && end >= begin));
    if (!spliced)
        return 0;
    Check(spliced->left(begin) == page.left(begin));
    Check(spliced->mid(begin, block.size()) == block);
    Check(spliced->mid(begin + block.size()) == page.mid(end + EndMarker.size()));
    Check(SiteRules::SpliceFilesBlock(*spliced, block) == spliced);
    return 0;
}
