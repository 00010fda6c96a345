// fso's atomic writer: the new content goes into a temporary file in the target's folder
// (unnamed where the file system allows, so a kill leaves nothing), takes over the old
// file's attributes, and replaces the target in one rename.

#include "util/FileAttributes.h"
#include "util/fso.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace fso {

namespace {
const QByteArray TempPrefix = ".quillfen-"; // + 6 characters: 16 bytes whatever the target's name
constexpr int TempSuffixLength = 6;
constexpr int StaleSeconds = 60;
const char ProcSelfFd[] = "/proc/self/fd";
bool g_unnamedTemporaryFiles = true;

struct Target {
    QByteArray Folder;
    QByteArray Name;
    std::optional<struct stat> Old; // the file being replaced; none for a new file
    Flush Sync = Flush::Full;       // how much of the new file reaches the disk before its name
};

// A write failing with errno, or with a text of its own.
struct Failure {
    int Error = 0;
    QString Text;
    QString Describe() const { return Text.isEmpty() ? ErrorText(Error) : Text; }
};

// The target's folder, open for the write. While a write runs it holds a shared lock on the
// folder, so a cleaner that gets the exclusive lock knows every temporary file there is a dead
// write's. A folder we may not read is opened without a lock.
int OpenFolderForWrite(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    return fd;
}

// True when no write of any process is under way in the folder open at fd.
bool NoWriteUnderWay(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Follows symlinks, dangling ones too, to the path the content belongs at.
QByteArray FollowLinks(QByteArray path)
{
    for (int hop = 0; hop < 40; ++hop) {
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

// Why the existing file at path cannot be replaced, if it cannot.
std::optional<Failure> CheckReplaceable(const QByteArray& path, const struct stat& old)
{
    if (S_ISDIR(old.st_mode))
        return Failure{EISDIR, {}};
    if (!S_ISREG(old.st_mode))
        return Failure{0, QStringLiteral("not a regular file")};
    if (old.st_nlink > 1)
        return Failure{0, QStringLiteral("it has %1 hard links, and replacing it would split them; make it one "
                                         "file (or a symlink) and run again")
                              .arg(old.st_nlink)};
    // A file the user made read-only stays as it is (the rename would not ask).
    if (::access(path.constData(), W_OK) != 0)
        return Failure{errno, {}};
    return std::nullopt;
}

std::optional<Failure> ResolveTarget(const QString& path, Target* target)
{
    const QByteArray resolved = FollowLinks(EncodePath(path));
    const qsizetype slash = resolved.lastIndexOf('/');
    target->Folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : resolved.left(slash);
    target->Name = resolved.mid(slash + 1);
    struct stat old {};
    if (::stat(resolved.constData(), &old) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<Failure>({errno, {}});
    if (auto failure = CheckReplaceable(resolved, old))
        return failure;
    target->Old = old;
    return std::nullopt;
}

QByteArray TemporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = TempPrefix;
    for (int i = 0; i < TempSuffixLength; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

bool IsTemporaryName(const QByteArray& name)
{
    // Also the longer "<target>.quillfen-XXXXXX" names that older versions left behind.
    return name.size() >= TempPrefix.size() + TempSuffixLength &&
           name.mid(name.size() - TempSuffixLength - TempPrefix.size(), TempPrefix.size()) == TempPrefix;
}

// Runs attempt with fresh temporary names until one is free.
template <typename Attempt> int WithFreeTemporaryName(Attempt attempt, QByteArray* name)
{
    for (int tries = 0; tries < 100; ++tries) {
        *name = TemporaryName();
        const int result = attempt(*name);
        if (result >= 0 || errno != EEXIST)
            return result;
    }
    return -1;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// The mode a new file gets from the process's umask.
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The content and the old file's attributes into the open temporary file, flushed to disk.
std::optional<Failure> FillTemporary(int fd, const QByteArray& bytes, const Target& target, QString* keptNote)
{
    if (!WriteAll(fd, bytes))
        return Failure{errno, {}};
    if (!target.Old && ::fchmod(fd, NewFileMode()) != 0)
        return Failure{errno, {}};
    const QString note =
        target.Old ? FileAttributes::CopyToNewFile(target.Folder + '/' + target.Name, *target.Old, fd) : QString();
    if (keptNote)
        *keptNote = note;
    if ((target.Sync == Flush::Full ? ::fsync(fd) : ::fdatasync(fd)) != 0)
        return Failure{errno, {}};
    return std::nullopt;
}

// Gives the unnamed file fd a name in the folder, through its entry in /proc (AT_EMPTY_PATH
// would need a privilege).
int LinkUnnamed(int fd, int folderFd, const QByteArray& name)
{
    const QByteArray self = QByteArray(ProcSelfFd) + '/' + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW);
}

// A new file is linked at its own name at once; a replacement under a short temporary name
// that the rename then moves over the old file.
std::optional<Failure> PublishUnnamed(int fd, int folderFd, const Target& target)
{
    if (!target.Old && LinkUnnamed(fd, folderFd, target.Name) == 0)
        return std::nullopt;
    QByteArray temp;
    if (WithFreeTemporaryName([&](const QByteArray& name) { return LinkUnnamed(fd, folderFd, name); }, &temp) != 0)
        return Failure{errno, {}};
    if (::renameat(folderFd, temp.constData(), folderFd, target.Name.constData()) == 0)
        return std::nullopt;
    const int error = errno;
    ::unlinkat(folderFd, temp.constData(), 0);
    return Failure{error, {}};
}

std::optional<Failure> WriteThroughNamed(int folderFd, const QByteArray& bytes, const Target& target, QString* keptNote)
{
    QByteArray temp;
    const int fd = WithFreeTemporaryName(
        [&](const QByteArray& name) {
            return ::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        },
        &temp);
    if (fd < 0)
        return Failure{errno, {}};
    std::optional<Failure> failure = FillTemporary(fd, bytes, target, keptNote);
    if (::close(fd) != 0 && !failure)
        failure = Failure{errno, {}};
    if (!failure && ::renameat(folderFd, temp.constData(), folderFd, target.Name.constData()) != 0)
        failure = Failure{errno, {}};
    if (failure)
        ::unlinkat(folderFd, temp.constData(), 0);
    return failure;
}

// nullopt-or-failure once the unnamed route was taken; false when the file system has none.
bool WriteThroughUnnamed(int folderFd, const QByteArray& bytes, const Target& target, QString* keptNote,
                         std::optional<Failure>* failure)
{
    const bool usable = g_unnamedTemporaryFiles && ::access(ProcSelfFd, X_OK) == 0;
    const int fd = usable ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return false;
    *failure = FillTemporary(fd, bytes, target, keptNote);
    if (!*failure)
        *failure = PublishUnnamed(fd, folderFd, target);
    ::close(fd);
    return true;
}
} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText, QString* keptNote,
                         Flush flush)
{
    Target target;
    std::optional<Failure> failure = ResolveTarget(path, &target);
    target.Sync = flush;
    const int folderFd = failure ? -1 : OpenFolderForWrite(target.Folder);
    if (!failure && folderFd < 0)
        failure = Failure{errno, {}};
    if (!failure && !WriteThroughUnnamed(folderFd, bytes, target, keptNote, &failure))
        failure = WriteThroughNamed(folderFd, bytes, target, keptNote);
    if (folderFd >= 0)
        ::close(folderFd);
    if (failure && errorText)
        *errorText = failure->Describe();
    return !failure;
}

void RemoveStaleTemporaryFiles(const QString& folder)
{
    DIR* dir = ::opendir(EncodePath(folder).constData());
    if (!dir)
        return;
    // With no write under way, every temporary file is a killed write's, whatever its age.
    const bool allStale = NoWriteUnderWay(::dirfd(dir));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (IsTemporaryName(QByteArray(entry->d_name)) &&
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            (allStale || now - st.st_mtim.tv_sec > StaleSeconds))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void UseUnnamedTemporaryFiles(bool enabled)
{
    g_unnamedTemporaryFiles = enabled;
}

} // namespace fso
