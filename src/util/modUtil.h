// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whole-file text reads and writes, path splitting, ordinal sorting and the one
// JavaScript string-literal escaper. Texts on disk are bytes, passed through unchanged.

#include "util/Status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace modUtil {

/// The pieces of a path's last component.
struct PathParts {
    QString FileName;  ///< everything after the last "/" (empty when the path ends in "/")
    QString BaseName;  ///< FileName up to its first "."
    QString Extension; ///< FileName from its last "." on, dot included; "" without a dot
};

/// Sorts in place by UTF-16 code units, stable, shorter prefix first.
void SortStrings(QStringList& items);

/// The file's bytes, unchanged, into *bytes; a failure says why it cannot be read.
Status ReadTextFile(const QString& path, QByteArray* bytes);

/// Replaces the file atomically with text followed by CR LF; a failure says why. What
/// of the old file's attributes could not be kept goes to keptNote (see fso::WriteFileAtomically).
Status WriteTextFile(const QString& path, const QByteArray& text, QString* keptNote = nullptr);

/// Splits the last path component into name, base name and extension.
PathParts SplitPath(const QString& path);

/// The name as a double-quoted JavaScript literal, safe inside a <script> element.
QByteArray JsStringLiteral(const QString& text);
/// JsStringLiteral(text) appended to out, written in place.
void AppendJsStringLiteral(QByteArray& out, const QString& text);

} // namespace modUtil
