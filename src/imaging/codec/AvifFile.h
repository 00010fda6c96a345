// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Our outputs as AVIF files (libheif's AV1 encoder): a surface encoded lossy with its colour
// profile, and the comment in a top-level "uuid" box of our own after libheif's boxes, where
// it moves no offset libheif wrote and readers that do not know it skip it; and the look back
// at such a file through its top-level box headers.

#include "imaging/OutputFormat.h"

namespace AvifFile {

/// The AV1 encoder's speed, 0 (slowest, smallest) to 9: 8 encodes a 2048-pixel copy in about
/// a tenth of a second, at a size close to the slow settings'.
constexpr int EncoderSpeed = 8;

/// The ready surface as an AVIF file at quality (1..100, checked by OutputFormat::Encode) with iccProfile and comment
/// when they are not empty; empty, and why, when it cannot be made.
QByteArray Encode(const cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment,
                  QString* why);

/// Whole when the first box is an "ftyp" of the avif brand, a "meta" and an "mdat" box follow and
/// the boxes end exactly at size; the payload of our first comment box.
OutputFormat::Look Inspect(qint64 size, const OutputFormat::ReadAt& read);

} // namespace AvifFile
