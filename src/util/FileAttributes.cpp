// SPDX-License-Identifier: GPL-2.0-or-later
// FileAttributes: the old file's owner, group, mode, ACL and extended attributes, read through
// its open descriptor (never a path), given to the new file.

#include "util/FileAttributes.h"

#include <QStringList>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace FileAttributes {

namespace {
const char AclName[] = "system.posix_acl_access";

struct Outcome {
    QStringList Kept;
    QStringList Lost;
    void Add(bool kept, const QString& what, const QString& lostAs) { (kept ? Kept : Lost) << (kept ? what : lostAs); }
};

QString UserName(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// An O_PATH descriptor has no attribute calls of its own (EBADF); its entry in /proc names
// that same file, whatever happened to its name since it was opened.
QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

ssize_t GetAttribute(int fd, const char* name, void* value, size_t size)
{
    const ssize_t result = ::fgetxattr(fd, name, value, size);
    return result >= 0 || errno != EBADF ? result : ::getxattr(ProcPath(fd).constData(), name, value, size);
}

ssize_t ListAttributes(int fd, char* list, size_t size)
{
    const ssize_t result = ::flistxattr(fd, list, size);
    return result >= 0 || errno != EBADF ? result : ::listxattr(ProcPath(fd).constData(), list, size);
}

// The value of one attribute of the file open at fd; false when unreadable.
bool ReadAttribute(int fd, const char* name, QByteArray* value)
{
    const ssize_t size = GetAttribute(fd, name, nullptr, 0);
    if (size < 0)
        return false;
    value->resize(size);
    const ssize_t read = GetAttribute(fd, name, value->data(), size_t(size));
    value->resize(read < 0 ? 0 : read);
    return read >= 0;
}

// Every attribute name of the file open at fd (the ACL among them where it has one).
std::vector<QByteArray> AttributeNames(int fd)
{
    const ssize_t size = ListAttributes(fd, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray list(size, '\0');
    const ssize_t read = ListAttributes(fd, list.data(), size_t(size));
    std::vector<QByteArray> names;
    for (const QByteArray& name : list.left(read < 0 ? 0 : read).split('\0'))
        if (!name.isEmpty())
            names.push_back(name);
    return names;
}

bool CopyAttribute(int oldFd, const QByteArray& name, int fd)
{
    QByteArray value;
    return ReadAttribute(oldFd, name.constData(), &value) &&
           ::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) == 0;
}

void KeepOwnership(const struct stat& old, int fd, Outcome& outcome)
{
    struct stat now {};
    ::fstat(fd, &now);
    if (old.st_uid != now.st_uid)
        outcome.Add(::fchown(fd, old.st_uid, gid_t(-1)) == 0, QStringLiteral("owner"),
                    QStringLiteral("owner ") + UserName(old.st_uid));
    if (old.st_gid != now.st_gid)
        outcome.Add(::fchown(fd, uid_t(-1), old.st_gid) == 0, QStringLiteral("group"),
                    QStringLiteral("group ") + GroupName(old.st_gid));
}

// The ACL goes after the mode, as setting the mode would rewrite the ACL's mask.
void KeepModeAndAttributes(int oldFd, const struct stat& old, int fd, Outcome& outcome)
{
    outcome.Add(::fchmod(fd, old.st_mode & 07777) == 0, QStringLiteral("mode"), QStringLiteral("mode"));
    bool anyOther = false, allOther = true;
    for (const QByteArray& name : AttributeNames(oldFd)) {
        const bool copied = CopyAttribute(oldFd, name, fd);
        if (name == AclName)
            outcome.Add(copied, QStringLiteral("ACL"), QStringLiteral("ACL"));
        else if (!copied)
            outcome.Lost << QStringLiteral("attribute ") + QString::fromLocal8Bit(name);
        anyOther = anyOther || name != AclName;
        allOther = allOther && (copied || name == AclName);
    }
    if (anyOther && allOther)
        outcome.Kept << QStringLiteral("extended attributes");
}
} // namespace

QString CopyToNewFile(int oldFd, const struct stat& old, int fd)
{
    Outcome outcome;
    KeepOwnership(old, fd, outcome);
    KeepModeAndAttributes(oldFd, old, fd, outcome);
    if (outcome.Lost.isEmpty())
        return QString();
    if (outcome.Kept.isEmpty())
        return QStringLiteral("could not keep ") + outcome.Lost.join(QStringLiteral(", "));
    return QStringLiteral("kept ") + outcome.Kept.join(QStringLiteral(", ")) + QStringLiteral(" but not ") +
           outcome.Lost.join(QStringLiteral(", "));
}

} // namespace FileAttributes
