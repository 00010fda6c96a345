// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target: the facts cache file read back from the user's cache, untrusted: whatever
// decodes comes back the same through its encoding, with plain names and clean captions.

#include "site/FactsCache.h"
#include "site/SiteRules.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entries = FactsCache::Decode(bytes);
    if (!entries)
        return 0;
    if (FactsCache::Decode(FactsCache::Encode(*entries)) != entries)
        __builtin_trap();
    for (auto it = entries->cbegin(); it != entries->cend(); ++it)
        if (!SiteRules::IsPlainFileName(it.key()) || PhotoFacts::CleanCaption(it->Facts.Caption) != it->Facts.Caption)
            __builtin_trap();
    return 0;
}
