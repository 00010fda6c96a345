// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// libheif, loaded the first time a HEIF or AVIF file is read or written. Loading it starts its
// HEVC decoder (building its tables), about 5 ms that a run meeting no such file need not pay.
// The functions we call are resolved once and called as Heif::decode_image(...).

#include <libheif/heif.h>

// Each function of libheif we call, by its name without "heif_".
#define QUILLFEN_HEIF_FUNCTIONS(X)                                                                                     \
    X(context_alloc)                                                                                                   \
    X(context_encode_image)                                                                                            \
    X(context_free)                                                                                                    \
    X(context_get_encoder_for_format)                                                                                  \
    X(context_get_primary_image_handle)                                                                                \
    X(context_read_from_reader)                                                                                        \
    X(context_set_max_decoding_threads)                                                                                \
    X(context_set_maximum_image_size_limit)                                                                            \
    X(context_write)                                                                                                   \
    X(decode_image)                                                                                                    \
    X(decoding_options_alloc)                                                                                          \
    X(decoding_options_free)                                                                                           \
    X(encoder_release)                                                                                                 \
    X(encoder_set_lossy_quality)                                                                                       \
    X(encoder_set_parameter)                                                                                           \
    X(encoding_options_alloc)                                                                                          \
    X(encoding_options_free)                                                                                           \
    X(image_add_plane)                                                                                                 \
    X(image_create)                                                                                                    \
    X(image_get_height)                                                                                                \
    X(image_get_plane)                                                                                                 \
    X(image_get_plane_readonly)                                                                                        \
    X(image_get_width)                                                                                                 \
    X(image_handle_get_color_profile_type)                                                                             \
    X(image_handle_get_height)                                                                                         \
    X(image_handle_get_list_of_metadata_block_IDs)                                                                     \
    X(image_handle_get_metadata)                                                                                       \
    X(image_handle_get_metadata_content_type)                                                                          \
    X(image_handle_get_metadata_size)                                                                                  \
    X(image_handle_get_number_of_metadata_blocks)                                                                      \
    X(image_handle_get_raw_color_profile)                                                                              \
    X(image_handle_get_raw_color_profile_size)                                                                         \
    X(image_handle_get_width)                                                                                          \
    X(image_handle_has_alpha_channel)                                                                                  \
    X(image_handle_release)                                                                                            \
    X(image_release)                                                                                                   \
    X(image_set_raw_color_profile)

namespace Heif {

/// Loads libheif and resolves its functions, once; false when it or one of them is missing,
/// and then no function below may be called.
bool Load();

// A macro argument here is a name, never an expression.
#define QUILLFEN_HEIF_DECLARE(name) extern decltype(&::heif_##name) name; // NOLINT(bugprone-macro-parentheses)
QUILLFEN_HEIF_FUNCTIONS(QUILLFEN_HEIF_DECLARE)
#undef QUILLFEN_HEIF_DECLARE

} // namespace Heif
