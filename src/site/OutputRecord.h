// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The record each thumbnail, 2x thumbnail and web copy carries inside its JPEG (a COM
// segment): which photo it was made from, that photo's identity when it was read (size,
// modification time in nanoseconds, inode), the photo's EXIF orientation and the output's
// role and box. Refresh, adoption and prune compare records for equality, never by clock.
// What is read back from a site is untrusted: Decode accepts only the exact form Encode writes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace OutputRecord {

/// What tells one version of a photo from another, as git's index does: any change of size,
/// modification time or inode is a change.
struct PhotoIdentity {
    qint64 Size = -1;
    qint64 MtimeNs = 0;
    quint64 Inode = 0;
    bool operator==(const PhotoIdentity&) const = default;
};

/// Which output of its photo a file is.
enum class Role {
    Thumb, ///< the thumbnail, fitting the box
    Sharp, ///< the thumbnail at twice the box, in thumbs/2x/
    Web    ///< the upright web copy in web/, fitting side x side
};

struct Record {
    QString Photo; ///< the photo's file name in the site folder
    PhotoIdentity Identity;
    int Orientation = 1; ///< the photo's EXIF orientation, 1..8
    Role Kind = Role::Thumb;
    int BoxWidth = 0, BoxHeight = 0; ///< the box the output was fitted to
    bool operator==(const Record&) const = default;
};

/// The COM segment's text for the record.
QByteArray Encode(const Record& record);

/// The record of a COM segment's text; nullopt unless it is exactly of Encode's form, with a
/// plain file name (no "/", no NUL, not "." or "..", at most 255 bytes) and values in range.
std::optional<Record> Decode(const QByteArray& text);

} // namespace OutputRecord
