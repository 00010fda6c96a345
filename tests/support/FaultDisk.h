// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A disk for tests that wraps another (the real one by default): it makes chosen calls fail
// with a chosen errno, counts the calls of each operation, and on SimulateCrash() leaves the
// real files as a power cut would, forgetting what was written or named since its last sync.
// Safe on any thread: every call but Lock runs under one mutex.

#include "util/Disk.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class FaultDisk : public Disk {
public:
    enum class Op {
        Open,
        Close,
        Write,
        ReadAt,
        Stat,
        StatAt,
        ReadLink,
        ChangeMode,
        Access,
        Sync,
        SyncFileSystem,
        Rename,
        Link,
        Unlink,
        MakeFolder,
        List,
        Lock,
        Count
    };
    enum class Times { Once, Always };
    /// Which calls a fault applies to, by name: the name a call is given (the target of a
    /// rename), or for a call on a descriptor the name that descriptor was opened by.
    using NameFilter = std::function<bool(const QByteArray& name)>;

    explicit FaultDisk(Disk& inner = Disk::Real());
    ~FaultDisk() override;

    /// Lets `after` matching calls of op through, then fails the next one (Once) or every
    /// later one (Always) with error, without calling the wrapped disk.
    void FailOn(Op op, int error, int after = 0, Times times = Times::Always, NameFilter matches = {});
    /// Removes every fault set.
    void ClearFaults();
    /// How many calls of op were made, failed ones included.
    int Calls(Op op) const;
    /// Leaves the real files as a power cut now would: file data written since the file's last
    /// Sync or a SyncFileSystem is cut off (a file never synced becomes empty), and a name
    /// made or replaced since its folder's last Sync or a SyncFileSystem is undone (a new name
    /// removed, a replaced one given back the old file's bytes). Close the descriptors first.
    void SimulateCrash();

    int OpenAt(int folder, const QByteArray& name, int flags, mode_t mode, Status* status) override;
    Status Close(int fd) override;
    Status Write(int fd, const QByteArray& bytes) override;
    Status ReadAt(int fd, qint64 offset, qint64 max, QByteArray* bytes) override;
    Status Stat(int fd, struct stat* info) override;
    Status StatAt(int folder, const QByteArray& name, bool followLinks, struct stat* info) override;
    Status ReadLinkAt(int folder, const QByteArray& name, QByteArray* target) override;
    Status ChangeMode(int fd, mode_t mode) override;
    Status AccessAt(int folder, const QByteArray& name, int mode) override;
    Status Sync(int fd, SyncKind kind) override;
    Status SyncFileSystem(int fd) override;
    Status RenameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to) override;
    Status LinkUnnamed(int fd, int folder, const QByteArray& name) override;
    Status UnlinkAt(int folder, const QByteArray& name) override;
    Status MakeFolderAt(int folder, const QByteArray& name, mode_t mode) override;
    Status List(int folder, std::vector<Entry>* entries) override;
    Status Lock(int fd, int operation) override;

private:
    struct Fault {
        Op Operation;
        int Error;
        int Left; // matching calls still let through
        Times Repeat;
        NameFilter Matches;
    };
    // A file written since its last sync, held open so it can be cut back after its names went.
    struct UnsyncedFile {
        int Handle = -1;
        qint64 SyncedSize = 0;
    };
    // What a folder entry was before its first unsynced change.
    struct NameChange {
        QByteArray Folder; // real path
        QByteArray Name;
        bool HadFile = false;
        QByteArray OldBytes;
        mode_t OldMode = 0;
    };
    using FileKey = std::pair<dev_t, ino_t>;

    Status Enter(Op op, const QByteArray& name);
    Status EnterFd(Op op, int fd);
    void TrackWrite(int fd);
    void NoteNameChange(int folder, const QByteArray& name);
    void ForgetFolderChanges(const QByteArray& folder);
    void ForgetAllUnsynced();
    static void UndoNameChange(const NameChange& change);

    Disk& m_inner;
    mutable std::mutex m_mutex;
    int m_calls[int(Op::Count)] = {};
    std::vector<Fault> m_faults;
    std::map<int, QByteArray> m_openNames;
    std::map<FileKey, UnsyncedFile> m_unsyncedFiles;
    std::vector<NameChange> m_nameChanges;
};
