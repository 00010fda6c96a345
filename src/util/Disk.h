// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The disk seam: every system call that reads, writes, names or removes a file of a site goes
// through a Disk, on open folders and descriptors (openat and friends), never on whole paths.
// Disk::Real() is the system itself; the tests put a double in its place that injects faults
// and forgets, on a simulated crash, what was never synced (tests/support/FaultDisk.h).
// Names are one path component each, as the file system's bytes.

#include "util/Status.h"

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

class Disk {
public:
    virtual ~Disk() = default;

    /// The system's own calls; one object for the whole program, safe on any thread.
    static Disk& Real();
    /// A stat's modification time in nanoseconds since the epoch.
    static qint64 MtimeNs(const struct stat& info)
    {
        return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }

    /// openat(folder, name, flags | O_CLOEXEC, mode): the new descriptor, or -1 with *status set.
    virtual int OpenAt(int folder, const QByteArray& name, int flags, mode_t mode, Status* status) = 0;
    /// close(2); a failure still releases the descriptor.
    virtual Status Close(int fd) = 0;
    /// Writes all of bytes at the file's position, going on after short writes and EINTR.
    virtual Status Write(int fd, const QByteArray& bytes) = 0;
    /// Up to max bytes from offset (pread, going on after short reads); fewer at the file's end.
    virtual Status ReadAt(int fd, qint64 offset, qint64 max, QByteArray* bytes) = 0;
    /// fstat(2).
    virtual Status Stat(int fd, struct stat* info) = 0;
    /// fstatat(2); followLinks false describes a link itself.
    virtual Status StatAt(int folder, const QByteArray& name, bool followLinks, struct stat* info) = 0;
    /// readlinkat(2): what the link says, unresolved.
    virtual Status ReadLinkAt(int folder, const QByteArray& name, QByteArray* target) = 0;
    /// fchmod(2).
    virtual Status ChangeMode(int fd, mode_t mode) = 0;
    /// faccessat(2) with the real user's rights and AT_SYMLINK_NOFOLLOW (mode W_OK, R_OK ...).
    virtual Status AccessAt(int folder, const QByteArray& name, int mode) = 0;

    enum class SyncKind {
        Full,     ///< fsync: data and metadata; on an open folder, its entries
        DataOnly, ///< fdatasync: the data, so a crash never leaves a named file empty
        Deferred  ///< nothing now: for files whose reader tells a torn one, flushed by one SyncFileSystem
    };
    /// fsync or fdatasync of an open file or folder; Deferred flushes nothing.
    virtual Status Sync(int fd, SyncKind kind) = 0;
    /// syncfs(2): everything written to the file system that holds fd, folder entries included.
    virtual Status SyncFileSystem(int fd) = 0;

    /// renameat(2): replaces whatever is at to (a link there is replaced, never followed).
    virtual Status RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) = 0;
    /// Gives the unnamed file fd (opened with O_TMPFILE) the name in folder; EEXIST when taken.
    virtual Status LinkUnnamed(int fd, int folder, const QByteArray& name) = 0;
    /// unlinkat(2) of a file (never a folder).
    virtual Status UnlinkAt(int folder, const QByteArray& name) = 0;
    /// mkdirat(2).
    virtual Status MakeFolderAt(int folder, const QByteArray& name, mode_t mode) = 0;

    /// One name of a folder listing and its d_type (DT_REG, DT_LNK, DT_DIR, DT_UNKNOWN ...).
    struct Entry {
        QByteArray Name;
        unsigned char Type = 0;
    };
    /// The names in the open folder, "." and ".." left out, in the order the file system
    /// lists them; the folder's descriptor stays the caller's.
    virtual Status List(int folder, std::vector<Entry>* entries) = 0;
    /// flock(2) on an open folder or file (LOCK_SH, LOCK_EX, LOCK_NB, LOCK_UN); EINTR is retried.
    virtual Status Lock(int fd, int operation) = 0;
};
