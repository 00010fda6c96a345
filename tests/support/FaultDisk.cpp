// SPDX-License-Identifier: GPL-2.0-or-later
// FaultDisk: faults on chosen calls, call counts, and a power cut's forgetting of what was
// never synced. Its own bookkeeping uses the system's calls directly, so it counts nothing.

#include "support/FaultDisk.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The real path of an open folder, which outlives its descriptor.
QByteArray FolderPath(int folder)
{
    // The buffer holds the longest path allowed, since readlink neither ends its result with a
    // zero byte nor says how much it had to cut. Only the returned length tells where the path
    // stops.
    QByteArray path(PATH_MAX, '\0');
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(folder);
    const ssize_t size = ::readlink(self.constData(), path.data(), size_t(path.size()));
    // An empty path stands for failure; opening it in UndoNameChange fails, so such a change is
    // skipped.
    return size < 0 ? QByteArray() : path.left(size);
}

// Appends to bytes and returns true only when the read reached the end of the file (a last read of
// 0). On an error part way, bytes may hold a partial copy that the caller must drop. A symbolic
// link at name is refused.
bool ReadWhole(int folder, const QByteArray& name, QByteArray* bytes)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes->append(buffer, got);
    ::close(fd);
    return got == 0;
}

// O_EXCL needs the name to be free, so UndoNameChange removes what stands there first.
void WriteWhole(int folder, const QByteArray& name, const QByteArray& bytes, mode_t mode)
{
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return;
    // The mode is set again because openat filters it through the umask: 0666 under a umask of 022
    // would come back as 0644.
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fchmod(fd, mode) != 0)
        qWarning("FaultDisk: could not give back %s", name.constData());
    ::close(fd);
}
} // namespace

FaultDisk::FaultDisk(Disk& inner) : m_inner(inner) {}

FaultDisk::~FaultDisk()
{
    // The handles are duplicates this object owns; the callers' own descriptors are not touched.
    for (const auto& [key, file] : m_unsyncedFiles)
        ::close(file.Handle);
}

void FaultDisk::FailOn(Op op, int error, int after, Times times, NameFilter matches)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back({op, error, after, times, std::move(matches)});
}

void FaultDisk::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

int FaultDisk::Calls(Op op) const
{
    std::lock_guard lock(m_mutex);
    return m_calls[int(op)];
}

// Counts the call and says whether a fault makes it fail; the mutex is held.
Status FaultDisk::Enter(Op op, const QByteArray& name)
{
    // Counted before the faults are looked at, so a call made to fail still shows in Calls.
    ++m_calls[int(op)];
    for (auto fault = m_faults.begin(); fault != m_faults.end(); ++fault) {
        if (fault->Operation != op || (fault->Matches && !fault->Matches(name)))
            continue;
        // With after = 2, Left goes 2, 1, 0 over two calls and the third fails. The search goes on
        // after a countdown, so one call may count down several faults, and a later fault may
        // still fail it.
        if (fault->Left > 0) {
            --fault->Left;
            continue;
        }
        // Built before the erase, which invalidates the iterator the error is read through.
        Status failure = Status::FromErrno(fault->Error);
        if (fault->Repeat == Times::Once)
            m_faults.erase(fault);
        return failure;
    }
    return {};
}

Status FaultDisk::EnterFd(Op op, int fd)
{
    // A descriptor not opened through OpenAt has no name here, and filters are given an empty one.
    const auto open = m_openNames.find(fd);
    return Enter(op, open == m_openNames.end() ? QByteArray() : open->second);
}

// Before a write: the file's size now is what a crash keeps, unless it is synced later.
void FaultDisk::TrackWrite(int fd)
{
    struct stat info {};
    // Files are known by device and inode, so two descriptors on one file share an entry. The
    // first size wins: a file synced at 100 bytes, then grown to 150 and 180, is still cut back to
    // 100.
    if (::fstat(fd, &info) != 0 || m_unsyncedFiles.count({info.st_dev, info.st_ino}))
        return;
    // The duplicate stays usable after the caller closes its descriptor and after the file is
    // renamed or unlinked, so SimulateCrash can still reach the same inode.
    const int handle = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (handle >= 0)
        m_unsyncedFiles[{info.st_dev, info.st_ino}] = {handle, qint64(info.st_size)};
}

