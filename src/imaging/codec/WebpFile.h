// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Our outputs as WebP files (libwebp): a surface encoded lossy, its colour profile in an ICCP
// chunk and its comment in a chunk of our own at the end, which readers that do not know it
// skip; and the look back at such a file through its RIFF chunk headers.

#include "imaging/OutputFormat.h"

namespace WebpFile {

/// The chunk that carries the comment.
inline constexpr char CommentChunk[] = "QFRC";

/// libwebp's effort, 0 (fastest) to 6: 2 takes half the time of its default 4 on camera photos,
/// for files of the same size.
constexpr int EncoderMethod = 2;

/// The largest side a WebP picture may have.
constexpr int MaxSide = 16383;

/// The ready surface as a WebP file at quality (1..100, checked by OutputFormat::Encode) with iccProfile and comment
/// when they are not empty; empty, and why, when it cannot be made.
QByteArray Encode(const cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why);

/// Whole when the RIFF size and every chunk's size end exactly at size; the first comment chunk.
OutputFormat::Look Inspect(qint64 size, const OutputFormat::ReadAt& read);

} // namespace WebpFile
