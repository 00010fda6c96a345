#pragma once
// Writes a surface as a JPEG file. Replacing a file keeps its access and modification times
// and its mode; a failed write leaves the old file whole.

#include "imaging/cDIBSection.h"

#include <QByteArray>
#include <QString>

namespace mIntelJPEGLibrary {

/// Encodes the ready surface at quality (1..100) into path, carrying iccProfile when it is not
/// empty; true, or raises RaisedError 26001.
bool SaveJPG(cDIBSection& surface, const QString& path, int quality, const QByteArray& iccProfile = {});

} // namespace mIntelJPEGLibrary
