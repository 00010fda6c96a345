// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading and writing one of the small caches we keep outside the site (the output index, the
// photo facts) in its open folder: never through a link, never more than a bound, replaced
// whole and synced, with the file's mtime for the racily-clean rule of what it describes.

#include "util/Disk.h"
#include "util/Status.h"

#include <QByteArray>

#include <optional>

namespace CacheFile {

/// A cache file's bytes and its mtime in ns.
struct Contents {
    QByteArray Bytes;
    qint64 MtimeNs = 0;
};

/// The file name of the open folder when it is a regular file of at most maxBytes; nullopt
/// when it is missing, a link, something else, larger or unreadable.
std::optional<Contents> Read(Disk& disk, int folder, const QByteArray& name, qint64 maxBytes);

/// Replaces the file name of the open folder by bytes, synced; its new mtime in ns goes to
/// *mtimeNs. Refuses more than maxBytes.
Status Write(Disk& disk, int folder, const QByteArray& name, const QByteArray& bytes, qint64 maxBytes, qint64* mtimeNs);

} // namespace CacheFile
