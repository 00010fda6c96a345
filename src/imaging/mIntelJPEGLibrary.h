// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writes a surface as a JPEG file, or encodes it as the file's bytes for a caller that writes
// them itself, and reads back the comment such a file carries. Replacing a file keeps its
// access and modification times and its mode; a failed write leaves the old file whole.

#include "imaging/cDIBSection.h"

#include <QByteArray>
#include <QString>

namespace mIntelJPEGLibrary {

/// Encodes the ready surface at quality (1..100) into path, carrying iccProfile when it is not
/// empty; true, or raises RaisedError 26001.
bool SaveJPG(cDIBSection& surface, const QString& path, int quality, const QByteArray& iccProfile = {});

/// The ready surface encoded at quality (1..100) as a JPEG file's bytes, nothing written: a
/// non-empty comment (at most 65,533 bytes) in one COM segment right after the JFIF header,
/// then iccProfile's APP2 markers when it is not empty. Raises RaisedError 26001 as SaveJPG.
QByteArray EncodeJPG(cDIBSection& surface, int quality, const QByteArray& iccProfile, const QByteArray& comment);

/// The payload of the first COM segment before the first scan in head (a JPEG file's first
/// bytes); "" when there is none or head is no JPEG, malformed or cut before its end.
QByteArray ReadComment(const QByteArray& head);

} // namespace mIntelJPEGLibrary
