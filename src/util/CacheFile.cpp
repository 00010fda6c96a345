// SPDX-License-Identifier: GPL-2.0-or-later
// CacheFile: a bounded read by descriptor (O_NOFOLLOW) and an atomic replace, each with the
// file's mtime.
#include "util/CacheFile.h"

#include "util/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace CacheFile {

std::optional<Contents> Read(Disk& disk, int folder, const QByteArray& name, qint64 maxBytes)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a fifo at the name from
    // blocking it until a writer comes.
    const int fd = disk.OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0, nullptr);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    Contents contents;
    // Type and size come from the open descriptor, so they describe the very file that is read
    // even if the name is replaced meanwhile. An empty file gives empty Bytes, not nullopt.
    const bool read = disk.Stat(fd, &info) && S_ISREG(info.st_mode) && info.st_size <= maxBytes &&
                      disk.ReadAt(fd, 0, info.st_size, &contents.Bytes);
    (void)disk.Close(fd);
    if (!read)
        return std::nullopt;
    contents.MtimeNs = Disk::MtimeNs(info);
    return contents;
}

Status Write(Disk& disk, int folder, const QByteArray& name, const QByteArray& bytes, qint64 maxBytes, qint64* mtimeNs)
{
    if (bytes.size() > maxBytes)
        return Status::Failure(QStringLiteral("larger than %1 bytes").arg(maxBytes), EFBIG);
    Status status = AtomicFile::Replace(disk, folder, name, bytes, Disk::SyncKind::Full);
    struct stat info {};
    // Read after the rename, so a failure here is reported although the new content already
    // stands; *mtimeNs is then untouched.
    if (status && (status = disk.StatAt(folder, name, false, &info)))
        *mtimeNs = Disk::MtimeNs(info);
    return status;
}

} // namespace CacheFile
