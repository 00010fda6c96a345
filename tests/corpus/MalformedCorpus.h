// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A corpus of malformed and extreme JPEG, PNG, HEIC, AVIF and WebP files, generated from pictures
// the tests make (and libheif's HEIC with transparency):
// every input cut at sixteen points, frame and header sizes up to the formats' limits, thousands
// of scans, every colour layout, broken PNG chunks, hostile EXIF blocks and zero-filled tails.

#include <QByteArray>
#include <QString>

#include <vector>

namespace MalformedCorpus {

struct Case {
    QString Name; ///< family/what_it_is, a relative file path
    QByteArray Bytes;
    qint64 SparseSize = 0; ///< when larger than Bytes: the file is extended with zeros to it, sparsely
};

/// Every case, in a fixed order.
std::vector<Case> Make();
/// Writes the cases under folder, one file each; false when one could not be written.
bool WriteTo(const QString& folder, const std::vector<Case>& cases);

} // namespace MalformedCorpus