// Before a call that may make or replace the name: what stands there now, once per name
// until its folder is synced. An entry that is not a regular file is left out of the crash.
void FaultDisk::NoteNameChange(int folder, const QByteArray& name)
{
    NameChange change;
    change.Folder = FolderPath(folder);
    change.Name = name;
    // A second change of the same name must not replace the note, because what stands there by
    // then is itself unsynced.
    if (std::any_of(m_nameChanges.begin(), m_nameChanges.end(),
                    [&](const NameChange& c) { return c.Folder == change.Folder && c.Name == name; }))
        return;
    struct stat info {};
    // When nothing stands there, HadFile stays false and a crash just removes the name.
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode) || !ReadWhole(folder, name, &change.OldBytes))
            return;
        change.HadFile = true;
        // Keeps the permission, set-id and sticky bits and drops the file type, which fchmod does
        // not take.
        change.OldMode = info.st_mode & 07777;
    }
    m_nameChanges.push_back(change);
}

void FaultDisk::ForgetFolderChanges(const QByteArray& folder)
{
    // The path must match exactly, so changes inside a subfolder stay until that subfolder is
    // synced itself.
    std::erase_if(m_nameChanges, [&](const NameChange& change) { return change.Folder == folder; });
}

void FaultDisk::ForgetAllUnsynced()
{
    // The handles are closed before the map is cleared, as UnsyncedFile does not close its own.
    // The caller holds the mutex.
    for (const auto& [key, file] : m_unsyncedFiles)
        ::close(file.Handle);
    m_unsyncedFiles.clear();
    m_nameChanges.clear();
}

void FaultDisk::UndoNameChange(const NameChange& change)
{
    // The folder is found again by path, since the descriptor the change was noted through may be
    // closed by now. If the folder is gone, there is nothing to undo.
    const int folder = ::open(change.Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat info {};
    // Whatever stands at the name goes first, links themselves rather than their targets. A folder
    // is removed with everything in it.
    if (::fstatat(folder, change.Name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode))
            QDir(QFile::decodeName(change.Folder + '/' + change.Name)).removeRecursively();
        else
            ::unlinkat(folder, change.Name.constData(), 0);
    }
    if (change.HadFile)
        WriteWhole(folder, change.Name, change.OldBytes, change.OldMode);
    ::close(folder);
}

void FaultDisk::SimulateCrash()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, file] : m_unsyncedFiles)
        if (::ftruncate(file.Handle, off_t(file.SyncedSize)) != 0)
            qWarning("FaultDisk: could not cut back an unsynced file");
    // Newest first, so an entry made inside a new folder is undone before the folder itself.
    for (auto change = m_nameChanges.rbegin(); change != m_nameChanges.rend(); ++change)
        UndoNameChange(*change);
    // Drops the notes and handles, so a second crash straight after changes nothing more.
    ForgetAllUnsynced();
}

int FaultDisk::OpenAt(int folder, const QByteArray& name, int flags, mode_t mode, Status* status)
{
    std::lock_guard lock(m_mutex);
    // A Status tests true on success, so !fault means that a chosen fault applies.
    if (Status fault = Enter(Op::Open, name); !fault) {
        if (status)
            *status = fault;
        return -1;
    }
    struct stat info {};
    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared; a test for any
    // common bit would take a plain folder open for an unnamed file.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    // Only a name that does not exist yet is noted, as opening an existing file leaves its folder
    // entry alone. This has to come before the open, which creates the name.
    if ((flags & O_CREAT) && !unnamed && ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        NoteNameChange(folder, name);
    const int fd = m_inner.OpenAt(folder, name, flags, mode, status);
    if (fd >= 0)
        m_openNames[fd] = name;
    return fd;
}

Status FaultDisk::Close(int fd)
{
    std::lock_guard lock(m_mutex);
    // The filter needs the name, so this comes before the erase. The system may give the same
    // number to the next file opened, which must not inherit the name.
    Status fault = EnterFd(Op::Close, fd);
    m_openNames.erase(fd);
    const Status closed = m_inner.Close(fd); // a failed close still releases the descriptor
    return fault ? closed : fault;
}

Status FaultDisk::Write(int fd, const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = EnterFd(Op::Write, fd); !fault)
        return fault;
    // Must come before the write, while fstat still gives the old size. A write that fails part
    // way is then cut back too.
    TrackWrite(fd);
    return m_inner.Write(fd, bytes);
}

Status FaultDisk::ReadAt(int fd, qint64 offset, qint64 max, QByteArray* bytes)
{
    std::lock_guard lock(m_mutex);
    Status fault = EnterFd(Op::ReadAt, fd);
    return fault ? m_inner.ReadAt(fd, offset, max, bytes) : fault;
}

