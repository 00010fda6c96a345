// SPDX-License-Identifier: GPL-2.0-or-later
// Disk::Real(): the disk seam on the system's own calls, each failure as the errno it gave.

#include "util/Disk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Reads errno, so the system call has to be the argument itself, with nothing run in between that
// could change it.
Status Result(int returned)
{
    return returned == 0 ? Status::Ok() : Status::FromErrno(errno);
}

class RealDisk final : public Disk {
public:
    // Adds O_CLOEXEC to whatever flags the caller gives, so no descriptor opened here passes to a
    // program the process starts. A null status means the caller needs only the negative return.
    int OpenAt(int folder, const QByteArray& name, int flags, mode_t mode, Status* status) override
    {
        int fd;
        do
            fd = ::openat(folder, name.constData(), flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        if (status)
            *status = fd < 0 ? Status::FromErrno(errno) : Status::Ok();
        return fd;
    }

    // Not repeated on EINTR, unlike the other calls: Linux has released the descriptor by then,
    // and a second close could hit one that another thread has just opened.
    Status Close(int fd) override { return Result(::close(fd)); }

    Status Write(int fd, const QByteArray& bytes) override
    {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        // One write may take only part of the bytes: of 10, a first call that takes 4 leaves data
        // 4 further on and left at 6. Empty bytes make no call and succeed.
        while (left > 0) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return Status::FromErrno(errno);
            // No progress and no errno; without this case the loop could spin forever.
            if (written == 0)
                return Status::FromErrno(EIO);
            data += written;
            left -= written;
        }
        return {};
    }

    Status ReadAt(int fd, qint64 offset, qint64 max, QByteArray* bytes) override
    {
        // The whole of max is allocated before anything is read, so the caller has to bound it, as
        // CacheFile::Read does with maxBytes.
        bytes->resize(qsizetype(max));
        qint64 done = 0;
        while (done < max) {
            const ssize_t got = ::pread(fd, bytes->data() + done, size_t(max - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Saved first, since freeing the buffer may change errno.
                const int error = errno;
                bytes->clear();
                return Status::FromErrno(error);
            }
            // The end of the file before max is no error: with max 100 and a file of 60 bytes,
            // done stays 60 and the bytes are cut to that.
            if (got == 0)
                break;
            done += got;
        }
        bytes->resize(qsizetype(done));
        return {};
    }

    Status Stat(int fd, struct stat* info) override { return Result(::fstat(fd, info)); }

    Status StatAt(int folder, const QByteArray& name, bool followLinks, struct stat* info) override
    {
        return Result(::fstatat(folder, name.constData(), info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW));
    }

    Status ReadLinkAt(int folder, const QByteArray& name, QByteArray* target) override
    {
        QByteArray buffer(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(folder, name.constData(), buffer.data(), size_t(buffer.size()));
        if (size < 0)
            return Status::FromErrno(errno);
        *target = buffer.left(size);
        return {};
    }

    Status ChangeMode(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }

    Status AccessAt(int folder, const QByteArray& name, int mode) override
    {
        return Result(::faccessat(folder, name.constData(), mode, AT_SYMLINK_NOFOLLOW));
    }

    Status Sync(int fd, SyncKind kind) override
    {
        // Succeeds without flushing; the data then lasts only after a later SyncFileSystem.
        if (kind == SyncKind::Deferred)
            return {};
        return Result(kind == SyncKind::Full ? ::fsync(fd) : ::fdatasync(fd));
    }

    Status SyncFileSystem(int fd) override { return Result(::syncfs(fd)); }

    Status RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) override
    {
        return Result(::renameat(fromFolder, from.constData(), toFolder, to.constData()));
    }

    // Through the descriptor's entry in /proc: linking with AT_EMPTY_PATH would need a privilege.
    Status LinkUnnamed(int fd, int folder, const QByteArray& name) override
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        // The /proc entry is itself a symlink, so AT_SYMLINK_FOLLOW is what makes the link reach
        // the open file. A taken name gives EEXIST, on which AtomicFile turns to a temporary name.
        return Result(::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW));
    }

    Status UnlinkAt(int folder, const QByteArray& name) override
    {
        return Result(::unlinkat(folder, name.constData(), 0));
    }

    Status MakeFolderAt(int folder, const QByteArray& name, mode_t mode) override
    {
        return Result(::mkdirat(folder, name.constData(), mode));
    }

    Status List(int folder, std::vector<Entry>* entries) override;

    Status Lock(int fd, int operation) override
    {
        int result;
        // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK, which ends the loop
        // and reaches the caller as a failure.
        do
            result = ::flock(fd, operation);
        while (result != 0 && errno == EINTR);
        return Result(result);
    }
};

// Lists through a descriptor of our own, so the caller's stays open and at its position.
Status RealDisk::List(int folder, std::vector<Entry>* entries)
{
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        const int error = errno;
        // A failed fdopendir leaves the descriptor ours to close; once it succeeds, closedir
        // closes it.
        if (own >= 0)
            ::close(own);
        return Status::FromErrno(error);
    }
    entries->clear();
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared before each
        // call tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            entries->push_back({name, entry->d_type});
    }
    ::closedir(dir);
    // After an error midway, entries still holds the names read up to then.
    return error == 0 ? Status::Ok() : Status::FromErrno(error);
}

} // namespace

Disk& Disk::Real()
{
    static RealDisk disk;
    return disk;
}
