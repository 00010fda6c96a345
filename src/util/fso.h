// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Folder listing, existence tests, path pieces, the one way paths become the file system's
// bytes, and the atomic file writer that every file the program replaces goes through.

#include "util/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fso {

/// A name or path as the file system's bytes. Text is UTF-8; a lone surrogate U+DC80..U+DCFF
/// (how DecodeName keeps a byte that is not valid UTF-8) becomes that byte again.
QByteArray EncodePath(const QString& path);

/// A name or path from the file system, losslessly: valid UTF-8 is decoded, and every other
/// byte b is kept as the lone surrogate U+DC00 + b, so EncodePath gives the same bytes back.
QString DecodeName(const QByteArray& bytes);

/// The byte a lone surrogate of DecodeName stands for, or -1 for any other character.
int UndecodableByte(QChar c);

/// True when the name holds bytes that were not valid UTF-8 (see DecodeName).
bool HasUndecodableBytes(const QString& name);

/// Names of the regular files (after following links) directly in folder matching filter
/// (".*" = every file), by their raw names, in the order the file system lists them; empty
/// when the folder cannot be read. Folders, fifos, devices and dangling links are left out.
QStringList ListFolder(const QString& folder, const QString& filter);

/// True when path names an existing folder.
bool FolderExists(const QString& path);

/// True when path names an existing regular file (after links), whatever its permissions or dot-name.
bool FileExists(const QString& path);

/// True when anything exists at path after following links (a dangling link is nothing).
bool PathExists(const QString& path);

/// Opens a file for reading without ever blocking on a fifo or device: links are followed and
/// only a regular file is opened. The descriptor (the caller closes it), or -1 (and why).
int OpenForReading(const QString& path, Status* status = nullptr);

/// The extension of the path's last component (".jpg"), or "".
QString GetExtension(const QString& path);

/// The last component up to its first dot.
QString GetBaseName(const QString& path);

/// Drops one trailing "/", but never turns the root "/" into "".
QString StripTrailingSlash(const QString& path);

/// Drops every trailing "/", but never turns the root "/" into "".
QString StripTrailingSlashes(const QString& path);

/// The system's text for an errno value ("No space left on device").
QString ErrorText(int error);

/// Creates one folder level; a failure says why it cannot be made. An existing folder is fine.
Status CreateFolder(const QString& path);

/// The path a person meant by typed or pasted text: the text itself when it names something
/// that exists; otherwise without the blanks around it, a leading "~" standing for the home folder.
QString ExpandTypedPath(const QString& text);

/// folder + "/" + name, without doubling a slash the folder already ends in.
QString JoinPath(const QString& folder, const QString& name);

/// How much of a new file WriteFileAtomically flushes before the file takes its name.
enum class Flush {
    Full,    ///< fsync: data and metadata, the usual choice for a page or script
    DataOnly ///< fdatasync: the data is on disk before the name; the caller flushes the rest (SyncFileSystem)
};

/// Replaces path with bytes in one step: the old file stays whole if anything fails, and no
/// temporary file is left by a kill where the file system allows unnamed files. A symlink is
/// written through to its target (made when missing); a replaced file keeps its owner, group,
/// mode, ACL and extended attributes, and what could not be kept is put in keptNote ("kept mode
/// but not group www-data"; empty when all was kept). A file with more than one hard link is
/// refused, as replacing it would split it from its other names. A failure says why.
Status WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* keptNote = nullptr,
                           Flush flush = Flush::Full);

/// Flushes everything written to the file system that holds path (syncfs); a failure says why.
Status SyncFileSystem(const QString& path);

/// Removes from folder the temporary files (".quillfen-" and six letters or digits) of writes
/// that were interrupted: all of them when no write is under way there, else those more than
/// a minute old (a write elsewhere keeps its file). The names removed, for the log.
QStringList RemoveStaleTemporaryFiles(const QString& folder);

/// For tests: false makes the writer use a short named temporary file, as it does where the
/// file system has no unnamed files.
void UseUnnamedTemporaryFiles(bool enabled);

} // namespace fso