Status FaultDisk::Stat(int fd, struct stat* info)
{
    std::lock_guard lock(m_mutex);
    Status fault = EnterFd(Op::Stat, fd);
    return fault ? m_inner.Stat(fd, info) : fault;
}

Status FaultDisk::StatAt(int folder, const QByteArray& name, bool followLinks, struct stat* info)
{
    std::lock_guard lock(m_mutex);
    Status fault = Enter(Op::StatAt, name);
    return fault ? m_inner.StatAt(folder, name, followLinks, info) : fault;
}

Status FaultDisk::ReadLinkAt(int folder, const QByteArray& name, QByteArray* target)
{
    std::lock_guard lock(m_mutex);
    Status fault = Enter(Op::ReadLink, name);
    return fault ? m_inner.ReadLinkAt(folder, name, target) : fault;
}

Status FaultDisk::ChangeMode(int fd, mode_t mode)
{
    std::lock_guard lock(m_mutex);
    Status fault = EnterFd(Op::ChangeMode, fd);
    return fault ? m_inner.ChangeMode(fd, mode) : fault;
}

Status FaultDisk::AccessAt(int folder, const QByteArray& name, int mode)
{
    std::lock_guard lock(m_mutex);
    Status fault = Enter(Op::Access, name);
    return fault ? m_inner.AccessAt(folder, name, mode) : fault;
}

Status FaultDisk::Sync(int fd, SyncKind kind)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = EnterFd(Op::Sync, fd); !fault)
        return fault;
    Status synced = m_inner.Sync(fd, kind);
    struct stat info {};
    // A failed sync forgets nothing, so the data or names stay at risk in a later crash.
    if (!synced || ::fstat(fd, &info) != 0)
        return synced;
    // Syncing a folder settles the names in it but no file's data; syncing a file settles its data
    // but not its name. A new file survives a crash whole only after both.
    if (S_ISDIR(info.st_mode)) {
        ForgetFolderChanges(FolderPath(fd));
    } else if (const auto file = m_unsyncedFiles.find({info.st_dev, info.st_ino}); file != m_unsyncedFiles.end()) {
        ::close(file->second.Handle);
        m_unsyncedFiles.erase(file);
    }
    return synced;
}

Status FaultDisk::SyncFileSystem(int fd)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = EnterFd(Op::SyncFileSystem, fd); !fault)
        return fault;
    Status synced = m_inner.SyncFileSystem(fd);
    if (synced)
        ForgetAllUnsynced();
    return synced;
}

Status FaultDisk::RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = Enter(Op::Rename, to); !fault)
        return fault;
    // The filter and the note both concern the target name, whose old file the rename is about to
    // replace.
    NoteNameChange(toFolder, to);
    return m_inner.RenameAt(fromFolder, from, toFolder, to);
}

Status FaultDisk::LinkUnnamed(int fd, int folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = Enter(Op::Link, name); !fault)
        return fault;
    NoteNameChange(folder, name);
    return m_inner.LinkUnnamed(fd, folder, name);
}

Status FaultDisk::UnlinkAt(int folder, const QByteArray& name)
{
    std::lock_guard lock(m_mutex);
    Status fault = Enter(Op::Unlink, name);
    // A removal is not noted, so a crash leaves the name removed unless an earlier unsynced change
    // of it was noted.
    return fault ? m_inner.UnlinkAt(folder, name) : fault;
}

Status FaultDisk::MakeFolderAt(int folder, const QByteArray& name, mode_t mode)
{
    std::lock_guard lock(m_mutex);
    if (Status fault = Enter(Op::MakeFolder, name); !fault)
        return fault;
    NoteNameChange(folder, name);
    return m_inner.MakeFolderAt(folder, name, mode);
}

Status FaultDisk::List(int folder, std::vector<Entry>* entries)
{
    std::lock_guard lock(m_mutex);
    Status fault = EnterFd(Op::List, folder);
    return fault ? m_inner.List(folder, entries) : fault;
}

// A lock may wait for another thread's: the wrapped call runs outside the mutex.
Status FaultDisk::Lock(int fd, int operation)
{
    {
        // The thread that has the lock needs this mutex for its own calls, such as the Close that
        // may release it; waiting with the mutex held would block both.
        std::lock_guard lock(m_mutex);
        if (Status fault = EnterFd(Op::Lock, fd); !fault)
            return fault;
    }
    return m_inner.Lock(fd, operation);
}
