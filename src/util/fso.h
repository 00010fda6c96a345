#pragma once
// Folder listing, existence tests, path pieces and the atomic file writer that every
// file the program replaces goes through.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fso {

/// Names of the files directly in folder matching filter (".*" = every file), in the
/// order the file system lists them; empty when the folder cannot be read.
QStringList ListFolder(const QString& folder, const QString& filter);

/// True when path names an existing folder.
bool FolderExists(const QString& path);

/// True when path names an existing file, whatever its permissions or dot-name.
bool FileExists(const QString& path);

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

/// Creates one folder level; false (and why) when it cannot be made. An existing folder is fine.
bool CreateFolder(const QString& path, QString* errorText = nullptr);

/// folder + "/" + name, without doubling a slash the folder already ends in.
QString JoinPath(const QString& folder, const QString& name);

/// Replaces path with bytes in one step: the old file stays whole if anything fails, a
/// symlink is written through, an existing file keeps its mode. False (and why) on failure.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);

} // namespace fso
