// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Carries a file's owner, group, mode, ACL and extended attributes over to the new file that
// replaces it, and says in one phrase what could not be carried over.

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace FileAttributes {

/// Gives the open file fd the attributes of the old file open at oldFd (O_RDONLY or O_PATH,
/// whose stat is old): owner (root may), group (any member of it may), mode, ACL and extended
/// attributes. "" when all were kept, else what was and was not: "kept owner, mode but not
/// group www-data".
QString CopyToNewFile(int oldFd, const struct stat& old, int fd);

} // namespace FileAttributes
