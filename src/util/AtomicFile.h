// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one atomic writer: replaces a file of an open folder in a single step through the disk
// seam. The new content goes into an unnamed file of the same folder (a short hidden name where
// the file system has none), is flushed, takes over the old file's attributes and then the
// name by rename. A link at the name is refused, never followed.

#include "util/Disk.h"
#include "util/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace AtomicFile {

/// Replaces or creates name in the open folder with bytes, flushed as sync says before it
/// takes the name; with Full the folder is synced after the rename too, so the name survives
/// a crash (DataOnly leaves that to one SyncFileSystem by the caller; Deferred leaves the data
/// to it as well, for files whose reader tells a torn one). A replaced file keeps
/// owner, group, mode, ACL and xattrs (what could not be kept goes to keptNote, "" when all
/// was); a new file gets NewFileMode(). A link, folder, fifo, a file with several hard links
/// or one without write permission at name is refused. On failure the old file is whole and
/// no temporary file is left.
Status Replace(Disk& disk, int folder, const QByteArray& name, const QByteArray& bytes,
               Disk::SyncKind sync = Disk::SyncKind::Full, QString* keptNote = nullptr);

/// 0666 under the umask this process started with, read once before any thread could run.
mode_t NewFileMode();

/// True for exactly the temporary names the writer makes: ".quillfen-" and six letters or digits.
bool IsTemporaryName(const QByteArray& name);

/// Removes from the open folder the regular files of temporary name left by interrupted
/// writes: all of them when no write is under way there, else those more than a minute old.
/// The names it removed, for the caller to log.
QList<QByteArray> RemoveLeftovers(Disk& disk, int folder);

/// For tests: false makes Replace use a named temporary file, as where the file system has
/// no unnamed files.
void UseUnnamedTemporaryFiles(bool enabled);

} // namespace AtomicFile
