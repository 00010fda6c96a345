// SPDX-License-Identifier: GPL-2.0-or-later
// AtomicFile: one replacement of a file in an open folder, from the check of what stands at
// the name to the rename, and the cleaner of the temporary files that killed writes leave.

#include "util/AtomicFile.h"

#include "util/FileAttributes.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace AtomicFile {

namespace {
const QByteArray TempPrefix = ".quillfen-"; // + 6 letters or digits: 16 bytes whatever the target's name
constexpr int TempSuffixLength = 6;
constexpr qint64 StaleSeconds = 60;
constexpr int NameTries = 100;
std::atomic<bool> g_unnamedTemporaryFiles{true};

// The umask from the "Umask:" line of /proc/self/status, which reading leaves as it is; one
// umask() pair only where /proc cannot tell, and then at start-up, before any thread runs.
mode_t StartUmask()
{
    char text[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    const ssize_t size = fd < 0 ? -1 : ::read(fd, text, sizeof text - 1);
    if (fd >= 0)
        ::close(fd);
    if (size > 0) {
        text[size] = '\0';
        if (const char* line = std::strstr(text, "\nUmask:"))
            return mode_t(std::strtoul(line + std::strlen("\nUmask:"), nullptr, 8));
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Read at the library's static initialisation, before main() and so before any worker.
[[maybe_unused]] const mode_t g_newFileModeAtStart = NewFileMode();

bool CanLinkUnnamedFiles()
{
    // The unnamed file gets its name through its entry in /proc/self/fd.
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return g_unnamedTemporaryFiles && procMounted;
}

QByteArray TemporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = TempPrefix;
    for (int i = 0; i < TempSuffixLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One write of one name; whatever way it ends, the destructor closes what it opened and removes
// a temporary name that did not become the target.
class Replacement {
public:
    Replacement(Disk& disk, int folder, const QByteArray& name) : m_disk(disk), m_folder(folder), m_name(name) {}
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    Status Run(const QByteArray& bytes, Disk::SyncKind sync, QString* keptNote);

private:
    void LockFolder();
    Status OpenOld();
    Status CheckOld();
    bool OpenUnnamed();
    Status OpenNamed();
    Status Fill(const QByteArray& bytes, Disk::SyncKind sync, QString* keptNote);
    Status PublishUnnamed();
    Status PublishNamed();
    Status RenameTemporary();
    template <typename Attempt> Status WithFreeTemporaryName(Attempt attempt);

    Disk& m_disk;
    const int m_folder;
    const QByteArray m_name;
    int m_lockFd = -1; // our own description of the folder, holding the shared lock
    int m_oldFd = -1;  // what stands at the name (O_PATH, the link itself if it is one)
    struct stat m_old {};
    int m_fd = -1;     // the new content
    QByteArray m_temp; // the temporary name while the new content has one
};

Replacement::~Replacement()
{
    if (m_fd >= 0)
        m_disk.Close(m_fd);
    if (!m_temp.isEmpty())
        m_disk.UnlinkAt(m_folder, m_temp);
    if (m_oldFd >= 0)
        m_disk.Close(m_oldFd);
    if (m_lockFd >= 0)
        m_disk.Close(m_lockFd);
}

Status Replacement::Run(const QByteArray& bytes, Disk::SyncKind sync, QString* keptNote)
{
    LockFolder();
    Status status = OpenOld();
    if (status)
        status = CheckOld();
    const bool unnamed = status && OpenUnnamed();
    if (status && !unnamed)
        status = OpenNamed();
    if (status)
        status = Fill(bytes, sync, keptNote);
    if (status)
        status = unnamed ? PublishUnnamed() : PublishNamed();
    // The rename is an entry of the folder: only the folder's own sync makes it last. A folder
    // we may not read has no descriptor that can be synced; its names last at the next flush.
    if (status && sync == Disk::SyncKind::Full && m_lockFd >= 0)
        status = m_disk.Sync(m_lockFd, Disk::SyncKind::Full);
    return status;
}

// A cleaner that gets the exclusive lock knows every temporary file there is a dead write's.
// The lock is taken on a description of our own, so writes on other threads sharing the
// caller's descriptor each hold theirs; a folder we may not read is written without one.
void Replacement::LockFolder()
{
    m_lockFd = m_disk.OpenAt(m_folder, ".", O_RDONLY | O_DIRECTORY, 0, nullptr);
    if (m_lockFd >= 0)
        m_disk.Lock(m_lockFd, LOCK_SH);
}

Status Replacement::OpenOld()
{
    Status status;
    m_oldFd = m_disk.OpenAt(m_folder, m_name, O_PATH | O_NOFOLLOW, 0, &status);
    if (m_oldFd < 0)
        return status.Error() == ENOENT ? Status::Ok() : status;
    return m_disk.Stat(m_oldFd, &m_old);
}

// Why what stands at the name may not be replaced, if it may not.
Status Replacement::CheckOld()
{
    if (m_oldFd < 0)
        return {};
    if (S_ISLNK(m_old.st_mode))
        return Status::Failure(QStringLiteral("it is a link; remove it"), ELOOP);
    if (S_ISDIR(m_old.st_mode))
        return Status::FromErrno(EISDIR);
    if (!S_ISREG(m_old.st_mode))
        return Status::Failure(QStringLiteral("not a regular file"));
    if (m_old.st_nlink > 1)
        return Status::Failure(QStringLiteral("it has %1 hard links, and replacing it would split them; make it "
                                              "one file (or a symlink) and run again")
                                   .arg(m_old.st_nlink));
    // A file the user made read-only stays as it is (the rename would not ask).
    return m_disk.AccessAt(m_folder, m_name, W_OK);
}

bool Replacement::OpenUnnamed()
{
    if (CanLinkUnnamedFiles())
        m_fd = m_disk.OpenAt(m_folder, ".", O_TMPFILE | O_WRONLY, 0600, nullptr);
    return m_fd >= 0;
}

Status Replacement::OpenNamed()
{
    return WithFreeTemporaryName([this](const QByteArray& temp) {
        Status status;
        m_fd = m_disk.OpenAt(m_folder, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, &status);
        return status;
    });
}

// The content and the attributes into the new file, flushed before it takes any name.
Status Replacement::Fill(const QByteArray& bytes, Disk::SyncKind sync, QString* keptNote)
{
    Status status = m_disk.Write(m_fd, bytes);
    if (status && m_oldFd < 0)
        status = m_disk.ChangeMode(m_fd, NewFileMode());
    if (status && m_oldFd >= 0) {
        const QString note = FileAttributes::CopyToNewFile(m_oldFd, m_old, m_fd);
        if (keptNote)
            *keptNote = note;
    }
    return status && sync != Disk::SyncKind::Deferred ? m_disk.Sync(m_fd, sync) : status;
}

// A new file is linked at its own name at once; a replacement (or a name taken meanwhile)
// under a temporary name that the rename then moves over the old entry.
Status Replacement::PublishUnnamed()
{
    if (m_oldFd < 0) {
        Status linked = m_disk.LinkUnnamed(m_fd, m_folder, m_name);
        if (linked || linked.Error() != EEXIST)
            return linked;
    }
    const Status linked =
        WithFreeTemporaryName([this](const QByteArray& temp) { return m_disk.LinkUnnamed(m_fd, m_folder, temp); });
    return linked ? RenameTemporary() : linked;
}

Status Replacement::PublishNamed()
{
    const Status closed = m_disk.Close(m_fd);
    m_fd = -1;
    return closed ? RenameTemporary() : closed;
}

Status Replacement::RenameTemporary()
{
    Status renamed = m_disk.RenameAt(m_folder, m_temp, m_folder, m_name);
    if (renamed)
        m_temp.clear();
    return renamed;
}

// Runs attempt with fresh temporary names until one is free; the name taken is m_temp.
template <typename Attempt> Status Replacement::WithFreeTemporaryName(Attempt attempt)
{
    Status status;
    for (int tries = 0; tries < NameTries; ++tries) {
        const QByteArray temp = TemporaryName();
        status = attempt(temp);
        if (status)
            m_temp = temp;
        if (status || status.Error() != EEXIST)
            break;
    }
    return status;
}

bool IsLeftover(Disk& disk, int folder, const QByteArray& name, bool allStale)
{
    struct stat info {};
    return IsTemporaryName(name) && disk.StatAt(folder, name, false, &info) && S_ISREG(info.st_mode) &&
           (allStale || QDateTime::currentSecsSinceEpoch() - info.st_mtim.tv_sec > StaleSeconds);
}
} // namespace

Status Replace(Disk& disk, int folder, const QByteArray& name, const QByteArray& bytes, Disk::SyncKind sync,
               QString* keptNote)
{
    if (keptNote)
        keptNote->clear();
    return Replacement(disk, folder, name).Run(bytes, sync, keptNote);
}

mode_t NewFileMode()
{
    static const mode_t mode = 0666 & ~StartUmask();
    return mode;
}

bool IsTemporaryName(const QByteArray& name)
{
    return name.size() == TempPrefix.size() + TempSuffixLength && name.startsWith(TempPrefix) &&
           std::all_of(name.begin() + TempPrefix.size(), name.end(), IsAsciiLetterOrDigit);
}

QList<QByteArray> RemoveLeftovers(Disk& disk, int folder)
{
    // The exclusive lock is held while removing, so no write starts meanwhile.
    const int own = disk.OpenAt(folder, ".", O_RDONLY | O_DIRECTORY, 0, nullptr);
    const bool noWriteUnderWay = own >= 0 && disk.Lock(own, LOCK_EX | LOCK_NB);
    std::vector<Disk::Entry> entries;
    QList<QByteArray> removed;
    if (disk.List(folder, &entries))
        for (const Disk::Entry& entry : entries)
            if (IsLeftover(disk, folder, entry.Name, noWriteUnderWay) && disk.UnlinkAt(folder, entry.Name))
                removed << entry.Name;
    if (own >= 0)
        disk.Close(own);
    return removed;
}

void UseUnnamedTemporaryFiles(bool enabled)
{
    g_unnamedTemporaryFiles = enabled;
}

} // namespace AtomicFile
