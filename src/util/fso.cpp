#include "util/fso.h"

#include "util/modUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fso {

QStringList ListFolder(const QString& folder, const QString& filter)
{
    QString suffix = filter.startsWith(u'*') ? filter.mid(1) : filter;
    if (!suffix.startsWith(u'.'))
        suffix.prepend(u'.');
    // Regular files (and links to them) of any name or permission; no folders, and no
    // fifos or devices, which would block or never end when read as a photo.
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    if (suffix == u".*")
        return names;
    QStringList matching;
    for (const QString& name : names)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            matching << name;
    return matching;
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString GetExtension(const QString& path)
{
    return modUtil::SplitPath(path).Extension;
}

QString GetBaseName(const QString& path)
{
    return modUtil::SplitPath(path).BaseName;
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString StripTrailingSlash(const QString& path)
{
    if (path.endsWith(u'/') && path != u"/")
        return path.chopped(1);
    return path;
}

QString StripTrailingSlashes(const QString& path)
{
    QString text = path;
    while (text.size() > 1 && text.endsWith(u'/'))
        text.chop(1);
    return text;
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool CreateFolder(const QString& path, QString* errorText)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || (errno == EEXIST && FolderExists(path)))
        return true;
    if (errorText)
        *errorText = ErrorText(errno == EEXIST ? ENOTDIR : errno);
    return false;
}

namespace {
// Writes all of bytes to fd, retrying short writes; errno is set on failure.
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
} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* errorText)
{
    auto fail = [errorText](int error) {
        if (errorText)
            *errorText = ErrorText(error);
        return false;
    };
    // Through a symlink to the file it names, so the link itself stays.
    const QFileInfo info(path);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    // A file the user made read-only stays as it is (the rename below would not ask).
    if (replacing && ::access(nativeTarget.constData(), W_OK) != 0)
        return fail(errno);

    QByteArray temp = nativeTarget + ".quillfen-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(errno);
    const mode_t mode = replacing ? old.st_mode & 07777 : NewFileMode();
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = errno;
    if (ok && replacing && ::geteuid() == 0)
        (void)!::fchown(fd, old.st_uid, old.st_gid);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.constData(), nativeTarget.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return fail(error);
    }
    return true;
}

} // namespace fso
