// SPDX-License-Identifier: GPL-2.0-or-later
// HeifLibrary: dlopen of libheif by its soname, once, and a dlsym of each function we call.

#include "imaging/codec/HeifLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace Heif {

// A macro argument here is a name, never an expression.
#define QUILLFEN_HEIF_DEFINE(name) decltype(&::heif_##name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
QUILLFEN_HEIF_FUNCTIONS(QUILLFEN_HEIF_DEFINE)
#undef QUILLFEN_HEIF_DEFINE

namespace {
// The library the build compiled against, found as the system finds a linked one.
constexpr const char* Soname = "libheif.so.1";

bool Resolve()
{
    void* library = ::dlopen(Soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    bool all = true;
#define QUILLFEN_HEIF_RESOLVE(function)                                                                                \
    function = reinterpret_cast<decltype(function)>(                                                                   \
        ::dlsym(library, "heif_" #function)); /* NOLINT(bugprone-macro-parentheses) */                                 \
    all = all && (function) != nullptr;
    QUILLFEN_HEIF_FUNCTIONS(QUILLFEN_HEIF_RESOLVE)
#undef QUILLFEN_HEIF_RESOLVE
    return all; // the library stays loaded for the rest of the run
}
} // namespace

bool Load()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Resolve(); });
    return loaded;
}

} // namespace Heif
