// SPDX-License-Identifier: GPL-2.0-or-later
// fso's path face of the atomic writer: follows a page's links to the file they name, opens
// that file's folder and hands the write to AtomicFile on the system's disk.

#include "util/AtomicFile.h"
#include "util/fso.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fso {

namespace {
constexpr int MaxLinkHops = 40;

// Follows symlinks, dangling ones too, to the path the content belongs at.
QByteArray FollowLinks(QByteArray path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (size < 0)
            return path;
        link.resize(size);
        path = link.startsWith('/') ? link : path.left(path.lastIndexOf('/') + 1) + link;
    }
    return path;
}

// The folder part of a path ("." for a bare name, "/" for a name in the root).
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A folder we may search but not read is still written into, without the writers' lock.
int OpenFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

Status WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* keptNote, Flush flush)
{
    const QByteArray target = FollowLinks(EncodePath(path));
    const int folder = OpenFolder(FolderOf(target));
    const Disk::SyncKind sync = flush == Flush::Full ? Disk::SyncKind::Full : Disk::SyncKind::DataOnly;
    Status status = folder < 0 ? Status::FromErrno(errno)
                               : AtomicFile::Replace(Disk::Real(), folder, target.mid(target.lastIndexOf('/') + 1),
                                                     bytes, sync, keptNote);
    if (folder >= 0)
        ::close(folder);
    return status;
}

QStringList RemoveStaleTemporaryFiles(const QString& folder)
{
    const int fd = ::open(EncodePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QStringList removed;
    for (const QByteArray& name : AtomicFile::RemoveLeftovers(Disk::Real(), fd))
        removed << DecodeName(name);
    ::close(fd);
    return removed;
}

Status SyncFileSystem(const QString& path)
{
    const int fd = ::open(EncodePath(path).constData(), O_RDONLY | O_CLOEXEC);
    Status status = fd < 0 ? Status::FromErrno(errno) : Disk::Real().SyncFileSystem(fd);
    if (fd >= 0)
        ::close(fd);
    return status;
}

void UseUnnamedTemporaryFiles(bool enabled)
{
    AtomicFile::UseUnnamedTemporaryFiles(enabled);
}

} // namespace fso
